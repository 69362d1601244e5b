#pragma once
// A minimal PNG encoder: 8-bit RGBA, not interlaced, zlib-compressed rows.

#include <cstdint>
#include <span>
#include <string>

namespace tavolinex {

// The PNG file of a `width` x `height` picture given row by row from the top, four bytes a
// pixel (red, green, blue, alpha; not premultiplied). `rgba` must hold width*height*4 bytes.
// Empty when zlib fails.
std::string encode_png_rgba(std::span<const std::uint8_t> rgba, int width, int height);

}  // namespace tavolinex
