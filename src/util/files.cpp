#include "util/files.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace tavolinex {

std::string os_error_text(int err) {
    char buf[256];
    // GNU strerror_r may return a static string instead of filling buf.
    const char* s = strerror_r(err, buf, sizeof buf);
    return s ? std::string(s) : std::string("errore sconosciuto");
}

std::expected<std::string, int> read_all_from(int fd, std::size_t size_hint, std::uint64_t limit) {
    std::string out;
    out.reserve(size_hint);
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) return out;
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno);
        }
        // A file that grows while it is read stops at the limit all the same.
        if (static_cast<std::uint64_t>(n) > limit - std::min<std::uint64_t>(limit, out.size()))
            return std::unexpected(EFBIG);
        out.append(buf, static_cast<std::size_t>(n));
    }
}

namespace {

std::string too_large_text(std::uint64_t limit) {
    return limit >= (std::uint64_t{1} << 20) ? fmt::format("e' piu' grande di {} MB", limit >> 20)
                                             : fmt::format("e' piu' grande di {} kB", limit >> 10);
}

}  // namespace

std::expected<std::string, ReadFailure> read_bounded_file(const std::filesystem::path& path, std::uint64_t limit) {
    using Kind = ReadFailure::Kind;
    // O_NONBLOCK: opening a pipe with no writer, or a device, returns at once; the type is
    // then checked on the open descriptor, so a swap of the name in between cannot slip by.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::unexpected(ReadFailure{errno == ENOENT ? Kind::Missing : Kind::Unreadable, os_error_text(errno)});
    struct stat st {};
    std::expected<std::string, ReadFailure> out = std::unexpected(ReadFailure{});
    if (::fstat(fd, &st) != 0) {
        out = std::unexpected(ReadFailure{Kind::Unreadable, os_error_text(errno)});
    } else if (!S_ISREG(st.st_mode)) {
        out = std::unexpected(ReadFailure{Kind::Unreadable, "non e' un file normale"});
    } else if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > limit) {
        out = std::unexpected(ReadFailure{Kind::TooLarge, too_large_text(limit)});
    } else if (auto text = read_all_from(fd, static_cast<std::size_t>(st.st_size), limit)) {
        out = std::move(*text);
    } else if (text.error() == EFBIG) {
        out = std::unexpected(ReadFailure{Kind::TooLarge, too_large_text(limit)});
    } else {
        out = std::unexpected(ReadFailure{Kind::Unreadable, os_error_text(text.error())});
    }
    ::close(fd);
    return out;
}

std::expected<std::string, std::string> read_outside_file(const std::filesystem::path& path, std::uint64_t limit) {
    auto text = read_bounded_file(path, limit);
    if (!text) return std::unexpected(std::move(text.error().text));
    return std::move(*text);
}

std::filesystem::path home_folder() {
    for (const char* name : {"USERPROFILE", "HOME"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return ".";
}

}  // namespace tavolinex
