// The "Credits" logo: the embedded PNG decoded and scaled once with a linear filter.

#include "ui/screens/about.hpp"

#include <climits>

#include "logo/picture.hpp"

namespace tavolinex {

namespace {

constexpr int kMaxLogoWidth = 840;

}  // namespace

std::optional<RgbaImage> decode_logo(std::span<const std::uint8_t> png) {
    auto picture = decode_picture(png, "logo");
    if (!picture) return std::nullopt;
    return fit_picture(std::move(*picture), kMaxLogoWidth, INT_MAX);
}

}  // namespace tavolinex
