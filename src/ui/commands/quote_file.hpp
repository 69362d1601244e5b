#pragma once
// The open quote as a file of the archive: starting a new one and saving it.

#include "ui/state/app_state.hpp"

namespace tavolinex {

// A new quote from the current price list and today's date replaces the open one (no
// question: the caller asked first), on the quote screen.
void start_new_quote(AppState& s);
// Saves the open quote ("Salva"); returns whether it succeeded and sets the status line.
// An empty new quote is not saved: it would only use up a number (the status line says so).
bool save_open_quote(AppState& s);

}  // namespace tavolinex
