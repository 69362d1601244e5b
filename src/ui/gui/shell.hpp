#pragma once
// One frame of the whole interface: dropped files, the incoming list, the tab bar, the status
// line, the selected screen and the floating windows.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/state/app_state.hpp"
#include "ui/screens/quote_screen.hpp"

namespace tavolinex::gui {

// The window's services that drawing needs: pictures made into textures and deleted again.
struct Services {
    std::function<std::optional<std::uint64_t>(const RgbaImage&)> make_texture;
    std::function<void(std::uint64_t)> delete_texture;
};

// The window's inner size in pixels.
struct WindowSize {
    int width = 0;
    int height = 0;
};
inline constexpr WindowSize kMinWindow{1000, 650};
// The start size for a screen whose work area (without panels and docks) is this large:
// 1440 x 920 when it fits with room for the window's frame, else as much as fits, never less
// than the minimum. An unknown work area (0 x 0) gives 1440 x 920.
WindowSize start_window_size(int work_width, int work_height);

// The look: light theme, zoom 1.25, the fonts. Called once after the ImGui context exists.
void setup_style();

// Draws one frame between ImGui::NewFrame and ImGui::Render. `dropped` holds the paths dropped
// on the window since the last frame, in the toolkit's order; it is emptied.
void draw_frame(AppState& s, std::vector<std::string>& dropped, const Services& services);

}  // namespace tavolinex::gui
