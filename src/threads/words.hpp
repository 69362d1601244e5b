#pragma once
// Comparing names as people write them: case and spacing aside. Internal to the threads folder.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavolinex {

// The text lower-cased, every run of white space one blank, none at either end:
// "  Madeira\t1147  Rosso" gives "madeira 1147 rosso".
std::string folded(std::string_view text);

// The characters of UTF-8 text (an invalid sequence counts as one).
std::size_t characters(std::string_view text);

// Names of threads longer than this are no names (a paste gone wrong).
inline constexpr std::size_t kLongestThreadText = 120;

}  // namespace tavolinex
