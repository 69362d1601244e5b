#pragma once
// A real PostgreSQL server of the tests' own: a cluster made by initdb in a temporary folder,
// run as the unprivileged `postgres` (or `nobody`) user, since the tests run as root and the
// server refuses root. It listens on a socket in that folder (trusted, for the test's own
// administration and the clients that need no password) and on a loopback port with TLS and
// SCRAM passwords, its certificate signed by an authority made for the run. One per test
// program run: started at the first use, stopped when the program ends (and by the kernel if
// the program dies first). Only where the server's programs are not installed is it missing.

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <glob.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <libpq-fe.h>

#include "server/connection.hpp"
#include "server/server_settings.hpp"
#include "support/temp_dir.hpp"

namespace testing_support {

class PostgresCluster {
public:
    static constexpr const char* kAdmin = "tavolinex_admin";
    static constexpr const char* kShopUser = "negozio";
    static constexpr const char* kShopPassword = "prova-Segreta-42";

    // The cluster of this run, started at the first call.
    static PostgresCluster& shared() {
        static PostgresCluster cluster;
        return cluster;
    }

    // False only when the server's programs are not installed; `problem()` says why.
    bool available() const { return !bin_.empty(); }
    // Empty when it runs; else what went wrong (a test fails on it, it does not skip).
    const std::string& problem() const { return problem_; }

    std::filesystem::path socket_folder() const { return dir_->path() / "socket"; }
    std::uint16_t port() const { return port_; }
    std::filesystem::path authority() const { return dir_->path() / "ca.crt"; }
    std::filesystem::path other_authority() const { return dir_->path() / "other_ca.crt"; }
    const std::filesystem::path& folder() const { return dir_->path(); }

    // A client over the socket as the administrator (trusted, no password).
    tavolinex::server::ServerSettings over_socket(const std::string& database) const {
        tavolinex::server::ServerSettings s;
        s.host = socket_folder().string();
        s.port = port_;
        s.database = database;
        s.user = kAdmin;
        return s;
    }
    // A client over the loopback port with TLS checked against the run's authority.
    tavolinex::server::ServerSettings over_network(const std::string& database, const std::string& user = kShopUser) const {
        tavolinex::server::ServerSettings s;
        s.host = "localhost";
        s.port = port_;
        s.database = database;
        s.user = user;
        s.sslrootcert = authority().string();
        return s;
    }

    // Runs one statement as the administrator; the server's reason on failure, else "".
    std::string admin(const std::string& sql, const std::string& database = "postgres") const {
        auto c = tavolinex::server::connect(over_socket(database));
        if (!c) return c.error().message;
        auto r = c->run(sql);
        return r ? std::string() : r.error().detail;
    }

    // A new empty database owned by the shop's user, named for the test; the server's reason
    // when it could not be made (a full disk).
    std::expected<std::string, std::string> fresh_database(const std::string& name) {
        const std::string db = name + "_" + std::to_string(++databases_);
        if (auto why = admin("CREATE DATABASE " + db + " OWNER " + kShopUser); !why.empty()) return std::unexpected(why);
        return db;
    }
    // Dropped at the end of its test, so that a run holds one at a time on the disk.
    void drop_database(const std::string& db) { admin("DROP DATABASE IF EXISTS " + db + " WITH (FORCE)"); }

