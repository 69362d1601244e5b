#pragma once
// The program's window: GLFW + OpenGL 3 + Dear ImGui.

#include <string>
#include <vector>

namespace tavolinex::gui {

// Opens the window and runs until it is closed: 0 then; 1 with "Error: ..." on standard
// error when the window cannot open. `files` (from "Open with") are taken as dropped files.
int run_window(std::vector<std::string> files);

}  // namespace tavolinex::gui
