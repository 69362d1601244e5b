#pragma once
// Storage internals: writing a file that must not replace anything already there.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tavolinex::storage {

// How a new file name is claimed. Best tries a hard link, then rename without replacing,
// then an exclusive create, moving on when the filesystem does not offer a way.
enum class ClaimMethod { Best, Link, RenameNoReplace, CreateExclusive };

// Writes `bytes` as the new file `target` only if no file of that name exists yet.
// true: written and flushed; false: the name is taken (nothing was written there);
// error: "non riesco a salvare {target} ({system error})", and no file is left behind.
[[nodiscard]] std::expected<bool, std::string> claim_new_file(const std::filesystem::path& target,
                                                              std::string_view bytes,
                                                              ClaimMethod method = ClaimMethod::Best);

// Replaces `target` with `bytes` through a temporary of this write alone,
// "{stem}.{random}.tmp" beside it, created exclusively, flushed and renamed over the target.
// Two programs saving the same file at once never write into, rename or remove each other's
// temporary. Fails with "non riesco a salvare {target} ({system error})"; the target is then
// unchanged and no temporary is left.
[[nodiscard]] std::expected<void, std::string> replace_through_own_temporary(const std::filesystem::path& target,
                                                                             std::string_view bytes);

// The present time of the file system holding `folder`, in nanoseconds since 1970: the
// modification time of a small file written there now (and removed). Computers sharing a
// folder disagree about the time, and a network drive stamps files with its own clock, so
// times of files are only compared with this. Nothing when the folder cannot be written.
std::optional<std::int64_t> folder_now_ns(const std::filesystem::path& folder);

// A number for names of this process alone (temporaries, probes): random where the system
// gives randomness, else made of the clock, the process and a counter.
std::uint64_t random_tag();

// A temporary of this process alone beside `target`, ".{name}.{16 hex digits}.tmp": two
// computers writing at once never share one.
std::filesystem::path own_temporary(const std::filesystem::path& target);

// Whether `name` is one this program gives its temporaries and clock probes:
// ".orologio.{16 hex}", or "{name}.{16 hex}.tmp", hidden or not.
bool is_leftover_name(std::string_view name);

// Removes from `folder` the temporaries and clock probes a program stopped halfway left behind:
// plain files so named whose time is more than `age` away from the folder's present time,
// either way (a clock put back leaves them in the future). A fresh one, which this or another
// computer may be writing, stays. Returns how many went.
std::size_t remove_old_leftovers(const std::filesystem::path& folder, std::chrono::seconds age = std::chrono::hours(1));

// Who holds a lock, as the lock file says: the computer's name, for a person who reads it, and
// what tells a process of this very system from any other: the random id of the running boot,
// the process-id namespace, the process id and the process's start time (ids are reused).
struct LockHolder {
    std::string computer;
    std::string boot;
    std::string pid_space;
    std::int64_t pid = 0;
    std::uint64_t started = 0;
    std::uint64_t tag = 0;  // tells two locks of one process apart
    bool operator==(const LockHolder&) const = default;
};
// This process, with a fresh tag.
LockHolder this_process();
std::string lock_text(const LockHolder& h);
// The holder a lock file names; nothing for a text that names none (an older version's empty
// lock, or a foreign one).
std::optional<LockHolder> lock_holder(std::string_view text);
// Whether the holder was a process of this system that is no longer running (its id free, or
// taken by a process started at another time). A holder of another computer, of another boot
// or process-id namespace, is never known to be gone.
bool holder_is_gone(const LockHolder& h);

// Holds a lock file while one computer reads, merges and replaces a file that other
// computers on the same folder write too. The lock is a file created exclusively (the way
// network drives keep) naming its holder; it is removed when the holder goes out of scope,
// unless another took it over meanwhile.
class FileLock {
public:
    FileLock() = default;
    FileLock(std::filesystem::path path, std::string text) : path_(std::move(path)), text_(std::move(text)) {}
    FileLock(FileLock&& other) noexcept
        : path_(std::exchange(other.path_, {})), text_(std::exchange(other.text_, {})) {}
    FileLock& operator=(FileLock&&) = delete;
    FileLock(const FileLock&) = delete;
    ~FileLock();

private:
    std::filesystem::path path_;
    std::string text_;  // what this holder wrote into it
};

// How long a lock held by somebody else is waited for, and when it counts as left behind by
// a program that stopped while holding it (times of the folder's own clock: a lock stamped
// further than `stale` from the folder's present time, before or after it, is stale). A write
// under the lock syncs the disk twice, which a busy or network disk can stretch to a second:
// the wait outlasts a few of them before telling the user the file is in use.
struct LockTimes {
    std::chrono::milliseconds wait = std::chrono::milliseconds(2000);
    std::chrono::seconds stale = std::chrono::seconds(20);
};

// Why a lock was not taken: another holder kept it for the whole wait; something that is not a
// plain file has its name (`what` says what: "una cartella", ...; `remedy` how to take it
// away); or the system's `err`.
struct LockRefusal {
    enum class Kind { Busy, NotAFile, Failed };
    Kind kind = Kind::Failed;
    int err = 0;
    std::string what;
    std::string remedy;
};

// Takes the lock file `lock`. A lock left by a process of this system that is gone is taken
// over at once; a stale one after the wait.
[[nodiscard]] std::expected<FileLock, LockRefusal> take_lock(const std::filesystem::path& lock, LockTimes times = {});

// Why a lock could not be taken, in the words of a save or delete message: `busy` when another
// computer kept it for the whole wait, what to do when something else has the lock's name, else
// the system's error.
std::string lock_refusal_text(const LockRefusal& r, const std::filesystem::path& lock_path, std::string_view busy);

// The lock "{name}.lock" beside `target`, or the save message for `target`: `busy` when
// another computer kept it for the whole wait, what to do when something else has the lock's
// name, else the system's error.
[[nodiscard]] std::expected<FileLock, std::string> lock_beside(const std::filesystem::path& target,
                                                               std::string_view busy, LockTimes times = {});

}  // namespace tavolinex::storage
