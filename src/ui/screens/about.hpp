#pragma once
// The decisions of the "Credits" window.

#include <cstdint>
#include <optional>
#include <span>

#include "logo/picture.hpp"

namespace tavolinex {

// The logo of the "Credits" window: the embedded PNG decoded and scaled to at most 840 pixels
// wide with a linear filter; nothing when it does not decode.
std::optional<RgbaImage> decode_logo(std::span<const std::uint8_t> png);

}  // namespace tavolinex
