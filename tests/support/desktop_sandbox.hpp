#pragma once
// The desktop's real helpers, run for real in a sandbox: xdg-email and xdg-open find a mail
// program and a PDF viewer registered through a temporary XDG_DATA_HOME and mimeapps.list,
// small scripts that record the arguments they were started with. And a real CUPS server of
// the test's own, on a free port, with a printer whose backend keeps each job as a file.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"

namespace testing_support {

// Sets (or with nothing, removes) environment variables until the end of the scope.
class EnvScope {
public:
    void set(const char* name, std::optional<std::string> value) {
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~EnvScope() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Arguments recorded by a script, NUL-separated.
inline std::vector<std::string> recorded_args(const std::filesystem::path& file) {
    std::vector<std::string> out;
    const std::string all = slurp(file);
    std::size_t start = 0;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == '\0') {
            out.push_back(all.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

// Waits until the file exists (the helpers start the recorders a moment later).
inline bool wait_for_file(const std::filesystem::path& p, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!std::filesystem::exists(p)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A desktop of its own: a generic session (no desktop environment detected), a display
// name (xdg-open only looks whether there is one), and the handlers registered or not.
class DesktopSandbox {
public:
    explicit DesktopSandbox(bool with_handlers = true) {
        namespace fs = std::filesystem;
        const fs::path data = dir / "data", config = dir / "config", bin = dir / "bin";
        fs::create_directories(data / "applications");
        fs::create_directories(config);
        fs::create_directories(bin);
        env.set("HOME", dir.path().string());
        env.set("XDG_DATA_HOME", data.string());
        // The system's MIME database tells a folder from a PDF; the handlers are only ours.
        env.set("XDG_DATA_DIRS", with_handlers ? data.string() + ":/usr/share" : data.string());
        env.set("XDG_CONFIG_HOME", config.string());
        env.set("XDG_CONFIG_DIRS", config.string());
        env.set("PATH", "/usr/bin:/bin");
        env.set("DISPLAY", ":0");
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                                 "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG", "BROWSER", "MAILER", "WAYLAND_DISPLAY",
                                 "DBUS_SESSION_BUS_ADDRESS"})
            env.set(name, std::nullopt);
        if (!with_handlers) return;
        recorder(bin / "posta-di-prova", mail_args);
        recorder(bin / "visore-di-prova", viewer_args);
        write_file(data / "applications" / "posta-di-prova.desktop",
                   "[Desktop Entry]\nType=Application\nName=Posta di prova\nExec=" + (bin / "posta-di-prova").string() +
                       " %u\nMimeType=x-scheme-handler/mailto;\n");
        write_file(data / "applications" / "visore-di-prova.desktop",
                   "[Desktop Entry]\nType=Application\nName=Visore di prova\nExec=" + (bin / "visore-di-prova").string() +
                       " %f\nMimeType=application/pdf;inode/directory;\n");
        write_file(config / "mimeapps.list",
                   "[Default Applications]\nx-scheme-handler/mailto=posta-di-prova.desktop\n"
                   "application/pdf=visore-di-prova.desktop\ninode/directory=visore-di-prova.desktop\n");
    }

    TempDir dir;
    EnvScope env;
    std::filesystem::path mail_args = dir / "posta.args";
    std::filesystem::path viewer_args = dir / "visore.args";

private:
    static void recorder(const std::filesystem::path& script, const std::filesystem::path& out) {
        // Written to a temporary first, so the test never reads half the arguments.
        write_file(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + out.string() +
                               ".part'\nmv '" + out.string() + ".part' '" + out.string() + "'\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
};

// "%41%42" -> "AB"; "+" stays (mailto uses %20 for blanks).
inline std::string percent_decode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out.push_back(static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// The fields of a mailto: URI, decoded; a line break (%0D%0A in a mailto) becomes "\n".
inline std::map<std::string, std::string> mailto_fields(const std::string& uri) {
    std::map<std::string, std::string> out;
    const std::size_t q = uri.find('?');
    if (uri.rfind("mailto:", 0) != 0 || q == std::string::npos) return out;
    if (q > 7) out["to"] = percent_decode(uri.substr(7, q - 7));
    std::string_view rest = std::string_view(uri).substr(q + 1);
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        const std::size_t eq = pair.find('=');
        if (eq != std::string_view::npos) {
            std::string value = percent_decode(pair.substr(eq + 1));
            for (std::size_t p; (p = value.find("\r\n")) != std::string::npos;) value.replace(p, 2, "\n");
            out[std::string(pair.substr(0, eq))] = value;
        }
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return out;
}

// Every value of one field of a mailto: URI, in order (a message carries one "attach" per file).
inline std::vector<std::string> mailto_values(const std::string& uri, std::string_view key) {
    std::vector<std::string> out;
    const std::size_t q = uri.find('?');
    if (q == std::string::npos) return out;
    std::string_view rest = std::string_view(uri).substr(q + 1);
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        const std::size_t eq = pair.find('=');
        if (eq != std::string_view::npos && pair.substr(0, eq) == key) out.push_back(percent_decode(pair.substr(eq + 1)));
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return out;
}

// A CUPS server of the test's own. Its printer "registro" hands every job to a backend that
// keeps the file it was given and the copies asked for. Not started where cupsd is missing
// or cannot run: `error` then says why.
class CupsServer {
public:
    CupsServer() {
        namespace fs = std::filesystem;
        if (!fs::exists("/usr/sbin/cupsd") || !fs::exists("/usr/lib/cups/daemon")) {
            error = "cupsd is not installed (scripts/setup.sh installs cups-daemon and cups-client)";
            return;
        }
        // The scheduler's helpers run as the lp user: they must reach these folders.
        ::chmod(dir.path().c_str(), 0755);
        for (const char* d : {"root", "spool", "tmp", "cache", "state", "log", "bin/backend", "out"})
            fs::create_directories(dir / d);
        ::chmod((dir / "tmp").c_str(), 01777);
        ::chmod((dir / "out").c_str(), 01777);
        fs::create_directory_symlink("/usr/lib/cups/daemon", dir / "bin" / "daemon");
        fs::create_directory_symlink("/usr/lib/cups/filter", dir / "bin" / "filter");
        const std::string out = (dir / "out").string();
        write_file(dir / "bin" / "backend" / "registro",
                   "#!/bin/sh\n[ $# -eq 0 ] && { echo 'direct registro \"Unknown\" \"Registro\"'; exit 0; }\n"
                   "n=$(ls '" + out + "' | grep -c prn)\n"
                   "if [ -n \"$6\" ]; then cp \"$6\" '" + out + "'/lavoro$n.part; else cat > '" + out + "'/lavoro$n.part; fi\n"
                   "echo \"$4\" > '" + out + "'/lavoro$n.copie\nmv '" + out + "'/lavoro$n.part '" + out + "'/lavoro$n.prn\n");
        // Run as root only when the backend is private to root.
        ::chmod((dir / "bin" / "backend" / "registro").c_str(), 0700);
        std::random_device rd;
        port = 20000 + static_cast<int>(rd() % 30000);
        write_file(dir / "root" / "cupsd.conf",
                   "Listen 127.0.0.1:" + std::to_string(port) + "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                   "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                   "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n</Policy>\n");
        const std::string d = dir.path().string();
        write_file(dir / "root" / "cups-files.conf",
                   "ServerRoot " + d + "/root\nRequestRoot " + d + "/spool\nTempDir " + d + "/tmp\nCacheDir " + d +
                       "/cache\nStateDir " + d + "/state\nErrorLog " + d + "/log/error_log\nAccessLog " + d +
                       "/log/access_log\nPageLog " + d + "/log/page_log\nServerBin " + d + "/bin\nSystemGroup root\n");
        env.set("CUPS_SERVER", "127.0.0.1:" + std::to_string(port));
        start();
        if (!error.empty()) return;
        if (run({"lpadmin", "-p", "registro", "-E", "-v", "registro:/prova"}) != 0 ||
            run({"lpadmin", "-d", "registro"}) != 0)
            error = "lpadmin could not add the test printer";
    }
    ~CupsServer() { stop(); }

    void start() {
        pid_ = ::fork();
        if (pid_ == 0) {
            const std::string c = (dir / "root" / "cupsd.conf").string(), s = (dir / "root" / "cups-files.conf").string();
            ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", c.c_str(), "-s", s.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Ready when it answers.
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                error = "cupsd ended at once (see " + (dir / "log" / "error_log").string() + ")";
                return;
            }
            if (run({"lpstat", "-r"}, true) == 0) return;
        }
        error = "cupsd did not answer";
    }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    // The jobs the printer received, in order.
    std::vector<std::filesystem::path> jobs() const {
        std::vector<std::filesystem::path> out;
        for (int n = 0; std::filesystem::exists(dir / "out" / ("lavoro" + std::to_string(n) + ".prn")); ++n)
            out.push_back(dir / "out" / ("lavoro" + std::to_string(n) + ".prn"));
        return out;
    }
    bool wait_for_jobs(std::size_t n) const {
        for (int i = 0; i < 200 && jobs().size() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return jobs().size() >= n;
    }

    TempDir dir;
    EnvScope env;
    int port = 0;
    std::string error;

private:
    // A command's exit status; with `running`, 0 only when lpstat says the scheduler runs.
    int run(std::vector<std::string> argv, bool running = false) const {
        std::string cmd;
        for (const std::string& a : argv) cmd += "'" + a + "' ";
        cmd += ">'" + (dir / "cmd.out").string() + "' 2>&1";
        const int rc = std::system(cmd.c_str());
        if (running) return slurp(dir / "cmd.out").find("scheduler is running") != std::string::npos ? 0 : 1;
        return rc;
    }
    pid_t pid_ = -1;
};

}  // namespace testing_support
