// The PNG encoder, checked by decoding its files with zlib (which also checks the stream's
// checksum) and with an independent PNG reader, on pictures that reach every path of its
// compression: long runs, rows equal to the row above, noise that compresses to nothing, and
// rows too far apart to be referred to.

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "util/png.hpp"

namespace tavolinex {
namespace {

// Builds pictures in memory, encodes them and compares what comes back with what went in. Indexed
// pictures are checked at two levels: inflated_rows joins and inflates the compressed data to give
// back the encoder's input rows, and decoded_rgba reads the whole file into pixels to hold against
// the palette. RGBA pictures are compared with their source after decoding. Both helpers return an
// empty result on failure, so a broken file shows up as a mismatch in the test that called them.
// Input whose sizes or bytes do not fit together must encode to nothing.
std::uint32_t be32(const std::string& s, std::size_t at) {
    // Going through unsigned char matters where char is signed: a byte 0xFF would otherwise widen
    // to 0xFFFFFFFF and flood the higher bytes. Four bytes must exist from `at` on.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

// The IDAT data inflated by zlib: the rows as they were before compression.
std::string inflated_rows(const std::string& png) {
    std::string idat;
    // Chunks start after the 8-byte signature. Each takes 12 bytes besides its data: length, type
    // and CRC. A header with 13 data bytes at 8 therefore puts the next chunk at 8 + 25 = 33.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = be32(png, at);
        // One zlib stream may be split over several IDAT chunks, so their data is joined before
        // inflating.
        if (png.compare(at + 4, 4, "IDAT") == 0) idat += png.substr(at + 8, length);
        at += 12 + length;
    }
    // uncompress cannot grow its output, so the buffer must hold the largest picture used here:
    // 256 x 256 RGBA gives at most 262,400 bytes with filter bytes, well under these 16 MiB.
    std::string out(1 << 24, '\0');
    // Goes in as the buffer's capacity and comes out as the number of bytes written.
    uLongf size = out.size();
    const int status = uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                                  reinterpret_cast<const Bytef*>(idat.data()), static_cast<uLong>(idat.size()));
    EXPECT_EQ(status, Z_OK);
    out.resize(status == Z_OK ? size : 0);
    return out;
}

std::vector<std::uint8_t> decoded_rgba(const std::string& png, int& width, int& height) {
    int channels = 0;
    // The final 4 asks stb for four channels whatever the file stores, so palette files come out
    // as RGBA too. The deleter frees the pixels on every return.
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()), static_cast<int>(png.size()), &width,
                              &height, &channels, 4),
        stbi_image_free);
    if (!pixels) return {};
    // Two pointers in braces select the vector's range constructor, as they cannot convert to byte
    // elements.
    return {pixels.get(), pixels.get() + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4};
}

// `rows` holds height * (width + 1) bytes, the layout the indexed encoder is given.
struct Indexed {
    int width, height;
    std::vector<std::uint8_t> rows;  // each row led by its zero filter byte
};

// Pictures of palette indices 0 ... 3 made by `index(x, y)`.
template <class F>
Indexed picture(int width, int height, F index) {
    Indexed p{width, height, {}};
    for (int y = 0; y < height; ++y) {
        p.rows.push_back(0);
        for (int x = 0; x < width; ++x) p.rows.push_back(static_cast<std::uint8_t>(index(x, y)));
    }
    return p;
}

