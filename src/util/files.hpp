#pragma once
// Whole-file reading within a size limit, with the operating system's own error text on
// failure. Every file is read with a limit: a damaged or planted file (a sparse file of 64 GiB,
// a link to a device) must never cost the memory it claims.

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

// Why a bounded read gave nothing: no file under the name (nor a link to one), a file past
// the limit, or anything else that stops the reading (not a plain file, no permission, an
// input/output error). `text` is the Italian reason or the system's error description.
struct ReadFailure {
    enum class Kind { Missing, TooLarge, Unreadable };
    Kind kind = Kind::Unreadable;
    std::string text;
};

// Reads a file as read_outside_file does, telling the kinds of failure apart.
[[nodiscard]] std::expected<std::string, ReadFailure> read_bounded_file(const std::filesystem::path& path,
                                                                        std::uint64_t limit);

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

// The user's home folder: USERPROFILE, else HOME, else ".".
std::filesystem::path home_folder();

}  // namespace tavolinex
