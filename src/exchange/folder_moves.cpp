// File moves and writes shared by the incoming and machine folders.

#include "exchange/folder_moves.hpp"

#include <unistd.h>
#include <cerrno>

#include <fmt/format.h>

#include "util/file_safety.hpp"
#include "util/files.hpp"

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

// A name taken meanwhile by another program makes the next free name the target; this
// many tries before giving up.
constexpr int kNameTries = 64;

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

std::optional<std::string> free_stem(const fs::path& folder, std::string_view stem,
                                     std::span<const std::string> suffixes) {
    for (unsigned long long n = 1;; ++n) {
        std::string candidate = n == 1 ? std::string(stem) : fmt::format("{}_{}", stem, n);
        bool taken = false;
        for (const auto& suffix : suffixes) {
            const auto path = child_path(folder, candidate + suffix);
            if (!path) return std::nullopt;
            taken = taken || name_taken(*path);
        }
        if (!taken) return candidate;
    }
}

std::optional<fs::path> unique_child(const fs::path& folder, std::string_view stem, std::string_view ext) {
    const std::string suffix(ext);
    const auto found = free_stem(folder, stem, std::span(&suffix, 1));
    if (!found) return std::nullopt;
    return child_path(folder, *found + suffix);
}

std::expected<void, std::string> move_file(const fs::path& from, const fs::path& to) {
    if (auto moved = file_safety::move_no_replace(from, to); !moved)
        return std::unexpected(os_error_text(moved.error()));
    return {};
}

std::expected<fs::path, int> copy_under_free_name(const fs::path& source, const fs::path& folder, std::string_view stem,
                                                  std::string_view ext) {
    auto target = unique_child(folder, stem, ext);
    if (!target) return std::unexpected(EINVAL);
    const fs::path temp = file_safety::hidden_temporary(*target);
    if (auto copied = file_safety::copy_to_new_file(source, temp, true); !copied)
        return std::unexpected(copied.error());
    int err = EEXIST;
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        const auto placed = file_safety::rename_no_replace(temp, *target);
        if (placed) {
            (void)file_safety::sync_folder(*target);
            return *target;
        }
        err = placed.error();
        if (err != EEXIST) break;
        target = unique_child(folder, stem, ext);  // taken meanwhile by another program
        if (!target) {
            err = EINVAL;
            break;
        }
    }
    ::unlink(temp.c_str());
    return std::unexpected(err);
}

bool put_file(const fs::path& target, std::string_view bytes) {
    if (!child_path(target.parent_path(), target.filename().native())) return false;
    return file_safety::replace_file(target, file_safety::hidden_temporary(target), bytes).has_value();
}

}  // namespace tavolinex::exchange
