#pragma once
// Pieces the machine-room documents share (the approval sheet and the work order): thread
// chart entries, Italian measures and texts cut to fit.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "costing/listino.hpp"
#include "designs/ricamo.hpp"
#include "pdf/pdf.hpp"

namespace tavolinex::sheet {

PdfColour pdf_colour(const std::array<std::uint8_t, 3>& rgb);
std::string hex_colour(const std::array<std::uint8_t, 3>& rgb);
// "12,5" and "2.400,0": one decimal with a comma, thousands with a full stop.
std::string millimetres(double mm);
// "1 capo", "30 capi".
std::string plural(std::uint64_t n, std::string_view one, std::string_view many);

// The thread of block i as the charts name it ("Rosso 1234 (Madeira)", or its colour code
// when the file names none), and the colour of its chip.
struct ChartThread {
    std::string label;
    std::array<std::uint8_t, 3> chip;
    bool named;
};
ChartThread chart_thread(const Design& d, std::size_t i);

// The foot of a page: a rule, then the company's footer line and "{document} - pag. {n}".
void page_footer(PdfDocument& doc, const Ditta& ditta, std::string_view document);

// `text` wrapped to `width` and drawn a line every `leading` points down from y; the y below
// the last line.
float wrapped_text(PdfDocument& doc, std::string_view text, bool bold, PdfColour c, float x, float y, float size,
                   float width, float leading);

// A text cut with "..." so that it fits `width`.
std::string fitted(std::string text, bool bold, float size, float width);

}  // namespace tavolinex::sheet
