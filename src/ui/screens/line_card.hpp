#pragma once
// The decisions of a quote line's card: its commands, its size warning and its supplements.

#include <cstddef>
#include <optional>
#include <string>

#include "ui/state/app_state.hpp"

namespace tavolinex {

// Requests raised by the line cards while they are drawn, applied after the last card.
struct LineActions {
    std::optional<std::size_t> remove;
    std::optional<std::size_t> duplicate;
    std::optional<std::size_t> change_file;
};
// A removed line is gone at once; the status line then offers "Annulla" for it.
void apply_line_actions(AppState& s, const LineActions& actions);
// A card's warning for a design larger than any hoop (more than 1000 mm a side): the file is
// likely damaged and its stitches and price not to be trusted. Nothing for a plausible size.
// The incoming card of such a design says the same.
std::optional<std::string> size_warning(const Riga& line);
std::optional<std::string> size_warning(double width_mm, double height_mm);

// A line card's supplement check box: ticking adds the name once, clearing removes it.
void set_supplement(Riga& line, const std::string& name, bool ticked);

}  // namespace tavolinex
