#pragma once
// Thread colours: the fixed Brother palette and the colour sheet that may lie beside a design.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "designs/ricamo.hpp"

namespace tavolinex {

struct PaletteEntry {
    std::uint32_t rgb;  // 0xRRGGBB
    std::string_view name;
};

extern const std::array<PaletteEntry, 65> PEC_PALETTE;

// Entry min(index, 64) as a thread of brand "Brother".
Filo palette_thread(std::uint8_t index);

// Parses the text of a colour sheet (both line forms); invalid lines are skipped.
std::vector<Filo> parse_colour_sheet(std::string_view text);

// The colour sheet beside a design: "{stem}_colori.txt", else "{stem}_colori_Filoventa.txt",
// whichever is first found as a regular file. Nothing when neither is.
std::optional<std::filesystem::path> find_colour_sheet(const std::filesystem::path& design);

// Threads of the colour sheet beside a design (the one find_colour_sheet names). Nothing when
// absent, unreadable or without a valid line.
std::optional<std::vector<Filo>> read_colour_sheet(const std::filesystem::path& design_path);

}  // namespace tavolinex
