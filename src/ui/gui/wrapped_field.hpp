#pragma once
// A multi-line text field whose lines wrap at its width.

#include <string>

#include <imgui.h>

namespace tavolinex::gui {

// Like a multi-line text field, but a line longer than the field goes on on the next line
// instead of running out of sight; the breaks it adds for that are only shown, never part of
// the text. A width of -FLT_MIN fills the row. Escape gives the old text back. Returns
// whether the text changed.
bool wrapped_text_field(const char* id, std::string* value, ImVec2 size);

}  // namespace tavolinex::gui
