#pragma once
// The status line: one message at a time, information or error, shown for 12 seconds.

#include <optional>
#include <string>
#include <string_view>

#include "ui/state/app_state.hpp"

namespace tavolinex {

void set_info(AppState& s, std::string text);
void set_error(AppState& s, std::string text);
// `done` followed by what the last write of the customer book found another computer had
// changed too, if anything.
std::string with_book_note(const AppState& s, std::string_view done);
// Adds `note` (a sentence: where a damaged file was put aside) after the message on the status
// line, or shows it alone when none is shown; nothing when it is empty.
void add_status_note(AppState& s, std::string_view note);
// The status text while it is still shown (12 seconds), else nothing.
std::optional<StatusMessage> visible_status(const AppState& s);

}  // namespace tavolinex
