#pragma once
// The shop's own logo: a PNG or JPEG the shop picks, checked, scaled down and kept as a file
// of its own in the data folder (logo_ditta.png, beside impostazioni.json), from where the
// documents take it for their header.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "logo/picture.hpp"
#include "storage/archivio.hpp"

namespace tavolinex {

inline constexpr std::string_view SHOP_LOGO_FILE_NAME = "logo_ditta.png";
// A picked picture is scaled down to fit this: at the 25 mm a header gives it, 300 pixels
// high print at some 300 dots an inch, and a wide logo's 600 pixels over 60 mm at 250.
inline constexpr int SHOP_LOGO_MAX_WIDTH = 600;
inline constexpr int SHOP_LOGO_MAX_HEIGHT = 300;
// The largest file read as a logo: a photograph of 16 million pixels fits in it.
inline constexpr std::uint64_t SHOP_LOGO_FILE_LIMIT = std::uint64_t{32} << 20;

// Whether a file's name says it is a picture a logo can be made of (.png, .jpg, .jpeg in any
// case): a dropped file of this kind is taken as the logo.
bool is_logo_extension(const std::filesystem::path& file);

// logo_ditta.png in the data folder.
std::filesystem::path shop_logo_file(const std::filesystem::path& data_folder);

// The bytes of a picture decoded (see decode_picture) and scaled down to fit
// SHOP_LOGO_MAX_WIDTH x SHOP_LOGO_MAX_HEIGHT; the message names `name`.
[[nodiscard]] std::expected<RgbaImage, std::string> logo_from_bytes(std::span<const std::uint8_t> bytes,
                                                                    std::string_view name);

// A picked file read (a regular file of at most SHOP_LOGO_FILE_LIMIT bytes) and made a logo
// as logo_from_bytes does; the message names the file.
[[nodiscard]] std::expected<RgbaImage, std::string> read_logo_picture(const std::filesystem::path& file);

// The logo kept in the data folder: nothing when there is none; the message when the file is
// there but cannot be read or is no longer a good picture.
[[nodiscard]] std::expected<std::optional<RgbaImage>, std::string> read_shop_logo(
    const std::filesystem::path& data_folder);

// Writes the logo as logo_ditta.png through the safe replacement; the message is
// "non riesco a salvare {} ({})".
[[nodiscard]] Outcome store_shop_logo(const std::filesystem::path& data_folder, const RgbaImage& logo);
// Removes logo_ditta.png (no file is no failure); the message says what stopped it.
[[nodiscard]] Outcome remove_shop_logo(const std::filesystem::path& data_folder);

}  // namespace tavolinex
