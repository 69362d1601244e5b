#include "util/png.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tavolinex {

namespace {

// Most significant byte first whatever the host's order: 0x01020304 becomes 01 02 03 04.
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

// Deflate made for pictures, which are long runs of one index and rows much like the row
// above: at each position the longer of a run of the previous byte (distance 1) and a stretch
// equal to the row above (distance `row`), when it is three bytes or more, else the byte
// itself; one block with deflate's fixed codes. A general compressor searches a hash table
// at every byte, which on a thumbnail costs more than drawing it; this one compares two
// machine words, and the files stay within a few kilobytes.
namespace fixed_codes {

struct Code {
    std::uint32_t bits = 0;  // least significant bit first, as written
    std::uint8_t count = 0;
};

constexpr std::uint32_t reversed(std::uint32_t code, int count) {
    std::uint32_t r = 0;
    for (int i = 0; i < count; ++i) r |= ((code >> i) & 1u) << (count - 1 - i);
    return r;
}

// The fixed literal/length code of a symbol 0 ... 287.
constexpr Code symbol(int s) {
    if (s < 144) return {reversed(0x30u + static_cast<std::uint32_t>(s), 8), 8};
    if (s < 256) return {reversed(0x190u + static_cast<std::uint32_t>(s - 144), 9), 9};
    if (s < 280) return {reversed(static_cast<std::uint32_t>(s - 256), 7), 7};
    return {reversed(0xC0u + static_cast<std::uint32_t>(s - 280), 8), 8};
}

constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,     9,     13,    17,   25,
                                               33,   49,   65,   97,   129,  193,   257,   385,   513,  769,
                                               1025, 1537, 2049, 3073, 4097, 6145,  8193,  12289, 16385, 24577};
constexpr int kLongestDistance = 32768;

// The code of a match length 3 ... 258 with its extra bits, ready to write.
constexpr std::array<Code, 259> make_lengths() {
    std::array<Code, 259> out{};
    for (int length = 3; length <= 258; ++length) {
        int i = 28;
        while (kLengthBase[static_cast<std::size_t>(i)] > length) --i;
        const Code c = symbol(257 + i);
        out[static_cast<std::size_t>(length)] = {
            c.bits | static_cast<std::uint32_t>(length - kLengthBase[static_cast<std::size_t>(i)]) << c.count,
            static_cast<std::uint8_t>(c.count + kLengthExtra[static_cast<std::size_t>(i)])};
    }
    return out;
}
constexpr std::array<Code, 259> kLengths = make_lengths();

constexpr std::array<Code, 256> make_literals() {
    std::array<Code, 256> out{};
    for (int b = 0; b < 256; ++b) out[static_cast<std::size_t>(b)] = symbol(b);
    return out;
}
constexpr std::array<Code, 256> kLiterals = make_literals();

// The five-bit distance code of 1 ... 32768 with its extra bits.
constexpr Code distance(int d) {
    int i = 29;
    while (kDistanceBase[static_cast<std::size_t>(i)] > d) --i;
    const int extra = i < 4 ? 0 : i / 2 - 1;
    return {reversed(static_cast<std::uint32_t>(i), 5) |
                static_cast<std::uint32_t>(d - kDistanceBase[static_cast<std::size_t>(i)]) << 5,
            static_cast<std::uint8_t>(5 + extra)};
}

}  // namespace fixed_codes

class BitWriter {
public:
    explicit BitWriter(char* to) : to_(to) {}
    // At most 32 bits at a time.
    void put(fixed_codes::Code c) {
        pending_ |= static_cast<std::uint64_t>(c.bits) << count_;
        count_ += c.count;
        if (count_ >= 32) {
            for (int i = 0; i < 4; ++i) *to_++ = static_cast<char>(pending_ >> (8 * i));
            pending_ >>= 32;
            count_ -= 32;
        }
    }
    // The last bits, padded to a whole byte; where the writing ended.
    char* finish() {
        for (; count_ > 0; count_ -= 8, pending_ >>= 8) *to_++ = static_cast<char>(pending_);
        return to_;
    }

private:
    char* to_;
    std::uint64_t pending_ = 0;
    int count_ = 0;
};

// How many bytes from `at` on (at most `longest`) equal the bytes `back` before them.
std::size_t same_as_earlier(const unsigned char* at, std::size_t back, std::size_t longest) {
    const unsigned char* const earlier = at - back;
    std::size_t n = 0;
    for (; n + 8 <= longest; n += 8) {
        std::uint64_t here, there;
        std::memcpy(&here, at + n, 8);
        std::memcpy(&there, earlier + n, 8);
        if (const std::uint64_t differ = here ^ there; differ != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return n + static_cast<std::size_t>(std::countr_zero(differ)) / 8;
            else
                return n + static_cast<std::size_t>(std::countl_zero(differ)) / 8;
        }
    }
    while (n < longest && at[n] == earlier[n]) ++n;
    return n;
}

