#pragma once
// The thread of each needle of a design as a quote line has it: the shop's choice, the
// design's own threads, or none known; what the colour notes say of a needle; and what a
// design read again keeps of the shop's choice.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "designs/ricamo.hpp"
#include "threads/thread_list.hpp"

namespace tavolinex {

// A needle whose thread nobody named: no name, no brand, and the colour the pictures give a
// block without a thread (so a picture drawn with it looks as before).
Filo unknown_thread(std::size_t needle_index);
// Whether a thread is named at all (a name or a brand).
bool is_known(const Filo& f);
// Whether the colour of needle `needle_index`'s thread is known: it is named, or its file gave
// a colour (a colour sheet's line without a name), not the fallback of a needle nobody named.
bool has_colour(const Filo& f, std::size_t needle_index);
// "1147 Rosso (Madeira)"; the name alone without a brand, the brand alone without a name.
std::string thread_label(const Filo& f);

// The threads window offers at most this many needles.
inline constexpr std::size_t kMostNeedles = 99;

// How many needles a line has: the design's colour blocks when it was read (at most
// kMostNeedles), else the line's own threads, else its colour count.
std::size_t needle_count(std::span<const Filo> fili, std::uint32_t colori, const Design* d);

// The thread of each of `count` needles: the line's own threads when it holds one per needle
// (so they follow the design only while its colour count is unchanged), else the design's,
// else unknown.
std::vector<Filo> threads_in_force(std::span<const Filo> fili, const Design* d, std::size_t count);

// What the colour notes say of a needle: a line "3: Madeira 1147 rosso" (also "3.", "3)",
// "3 -") speaks of needle 3. The first such line of a needle counts.
struct NeedleNote {
    std::size_t needle = 0;  // from 1
    std::string text;
};
std::vector<NeedleNote> needle_notes(std::string_view colour_notes);

// Whether a note speaks of this very thread ("Madeira 1147 ..." of Madeira's 1147).
bool note_names_thread(std::string_view note, const Filo& f);

// A needle as the card and the sheets show it.
struct NeedleThread {
    Filo thread;           // its colour is the drawing's, also for an unknown thread
    bool known = false;    // named
    bool coloured = false;  // its colour is known (has_colour)
    std::string note;      // what the colour notes say of it, when they speak of another thread
};
std::vector<NeedleThread> needle_threads(std::span<const Filo> fili, std::string_view colour_notes,
                                         const Design* d, std::size_t count);

// The threads a line gets when design `d` is read into it, from `from_design` (the design's
// own), given what the line held `before` and the colour notes: a thread of the shop's list
// stays on its needle while the colour count is unchanged, and a note naming a listed thread
// gives it to its needle, unless a colour sheet or the shop already named that needle.
// Nothing when the design's own threads stand as they are.
std::optional<std::vector<Filo>> threads_with_shop_choices(const Design& d, std::span<const Filo> from_design,
                                                           std::span<const Filo> before,
                                                           std::string_view colour_notes,
                                                           std::span<const ShopThread> list);

}  // namespace tavolinex
