#pragma once
// Undo and redo for the open quote: one step per committed edit (a field left, a line added,
// removed or duplicated, a file changed, a customer chosen, the current price list taken).
// A step is a copy of the quote as it was; designs live in the preview cache by file name, so
// a step holds no stitches and stays small.

#include <cstddef>
#include <cstdint>
#include <deque>

#include "costing/preventivo.hpp"

namespace tavolinex {

struct AppState;

// At least 100 steps are kept; older ones go first when the count or the memory bound is
// passed (the bound keeps a quote of hundreds of lines from holding hundreds of megabytes).
inline constexpr std::size_t kUndoSteps = 200;
inline constexpr std::size_t kUndoBytes = std::size_t{48} << 20;

struct QuoteHistory {
    // steps[at] is the quote as last committed; the ones before it are undone to, the ones
    // after it redone to.
    std::deque<Preventivo> steps;
    std::size_t at = 0;
    std::size_t bytes = 0;  // an estimate of what the steps hold
    // Counts every step taken, so that an offer to undo one step can tell it is still the last.
    std::uint64_t serial = 0;
    // The quote the steps belong to (AppState::quote_generation); another one starts afresh.
    std::uint64_t generation = ~std::uint64_t{0};
};

// Called once per frame. `editing` is true while a widget is held (a field being typed into,
// a value being dragged): the edit is committed when it ends, as one step.
void note_quote_edits(AppState& s, bool editing);

bool can_undo(const AppState& s);
bool can_redo(const AppState& s);
// The quote goes back (or forward) one step. Its number, document and saved total stay: a
// quote that was saved as P004 stays P004 when an edit made before the save is undone.
void undo(AppState& s);
void redo(AppState& s);

// Whether two quotes hold the same content, leaving out what saving sets (number, document,
// total).
bool same_quote_content(const Preventivo& a, const Preventivo& b);

// An estimate of the memory a quote copy holds.
std::size_t approximate_bytes(const Preventivo& q);

}  // namespace tavolinex
