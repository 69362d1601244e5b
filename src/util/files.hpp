#pragma once
// Whole-file reading with the operating system's own error text on failure.

#include <expected>
#include <filesystem>
#include <string>

namespace tavolinex {

// The system's description of an errno value ("No such file or directory").
std::string os_error_text(int err);

// Reads the whole file; on failure returns the system's error description.
[[nodiscard]] std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path);

// Reads everything left in an open file, `size_hint` bytes reserved up front; the errno of
// a failed read. The descriptor stays open.
[[nodiscard]] std::expected<std::string, int> read_all_from(int fd, std::size_t size_hint = 0);

}  // namespace tavolinex
