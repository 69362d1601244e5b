/*
 * Drains a file descriptor into a string and turns failures into system messages. Errors stay
 * errno values until the function that takes a path makes text of them.
 */
#include "util/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace tavolinex {

std::string os_error_text(int err) {
    char buf[256];
    // GNU strerror_r may return a static string instead of filling buf.
    const char* s = strerror_r(err, buf, sizeof buf);
    return s ? std::string(s) : std::string("errore sconosciuto");
}

std::expected<std::string, int> read_all_from(int fd, std::size_t size_hint) {
    std::string out;
    out.reserve(size_hint);
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) return out;
        if (n < 0) {
            // A signal that arrives before any byte was read is no failure, so the read is
            // repeated.
            if (errno == EINTR) continue;
            return std::unexpected(errno);
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
}

std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(os_error_text(errno));
    struct stat st {};
    // Only a reservation: anything but a regular file with a positive size gets 0 and is still
    // read to its end.
    const std::size_t hint =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    auto text = read_all_from(fd, hint);
    ::close(fd);
    // The errno was stored in the result before close ran, so close cannot change the message.
    if (!text) return std::unexpected(os_error_text(text.error()));
    return std::move(*text);
}

}  // namespace tavolinex
