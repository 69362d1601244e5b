#pragma once
// Whole-file reading with the operating system's own error text on failure.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <limits>
#include <string>

namespace tavolinex {

// The largest design file read. The biggest designs machines take are one or two million
// stitches, a few megabytes even in the widest formats (DST: 3 bytes a stitch, 6 MB for two
// million), so 64 MiB is ten times anything real, while a file past it (a link to a disk
// image, a log) would cost hundreds of megabytes of decoded points.
inline constexpr std::uint64_t DESIGN_FILE_LIMIT = std::uint64_t{64} << 20;
// The largest sidecar or colour sheet read: a real one is a few hundred bytes, and its text
// ends up in the quote file.
inline constexpr std::uint64_t COMPANION_FILE_LIMIT = std::uint64_t{1} << 20;

// The system's description of an errno value ("No such file or directory").
std::string os_error_text(int err);

// Reads the whole file, as read_outside_file does but without a size limit; on failure the
// reason.
[[nodiscard]] std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path);

// Reads a file that comes from outside (a design, its companions, a dropped file). It is
// opened without waiting (a pipe or a terminal never blocks the caller) and read only when
// the open descriptor is a regular file of at most `limit` bytes; otherwise the Italian
// reason, or the system's error description.
[[nodiscard]] std::expected<std::string, std::string> read_outside_file(const std::filesystem::path& path,
                                                                        std::uint64_t limit);

// Reads everything left in an open file, `size_hint` bytes reserved up front; the errno of
// a failed read, EFBIG when more than `limit` bytes follow. The descriptor stays open.
[[nodiscard]] std::expected<std::string, int> read_all_from(
    int fd, std::size_t size_hint = 0, std::uint64_t limit = std::numeric_limits<std::uint64_t>::max());

}  // namespace tavolinex
