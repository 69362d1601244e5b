#pragma once
// Pictures for the logo's tests, made from bytes: RGBA pixels from a function, PNG files of
// them (the program's own encoder), and PNG files put together chunk by chunk with whatever
// header a test needs.

#include <zlib.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/png.hpp"

namespace testing_support {

using Pixel = std::array<std::uint8_t, 4>;

inline std::vector<std::uint8_t> rgba_of(int w, int h, const std::function<Pixel(int, int)>& px) {
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Pixel p = px(x, y);
            out.insert(out.end(), p.begin(), p.end());
        }
    return out;
}

inline std::string png_of(int w, int h, const std::function<Pixel(int, int)>& px) {
    return tavolinex::encode_png_rgba(rgba_of(w, h, px), w, h);
}

// A logo to look for on a page: a red field with a blue square in its middle, on a
// transparent margin of a tenth of each side.
inline Pixel test_logo_pixel(int x, int y, int w, int h) {
    if (x < w / 10 || x >= w - w / 10 || y < h / 10 || y >= h - h / 10) return {255, 255, 255, 0};
    if (x >= w * 4 / 10 && x < w * 6 / 10 && y >= h * 4 / 10 && y < h * 6 / 10) return {20, 40, 200, 255};
    return {220, 30, 30, 255};
}
inline std::string test_logo_png(int w, int h) {
    return png_of(w, h, [w, h](int x, int y) { return test_logo_pixel(x, y, w, h); });
}

inline void put_u32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift);
}

// One PNG chunk with its length and checksum.
inline std::string png_chunk(std::string_view type, std::string_view data) {
    std::string out;
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    std::string body(type);
    body += data;
    out += body;
    put_u32(out, static_cast<std::uint32_t>(
                     crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    return out;
}

// A PNG whose header says `w` x `h` (8-bit RGBA) over a few bytes of image data: what a
// file claiming a huge picture looks like, every checksum right.
inline std::string png_claiming(std::uint32_t w, std::uint32_t h) {
    std::string ihdr;
    put_u32(ihdr, w);
    put_u32(ihdr, h);
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    const std::string idat("\x78\x01\x01\x00\x00\xff\xff\x00\x00\x00\x01", 11);
    return "\x89PNG\r\n\x1a\n" + png_chunk("IHDR", ihdr) + png_chunk("IDAT", idat) + png_chunk("IEND", "");
}

}  // namespace testing_support
