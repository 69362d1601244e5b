/*
 * Writes, copies and renames files through raw system calls, carrying each failure as an errno
 * value. New files are created exclusively, filled, flushed and closed in that order, and removed
 * again if one of those steps fails. Renames without replacement try up to three ways, and a move
 * falls back to a copy when the two names lie on different filesystems. Replacing a file writes a
 * temporary first and renames it over the target, so the flush must come before the rename.
 */
#include "util/file_safety.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <string>

namespace tavolinex::file_safety {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNameMax = 255;

// Closes in every case; the first error wins.
Result close_keeping(int fd, Result so_far) {
    // The close comes first in the condition, so it runs even when an earlier step failed. EINTR
    // is not an error here: Linux has released the descriptor by then, and a second close could
    // hit a reused number.
    if (::close(fd) != 0 && so_far && errno != EINTR) return std::unexpected(errno);
    return so_far;
}

// The filesystem offers no such way; the next one may work.
bool unsupported(int err) {
    // EEXIST and EXDEV are left out on purpose: they are real answers about the names, and trying
    // another way would not change them.
    return err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS || err == EINVAL;
}

Result rename_with_flag(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) return std::unexpected(errno);
    return {};
}

Result rename_by_link(const fs::path& from, const fs::path& to) {
    // A hard link fails with EEXIST when the new name is taken, which gives the no-replace
    // guarantee without a separate check.
    if (::link(from.c_str(), to.c_str()) != 0) return std::unexpected(errno);
    ::unlink(from.c_str());
    return {};
}

// For filesystems with neither of the others: only an empty file of our own is replaced.
Result rename_over_placeholder(const fs::path& from, const fs::path& to) {
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(errno);
    ::close(fd);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        // Saved first, because the unlink may overwrite errno.
        const int err = errno;
        ::unlink(to.c_str());
        return std::unexpected(err);
    }
    return {};
}

Result rename_one_way(const fs::path& from, const fs::path& to, NoReplace way) {
    switch (way) {
        case NoReplace::RenameFlag:
            return rename_with_flag(from, to);
        case NoReplace::Link:
            return rename_by_link(from, to);
        case NoReplace::Placeholder:
            return rename_over_placeholder(from, to);
        case NoReplace::Best:
            break;
    }
    // Best recurses once per concrete way. Success or a genuine error such as EEXIST ends the
    // search; only an unsupported way leads on to the next.
    for (const NoReplace w : {NoReplace::RenameFlag, NoReplace::Link}) {
        auto done = rename_one_way(from, to, w);
        if (done || !unsupported(done.error())) return done;
    }
    return rename_over_placeholder(from, to);
}

}  // namespace

Result write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno);
        }
        // Without this a write that makes no progress would loop forever.
        if (n == 0) return std::unexpected(ENOSPC);
        // After a short write, say 4 of 10 bytes, the loop goes on with the remaining 6.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

Result copy_all(int in, int out) {
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n == 0) return {};
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno);
        }
        if (auto written = write_all(out, std::string_view(buf, static_cast<std::size_t>(n))); !written) return written;
    }
}

std::expected<int, int> create_exclusive(const fs::path& path, bool remove_leftover) {
    // The result is ignored: if the name is still taken, the exclusive open reports EEXIST.
    if (remove_leftover) ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(errno);
    return fd;
}

Result sync_folder(const fs::path& file) {
    fs::path folder = file.parent_path();
    // A bare name such as "a.txt" has an empty parent, which open would reject.
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {};  // the entry itself is in place; nothing more can be done here
    const int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (err == 0 || err == EINVAL || err == ENOTSUP || err == EOPNOTSUPP) return {};
    return std::unexpected(err);
}

Result write_new_file(const fs::path& path, std::string_view bytes, bool remove_leftover) {
    const auto fd = create_exclusive(path, remove_leftover);
    // Returns before the unlink below, so a file that already held the name is not deleted.
    if (!fd) return std::unexpected(fd.error());
    Result done = write_all(*fd, bytes);
    if (done && ::fsync(*fd) != 0) done = std::unexpected(errno);
    done = close_keeping(*fd, done);
    if (!done) ::unlink(path.c_str());
    return done;
}

Result copy_to_new_file(const fs::path& source, const fs::path& path, bool remove_leftover) {
    // A pipe or a device in the source's place would block the copy or never end it.
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (in < 0) return std::unexpected(errno);
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return std::unexpected(EINVAL);
    }
    // Created only after the source has passed its checks, so a bad source leaves the destination
    // name untouched.
    const auto out = create_exclusive(path, remove_leftover);
    if (!out) {
        ::close(in);
        return std::unexpected(out.error());
    }
    Result done = copy_all(in, *out);
    ::close(in);
    if (done && ::fsync(*out) != 0) done = std::unexpected(errno);
    done = close_keeping(*out, done);
    if (!done) ::unlink(path.c_str());
    return done;
}

Result rename_no_replace(const fs::path& from, const fs::path& to, NoReplace way) {
    return rename_one_way(from, to, way);
}

Result move_no_replace(const fs::path& from, const fs::path& to) {
    auto done = rename_no_replace(from, to);
    if (!done && done.error() == EXDEV) {
        // No leftover removal here: a file that took the name meanwhile must give EEXIST.
        done = copy_to_new_file(from, to, false);
        if (done) ::unlink(from.c_str());  // a source that stays behind is only a leftover
    }
    if (done) (void)sync_folder(to);
    return done;
}

Result replace_file(const fs::path& target, const fs::path& temp, std::string_view bytes) {
    if (auto written = write_new_file(temp, bytes, true); !written) return written;
    // rename swaps the name atomically but only within one filesystem, hence a temporary beside
    // the target.
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return std::unexpected(err);
    }
    return sync_folder(target);
}

fs::path hidden_temporary(const fs::path& target) {
    std::string name = "." + target.filename().native();
    constexpr std::size_t keep = kNameMax - 4;  // room for ".tmp"
    if (name.size() > keep) {
        // The size check above keeps name[cut] in range. With a two-byte UTF-8 character at 250
        // and 251, cut steps back from 251 to 250, dropping the character whole; with ".tmp" the
        // name has 254 bytes.
        std::size_t cut = keep;
        while (cut > 1 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return target.parent_path() / (name + ".tmp");
}

}  // namespace tavolinex::file_safety
