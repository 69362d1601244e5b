#pragma once
// File moves and writes shared by the incoming and machine folders. Every destination is a
// folder plus one plain file name, so a name that came from outside never leads elsewhere.

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavolinex::exchange {

// folder / name when `name` is one plain file name (not empty, not "." or "..", without '/'
// or NUL) and the joined path's parent is the folder itself; nothing otherwise.
std::optional<std::filesystem::path> child_path(const std::filesystem::path& folder, std::string_view name);

// True when anything at all has this name, a dangling link included.
bool name_taken(const std::filesystem::path& path);

// The first of stem, stem_2, stem_3 ... for which no name stem + suffix is taken in `folder`,
// over every suffix given; nothing when such a name would not be a plain file name.
std::optional<std::string> free_stem(const std::filesystem::path& folder, std::string_view stem,
                                     std::span<const std::string> suffixes);

// The first free name of stem + ext, stem_2 + ext, stem_3 + ext ... in `folder`; `ext` is
// empty or starts with its full stop.
std::optional<std::filesystem::path> unique_child(const std::filesystem::path& folder, std::string_view stem,
                                                  std::string_view ext);

// Moves without ever replacing a file: a rename that refuses a taken name, or across file
// systems a copy into a newly created file and then the source removed. A failed move
// leaves the source in place and nothing new behind; its error text is returned.
[[nodiscard]] std::expected<void, std::string> move_file(const std::filesystem::path& from,
                                                         const std::filesystem::path& to);

// Copies `source` into `folder` under the first free name of stem + ext, stem_2 + ext ...:
// the bytes go to a hidden temporary in the folder and are renamed in without replacing,
// so nobody ever sees half a copy under its final name. The final path, or the errno.
[[nodiscard]] std::expected<std::filesystem::path, int> copy_under_free_name(const std::filesystem::path& source,
                                                                             const std::filesystem::path& folder,
                                                                             std::string_view stem,
                                                                             std::string_view ext);

// Writes the bytes under `target` through a fresh sibling that is renamed over it, so a
// reader never sees half a file and a link at `target` is replaced rather than followed.
[[nodiscard]] bool put_file(const std::filesystem::path& target, std::string_view bytes);

}  // namespace tavolinex::exchange
