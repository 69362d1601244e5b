#pragma once
// Rounding of picture positions, shared by the drawing and its tests.

namespace tavolinex {

// std::round (halves away from zero) without the library call: adding the float just below one
// half, with the value's sign, and truncating gives the same integer for every float of
// magnitude below 2^24, far beyond any position in a picture. Adding one half itself would not:
// 0.49999997 + 0.5 rounds up to 1.
inline int round_half_away(float v) {
    constexpr float kJustBelowHalf = 0.49999997f;
    return static_cast<int>(v >= 0.0f ? v + kJustBelowHalf : v - kJustBelowHalf);
}

}  // namespace tavolinex