// The zlib stream of `raw`, rows of `row` bytes each.
std::string deflate(std::string_view raw, std::size_t row) {
    using namespace fixed_codes;
    const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
    const std::size_t size = raw.size();
    const bool rows = row >= 2 && row <= kLongestDistance;
    const Code row_distance = rows ? distance(static_cast<int>(row)) : Code{};
    const Code one_back = distance(1);
    std::string packed;
    // Nine bits a byte at worst, the two header bytes, the block's three bits, the end code
    // and the checksum.
    packed.resize_and_overwrite(size + size / 8 + 16, [&](char* out, std::size_t) {
        out[0] = '\x78';  // deflate, 32 kB window
        out[1] = '\x01';  // no dictionary, fastest; 0x7801 is a multiple of 31
        BitWriter bits(out + 2);
        bits.put({0b011, 3});  // the last block, fixed codes
        for (std::size_t i = 0; i < size;) {
            const std::size_t longest = std::min<std::size_t>(258, size - i);
            std::size_t length = i >= 1 ? same_as_earlier(p + i, 1, longest) : 0;
            Code back = one_back;
            if (rows && i >= row && length < longest) {
                if (const std::size_t up = same_as_earlier(p + i, row, longest); up > length) {
                    length = up;
                    back = row_distance;
                }
            }
            if (length >= 3) {
                bits.put(kLengths[length]);
                bits.put(back);
                i += length;
            } else {
                bits.put(kLiterals[p[i]]);
                ++i;
            }
        }
        bits.put(symbol(256));
        char* end = bits.finish();
        const auto sum = static_cast<std::uint32_t>(adler32_z(adler32_z(0L, nullptr, 0), p, size));
        for (int i = 3; i >= 0; --i) *end++ = static_cast<char>(sum >> (8 * i));
        return static_cast<std::size_t>(end - out);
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

// The zlib stream of `raw` at zlib's best compression; empty when it cannot be made.
std::string deflate_best(std::string_view raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

// The palette's RGB and alpha bytes of an indexed picture.
std::pair<std::string, std::string> palette_of(const std::vector<std::uint32_t>& colours) {
    std::string palette, alpha;
    for (const std::uint32_t c : colours) {
        char px[4];
        std::memcpy(px, &c, 4);
        palette.append(px, 3);
        alpha += px[3];
    }
    return {palette, alpha};
}

// The file of palette rows already packed, the palette's RGB and its alpha bytes.
std::string indexed_png(std::string_view packed, std::string_view palette, std::string_view alpha, int width,
                        int height) {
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

std::string encode_png_indexed(std::span<const std::uint8_t> rows,
                               std::span<const std::array<std::uint8_t, 4>> palette, int width, int height) {
    const std::size_t row = static_cast<std::size_t>(width) + 1;
    if (width <= 0 || height <= 0 || palette.empty() || palette.size() > 256 ||
        rows.size() != row * static_cast<std::size_t>(height))
        return {};
    for (std::size_t at = 0; at < rows.size(); at += row)
        if (rows[at] != 0) return {};
    std::string palette_bytes, alpha;
    for (const auto& c : palette) {
        palette_bytes.append(reinterpret_cast<const char*>(c.data()), 3);
        alpha += static_cast<char>(c[3]);
    }
    return indexed_png(deflate({reinterpret_cast<const char*>(rows.data()), rows.size()}, row), palette_bytes, alpha,
                       width, height);
}

std::string encode_png_rgba(std::span<const std::uint8_t> rgba, int width, int height) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return {};
    std::string out = "\x89PNG\r\n\x1a\n";
    // A picture of a few thread colours on a transparent ground is stored as palette indices
    // with the palette's alpha: the same pixels decoded, a quarter of the bytes to compress.
    if (const auto indexed = index_colours(rgba, width, height)) {
        const auto [palette, alpha] = palette_of(indexed->colours);
        return indexed_png(deflate(indexed->rows, static_cast<std::size_t>(width) + 1), palette, alpha, width, height);
    }
    // Every row with filter type 0 (none): the pictures are mostly empty and compress well.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::string raw;
    raw.reserve((row + 1) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(rgba.data()) + static_cast<std::size_t>(y) * row, row);
    }
    const std::string packed = deflate(raw, row + 1);
    if (packed.empty()) return {};
    chunk(out, "IHDR", header(width, height, '\x06'));
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

std::string png_filtered_rows(std::span<const std::uint8_t> pixels, int width, int height, int channels) {
    if (width <= 0 || height <= 0 || channels <= 0 || channels > 4) return {};
    const std::size_t row = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    if (pixels.size() != row * static_cast<std::size_t>(height)) return {};
    const auto bpp = static_cast<std::size_t>(channels);
    std::string out;
    out.resize((row + 1) * static_cast<std::size_t>(height));
    auto* to = reinterpret_cast<unsigned char*>(out.data());
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* here = pixels.data() + static_cast<std::size_t>(y) * row;
        const std::uint8_t* above = y > 0 ? here - row : nullptr;
        // Paeth predicts from the left, upper and upper-left neighbours; the first row has
        // only the left one (Sub).
        *to++ = above ? 4 : 1;
        for (std::size_t i = 0; i < row; ++i) {
            const int a = i >= bpp ? here[i - bpp] : 0;
            int predicted = a;
            if (above) {
                const int b = above[i];
                const int c = i >= bpp ? above[i - bpp] : 0;
                const int p = a + b - c;
                const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            *to++ = static_cast<unsigned char>(here[i] - predicted);
        }
    }
    return out;
}

std::string encode_png_rgba_small(std::span<const std::uint8_t> rgba, int width, int height) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return {};
    if (const auto indexed = index_colours(rgba, width, height)) {
        const auto [palette, alpha] = palette_of(indexed->colours);
        return indexed_png(deflate_best(indexed->rows), palette, alpha, width, height);
    }
    const std::string packed = deflate_best(png_filtered_rows(rgba, width, height, 4));
    if (packed.empty()) return {};
    std::string out = "\x89PNG\r\n\x1a\n";
    chunk(out, "IHDR", header(width, height, '\x06'));
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

}  // namespace tavolinex
