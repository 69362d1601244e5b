// File moves and writes shared by the incoming and machine folders.

#include "exchange/files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

namespace tavolinex::exchange {

namespace fs = std::filesystem;

namespace {

// "dir/" and "dir" name the same folder; without the trailing separators the parent of a
// joined path compares equal to the folder.
fs::path without_trailing_separators(const fs::path& folder) {
    std::string s = folder.native();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return fs::path(std::move(s));
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::optional<fs::path> child_path(const fs::path& folder, std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return std::nullopt;
    const fs::path base = without_trailing_separators(folder);
    fs::path joined = base / fs::path(std::string(name));
    if (joined.parent_path() != base || joined.filename().native() != name) return std::nullopt;
    return joined;
}

bool name_taken(const fs::path& path) {
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(path, ec).type();
    // An entry that cannot even be looked at counts as free: the write that follows then
    // fails with the real reason instead of the search running forever.
    return type != fs::file_type::not_found && type != fs::file_type::none;
}

std::optional<fs::path> unique_child(const fs::path& folder, std::string_view stem, std::string_view ext) {
    auto candidate = child_path(folder, fmt::format("{}{}", stem, ext));
    for (unsigned long long n = 2; candidate && name_taken(*candidate); ++n)
        candidate = child_path(folder, fmt::format("{}_{}{}", stem, n, ext));
    return candidate;
}

std::expected<void, std::string> move_file(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return {};

    // Renaming fails across file systems; a copy then does the move. A link at the
    // destination is removed first so that the copy cannot write through it.
    const bool existed = name_taken(to);
    if (existed && fs::is_symlink(fs::symlink_status(to, ec))) fs::remove(to, ec);
    ec.clear();
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        std::error_code ignored;
        if (!existed && fs::is_regular_file(fs::symlink_status(to, ignored))) fs::remove(to, ignored);
        return std::unexpected(ec.message());
    }
    fs::remove(from, ec);  // a source that stays behind is only a leftover
    return {};
}

bool put_file(const fs::path& target, std::string_view bytes) {
    const auto temp = child_path(target.parent_path(), "." + target.filename().native() + ".tmp");
    if (!temp) return false;
    ::unlink(temp->c_str());  // a leftover of an earlier failure
    const int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = write_all(fd, bytes);
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(temp->c_str(), target.c_str()) != 0) ok = false;
    if (!ok) ::unlink(temp->c_str());
    return ok;
}

}  // namespace tavolinex::exchange
