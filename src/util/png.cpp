#include "util/png.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <memory>

namespace tavolinex {

namespace {

void put_u32(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v >> 24);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

// Length, type, data and the CRC over type and data.
void chunk(std::string& out, const char type[4], const std::string& data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.append(type, 4);
    out += data;
    const auto crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(4 + data.size()));
    put_u32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::string encode_png_rgba(std::span<const std::uint8_t> rgba, int width, int height) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return {};
    // Every row with filter type 0 (none): the pictures are mostly empty and compress well.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::string raw;
    raw.reserve((row + 1) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(rgba.data()) + static_cast<std::size_t>(y) * row, row);
    }
    // The fastest level: a thumbnail is made while the file manager waits for it. libdeflate's
    // level 1 takes a fraction of zlib's default level's time on a busy design, for a file of
    // some 15 kB instead of 10 kB in a cache.
    struct Free {
        void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
    };
    const std::unique_ptr<libdeflate_compressor, Free> compressor(libdeflate_alloc_compressor(1));
    if (!compressor) return {};
    std::string packed(libdeflate_zlib_compress_bound(compressor.get(), raw.size()), '\0');
    const std::size_t packed_size =
        libdeflate_zlib_compress(compressor.get(), raw.data(), raw.size(), packed.data(), packed.size());
    if (packed_size == 0) return {};
    packed.resize(packed_size);

    std::string header;
    put_u32(header, static_cast<std::uint32_t>(width));
    put_u32(header, static_cast<std::uint32_t>(height));
    header += '\x08';                // bit depth
    header += '\x06';                // colour type: truecolour with alpha
    header += std::string(3, '\0');  // deflate, adaptive filtering, no interlace

    std::string out = "\x89PNG\r\n\x1a\n";
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

}  // namespace tavolinex
