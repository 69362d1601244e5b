#pragma once
// JPEG pictures, decoded by libjpeg-turbo (see picture.cpp for why not by stb).

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "logo/picture.hpp"

namespace tavolinex {

// The picture's size as its frame header states it; the message when the header cannot be
// read. Nothing is decoded.
struct PictureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
[[nodiscard]] std::expected<PictureSize, std::string> jpeg_size(std::span<const std::uint8_t> bytes,
                                                                std::string_view name);

// The whole picture as RGBA (opaque); a file the decoder has anything to say about (cut
// short, corrupt data) is refused as damaged. The caller checks the size first.
[[nodiscard]] std::expected<RgbaImage, std::string> decode_jpeg(std::span<const std::uint8_t> bytes,
                                                                std::string_view name);

}  // namespace tavolinex
