#pragma once
// Text helpers shared by every module: UTF-8 checks, repair and Unicode case mapping.

#include <cstddef>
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

}  // namespace tavolinex