    bool stop() {
        if (pid_ <= 0) return true;
        ::kill(pid_, SIGINT);  // fast shutdown: sessions ended, everything written
        int status = 0;
        for (int i = 0; i < 300; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return false;
    }

    bool start() {
        const std::string data = (folder() / "data").string();
        const std::string sock = socket_folder().string();
        const std::string cert = (folder() / "server.crt").string();
        const std::string key = (folder() / "server.key").string();
        pid_ = spawn_as_server_user({bin_ + "/postgres", "-D", data, "-k", sock, "-p", std::to_string(port_), "-c",
                                     "listen_addresses=127.0.0.1", "-c", "fsync=off", "-c", "synchronous_commit=off",
                                     "-c", "full_page_writes=off", "-c", "ssl=on", "-c", "ssl_cert_file=" + cert, "-c",
                                     "ssl_key_file=" + key, "-c", "max_connections=60", "-c",
                                     "shared_buffers=16MB"},
                                    folder() / "server.log");
        const std::string ping = "host=" + sock + " port=" + std::to_string(port_) + " dbname=postgres user=" + kAdmin;
        for (int i = 0; i < 500; ++i) {
            if (PQping(ping.c_str()) == PQPING_OK) return true;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        problem_ = "the test server did not start: " + read_file(folder() / "server.log");
        return false;
    }

    ~PostgresCluster() { stop(); }

private:
    PostgresCluster() {
        glob_t g{};
        if (::glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &g) == 0 && g.gl_pathc > 0)
            bin_ = std::filesystem::path(g.gl_pathv[g.gl_pathc - 1]).parent_path().string();
        ::globfree(&g);
        if (bin_.empty()) {
            problem_ = "PostgreSQL's server programs are not installed (/usr/lib/postgresql/*/bin): run scripts/setup.sh";
            return;
        }
        const passwd* pw = ::getpwnam("postgres");
        if (pw == nullptr) pw = ::getpwnam("nobody");
        if (pw == nullptr) {
            problem_ = "no unprivileged user (postgres, nobody) to run the test server as";
            return;
        }
        uid_ = pw->pw_uid;
        gid_ = pw->pw_gid;
        dir_ = std::make_unique<TempDir>();
        std::filesystem::create_directories(socket_folder());
        for (const auto& p : {folder(), socket_folder()}) {
            (void)::chown(p.c_str(), uid_, gid_);
            ::chmod(p.c_str(), 0755);
        }
        port_ = free_port();
        if (!make_certificates()) return;
        if (run_and_wait(spawn_as_server_user({bin_ + "/initdb", "-D", (folder() / "data").string(), "--no-sync",
                                               "-E", "UTF8", "--locale=C", "-U", kAdmin, "--auth-local=trust",
                                               "--auth-host=scram-sha-256"},
                                              folder() / "initdb.log")) != 0) {
            problem_ = "initdb failed: " + read_file(folder() / "initdb.log");
            return;
        }
        if (!start()) return;
        const std::string made = admin(std::string("CREATE ROLE ") + kShopUser + " LOGIN PASSWORD '" + kShopPassword + "'");
        if (!made.empty()) problem_ = "the shop's role was not made: " + made;
    }

    static std::uint16_t free_port() {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(s);
        return ntohs(a.sin_port);
    }

    // An authority, a server certificate it signs for "localhost", and a second authority that
    // signs nothing (a client trusting only it refuses the server).
    bool make_certificates() {
        const std::string dir = folder().string();
        const std::vector<std::string> ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        auto openssl = [&](std::vector<std::string> args) {
            args.insert(args.begin(), "/usr/bin/openssl");
            return run_and_wait(spawn(args, folder() / "openssl.log", false)) == 0;
        };
        auto with_ec = [&](std::vector<std::string> head, std::vector<std::string> tail) {
            head.insert(head.end(), ec.begin(), ec.end());
            head.insert(head.end(), tail.begin(), tail.end());
            return head;
        };
        write_file(folder() / "san.cnf", "subjectAltName=DNS:localhost\n");
        const bool ok =
            openssl(with_ec({"req", "-x509"}, {"-keyout", dir + "/ca.key", "-out", dir + "/ca.crt", "-days", "3", "-subj",
                                               "/CN=TAVOLINEX test authority"})) &&
            openssl(with_ec({"req", "-x509"}, {"-keyout", dir + "/other_ca.key", "-out", dir + "/other_ca.crt", "-days",
                                               "3", "-subj", "/CN=Another authority"})) &&
            openssl(with_ec({"req", "-new"}, {"-keyout", dir + "/server.key", "-out", dir + "/server.csr", "-subj",
                                              "/CN=localhost"})) &&
            openssl({"x509", "-req", "-in", dir + "/server.csr", "-CA", dir + "/ca.crt", "-CAkey", dir + "/ca.key",
                     "-CAcreateserial", "-out", dir + "/server.crt", "-days", "3", "-extfile", dir + "/san.cnf"});
        if (!ok) {
            problem_ = "openssl could not make the test certificates: " + read_file(folder() / "openssl.log");
            return false;
        }
        for (const char* f : {"server.key", "server.crt"}) {
            const auto p = folder() / f;
            (void)::chown(p.c_str(), uid_, gid_);
            ::chmod(p.c_str(), 0600);
        }
        for (const char* f : {"ca.crt", "other_ca.crt"}) ::chmod((folder() / f).c_str(), 0644);
        return true;
    }

    pid_t spawn_as_server_user(const std::vector<std::string>& args, const std::filesystem::path& log) {
        return spawn(args, log, true);
    }

    // Starts `args` (no shell) with its output in `log`; as the server's user when `drop`.
    pid_t spawn(const std::vector<std::string>& args, const std::filesystem::path& log, bool drop) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        if (drop) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0) ::_exit(126);
            // Ends with the test program, even one that crashed.
            ::prctl(PR_SET_PDEATHSIG, SIGINT);
            if (::chdir(folder().c_str()) != 0) ::_exit(126);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }

    static int run_and_wait(pid_t pid) {
        if (pid < 0) return -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string bin_;
    std::string problem_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    std::unique_ptr<TempDir> dir_;
    std::uint16_t port_ = 0;
    pid_t pid_ = -1;
    int databases_ = 0;
};

}  // namespace testing_support
