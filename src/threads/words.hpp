#pragma once
// Comparing names as people write them: case and spacing aside. Internal to the threads folder.

#include <string>
#include <string_view>

namespace tavolinex {

// The text lower-cased, every run of white space one blank, none at either end:
// "  Madeira\t1147  Rosso" gives "madeira 1147 rosso".
std::string folded(std::string_view text);

}  // namespace tavolinex
