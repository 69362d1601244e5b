// The lock beside a shared file: one holder at a time across the computers of a data folder,
// never kept from them by a program that stopped while holding it.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <charconv>
#include <climits>
#include <thread>

#include <fmt/format.h>

#include "storage/archivio.hpp"
#include "storage/safe_write.hpp"
#include "util/file_safety.hpp"
#include "util/files.hpp"
#include "util/text.hpp"

namespace tavolinex::storage {

namespace {

// A lock file is a few short lines; anything longer is no holder of ours.
constexpr std::uint64_t kLockTextLimit = 4096;

std::string first_line(const std::filesystem::path& file) {
    auto text = read_outside_file(file, kLockTextLimit);
    if (!text) return {};
    return std::string(trim(std::string_view(*text).substr(0, text->find('\n'))));
}

std::string pid_space() {
    char buf[128];
    const ssize_t n = ::readlink("/proc/self/ns/pid", buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// The start time of a running process (clock ticks since boot, the 22nd field of its stat
// line); nothing when it cannot be read (no such process, no /proc), and 0 for a process that
// ended and only waits for its parent to take note (a zombie holds no lock).
std::optional<std::uint64_t> process_start(std::int64_t pid) {
    auto text = read_outside_file(fmt::format("/proc/{}/stat", pid), kLockTextLimit);
    if (!text) return std::nullopt;
    // The command's name in parentheses may hold anything, blanks and parentheses too.
    const std::size_t close = text->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::string_view rest = std::string_view(*text).substr(close + 1);
    rest = rest.substr(std::min(rest.size(), rest.find_first_not_of(' ')));
    if (rest.starts_with('Z') || rest.starts_with('X')) return 0;
    // Fields from the third (the state) on; the start time is the twentieth of them.
    for (int field = 3; field < 22; ++field) {
        rest = rest.substr(std::min(rest.size(), rest.find(' ')));
        rest = rest.substr(std::min(rest.size(), rest.find_first_not_of(' ')));
    }
    std::uint64_t start = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), start);
    if (ec != std::errc() || end == rest.data()) return std::nullopt;
    return start;
}

template <class T>
bool number_of(std::string_view text, T& out, int base = 10) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return ec == std::errc() && end == text.data() + text.size();
}

std::int64_t mtime_ns(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// Removes the lock judged left behind, unless it changed since it was judged (its holder
// released it and another took it): the same file, of the same time, with the same text (when
// its text could be read). Whether it is gone now.
bool remove_judged(const std::filesystem::path& lock, const struct stat& judged,
                   const std::optional<std::string>& text) {
    struct stat now {};
    if (::lstat(lock.c_str(), &now) != 0) return true;
    if (now.st_ino != judged.st_ino || now.st_dev != judged.st_dev || mtime_ns(now) != mtime_ns(judged) ||
        now.st_size != judged.st_size)
        return false;
    if (text && read_outside_file(lock, kLockTextLimit) != *text) return false;
    return ::unlink(lock.c_str()) == 0 || errno == ENOENT;
}

// What stands under a lock's name instead of a file, and how to say "take it away".
std::pair<std::string_view, std::string_view> not_a_file(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return {"una cartella", "toglila da lì (se è vuota si può cancellare)"};
    if (S_ISLNK(st.st_mode)) return {"un collegamento", "toglilo da lì"};
    return {"un file speciale", "toglilo da lì"};
}

}  // namespace

LockHolder this_process() {
    LockHolder h;
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) == 0) h.computer = host;
    h.boot = first_line("/proc/sys/kernel/random/boot_id");
    h.pid_space = pid_space();
    h.pid = ::getpid();
    h.started = process_start(h.pid).value_or(0);
    h.tag = random_tag();
    return h;
}

std::string lock_text(const LockHolder& h) {
    // Line breaks in a host name would make further lines: it stays on its own.
    std::string computer = h.computer;
    std::erase_if(computer, [](char c) { return c == '\n' || c == '\r'; });
    return fmt::format("computer={}\nprocesso={}\navvio={}\naccensione={}\nspazio_processi={}\nsegno={:016x}\n",
                       computer, h.pid, h.started, h.boot, h.pid_space, h.tag);
}

std::optional<LockHolder> lock_holder(std::string_view text) {
    LockHolder h;
    bool pid = false, started = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "computer")
            h.computer = std::string(value);
        else if (key == "processo")
            pid = number_of(value, h.pid) && h.pid > 0;
        else if (key == "avvio")
            started = number_of(value, h.started);
        else if (key == "accensione")
            h.boot = std::string(value);
        else if (key == "spazio_processi")
            h.pid_space = std::string(value);
        else if (key == "segno")
            (void)number_of(value, h.tag, 16);
    }
    if (!pid || !started || h.boot.empty() || h.pid_space.empty()) return std::nullopt;
    return h;
}

