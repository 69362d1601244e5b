#pragma once
// Rounding of picture positions, shared by the drawing and its tests.

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavolinex {

inline constexpr float kJustBelowHalf = 0.49999997f;

// std::round (halves away from zero) without the library call: adding the float just below one
// half, with the value's sign, and truncating gives the same integer for every float of
// magnitude below 2^24, far beyond any position in a picture. Adding one half itself would not:
// 0.49999997 + 0.5 rounds up to 1.
inline int round_half_away(float v) {
    return static_cast<int>(v >= 0.0f ? v + kJustBelowHalf : v - kJustBelowHalf);
}

// The same for a double, kept within +-2e9 first (the outline's tenths of a millimetre of a
// damaged design can lie anywhere): every double so kept gives std::round's integer.
inline constexpr double kJustBelowHalfDouble = 0.49999999999999994;
inline std::int32_t round_half_away_clamped(double v) {
    const double kept = std::clamp(v, -2e9, 2e9);
    return static_cast<std::int32_t>(kept + std::copysign(kJustBelowHalfDouble, kept));
}

#if defined(__SSE2__)
// The same for four values at once: the value's sign put on the just-below-half, added, and
// truncated (a negative zero takes the other branch above, but both give 0).
inline __m128i round_half_away(__m128 v) {
    const __m128 half = _mm_or_ps(_mm_and_ps(v, _mm_set1_ps(-0.0f)), _mm_set1_ps(kJustBelowHalf));
    return _mm_cvttps_epi32(_mm_add_ps(v, half));
}
#endif

}  // namespace tavolinex
