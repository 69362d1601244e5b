#pragma once
// Design thumbnails as PNG files for the desktop.

#include <expected>
#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace tavolinex {

// Reads `input`, draws it at `size_text` pixels square (THUMBNAIL_MIN to THUMBNAIL_MAX) and
// writes a PNG with transparency to `output`. On failure the Italian reason, and no file.
[[nodiscard]] std::expected<void, std::string> make_thumbnail(const std::filesystem::path& input,
                                                              const std::filesystem::path& output,
                                                              std::string_view size_text);

// `tavolinex --miniatura INPUT OUTPUT SIZE` (args[0] is the program): exit status, with
// "Error: ..." on `err` when it fails.
int thumbnail_command(std::span<const std::string> args, std::ostream& err);

}  // namespace tavolinex
