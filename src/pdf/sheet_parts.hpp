#pragma once
// Pieces the machine-room documents share (the approval sheet and the work order): thread
// chart entries, Italian measures and texts cut to fit.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "costing/listino.hpp"
#include "costing/preventivo.hpp"
#include "designs/ricamo.hpp"
#include "pdf/pdf.hpp"

namespace tavolinex::sheet {

PdfColour pdf_colour(const std::array<std::uint8_t, 3>& rgb);
std::string hex_colour(const std::array<std::uint8_t, 3>& rgb);
// "12,5" and "2.400,0": one decimal with a comma, thousands with a full stop.
std::string millimetres(double mm);
// "1 capo", "30 capi".
std::string plural(std::uint64_t n, std::string_view one, std::string_view many);

// The thread of each block as the charts name it: the line's own threads (the shop's choice)
// while the design's colour count is what they were given for, else the design's. "1147 Rosso
// (Madeira)"; "nome non indicato" for a colour the file gives without a name; "non indicato"
// where nobody named the thread, with an empty chip rather than a colour nobody chose; and
// what the colour notes say of a needle when they name another thread.
struct ChartThread {
    std::string label;
    std::array<std::uint8_t, 3> chip;
    bool coloured;  // false: the chip is left empty
};
std::vector<ChartThread> chart_threads(const Riga& r, const Design& d);
// The line's own threads in needle order, "1. 1147 Rosso (Madeira), 2. non indicato", for a
// line whose design cannot be read; empty when none is named.
std::string needles_text(const Riga& r);
// The colours the design is drawn in, block by block (unknown threads keep the fallback ones).
std::vector<Filo> drawing_threads(const Riga& r, const Design& d);
// The chip of a chart row at (x, y): the thread's colour, or an empty box crossed once.
void chart_chip(PdfDocument& doc, const ChartThread& t, float x, float y);
// Under a chart with a needle whose thread nobody named.
inline constexpr const char* kUnnamedThreadsNote =
    "Fili non indicati: nel disegno i loro colori sono solo di prova, non quelli del ricamo.";

// The foot of a page: a rule, then the company's footer line and "{document} - pag. {n}".
void page_footer(PdfDocument& doc, const Ditta& ditta, std::string_view document);

// `text` wrapped to `width` and drawn a line every `leading` points down from y; the y below
// the last line.
float wrapped_text(PdfDocument& doc, std::string_view text, bool bold, PdfColour c, float x, float y, float size,
                   float width, float leading);

// A text cut with "..." so that it fits `width`.
std::string fitted(std::string text, bool bold, float size, float width);

}  // namespace tavolinex::sheet
