#pragma once
// Text helpers shared by every module: UTF-8 checks, repair and Unicode case mapping.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace tavolinex {

// One character decoded from UTF-8 text.
struct Utf8Char {
    char32_t cp;      // U+FFFD when !ok
    std::size_t len;  // bytes consumed; for an error, the length of the maximal invalid subpart
    bool ok;
};

// Decodes the character starting at s[i] (i < s.size()); never reads past the end.
Utf8Char decode_utf8_at(std::string_view s, std::size_t i);

// The Unicode White_Space property.
bool is_white_space(char32_t cp);

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view s);

// Decodes bytes as UTF-8, replacing every invalid sequence with U+FFFD.
std::string utf8_repair(std::string_view s);

// Full Unicode lower/upper case mapping of UTF-8 text (multi-character mappings included,
// final sigma handled in lower case). Invalid sequences are repaired first.
std::string to_lower(std::string_view s);
std::string to_upper(std::string_view s);

// Removes leading and trailing Unicode white space.
std::string_view trim(std::string_view s);

// Whether a decimal number may start with one '+'.
enum class PlusSign { Refused, Allowed };

// The whole text as an unsigned decimal number up to `max`: ASCII digits only (after one
// leading '+' when allowed); nothing for an empty text, any other character or a larger value.
std::optional<std::uint64_t> parse_decimal(std::string_view s, std::uint64_t max, PlusSign plus = PlusSign::Refused);

// The same within 32 bits, as counts and sequence numbers are kept.
std::optional<std::uint32_t> parse_u32(std::string_view s, PlusSign plus = PlusSign::Refused);

// A run of decimal digits with a full stop every three from the right: "12450" gives "12.450".
std::string group_thousands(std::string_view digits);

// The parts one after the other with `separator` between them.
template <class Parts>
std::string join(const Parts& parts, std::string_view separator) {
    std::string out;
    bool first = true;
    for (const auto& part : parts) {
        if (!first) out += separator;
        first = false;
        out += part;
    }
    return out;
}

// Replaces every occurrence of `from` (not empty) from left to right; replaced text is not
// searched again.
void replace_all(std::string& text, std::string_view from, std::string_view to);

// The first `max_chars` characters of UTF-8 text; an invalid sequence counts as one character.
std::string first_characters(std::string_view text, std::size_t max_chars);

// How wide a text is, in whatever unit the caller fits to (window pixels, PDF points).
using TextMeasure = std::function<float(std::string_view)>;
// `text` as it fits `width`: whole when it does, else cut at a character boundary, one
// character at a time from the end, and followed by `ellipsis` ("..." or "…") so that the
// two together fit; the ellipsis alone when no character fits with it. The window and the
// documents both cut their texts through this.
std::string fit_to_width(std::string_view text, float width, const TextMeasure& measure,
                         std::string_view ellipsis = "...");

}  // namespace tavolinex
