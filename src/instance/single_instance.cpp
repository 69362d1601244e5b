// The window's name on the computer, the thread that listens there, and the second start that
// hands its files over.

#include "instance/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "instance/handover.hpp"
#include "util/files.hpp"

namespace tavolinex::instance {

namespace {

using Steady = std::chrono::steady_clock;

// Closes the descriptor when it goes.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

struct Address {
    sockaddr_un addr{};
    socklen_t length = 0;
};

// In the abstract namespace: a leading NUL, then the name, no file anywhere.
Address abstract_address(const std::string& name) {
    Address a;
    a.addr.sun_family = AF_UNIX;
    const std::size_t n = std::min(name.size(), sizeof a.addr.sun_path - 1);
    std::memcpy(a.addr.sun_path + 1, name.data(), n);
    a.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    return a;
}

int remaining_ms(Steady::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
}

// Waits until `fd` is ready for `events` or the deadline passes; false also when `stop` (if
// given) becomes readable.
bool wait_ready(int fd, short events, Steady::time_point deadline, int stop = -1) {
    for (;;) {
        pollfd p[2] = {{fd, events, 0}, {stop, POLLIN, 0}};
        const int n = ::poll(p, stop >= 0 ? 2 : 1, remaining_ms(deadline));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (stop >= 0 && (p[1].revents & POLLIN) != 0) return false;
        return (p[0].revents & (events | POLLHUP | POLLERR)) != 0;
    }
}

// Reads exactly out.size() bytes before the deadline.
bool read_exact(int fd, std::string& out, Steady::time_point deadline, int stop) {
    std::size_t got = 0;
    while (got < out.size()) {
        if (!wait_ready(fd, POLLIN, deadline, stop)) return false;
        const ssize_t n = ::recv(fd, out.data() + got, out.size() - got, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<unsigned> peer_uid(int fd) {
    ucred cred{};
    socklen_t length = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred) return std::nullopt;
    return cred.uid;
}

std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// ---- The second start -----------------------------------------------------------------------

enum class Answer {
    Taken,     // the window acknowledged the files
    Gone,      // nobody listens (yet, or any more), or the window is closing: try again
    Silent,    // connected, but no answer in time
    Stranger,  // the name belongs to another user's program
};

Answer hand_over_one(const Address& address, const std::string& message, Steady::time_point deadline) {
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) return Answer::Gone;
    // Never blocks: a listener that accepts nothing and has a full queue refuses at once.
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address.addr), address.length) != 0) return Answer::Gone;
    if (peer_uid(fd.get()) != ::geteuid()) return Answer::Stranger;
    for (std::size_t sent = 0; sent < message.size();) {
        if (!wait_ready(fd.get(), POLLOUT, deadline)) return Answer::Silent;
        const ssize_t n = ::send(fd.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return Answer::Gone;
        sent += static_cast<std::size_t>(n);
    }
    for (;;) {
        if (!wait_ready(fd.get(), POLLIN, deadline)) return Answer::Silent;
        char answer = 0;
        const ssize_t n = ::recv(fd.get(), &answer, 1, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // An end without an answer: the window ended meanwhile, or took the message for
        // something else.
        return n == 1 && answer == kAcknowledgement ? Answer::Taken : Answer::Gone;
    }
}

// Short enough for the status line of the smallest window.
constexpr const char* kNoAnswer =
    "L'altra finestra di TAVOLINEX non risponde: qui il lavoro non salvato non si potrà ripristinare.";
constexpr const char* kStranger =
    "Il nome di TAVOLINEX è preso da un altro utente: qui il lavoro non salvato non si potrà ripristinare.";

}  // namespace

std::string socket_name(const std::filesystem::path& data_folder, unsigned uid) {
    std::error_code ec;
    std::filesystem::path real = std::filesystem::weakly_canonical(data_folder, ec);
    if (ec) real = std::filesystem::absolute(data_folder, ec);
    if (ec) real = data_folder;
    return fmt::format("tavolinex/{}/{:016x}", uid, fnv1a(real.native()));
}

// ---- The window's listener ------------------------------------------------------------------

Listener::Listener(int socket) : socket_(socket) {
    if (::pipe2(stop_, O_CLOEXEC) != 0) stop_[0] = stop_[1] = -1;
    thread_ = std::thread([this] { run(); });
}

Listener::~Listener() {
    if (stop_[1] >= 0) {
        const char c = 1;
        while (::write(stop_[1], &c, 1) < 0 && errno == EINTR) {
        }
    } else {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    thread_.join();
    ::close(socket_);
    for (const int fd : stop_)
        if (fd >= 0) ::close(fd);
}

void Listener::set_wake(std::function<void()> wake) {
    const std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

std::vector<std::vector<std::string>> Listener::take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(handed_, {});
}

std::vector<std::vector<std::string>> Listener::close() {
    const std::lock_guard lock(mutex_);
    closing_ = true;
    return std::exchange(handed_, {});
}

void Listener::reopen() {
    const std::lock_guard lock(mutex_);
    closing_ = false;
}

int Listener::refused() const {
    const std::lock_guard lock(mutex_);
    return refused_;
}

void Listener::run() {
    for (;;) {
        pollfd p[2] = {{socket_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        // Without the stop pipe (no descriptors left), the destructor's flag is looked at now
        // and then.
        const int n = ::poll(p, stop_[0] >= 0 ? 2 : 1, stop_[0] >= 0 ? -1 : 500);
        if (n < 0 && errno != EINTR) return;
        if (stop_[0] >= 0 && (p[1].revents & POLLIN) != 0) return;
        if (stop_[0] < 0) {
            const std::lock_guard lock(mutex_);
            if (stopping_) return;
        }
        if (n <= 0 || (p[0].revents & POLLIN) == 0) continue;
        Fd client(::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC));
        if (client.get() >= 0) serve(client.get());
    }
}

void Listener::serve(int client) {
    const auto refuse = [this] {
        const std::lock_guard lock(mutex_);
        ++refused_;
    };
    if (peer_uid(client) != ::geteuid()) return refuse();
    const auto deadline = Steady::now() + kReadWait;
    std::string header(kHeaderBytes, '\0');
    if (!read_exact(client, header, deadline, stop_[0])) return refuse();
    const auto length = handover_body_length(header);
    if (!length) return refuse();
    std::string body(*length, '\0');
    if (!read_exact(client, body, deadline, stop_[0])) return refuse();
    auto files = parse_handover_body(body);
    if (!files) return refuse();

    std::function<void()> wake;
    {
        const std::lock_guard lock(mutex_);
        // Closing: the second start waits for this window to end and opens its own.
        const char answer = closing_ ? 'C' : kAcknowledgement;
        // The files are the window's only once the second start can know it: a start that
        // gave up waiting has closed its end, and the answer fails.
        if (::send(client, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1 || closing_) {
            if (!closing_) ++refused_;
            return;
        }
        handed_.push_back(std::move(*files));
        wake = wake_;
    }
    if (wake) wake();
}

// ---- Starting ------------------------------------------------------------------------------

Start claim_or_hand_over(const std::filesystem::path& data_folder, std::span<const std::string> files,
                         std::chrono::milliseconds answer_wait) {
    const Address address = abstract_address(socket_name(data_folder, ::geteuid()));
    std::vector<std::string> to_send, left_out;
    for (const std::string& f : files) {
        if (f.empty()) continue;
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(f, ec);
        std::string path = ec ? f : absolute.string();
        if (std::string why = handover_problem(path); !why.empty())
            left_out.push_back(fmt::format("{} ({})", path, why));
        else
            to_send.push_back(std::move(path));
    }
    const std::vector<std::string> all(files.begin(), files.end());

    const auto deadline = Steady::now() + answer_wait;
    std::size_t sent = 0;  // files of to_send the window has taken
    bool any_taken = false;
    for (;;) {
        const std::span<const std::string> rest(to_send.begin() + static_cast<std::ptrdiff_t>(sent), to_send.end());
        // Whatever a window ending meanwhile did not take is this start's.
        const auto remaining = [&] { return any_taken ? std::vector<std::string>(rest.begin(), rest.end()) : all; };
        Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (fd.get() < 0)
            return Unchecked{
                fmt::format("non riesco a controllare se TAVOLINEX è già aperto ({})", os_error_text(errno))};
        if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address.addr), address.length) == 0) {
            if (::listen(fd.get(), 16) != 0)
                return Unchecked{
                    fmt::format("non riesco a controllare se TAVOLINEX è già aperto ({})", os_error_text(errno))};
            return Claimed{std::make_unique<Listener>(fd.release()), remaining()};
        }
        if (errno != EADDRINUSE)
            return Unchecked{
                fmt::format("non riesco a controllare se TAVOLINEX è già aperto ({})", os_error_text(errno))};

        const std::string message = encode_handover(rest).front();
        const std::size_t in_message = parse_handover(message).value_or(std::vector<std::string>{}).size();
        switch (hand_over_one(address, message, deadline)) {
            case Answer::Taken:
                any_taken = true;
                sent += in_message;
                if (sent == to_send.size()) return HandedOver{std::move(left_out)};
                break;
            case Answer::Gone:
                if (Steady::now() >= deadline) return NotTaken{kNoAnswer, remaining()};
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                break;
            case Answer::Silent:
                return NotTaken{kNoAnswer, remaining()};
            case Answer::Stranger:
                return NotTaken{kStranger, remaining()};
        }
    }
}

}  // namespace tavolinex::instance
