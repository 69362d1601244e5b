#include "util/alnum.hpp"

#include <algorithm>

namespace tavolinex {

bool is_alphanumeric(char32_t cp) {
    if (cp < 0x80) return (cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
    const auto* begin = alnum::kRanges;
    const auto* end = alnum::kRanges + alnum::kRangeCount;
    // The first range that ends at or after cp is the only one that can hold it.
    const auto* it = std::lower_bound(begin, end, cp, [](const alnum::CodePointSpan& r, char32_t c) { return r.last < c; });
    return it != end && it->first <= cp;
}

}  // namespace tavolinex
