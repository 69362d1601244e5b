// Writing data files so that a crash, a full disk or another program on a shared drive
// never leaves a half-written or overwritten file behind.

#include "storage/safe_write.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include <fmt/format.h>

#include "storage/archivio.hpp"
#include "util/file_safety.hpp"
#include "util/files.hpp"

namespace tavolinex {

namespace {

std::string save_error(const std::filesystem::path& target, int err) {
    return fmt::format("non riesco a salvare {} ({})", target.string(), os_error_text(err));
}

}  // namespace

Outcome replace_file_safely(const std::filesystem::path& target, std::string_view bytes) {
    // The sibling programs know the ".tmp" name; it is removed and created afresh, so a
    // link planted there is never written through.
    std::filesystem::path tmp = target;
    tmp.replace_extension("tmp");
    if (auto done = file_safety::replace_file(target, tmp, bytes); !done)
        return std::unexpected(save_error(target, done.error()));
    return {};
}

namespace storage {

std::uint64_t random_tag() {
    std::uint64_t v = 0;
    if (::getrandom(&v, sizeof v, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof v)) return v;
    static std::atomic<std::uint64_t> counter{0};
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return now ^ (static_cast<std::uint64_t>(::getpid()) << 40) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
}

namespace {

// The exclusive create writes straight into the claimed name: a crash while writing leaves
// a damaged file under the new number, which the archive skips, rather than touching
// anybody else's file.
std::expected<bool, std::string> claim_by_exclusive_create(const std::filesystem::path& target,
                                                           std::string_view bytes) {
    if (const auto written = file_safety::write_new_file(target, bytes, false); !written) {
        if (written.error() == EEXIST) return false;
        return std::unexpected(save_error(target, written.error()));
    }
    if (const auto synced = file_safety::sync_folder(target); !synced) {
        ::unlink(target.c_str());
        return std::unexpected(save_error(target, synced.error()));
    }
    return true;
}

// Writes `bytes` into a new temporary beside `target` whose name no other write uses: two
// programs writing the same file must not write into one shared temporary, nor remove or
// rename each other's.
std::expected<std::filesystem::path, int> write_own_temporary(const std::filesystem::path& target,
                                                              std::string_view bytes) {
    int err = EEXIST;
    for (int attempt = 0; attempt < 16 && err == EEXIST; ++attempt) {
        std::filesystem::path tmp = target;
        tmp.replace_extension(fmt::format("{:016x}.tmp", random_tag()));
        const auto written = file_safety::write_new_file(tmp, bytes, false);
        if (written) return tmp;
        err = written.error();
    }
    return std::unexpected(err);
}

}  // namespace

std::expected<void, std::string> replace_through_own_temporary(const std::filesystem::path& target,
                                                               std::string_view bytes) {
    const auto tmp = write_own_temporary(target, bytes);
    if (!tmp) return std::unexpected(save_error(target, tmp.error()));
    if (::rename(tmp->c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp->c_str());
        return std::unexpected(save_error(target, err));
    }
    // The new content is in place; a folder that cannot be flushed may still lose it.
    if (const auto synced = file_safety::sync_folder(target); !synced)
        return std::unexpected(save_error(target, synced.error()));
    return {};
}

std::expected<bool, std::string> claim_new_file(const std::filesystem::path& target, std::string_view bytes,
                                                ClaimMethod method) {
    if (method == ClaimMethod::CreateExclusive) return claim_by_exclusive_create(target, bytes);

    const auto written = write_own_temporary(target, bytes);
    if (!written) return std::unexpected(save_error(target, written.error()));
    const std::filesystem::path& tmp = *written;

    const file_safety::NoReplace way = method == ClaimMethod::Link              ? file_safety::NoReplace::Link
                                       : method == ClaimMethod::RenameNoReplace ? file_safety::NoReplace::RenameFlag
                                                                                : file_safety::NoReplace::Best;
    if (const auto placed = file_safety::rename_no_replace(tmp, target, way); !placed) {
        ::unlink(tmp.c_str());
        if (placed.error() == EEXIST) return false;
        return std::unexpected(save_error(target, placed.error()));
    }
    if (const auto synced = file_safety::sync_folder(target); !synced) {
        // Give the number back rather than leave it claimed by a save reported as failed.
        ::unlink(target.c_str());
        return std::unexpected(save_error(target, synced.error()));
    }
    return true;
}

std::optional<std::int64_t> folder_now_ns(const std::filesystem::path& folder) {
    // A name of its own, removed at once: nothing is left in the folder, and two computers
    // asking at once do not meet.
    const std::filesystem::path probe = folder / fmt::format(".orologio.{:016x}", random_tag());
    // Written, not only touched: a write is stamped by the drive itself, while some network
    // clients set a touched time from their own clock.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    const bool ok = ::write(fd, "0", 1) == 1 && ::fstat(fd, &st) == 0;
    ::close(fd);
    ::unlink(probe.c_str());
    if (!ok) return std::nullopt;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

std::filesystem::path own_temporary(const std::filesystem::path& target) {
    return target.parent_path() / fmt::format(".{}.{:016x}.tmp", target.filename().string(), random_tag());
}

namespace {

bool is_tag(std::string_view s) {
    return s.size() == 16 && s.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

bool is_leftover_name(std::string_view name) {
    constexpr std::string_view probe = ".orologio.", tmp = ".tmp";
    if (name.starts_with(probe)) return is_tag(name.substr(probe.size()));
    // "{name}.{tag}.tmp", hidden or not: a temporary of a name's own.
    if (!name.ends_with(tmp) || name.size() < tmp.size() + 18) return false;
    const std::string_view rest = name.substr(0, name.size() - tmp.size());
    return rest[rest.size() - 17] == '.' && is_tag(rest.substr(rest.size() - 16));
}

std::size_t remove_old_leftovers(const std::filesystem::path& folder, std::chrono::seconds age) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return 0;
    std::optional<std::int64_t> now;
    std::size_t removed = 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (!is_leftover_name(name)) continue;
        // The folder's own clock, asked once and only when there is something to judge.
        if (!now && !(now = folder_now_ns(folder))) break;
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        const std::int64_t made = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        // Stamped far ahead means a clock that was put back since: as stale as an old one. A
        // temporary being written now, here or elsewhere, is neither.
        const std::int64_t limit = std::chrono::nanoseconds(age).count();
        if (made >= *now - limit && made <= *now + limit) continue;
        if (::unlinkat(::dirfd(dir), e->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

}  // namespace storage

}  // namespace tavolinex
