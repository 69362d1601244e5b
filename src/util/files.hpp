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

}  // namespace tavolinex
