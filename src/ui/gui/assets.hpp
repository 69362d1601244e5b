#pragma once
// Bytes embedded in the executable at build time.

#include <span>

namespace tavolinex::gui {

std::span<const unsigned char> font_regular();  // DejaVu Sans
std::span<const unsigned char> font_bold();     // DejaVu Sans Bold
std::span<const unsigned char> font_symbols();  // Symbola, for the few signs DejaVu lacks
std::span<const unsigned char> logo_png();      // 1200 x 513

}  // namespace tavolinex::gui
