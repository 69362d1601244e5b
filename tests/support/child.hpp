#pragma once
// Runs a piece of work in a child process: with its files unable to grow past a limit, as on a
// full disk (tests run as root, so permissions stop nothing), or ended after a few seconds, so
// that a test of something that must not block (a pipe, a device) fails instead of hanging, and,
// outside the sanitizer builds, with its memory capped, so that reading an endless file fails
// fast instead of filling the machine.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <functional>
#include <string>

namespace testing_support {

// What `work` returned in a child prepared by `setup`, or "child failed" when it did not end
// normally.
inline std::string in_child(const std::function<void()>& setup, const std::function<std::string()>& work) {
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        setup();
        const std::string msg = work();
        const ssize_t written = ::write(fds[1], msg.data(), msg.size());
        ::_exit(written == static_cast<ssize_t>(msg.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string msg;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) msg.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
    return msg;
}

// Ended after `seconds`. ThreadSanitizer does not let a forked child start threads: there the
// work runs in place.
inline std::string in_child_within(unsigned seconds, const std::function<std::string()>& work) {
#if defined(__SANITIZE_THREAD__)
    (void)seconds;
    return work();
#else
    return in_child(
        [seconds] {
            ::alarm(seconds);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
            const rlimit memory{rlim_t{4} << 30, rlim_t{4} << 30};
            ::setrlimit(RLIMIT_AS, &memory);
#endif
        },
        work);
#endif
}

// With files that may not grow past `bytes`: a write past the limit fails with EFBIG.
inline std::string with_file_size_limit(rlim_t bytes, const std::function<std::string()>& work) {
    return in_child(
        [bytes] {
            const rlimit limit{bytes, bytes};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);
        },
        work);
}

}  // namespace testing_support
