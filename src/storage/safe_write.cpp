// Writing data files so that a crash, a full disk or another program on a shared drive
// never leaves a half-written or overwritten file behind.

#include "storage/safe_write.hpp"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <fmt/format.h>

#include "storage/archivio.hpp"
#include "util/files.hpp"

namespace tavolinex {

namespace {

std::string save_error(const std::filesystem::path& target, int err) {
    return fmt::format("non riesco a salvare {} ({})", target.string(), os_error_text(err));
}

// Writes every byte; a short write is retried, so a full disk or a size limit surfaces
// as the error of the next call. Returns 0 or the errno.
int write_all(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Writes, flushes and closes an open file; the descriptor is closed in every case.
int fill_and_close(int fd, std::string_view bytes) {
    int err = write_all(fd, bytes);
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    return err;
}

// Creates or truncates `path` and fills it; 0 or the errno.
int write_new(const std::filesystem::path& path, std::string_view bytes, int extra_flags) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | extra_flags, 0666);
    if (fd < 0) return errno;
    return fill_and_close(fd, bytes);
}

// Makes a rename or link inside `folder` survive a power cut. Filesystems that cannot
// flush a folder say so with EINVAL or ENOTSUP; that is no failure of ours.
int sync_folder(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;  // the entry itself is in place; nothing more can be done here
    int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (err == EINVAL || err == ENOTSUP || err == EOPNOTSUPP) err = 0;
    return err;
}

bool unsupported(int err) {
    return err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS || err == EINVAL;
}

std::uint64_t random_tag() {
    std::uint64_t v = 0;
    if (::getrandom(&v, sizeof v, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof v)) return v;
    static std::atomic<std::uint64_t> counter{0};
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return now ^ (static_cast<std::uint64_t>(::getpid()) << 40) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
}

}  // namespace

Outcome replace_file_safely(const std::filesystem::path& target, std::string_view bytes) {
    std::filesystem::path tmp = target;
    tmp.replace_extension("tmp");
    int err = write_new(tmp, bytes, O_TRUNC);
    if (err == 0 && ::rename(tmp.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(tmp.c_str());
        return std::unexpected(save_error(target, err));
    }
    // The new content is in place; report a folder that could not be flushed all the same,
    // since the replacement may not survive a power cut.
    if (const int sync_err = sync_folder(target)) return std::unexpected(save_error(target, sync_err));
    return {};
}

namespace storage {

namespace {

// The exclusive create writes straight into the claimed name: a crash while writing leaves
// a damaged file under the new number, which the archive skips, rather than touching
// anybody else's file.
std::expected<bool, std::string> claim_by_exclusive_create(const std::filesystem::path& target, std::string_view bytes) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return false;
        return std::unexpected(save_error(target, errno));
    }
    int err = fill_and_close(fd, bytes);
    if (err == 0) err = sync_folder(target);
    if (err != 0) {
        ::unlink(target.c_str());
        return std::unexpected(save_error(target, err));
    }
    return true;
}

}  // namespace

std::expected<bool, std::string> claim_new_file(const std::filesystem::path& target, std::string_view bytes,
                                                ClaimMethod method) {
    if (method == ClaimMethod::CreateExclusive) return claim_by_exclusive_create(target, bytes);

    // The temporary name is unique: two programs racing for the same number must not
    // write into one shared temporary file.
    std::filesystem::path tmp;
    int err = EEXIST;
    for (int attempt = 0; attempt < 16 && err == EEXIST; ++attempt) {
        tmp = target;
        tmp.replace_extension(fmt::format("{:016x}.tmp", random_tag()));
        err = write_new(tmp, bytes, O_EXCL);
        if (err != 0 && err != EEXIST) ::unlink(tmp.c_str());
    }
    if (err != 0) return std::unexpected(save_error(target, err));

    bool linked = false;
    if (method == ClaimMethod::Best || method == ClaimMethod::Link) {
        if (::link(tmp.c_str(), target.c_str()) == 0) {
            linked = true;
            ::unlink(tmp.c_str());
        } else {
            err = errno;
            if (err == EEXIST || method == ClaimMethod::Link || !unsupported(err)) {
                ::unlink(tmp.c_str());
                if (err == EEXIST) return false;
                return std::unexpected(save_error(target, err));
            }
        }
    }
    if (!linked) {
        if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
            err = errno;
            ::unlink(tmp.c_str());
            if (err == EEXIST) return false;
            if (method == ClaimMethod::Best && unsupported(err)) return claim_by_exclusive_create(target, bytes);
            return std::unexpected(save_error(target, err));
        }
    }
    if (const int sync_err = sync_folder(target)) {
        // Give the number back rather than leave it claimed by a save reported as failed.
        ::unlink(target.c_str());
        return std::unexpected(save_error(target, sync_err));
    }
    return true;
}

}  // namespace storage

}  // namespace tavolinex
