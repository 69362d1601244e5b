#pragma once
// One window per user and data folder. Two windows of one user would share the recovery file
// (named for the computer and the user): each one's writes would replace the other's unsaved
// quote. So the window claims a name of its own, an abstract Unix socket named for the user
// and the data folder's real path, and listens there; a second start finds the name taken,
// hands its files over (the window takes them as files given at its start and comes to the
// front) and ends. The kernel frees the name when the window's process ends, however it ends:
// there is no lock file to go stale, and a program the window starts never inherits it.
//
// Only a process of the same user is listened to, and the second start checks that the name
// belongs to one of its own user before sending anything.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace tavolinex::instance {

// How long a second start waits for the window to take its files. The window answers from a
// thread of its own, so even a window busy with a long job answers at once; one that does not
// answer in this time is stopped or hung.
inline constexpr std::chrono::milliseconds kAnswerWait{5000};
// How long the window waits for a message once a second start has connected.
inline constexpr std::chrono::milliseconds kReadWait{2000};

// The socket's name (without the leading NUL of the abstract namespace).
std::string socket_name(const std::filesystem::path& data_folder, unsigned uid);

// The window's side: a thread that accepts second starts, reads their files and acknowledges
// them. Files acknowledged are the window's to take.
class Listener {
public:
    // Takes over a bound, listening socket.
    explicit Listener(int socket);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Called on the listener's thread after each handover (the window's loop wakes up).
    void set_wake(std::function<void()> wake);
    // The handovers since the last call, oldest first; each is one start's files (none: the
    // window only comes to the front).
    std::vector<std::vector<std::string>> take();
    // While the window closes, a second start is told to wait for it to end and then open its
    // own window. What was acknowledged before is returned: a window that gets files here
    // stays open (reopen) and takes them.
    std::vector<std::vector<std::string>> close();
    void reopen();
    // How many connections were refused or broken off (for the tests).
    int refused() const;

private:
    void run();
    void serve(int client);

    int socket_;
    int stop_[2] = {-1, -1};
    mutable std::mutex mutex_;
    std::vector<std::vector<std::string>> handed_;
    std::function<void()> wake_;
    bool closing_ = false;
    bool stopping_ = false;  // only without the stop pipe
    int refused_ = 0;
    std::thread thread_;
};

// This start holds the name: it is the window of its user and data folder, and takes
// `files` (those a window that ended meanwhile did not take).
struct Claimed {
    std::unique_ptr<Listener> listener;
    std::vector<std::string> files;
};
// The window took the files; this start ends. `left_out` says which paths could not be sent.
struct HandedOver {
    std::vector<std::string> left_out;
};
// Another process holds the name but took nothing (a window that is stopped or hung, or a
// program of another user): this start must not touch the recovery file. `files` are those
// not handed over.
struct NotTaken {
    std::string message;
    std::vector<std::string> files;
};
// The name could not be tried at all (no sockets): nothing is known.
struct Unchecked {
    std::string message;
};
using Start = std::variant<Claimed, HandedOver, NotTaken, Unchecked>;

// Claims the name for `data_folder`, or hands `files` (made absolute here) to the window that
// holds it.
Start claim_or_hand_over(const std::filesystem::path& data_folder, std::span<const std::string> files,
                         std::chrono::milliseconds answer_wait = kAnswerWait);

}  // namespace tavolinex::instance
