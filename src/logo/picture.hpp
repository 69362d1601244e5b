#pragma once
// Pictures from outside: a PNG or JPEG checked, decoded into RGBA and scaled down. The one
// place pictures are decoded and scaled; the "Credits" logo and the shop's logo both come
// through here.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavolinex {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4, row by row from the top, not premultiplied
    bool operator==(const RgbaImage&) const = default;
};

enum class PictureFormat { Png, Jpeg };

// The format the first bytes announce; nothing for anything else.
std::optional<PictureFormat> picture_format(std::span<const std::uint8_t> bytes);

// The largest picture decoded, checked from its header before anything is allocated: a phone
// photograph has 12 million pixels, and 16 million cost some 64 MB once decoded (twice that
// for a picture of 16 bits a channel), a few times what the file itself weighs.
inline constexpr std::uint64_t PICTURE_MOST_PIXELS = 16'000'000;
inline constexpr int PICTURE_MOST_SIDE = 16384;

// Decodes a PNG or JPEG. Refused, with an Italian message naming `name`: anything that is not
// one of the two, a picture larger than the bounds above, and a damaged one (a PNG whose
// chunks do not add up or fail their checksums, a JPEG cut short, anything the decoder gives
// up on).
[[nodiscard]] std::expected<RgbaImage, std::string> decode_picture(std::span<const std::uint8_t> bytes,
                                                                   std::string_view name);

// The picture scaled down with a linear (triangle) filter to fit `max_width` x `max_height`,
// its aspect kept (sides rounded down); a picture that fits is returned as it is. Nothing for
// an empty picture, one whose shorter side would shrink to nothing, or when the scaler fails.
std::optional<RgbaImage> fit_picture(RgbaImage image, int max_width, int max_height);

}  // namespace tavolinex