TEST(Png, IndexedPicturesDecodeToTheirRowsAndPixels) {
    const std::vector<std::array<std::uint8_t, 4>> palette = {
        {0, 0, 0, 0}, {200, 10, 10, 255}, {10, 200, 10, 255}, {10, 10, 200, 255}};
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    // The order counts: the size check after the loop takes the blob as cases[8].
    const struct {
        const char* name;
        Indexed picture;
    } cases[] = {
        {"empty", picture(256, 256, [](int, int) { return 0; })},
        {"one pixel", picture(1, 1, [](int, int) { return 2; })},
        {"one column", picture(1, 300, [](int, int y) { return y % 3; })},
        {"stripes across", picture(300, 40, [](int, int y) { return (y / 3) % 4; })},
        {"stripes down", picture(300, 40, [](int x, int) { return (x / 5) % 4; })},
        {"checks", picture(64, 64, [](int x, int y) { return ((x / 2) + (y / 2)) % 2 * 3; })},
        {"noise", picture(256, 256, [&](int, int) { return static_cast<int>(rng() % 4); })},
        {"noise on rows repeated", picture(200, 50, [&](int x, int y) { return (x * 7 + (y / 2) * 13) % 4; })},
        {"a blob", picture(256, 256, [](int x, int y) { return (x - 128) * (x - 128) + (y - 90) * (y - 90) < 2000 ? 1 : 0; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string png = encode_png_indexed(c.picture.rows, palette, c.picture.width, c.picture.height);
        ASSERT_FALSE(png.empty());
        const std::string rows = inflated_rows(png);
        // Compared inside EXPECT_TRUE so that a mismatch does not print thousands of binary bytes.
        EXPECT_TRUE(rows == std::string(c.picture.rows.begin(), c.picture.rows.end()));
        int width = 0, height = 0;
        const auto rgba = decoded_rgba(png, width, height);
        // These must stop the test, since the loops below index the source rows and the decoded
        // pixels by the decoded size.
        ASSERT_EQ(width, c.picture.width);
        ASSERT_EQ(height, c.picture.height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Skips the filter byte of each row: with width 4, pixel (2, 1) is at 1 * 5 + 1 +
                // 2 = 8.
                const auto& colour =
                    palette[c.picture.rows[static_cast<std::size_t>(y) * static_cast<std::size_t>(width + 1) + 1 +
                                           static_cast<std::size_t>(x)]];
                // The decoded pixels have no filter bytes: the same pixel starts at (1 * 4 + 2) *
                // 4 = 24.
                const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                        static_cast<std::size_t>(x)) * 4;
                ASSERT_TRUE(std::equal(colour.begin(), colour.end(), rgba.begin() + static_cast<std::ptrdiff_t>(at)))
                    << x << "," << y;
            }
    }
    // A picture that is mostly empty stays small (the thumbnails' usual case).
    const Indexed blob = cases[8].picture;
    EXPECT_LT(encode_png_indexed(blob.rows, palette, 256, 256).size(), 2000u);
}

TEST(Png, BadIndexedInputGivesNothing) {
    const std::vector<std::array<std::uint8_t, 4>> palette = {{0, 0, 0, 0}};
    const Indexed p = picture(4, 4, [](int, int) { return 0; });
    // The rows hold 4 * (4 + 1) = 20 bytes, while a width of 5 would need 4 * 6 = 24.
    EXPECT_TRUE(encode_png_indexed(p.rows, palette, 5, 4).empty());
    EXPECT_TRUE(encode_png_indexed(p.rows, {}, 4, 4).empty());
    EXPECT_TRUE(encode_png_indexed(p.rows, palette, 0, 4).empty());
    Indexed filtered = p;
    // Row 0 takes bytes 0 to 4, so byte 5 is the filter byte of row 1.
    filtered.rows[5] = 1;  // a row that claims a filter
    EXPECT_TRUE(encode_png_indexed(filtered.rows, palette, 4, 4).empty());
}

TEST(Png, RgbaPicturesDecodeToTheSamePixels) {
    std::mt19937 rng(11);
    // In the last case a row is 8200 * 4 = 32,800 bytes, more than the 32,768 that deflate can
    // reach back, so no match can point to the pixel straight above.
    const struct {
        const char* name;
        int width, height;
        bool many_colours;
    } cases[] = {
        {"few colours", 256, 256, false},
        {"thousands of colours", 256, 256, true},
        {"rows too far apart to refer to", 8200, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Zero filling makes the pixels skipped below transparent black, which the comparison
        // expects back in all four bytes.
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height) * 4, 0);
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            const std::size_t pixel = i / 4;
            if (pixel % 3 == 0) continue;  // transparent
            // Without many_colours, red is 0 or 200 and blue 30 or 220, so there are at most four
            // opaque colours and the transparent one. Pixel 98 gets 98 / 97 % 2 * 200 = 200.
            rgba[i] = static_cast<std::uint8_t>(c.many_colours ? rng() : (pixel / 97) % 2 * 200);
            rgba[i + 1] = static_cast<std::uint8_t>(c.many_colours ? rng() : 50);
            rgba[i + 2] = static_cast<std::uint8_t>(pixel % 7 < 3 ? 30 : 220);
            rgba[i + 3] = 255;
        }
        const std::string png = encode_png_rgba(rgba, c.width, c.height);
        ASSERT_FALSE(png.empty());
        int width = 0, height = 0;
        EXPECT_EQ(decoded_rgba(png, width, height), rgba);
        EXPECT_EQ(width, c.width);
        // Non-empty means zlib accepted the stream and its checksum; the pixels were compared
        // above.
        EXPECT_FALSE(inflated_rows(png).empty());
    }
}

