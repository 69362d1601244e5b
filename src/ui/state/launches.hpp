#pragma once
// What the waiters of programs started for the user (xdg-open, xdg-email, lp) report back to
// the window's thread.

#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tavolinex {

// A mail or print command that ended, with its exit status (-1 when killed, 127 when it could
// not start) and what it wrote.
struct FinishedRun {
    enum class Kind { Email, Print } kind = Kind::Email;
    std::string numero;  // the quote it was for
    std::string what;    // the printer, or the address the message was for
    std::string file;    // the document sent or printed
    int code = 0;
    std::string output;
    bool server_down = false;  // a failed print found the print service not running
};

// Written by waiter threads, read by the window's thread: the paths that no program opened,
// with xdg-open's exit status (-1 when it was killed), and the mail and print commands that
// ended.
struct LaunchReports {
    std::mutex mutex;
    std::vector<std::pair<std::filesystem::path, int>> failed;
    std::vector<FinishedRun> finished;
    int running = 0;  // mail and print commands not yet ended
};

}  // namespace tavolinex
