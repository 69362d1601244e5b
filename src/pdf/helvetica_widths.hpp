#pragma once
// Advance widths of the two standard fonts the documents use, in thousandths of the font
// size, for the printable ASCII codes 32-126 (index = code - 32).

#include <array>
#include <cstdint>

namespace tavolinex::helvetica {

extern const std::array<std::uint16_t, 95> regular;
extern const std::array<std::uint16_t, 95> bold;

}  // namespace tavolinex::helvetica
