// Starting, following and reaping the programs started for the user.

#include "util/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <thread>

#include "util/text.hpp"

extern char** environ;

namespace tavolinex::process {

namespace {

constexpr std::size_t kMaxOutput = 64 * 1024;

}  // namespace

std::optional<Running> start(const std::vector<std::string>& argv, Streams streams) {
    if (argv.empty()) return std::nullopt;
    std::vector<std::string> args = argv;
    std::vector<char*> raw;
    for (std::string& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = 0;
    if (streams == Streams::Inherited) {
        if (::posix_spawnp(&pid, raw[0], nullptr, nullptr, raw.data(), environ) != 0) return std::nullopt;
        return Running{pid, -1};
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    const int rc = ::posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return std::nullopt;
    }
    return Running{pid, fds[0]};
}

int wait_exit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::pair<int, std::string> collect(Running p, std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::string out;
    char buf[4096];
    bool killed = false;
    for (;;) {
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline -
                                                                                     std::chrono::steady_clock::now());
            pollfd pfd{p.output, POLLIN, 0};
            const int ready = left.count() > 0 ? ::poll(&pfd, 1, static_cast<int>(left.count())) : 0;
            if (ready == 0) {
                ::kill(p.pid, SIGKILL);
                killed = true;
                break;
            }
            if (ready < 0 && errno == EINTR) continue;
        }
        const ssize_t n = ::read(p.output, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (out.size() < kMaxOutput) out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(p.output);
    int status = 0;
    while (::waitpid(p.pid, &status, 0) < 0 && errno == EINTR) {
    }
    const int code = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return {code, utf8_repair(out)};
}

void follow(Running p, std::optional<std::chrono::steady_clock::duration> opened_after,
            const std::function<void(Ended)>& report) {
    const auto opened_at = std::chrono::steady_clock::now() + opened_after.value_or(std::chrono::seconds(0));
    std::string out;
    char buf[4096];
    bool reported = false, eof = false, exited = false;
    int status = 0;
    while (!eof || !exited) {
        if (!eof) {
            pollfd pfd{p.output, POLLIN, 0};
            const int ready = ::poll(&pfd, 1, 20);
            if (ready > 0) {
                const ssize_t n = ::read(p.output, buf, sizeof buf);
                if (n > 0 && out.size() < kMaxOutput) out.append(buf, static_cast<std::size_t>(n));
                if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) eof = true;
            }
        } else {
            // Output closed: only the exit is left to wait for.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!exited) {
            const pid_t done = ::waitpid(p.pid, &status, WNOHANG);
            if (done == p.pid || (done < 0 && errno == ECHILD)) exited = true;
        }
        if (exited && !eof) {
            // A program it started may hold the output open: what is there now is enough.
            pollfd pfd{p.output, POLLIN, 0};
            while (::poll(&pfd, 1, 0) > 0) {
                const ssize_t n = ::read(p.output, buf, sizeof buf);
                if (n <= 0) break;
                if (out.size() < kMaxOutput) out.append(buf, static_cast<std::size_t>(n));
            }
            break;
        }
        if (opened_after && !reported && std::chrono::steady_clock::now() >= opened_at) {
            report(Ended{0, {}, true});
            reported = true;
        }
    }
    if (!reported) report(Ended{WIFEXITED(status) ? WEXITSTATUS(status) : -1, utf8_repair(out), false});
    if (!eof) {
        // Keep reading until the last holder closes it, so nobody writing there gets SIGPIPE.
        for (;;) {
            const ssize_t n = ::read(p.output, buf, sizeof buf);
            if (n > 0 || (n < 0 && errno == EINTR)) continue;
            break;
        }
    }
    ::close(p.output);
}

}  // namespace tavolinex::process
