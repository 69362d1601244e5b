#pragma once
// Storage internals: writing a file that must not replace anything already there.

#include <chrono>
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

// Holds a lock file while one computer reads, merges and replaces a file that other
// computers on the same folder write too. The lock is a file created exclusively (the way
// network drives keep); it is removed when the holder goes out of scope.
class FileLock {
public:
    FileLock() = default;
    explicit FileLock(std::filesystem::path path) : path_(std::move(path)) {}
    FileLock(FileLock&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    FileLock& operator=(FileLock&&) = delete;
    FileLock(const FileLock&) = delete;
    ~FileLock();

private:
    std::filesystem::path path_;
};

// How long a lock held by somebody else is waited for, and when it counts as left behind by
// a program that stopped while holding it (times of the folder's own clock).
struct LockTimes {
    std::chrono::milliseconds wait = std::chrono::milliseconds(600);
    std::chrono::seconds stale = std::chrono::seconds(20);
};

// Takes the lock file `lock`. Fails with the errno of the creation, or EBUSY when another
// holder kept it for the whole wait.
[[nodiscard]] std::expected<FileLock, int> take_lock(const std::filesystem::path& lock, LockTimes times = {});

// The lock "{name}.lock" beside `target`, or the save message for `target`: `busy` when
// another computer kept it for the whole wait, else the system's error.
[[nodiscard]] std::expected<FileLock, std::string> lock_beside(const std::filesystem::path& target,
                                                               std::string_view busy, LockTimes times = {});

}  // namespace tavolinex::storage
