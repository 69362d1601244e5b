#pragma once
// The open quote's undo history: the steps kept and where in them the quote stands
// (ui/commands/undo.hpp takes and walks them).

#include <cstddef>
#include <cstdint>
#include <deque>

#include "costing/preventivo.hpp"

namespace tavolinex {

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

}  // namespace tavolinex
