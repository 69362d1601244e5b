// The "Credits" logo: the embedded PNG decoded and scaled once with a linear filter.

#include <algorithm>
#include <climits>
#include <memory>

#include "ui/quote_editor.hpp"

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
#include <stb/stb_image.h>
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace tavolinex {

namespace {

constexpr int kMaxLogoWidth = 840;

}  // namespace

std::optional<RgbaImage> decode_logo(std::span<const std::uint8_t> png) {
    if (png.empty() || png.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    int width = 0, height = 0, channels = 0;
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 4),
        stbi_image_free);
    if (!pixels || width <= 0 || height <= 0) return std::nullopt;

    RgbaImage out;
    out.width = std::min(width, kMaxLogoWidth);
    out.height = static_cast<int>(static_cast<long long>(height) * out.width / width);
    if (out.height <= 0) return std::nullopt;
    const std::size_t bytes = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4;
    if (out.width == width) {
        out.pixels.assign(pixels.get(), pixels.get() + bytes);
        return out;
    }
    out.pixels.resize(bytes);
    if (!stbir_resize_uint8_generic(pixels.get(), width, height, 0, out.pixels.data(), out.width, out.height, 0, 4, 3,
                                    0, STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr))
        return std::nullopt;
    return out;
}

}  // namespace tavolinex
