// `--miniatura INPUT OUTPUT SIZE`: the design's picture as a PNG file, for file managers'
// thumbnails. No window and no display are involved.

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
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

// Writes the file under a hidden name beside it and renames it into place, so that nobody
// ever sees half a picture and a failure leaves nothing behind. A thumbnail is a cache that
// can be made again: it is not flushed to disk.
std::expected<void, int> write_picture(const std::filesystem::path& target, std::string_view bytes) {
    const std::filesystem::path temp = file_safety::hidden_temporary(target);
    auto fd = file_safety::create_exclusive(temp, true);
    if (!fd) return std::unexpected(fd.error());
    auto written = file_safety::write_all(*fd, bytes);
    if (::close(*fd) != 0 && written) written = std::unexpected(errno);
    if (written && ::rename(temp.c_str(), target.c_str()) != 0) written = std::unexpected(errno);
    if (!written) ::unlink(temp.c_str());
    return written;
}

}  // namespace

std::expected<void, std::string> make_thumbnail(const std::filesystem::path& input, const std::filesystem::path& output,
                                                std::string_view size_text) {
    const auto size = parse_u32(size_text, PlusSign::Refused);
    if (!size || *size < THUMBNAIL_MIN || *size > THUMBNAIL_MAX)
        return std::unexpected(fmt::format("il lato della miniatura deve essere un numero da {} a {} pixel, non \"{}\"",
                                           THUMBNAIL_MIN, THUMBNAIL_MAX, size_text));
    const DesignResult design = read_design(input);
    if (!design) return std::unexpected(fmt::format("{}: {}", input.string(), design.error()));
    const int side = static_cast<int>(*size);
    const std::string png = encode_png_rgba(draw_design_picture(*design, side), side, side);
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
    if (auto made = make_thumbnail(args[2], args[3], args[4]); !made) {
        err << "Error: " << made.error() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace tavolinex
