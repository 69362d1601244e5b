#include "util/png.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace tavolinex {

namespace {

void put_u32(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v >> 24);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

// Length, type, data and the CRC over type and data.
void chunk(std::string& out, const char type[4], std::string_view data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.append(type, 4);
    out += data;
    const auto crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(4 + data.size()));
    put_u32(out, static_cast<std::uint32_t>(crc));
}

// The picture as palette indices, one byte a pixel, each row led by its filter byte (0, none),
// with the palette's colours in order of first appearance; nothing when it has more than 256.
struct Indexed {
    std::string rows;
    std::vector<std::uint32_t> colours;  // the four bytes of a pixel as loaded from memory
};

std::optional<Indexed> index_colours(std::span<const std::uint8_t> rgba, int width, int height) {
    Indexed out;
    out.rows.resize((static_cast<std::size_t>(width) + 1) * static_cast<std::size_t>(height));
    // An open-addressed set of the colours seen so far (at most 256, in 1024 slots).
    constexpr std::uint32_t kSlots = 1024;
    std::array<std::uint32_t, kSlots> keys{};
    std::array<std::int16_t, kSlots> slots;
    slots.fill(-1);
    std::uint32_t last = 0;
    std::uint8_t last_index = 0;
    bool have_last = false;
    const std::uint8_t* px = rgba.data();
    char* to = out.rows.data();
    for (int y = 0; y < height; ++y) {
        *to++ = '\0';
        for (int x = 0; x < width; ++x, px += 4) {
            std::uint32_t c;
            std::memcpy(&c, px, 4);
            // Pictures are long stretches of one colour: the last one answers most pixels.
            if (!have_last || c != last) {
                std::uint32_t h = (c * 2654435761u) >> 22;
                while (slots[h] >= 0 && keys[h] != c) h = (h + 1) & (kSlots - 1);
                if (slots[h] < 0) {
                    if (out.colours.size() == 256) return std::nullopt;
                    keys[h] = c;
                    slots[h] = static_cast<std::int16_t>(out.colours.size());
                    out.colours.push_back(c);
                }
                last = c;
                last_index = static_cast<std::uint8_t>(slots[h]);
                have_last = true;
            }
            *to++ = static_cast<char>(last_index);
        }
    }
    return out;
}

std::string deflate(std::string_view raw) {
    // The fastest level: a thumbnail is made while the file manager waits for it. libdeflate's
    // level 1 takes a fraction of zlib's default level's time on a busy design, for a file of
    // some 15 kB instead of 10 kB in a cache.
    struct Free {
        void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
    };
    const std::unique_ptr<libdeflate_compressor, Free> compressor(libdeflate_alloc_compressor(1));
    if (!compressor) return {};
    // Not filled beforehand: only the pages the compressed bytes reach are ever touched.
    std::string packed;
    packed.resize_and_overwrite(libdeflate_zlib_compress_bound(compressor.get(), raw.size()),
                                [&](char* to, std::size_t room) {
                                    return libdeflate_zlib_compress(compressor.get(), raw.data(), raw.size(), to, room);
                                });
    return packed;
}

std::string header(int width, int height, char colour_type) {
    std::string h;
    put_u32(h, static_cast<std::uint32_t>(width));
    put_u32(h, static_cast<std::uint32_t>(height));
    h += '\x08';                // bit depth
    h += colour_type;
    h += std::string(3, '\0');  // deflate, adaptive filtering, no interlace
    return h;
}

// Palette rows (each led by its filter byte), the palette's RGB and its alpha bytes.
std::string indexed_png(std::string_view rows, std::string_view palette, std::string_view alpha, int width,
                        int height) {
    const std::string packed = deflate(rows);
    if (packed.empty()) return {};
    std::string out = "\x89PNG\r\n\x1a\n";
    chunk(out, "IHDR", header(width, height, '\x03'));
    chunk(out, "PLTE", palette);
    // Always written, so that every reader sees four channels.
    chunk(out, "tRNS", alpha);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

}  // namespace

std::string encode_png_indexed(std::span<const std::uint8_t> indices,
                               std::span<const std::array<std::uint8_t, 4>> palette, int width, int height) {
    const std::size_t w = static_cast<std::size_t>(width);
    if (width <= 0 || height <= 0 || palette.empty() || palette.size() > 256 ||
        indices.size() != w * static_cast<std::size_t>(height))
        return {};
    std::string rows;
    rows.reserve((w + 1) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        rows += '\0';
        rows.append(reinterpret_cast<const char*>(indices.data()) + static_cast<std::size_t>(y) * w, w);
    }
    std::string palette_bytes, alpha;
    for (const auto& c : palette) {
        palette_bytes.append(reinterpret_cast<const char*>(c.data()), 3);
        alpha += static_cast<char>(c[3]);
    }
    return indexed_png(rows, palette_bytes, alpha, width, height);
}

std::string encode_png_rgba(std::span<const std::uint8_t> rgba, int width, int height) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return {};
    std::string out = "\x89PNG\r\n\x1a\n";
    // A picture of a few thread colours on a transparent ground is stored as palette indices
    // with the palette's alpha: the same pixels decoded, a quarter of the bytes to compress.
    if (const auto indexed = index_colours(rgba, width, height)) {
        std::string palette, alpha;
        for (const std::uint32_t c : indexed->colours) {
            char px[4];
            std::memcpy(px, &c, 4);
            palette.append(px, 3);
            alpha += px[3];
        }
        return indexed_png(indexed->rows, palette, alpha, width, height);
    }
    // Every row with filter type 0 (none): the pictures are mostly empty and compress well.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::string raw;
    raw.reserve((row + 1) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(rgba.data()) + static_cast<std::size_t>(y) * row, row);
    }
    const std::string packed = deflate(raw);
    if (packed.empty()) return {};
    chunk(out, "IHDR", header(width, height, '\x06'));
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

}  // namespace tavolinex
