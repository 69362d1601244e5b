#pragma once
// Undo and redo for the open quote: one step per committed edit (a field left, a line added,
// removed or duplicated, a file changed, a customer chosen, the current price list taken).
// A step is a copy of the quote as it was; designs live in the preview cache by file name, so
// a step holds no stitches and stays small.

#include <cstddef>
#include <cstdint>

#include "costing/preventivo.hpp"
#include "ui/state/quote_history.hpp"

namespace tavolinex {

struct AppState;

// What undo works on: the open quote, which quote it is (AppState::quote_generation) and its
// history. Nothing else of the state is touched.
struct QuoteEdits {
    Preventivo& quote;
    std::uint64_t generation;
    QuoteHistory& history;
};
QuoteEdits quote_edits(AppState& s);

// Called once per frame. `editing` is true while a widget is held (a field being typed into,
// a value being dragged): the edit is committed when it ends, as one step.
void note_quote_edits(QuoteEdits q, bool editing);
bool can_undo(const QuoteHistory& h, std::uint64_t generation);
bool can_redo(const QuoteHistory& h, std::uint64_t generation);
// The quote goes back (or forward) one step. Its number, document and saved total stay: a
// quote that was saved as P004 stays P004 when an edit made before the save is undone.
void undo(QuoteEdits q);
void redo(QuoteEdits q);

// The same on the whole state, for the window and the screens.
void note_quote_edits(AppState& s, bool editing);
bool can_undo(const AppState& s);
bool can_redo(const AppState& s);
void undo(AppState& s);
void redo(AppState& s);

// Whether two quotes hold the same content, leaving out what saving sets (number, document,
// total).
bool same_quote_content(const Preventivo& a, const Preventivo& b);

// An estimate of the memory a quote copy holds.
std::size_t approximate_bytes(const Preventivo& q);

}  // namespace tavolinex
