/*
 * Tells letters and digits from everything else, ASCII by direct comparison and the rest by binary
 * search in a table of sorted ranges, and uses that test to turn UTF-8 text into
 * underscore-separated words.
 */
#include "util/alnum.hpp"

#include "util/text.hpp"

#include <algorithm>

namespace tavolinex {

bool is_alphanumeric(char32_t cp) {
    if (cp < 0x80) return (cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
    const auto* begin = alnum::kRanges;
    const auto* end = alnum::kRanges + alnum::kRangeCount;
    // The first range that ends at or after cp is the only one that can hold it.
    const auto* it =
        std::lower_bound(begin, end, cp, [](const alnum::CodePointSpan& r, char32_t c) { return r.last < c; });
    return it != end && it->first <= cp;
}

// The limit counts decoded characters, not bytes, so no multi-byte character is cut: "a b-c" with
// keep_hyphen and a limit of 4 gives "a_b-".
std::string underscore_non_alnum(std::string_view text, bool keep_hyphen, std::size_t max_chars) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0, taken = 0; i < text.size() && taken < max_chars; ++taken) {
        const Utf8Char c = decode_utf8_at(text, i);
        if (c.ok && ((keep_hyphen && c.cp == U'-') || is_alphanumeric(c.cp)))
            out.append(text.substr(i, c.len));
        else
            out.push_back('_');
        i += c.len;
    }
    return out;
}

// The result points into the caller's text.
std::string_view trim_underscores(std::string_view text) {
    const auto first = text.find_first_not_of('_');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of('_') - first + 1);
}

}  // namespace tavolinex
