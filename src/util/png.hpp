#pragma once
// A minimal PNG encoder: 8-bit RGBA or palette, not interlaced, zlib-compressed rows.

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace tavolinex {

// The PNG file of a `width` x `height` picture given row by row from the top, four bytes a
// pixel (red, green, blue, alpha; not premultiplied). `rgba` must hold width*height*4 bytes.
// Empty on bad input.
std::string encode_png_rgba(std::span<const std::uint8_t> rgba, int width, int height);

// The PNG file of a picture given as one index a pixel into `palette` (RGBA, at most 256
// colours), row by row, each row led by a zero byte (PNG's "no filter"); it decodes to the
// same pixels as the RGBA picture would. Empty on bad input.
std::string encode_png_indexed(std::span<const std::uint8_t> rows,
                               std::span<const std::array<std::uint8_t, 4>> palette, int width, int height);

// The same picture packed as small as zlib makes it, each row predicted from its neighbours:
// for a picture kept on disk (the shop's logo) rather than one drawn for the screen at once.
std::string encode_png_rgba_small(std::span<const std::uint8_t> rgba, int width, int height);

// Rows of `width` pixels of `channels` bytes (1 to 4), each led by its PNG filter byte, the
// rows after the first predicted with Paeth and the first with Sub: what a PNG's image data
// holds before compression, and what a PDF's /Predictor 15 undoes. Empty on bad input.
std::string png_filtered_rows(std::span<const std::uint8_t> pixels, int width, int height, int channels);

}  // namespace tavolinex