TEST(Png, SmallPackingDecodesToTheSamePixelsAndPaysOffOnSmoothPictures) {
    // The filters predict each byte from its left, upper and upper-left neighbours: a picture
    // decoded right by an independent reader has had every one of them undone right.
    std::mt19937 rng(5);
    const auto make = [](int w, int h, auto&& px) {
        std::vector<std::uint8_t> rgba;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Kept in a variable so that begin and end belong to the same array, with `px`
                // called once per pixel.
                const std::array<std::uint8_t, 4> p = px(x, y);
                rgba.insert(rgba.end(), p.begin(), p.end());
            }
        return rgba;
    };
    const struct {
        const char* name;
        int width, height;
        std::vector<std::uint8_t> rgba;
    } cases[] = {
        {"few colours", 90, 40,
         make(90, 40,
              [](int x, int) {
                  return std::array<std::uint8_t, 4>{std::uint8_t(x < 45 ? 200 : 20), 30, 30, 255};
              })},
        {"a smooth shade with a soft edge", 600, 300,
         make(600, 300,
              [](int x, int y) {
                  // Red and green run from 0 to 255 across the picture: x = 300 gives 300 * 255 /
                  // 599 = 127. Alpha rises over the first 255 columns, and column 0 is fully
                  // transparent yet coloured, so colour under zero alpha must survive as well.
                  return std::array<std::uint8_t, 4>{std::uint8_t(x * 255 / 599), std::uint8_t(y * 255 / 299),
                                                     std::uint8_t((x + y) % 256), std::uint8_t(std::min(255, x))};
              })},
        {"noise", 64, 64,
         make(64, 64, [&](int, int) {
             // Braces evaluate left to right, which fixes the channel each random draw goes to.
             return std::array<std::uint8_t, 4>{std::uint8_t(rng()), std::uint8_t(rng()), std::uint8_t(rng()),
                                                std::uint8_t(rng())};
         })},
        {"one column", 1, 50,
         make(1, 50, [](int, int y) { return std::array<std::uint8_t, 4>{std::uint8_t(y * 5), 1, 2, 255}; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string png = encode_png_rgba_small(c.rgba, c.width, c.height);
        ASSERT_FALSE(png.empty());
        int width = 0, height = 0;
        EXPECT_EQ(decoded_rgba(png, width, height), c.rgba);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
    // A scaled logo has thousands of shades: the fast packing stores it at about its raw size.
    const auto& smooth = cases[1];
    // Multiplying by ten demands a file less than a tenth of the fast one's size without rounding
    // by a division.
    EXPECT_LT(encode_png_rgba_small(smooth.rgba, 600, 300).size() * 10,
              encode_png_rgba(smooth.rgba, 600, 300).size());
    // A width of 601 would need 721,200 bytes, but the picture has 720,000.
    EXPECT_TRUE(encode_png_rgba_small(smooth.rgba, 601, 300).empty());
    // PNG's filter types end at 4, so 5 must give no rows.
    EXPECT_TRUE(png_filtered_rows(smooth.rgba, 600, 300, 5).empty());
}

}  // namespace
}  // namespace tavolinex
