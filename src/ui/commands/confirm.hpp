#pragma once
// Actions asked about first ("Conferma"): replacing a modified quote, deleting a quote or a
// customer, resetting the price list, marking a sent quote.

#include <optional>
#include <string>

#include "ui/state/app_state.hpp"

namespace tavolinex {

// The question the "Conferma" window asks for an action.
std::string confirmation_question(const PendingAction& action);
// Replacing the open quote: asked first while it has unsaved changes, else done at once.
void request_quote_change(AppState& s, PendingAction action);
void ask_confirmation(AppState& s, PendingAction action);
void perform_action(AppState& s, const PendingAction& action);
// The quote action (open, or repeat order) chosen in a list while it is drawn; at most one
// per frame, a later click replacing an earlier one.
using ChosenQuoteAction = std::optional<PendingAction>;
// After the list: the chosen action goes to request_quote_change, so a modified open quote is
// asked about first. Nothing chosen does nothing.
void apply_chosen_quote_action(AppState& s, const ChosenQuoteAction& chosen);

// The "Conferma" window's answers.
void answer_confirmation(AppState& s, bool yes);

}  // namespace tavolinex
