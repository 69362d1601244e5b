// The shop's logo file: picked pictures made into a logo, and logo_ditta.png kept, read and
// removed.

#include "logo/shop_logo.hpp"

#include <system_error>

#include <fmt/format.h>

#include "util/files.hpp"
#include "util/png.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

// The span only borrows the string's storage, so the string must outlive whatever reads through
// it; read_logo_picture keeps its bytes in a local for that reason.
std::span<const std::uint8_t> as_bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

bool is_logo_extension(const std::filesystem::path& file) {
    // The extension is folded to lower case before the comparison, so "Logo.PNG" gives ".png" and
    // is accepted. Only the name is looked at here; the content is checked when the picture is
    // decoded.
    const std::string ext = to_lower(file.extension().string());
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

std::filesystem::path shop_logo_file(const std::filesystem::path& data_folder) {
    return data_folder / SHOP_LOGO_FILE_NAME;
}

std::expected<RgbaImage, std::string> logo_from_bytes(std::span<const std::uint8_t> bytes, std::string_view name) {
    auto picture = decode_picture(bytes, name);
    if (!picture) return std::unexpected(picture.error());
    // The decoded picture is moved in, because a large one holds megabytes of pixels. One that
    // already fits the limits comes back unscaled.
    auto fitted = fit_picture(std::move(*picture), SHOP_LOGO_MAX_WIDTH, SHOP_LOGO_MAX_HEIGHT);
    // Only a picture hundreds of times wider than high (or the reverse) shrinks to nothing.
    if (!fitted) return std::unexpected(fmt::format("L'immagine {} è troppo stretta per fare da logo.", name));
    // Moves the image out of the optional; returning *fitted alone would copy its pixels.
    return std::move(*fitted);
}

std::expected<RgbaImage, std::string> read_logo_picture(const std::filesystem::path& file) {
    const auto bytes = read_outside_file(file, SHOP_LOGO_FILE_LIMIT);
    if (!bytes) return std::unexpected(fmt::format("Non riesco a leggere {} ({}).", file.string(), bytes.error()));
    return logo_from_bytes(as_bytes(*bytes), file.filename().string());
}

std::expected<std::optional<RgbaImage>, std::string> read_shop_logo(const std::filesystem::path& data_folder) {
    const std::filesystem::path file = shop_logo_file(data_folder);
    std::error_code ec;
    // symlink_status does not follow a link, so a link whose target is gone still counts as a logo
    // that is there: the read below then fails and its message reaches the caller, instead of an
    // answer of "no logo".
    const auto status = std::filesystem::symlink_status(file, ec);
    if (ec || status.type() == std::filesystem::file_type::not_found) return std::optional<RgbaImage>();
    auto logo = read_logo_picture(file);
    if (!logo) return std::unexpected(logo.error());
    return std::optional<RgbaImage>(std::move(*logo));
}

Outcome store_shop_logo(const std::filesystem::path& data_folder, const RgbaImage& logo) {
    const std::filesystem::path file = shop_logo_file(data_folder);
    // An empty string is the encoder's sign of failure; stopping on it keeps the logo already
    // stored from being replaced by an empty file.
    const std::string png = encode_png_rgba_small(logo.pixels, logo.width, logo.height);
    if (png.empty()) return std::unexpected(save_error_text(file, "l'immagine non si può scrivere"));
    return replace_file_safely(file, png);
}

Outcome remove_shop_logo(const std::filesystem::path& data_folder) {
    const std::filesystem::path file = shop_logo_file(data_folder);
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
        return std::unexpected(fmt::format("non riesco a togliere {} ({})", file.string(), os_error_text(ec.value())));
    return {};
}

}  // namespace tavolinex
