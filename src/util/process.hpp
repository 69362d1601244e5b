#pragma once
// Programs started for the user (xdg-open, xdg-email, lp, lpstat): always an argument vector,
// never a shell, so a path or a customer's text reaches the program as it is. The one place
// the program starts, follows and reaps other programs.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavolinex::process {

// A started program; `output` is the read end of its standard output and error, -1 when it
// writes where this program does.
struct Running {
    pid_t pid = 0;
    int output = -1;
};

// Inherited: the program shares this one's streams (a desktop opener). Captured: its input is
// /dev/null and its output and errors go into one pipe, read back by collect or follow.
enum class Streams { Inherited, Captured };

// Starts `argv` (program first, looked up in PATH); nothing when it cannot start.
[[nodiscard]] std::optional<Running> start(const std::vector<std::string>& argv, Streams streams);

// Waits for the program's end and reaps it: its exit status, -1 when it was killed.
int wait_exit(pid_t pid);

// Reads a captured program's output until it closes it and reaps it; a program still
// running at `deadline` is killed (status -1). The output is cut at 64 KiB, made valid UTF-8.
std::pair<int, std::string> collect(Running p, std::optional<std::chrono::steady_clock::time_point> deadline);

// Follows a captured program to its end and calls `report` once: with its exit status and
// output when it ends, or (with `opened_after`) with status 0, no output and `opened` true
// when it is still running after that long (a mail program kept open while the user
// writes). Its output is read to the end all the same, so a program writing there is never
// cut off.
struct Ended {
    int code = 0;
    std::string output;
    bool opened = false;
};
void follow(Running p, std::optional<std::chrono::steady_clock::duration> opened_after,
            const std::function<void(Ended)>& report);

}  // namespace tavolinex::process
