#pragma once
// Text helpers shared by every module: UTF-8 checks, repair and Unicode case mapping.

#include <string>
#include <string_view>

namespace tavolinex {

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
