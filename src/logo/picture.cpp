// PNG and JPEG pictures: checked from their bytes, then decoded (PNG by stb, JPEG by
// libjpeg-turbo) and scaled by stb.
//
// JPEG is not left to stb: the stb_image of Debian 12 (2.27) trusts a JPEG's Huffman table
// counts and writes past its arrays when they add up to more than a table holds, and the
// logo's fuzzer found undefined shifts in its bit reader on the next inputs; both are mended
// only in later stb versions. libjpeg-turbo is the decoder every Linux desktop uses.

#include "logo/picture.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "designs/readers/bytes.hpp"
#include "logo/jpeg.hpp"
#include "util/text.hpp"

// The decoder and the scaler are compiled here, private to this file, so no other library that
// carries its own copy can clash with them.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wshadow"
#endif
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 16384
#include <stb/stb_image.h>
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace tavolinex {

namespace {

static_assert(PICTURE_MOST_SIDE == STBI_MAX_DIMENSIONS);

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::string damaged(std::string_view name) {
    return fmt::format("L'immagine {} è danneggiata.", name);
}

// Every chunk from the header to IEND lies inside the file and matches its checksum. The
// decoder checks neither, and would show a picture with damaged or missing rows.
bool png_chunks_hold(const ByteReader& r) {
    std::uint64_t at = kPngSignature.size();
    bool first = true;
    while (true) {
        const auto length = r.u32be(at);
        const auto type = r.slice(at + 4, 4);
        if (!length || !type || *length > 0x7FFFFFFFu) return false;
        const auto data = r.slice(at + 8, *length);
        const auto stored = r.u32be(at + 8 + *length);
        if (!data || !stored) return false;
        const std::string_view name(reinterpret_cast<const char*>(type->data()), 4);
        if (first && (name != "IHDR" || *length != 13)) return false;
        first = false;
        uLong crc = crc32(0L, type->data(), 4);
        crc = crc32_z(crc, data->data(), data->size());
        if (static_cast<std::uint32_t>(crc) != *stored) return false;
        if (name == "IEND") return true;
        at += 12 + std::uint64_t{*length};
    }
}

// Width and height as a PNG's header states them.
std::optional<PictureSize> png_size(const ByteReader& r) {
    const auto w = r.u32be(16), h = r.u32be(20);
    if (!w || !h || *w > 0x7FFFFFFFu || *h > 0x7FFFFFFFu) return std::nullopt;
    return PictureSize{*w, *h};
}

std::string too_large(std::string_view name, std::uint32_t width, std::uint32_t height) {
    return fmt::format("L'immagine {} è troppo grande ({} x {} pixel): al massimo {} milioni di pixel, {} per lato.",
                       name, group_thousands(std::to_string(width)), group_thousands(std::to_string(height)),
                       PICTURE_MOST_PIXELS / 1'000'000, group_thousands(std::to_string(PICTURE_MOST_SIDE)));
}

bool within_bounds(std::uint32_t width, std::uint32_t height) {
    return width <= static_cast<std::uint32_t>(PICTURE_MOST_SIDE) &&
           height <= static_cast<std::uint32_t>(PICTURE_MOST_SIDE) &&
           std::uint64_t{width} * height <= PICTURE_MOST_PIXELS;
}

std::expected<RgbaImage, std::string> decode_png(std::span<const std::uint8_t> bytes, std::string_view name) {
    const ByteReader r(bytes);
    if (bytes.size() > static_cast<std::size_t>(INT_MAX) || !png_chunks_hold(r)) return std::unexpected(damaged(name));
    const int size = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), size, &width, &height, &channels)) {
        // The decoder refuses a picture past its largest side as it refuses a damaged one;
        // the header tells which it is.
        const auto stated = png_size(r);
        if (stated && stated->width > 0 && stated->height > 0 && !within_bounds(stated->width, stated->height))
            return std::unexpected(too_large(name, stated->width, stated->height));
        return std::unexpected(damaged(name));
    }
    if (width <= 0 || height <= 0) return std::unexpected(damaged(name));
    if (!within_bounds(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)))
        return std::unexpected(too_large(name, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)));
    int w = 0, h = 0;
    const std::unique_ptr<stbi_uc, void (*)(void*)> decoded(
        stbi_load_from_memory(bytes.data(), size, &w, &h, &channels, 4), stbi_image_free);
    if (!decoded || w != width || h != height) return std::unexpected(damaged(name));
    RgbaImage out;
    out.width = w;
    out.height = h;
    out.pixels.assign(decoded.get(), decoded.get() + std::size_t(w) * std::size_t(h) * 4);
    return out;
}

}  // namespace

std::optional<PictureFormat> picture_format(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin()))
        return PictureFormat::Png;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return PictureFormat::Jpeg;
    return std::nullopt;
}

std::expected<RgbaImage, std::string> decode_picture(std::span<const std::uint8_t> bytes, std::string_view name) {
    const auto format = picture_format(bytes);
    if (!format) return std::unexpected(fmt::format("{} non è un'immagine PNG o JPEG.", name));
    if (*format == PictureFormat::Png) return decode_png(bytes, name);
    const auto size = jpeg_size(bytes, name);
    if (!size) return std::unexpected(size.error());
    if (size->width == 0 || size->height == 0) return std::unexpected(damaged(name));
    if (!within_bounds(size->width, size->height)) return std::unexpected(too_large(name, size->width, size->height));
    return decode_jpeg(bytes, name);
}

std::optional<RgbaImage> fit_picture(RgbaImage image, int max_width, int max_height) {
    const int width = image.width, height = image.height;
    if (width <= 0 || height <= 0 || max_width <= 0 || max_height <= 0 ||
        image.pixels.size() != std::size_t(width) * std::size_t(height) * 4)
        return std::nullopt;
    long long w = width, h = height;
    if (w > max_width) {
        h = h * max_width / w;
        w = max_width;
    }
    if (h > max_height) {
        w = w * max_height / h;
        h = max_height;
    }
    if (w <= 0 || h <= 0) return std::nullopt;
    if (w == width && h == height) return image;
    RgbaImage out;
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.pixels.resize(std::size_t(w) * std::size_t(h) * 4);
    // The alpha channel is named, so colours are weighted by it: the edge of a transparent
    // logo does not turn dark.
    if (!stbir_resize_uint8_generic(image.pixels.data(), width, height, 0, out.pixels.data(), out.width, out.height, 0,
                                    4, 3, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr))
        return std::nullopt;
    return out;
}

}  // namespace tavolinex