bool holder_is_gone(const LockHolder& h) {
    // Only this very system can look at its processes: the same boot (a restart frees every
    // lock, but is told apart from another computer only by time) and the same process ids.
    const LockHolder me = this_process();
    if (me.boot.empty() || me.pid_space.empty() || h.boot != me.boot || h.pid_space != me.pid_space) return false;
    if (h.pid <= 0 || h.pid > std::int64_t{INT_MAX}) return false;
    if (::kill(static_cast<pid_t>(h.pid), 0) != 0 && errno == ESRCH) return true;
    // Its number taken by a process started at another time.
    const auto start = process_start(h.pid);
    return start && *start != h.started;
}

FileLock::~FileLock() {
    if (path_.empty()) return;
    // Taken over by another meanwhile (this one was thought left behind): theirs now.
    auto now = read_outside_file(path_, kLockTextLimit);
    if (now && *now == text_) ::unlink(path_.c_str());
}

std::expected<FileLock, LockRefusal> take_lock(const std::filesystem::path& lock, LockTimes times) {
    constexpr auto kPause = std::chrono::milliseconds(20);
    // Locks of gone holders taken over in one call; more means something keeps leaving them.
    constexpr int kMostTakeovers = 16;
    const auto waited_enough = std::chrono::steady_clock::now() + times.wait;
    const std::string mine = lock_text(this_process());
    bool broke_stale = false;
    int taken_over = 0;
    for (;;) {
        const auto fd = file_safety::create_exclusive(lock, false);
        if (fd) {
            auto written = file_safety::write_all(*fd, mine);
            ::close(*fd);
            if (!written) {
                ::unlink(lock.c_str());
                return std::unexpected(LockRefusal{LockRefusal::Kind::Failed, written.error(), {}, {}});
            }
            return FileLock(lock, mine);
        }
        if (fd.error() != EEXIST) return std::unexpected(LockRefusal{LockRefusal::Kind::Failed, fd.error(), {}, {}});
        struct stat st {};
        if (::lstat(lock.c_str(), &st) != 0) continue;  // released meanwhile
        // A folder or a link under the lock's name would refuse every save for ever: a person
        // has to take it away.
        if (!S_ISREG(st.st_mode)) {
            const auto [what, remedy] = not_a_file(st);
            return std::unexpected(LockRefusal{LockRefusal::Kind::NotAFile, 0, std::string(what), std::string(remedy)});
        }
        const std::optional<std::string> text = [&]() -> std::optional<std::string> {
            auto read = read_outside_file(lock, kLockTextLimit);
            return read ? std::optional<std::string>(std::move(*read)) : std::nullopt;
        }();
        // Left by a program of this computer that is no longer running: nobody is writing.
        if (text && taken_over < kMostTakeovers) {
            if (const auto holder = lock_holder(*text); holder && holder_is_gone(*holder)) {
                ++taken_over;
                if (remove_judged(lock, st, text)) continue;
            }
        }
        if (std::chrono::steady_clock::now() >= waited_enough) {
            // A lock stamped further from the folder's present time than any read-merge-write
            // takes was left by a program that stopped while holding it, or stamped by a clock
            // that is off (the folder's put back, a computer writing its own time): taken over
            // once, by the folder's own clock.
            const auto now = folder_now_ns(lock.parent_path());
            const std::int64_t made = mtime_ns(st);
            const std::int64_t stale = std::chrono::nanoseconds(times.stale).count();
            if (broke_stale || !now || (made >= *now - stale && made <= *now + stale))
                return std::unexpected(LockRefusal{LockRefusal::Kind::Busy, EBUSY, {}, {}});
            (void)remove_judged(lock, st, text);
            broke_stale = true;
            continue;
        }
        std::this_thread::sleep_for(kPause);
    }
}

std::string lock_refusal_text(const LockRefusal& r, const std::filesystem::path& lock_path, std::string_view busy) {
    switch (r.kind) {
        case LockRefusal::Kind::Busy:
            return std::string(busy);
        case LockRefusal::Kind::NotAFile:
            return fmt::format("{} dovrebbe essere il piccolo file che tiene il turno tra i computer, ma è {}: "
                               "finché resta lì non si può salvare; {} e riprova",
                               lock_path.string(), r.what, r.remedy);
        case LockRefusal::Kind::Failed:
            break;
    }
    return os_error_text(r.err);
}

std::expected<FileLock, std::string> lock_beside(const std::filesystem::path& target, std::string_view busy,
                                                 LockTimes times) {
    std::filesystem::path lock_path = target;
    lock_path.replace_extension("lock");
    auto lock = take_lock(lock_path, times);
    if (lock) return std::move(*lock);
    return std::unexpected(save_error_text(target, lock_refusal_text(lock.error(), lock_path, busy)));
}

}  // namespace tavolinex::storage
