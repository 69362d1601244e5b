// `--miniatura INPUT OUTPUT SIZE`: the design's picture as a PNG file, for file managers'
// thumbnails. No window and no display are involved.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <ostream>

#include <fmt/format.h>

#include "designs/miniatura.hpp"
#include "designs/ricamo.hpp"
#include "util/file_safety.hpp"
#include "util/files.hpp"
#include "util/png.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

// The picture is written into an unnamed file in the target's folder and only then given a
// name, so that nobody ever sees half a picture, and a process killed while writing (by a
// file-size limit, or by a file manager that gave up waiting) leaves nothing behind. A new
// picture gets its name at once; one already there is replaced through a hidden name and a
// rename, so that a reader sees the old picture or the new one. Filesystems without unnamed
// files get the hidden name beside the target instead. A thumbnail is a cache that can be
// made again: it is not flushed to disk.
std::expected<void, int> write_picture(const std::filesystem::path& target, std::string_view bytes) {
    const std::filesystem::path temp = file_safety::hidden_temporary(target);
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (unnamed >= 0) {
        auto written = file_safety::write_all(unnamed, bytes);
        const std::filesystem::path* linked = nullptr;  // the name the picture has so far
        if (written) {
            const std::string self = fmt::format("/proc/self/fd/{}", unnamed);
            const auto link_as = [&](const std::filesystem::path& name) {
                return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
            };
            if (link_as(target))
                linked = &target;
            else if (errno != EEXIST)
                written = std::unexpected(errno);
            else if (link_as(temp) || (errno == EEXIST && ::unlink(temp.c_str()) == 0 && link_as(temp)))
                linked = &temp;  // (the hidden name may be a leftover of an older version)
            else
                written = std::unexpected(errno);
        }
        if (::close(unnamed) != 0 && written) written = std::unexpected(errno);
        if (written && linked == &temp && ::rename(temp.c_str(), target.c_str()) != 0) written = std::unexpected(errno);
        if (!written && linked) ::unlink(linked->c_str());
        if (written || (written.error() != ENOENT && written.error() != EOPNOTSUPP)) return written;
        // No /proc to name the file by: the hidden name below.
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return std::unexpected(errno);
    }
    auto fd = file_safety::create_exclusive(temp, true);
    if (!fd) return std::unexpected(fd.error());
    auto written = file_safety::write_all(*fd, bytes);
    if (::close(*fd) != 0 && written) written = std::unexpected(errno);
    if (written && ::rename(temp.c_str(), target.c_str()) != 0) written = std::unexpected(errno);
    if (!written) ::unlink(temp.c_str());
    return written;
}

// True when `output` already names the file `input` names, whatever the spelling (a link,
// "./", another path to the same folder).
bool same_file(const std::filesystem::path& input, const std::filesystem::path& output) {
    struct stat in {};
    struct stat out {};
    return ::stat(input.c_str(), &in) == 0 && ::stat(output.c_str(), &out) == 0 && in.st_dev == out.st_dev &&
           in.st_ino == out.st_ino;
}

}  // namespace

std::expected<void, std::string> make_thumbnail(const std::filesystem::path& input, const std::filesystem::path& output,
                                                std::string_view size_text) {
    const auto size = parse_u32(size_text, PlusSign::Refused);
    if (!size || *size < THUMBNAIL_MIN || *size > THUMBNAIL_MAX)
        return std::unexpected(fmt::format("il lato della miniatura deve essere un numero da {} a {} pixel, non \"{}\"",
                                           THUMBNAIL_MIN, THUMBNAIL_MAX, size_text));
    if (same_file(input, output))
        return std::unexpected(
            fmt::format("la miniatura non puo' prendere il posto del ricamo: {} e {} sono lo stesso file",
                        input.string(), output.string()));
    const DesignResult design = read_design(input);
    if (!design) return std::unexpected(fmt::format("{}: {}", input.string(), design.error()));
    const int side = static_cast<int>(*size);
    // Drawn straight as palette indices where the design's colours fit a palette: a quarter of
    // the picture to clear and to write, and no colours to sort out afterwards.
    const auto indexed = draw_design_indices(*design, side);
    const std::string png = indexed ? encode_png_indexed(indexed->rows, indexed->palette, side, side)
                                    : encode_png_rgba(draw_design_picture(*design, side), side, side);
    if (png.empty()) return std::unexpected("non riesco a comprimere l'immagine");
    if (auto written = write_picture(output, png); !written)
        return std::unexpected(
            fmt::format("non riesco a scrivere {} ({})", output.string(), os_error_text(written.error())));
    return {};
}

int thumbnail_command(std::span<const std::string> args, std::ostream& err) {
    if (args.size() != 5) {
        err << "Error: uso: tavolinex --miniatura FILE_RICAMO FILE_PNG LATO\n";
        return 1;
    }
    // Past a file-size limit the write fails and is reported, instead of the signal ending
    // the process in the middle of it.
    std::signal(SIGXFSZ, SIG_IGN);
    if (auto made = make_thumbnail(args[2], args[3], args[4]); !made) {
        err << "Error: " << made.error() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace tavolinex
