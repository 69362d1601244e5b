#pragma once
// Colours, text sizes and small layout helpers shared by every screen. Sizes are logical
// points; the window draws everything 1.25 times larger.

#include <string>
#include <string_view>

#include <imgui.h>

#include "ui/state/palette.hpp"

namespace tavolinex::gui {

inline constexpr float ZOOM = 1.25f;

inline ImU32 rgb(int r, int g, int b, int a = 255) {
    return IM_COL32(r, g, b, a);
}
inline ImVec4 rgbv(int r, int g, int b, float a = 1.f) {
    return ImVec4(r / 255.f, g / 255.f, b / 255.f, a);
}
// The palette's colours (ui/state/palette.hpp) as the toolkit takes them.
inline ImU32 colour(Rgb c, int a = 255) {
    return rgb(c.r, c.g, c.b, a);
}
inline ImVec4 colourv(Rgb c, float a = 1.f) {
    return rgbv(c.r, c.g, c.b, a);
}

inline const ImVec4 BLUE = colourv(palette::BLUE);
inline const ImVec4 RED = colourv(palette::RED);
inline const ImVec4 GREEN = colourv(palette::GREEN);
inline const ImVec4 ORANGE = colourv(palette::ORANGE);
inline const ImVec4 GREY = colourv(palette::GREY);

// The fonts in the atlas: body text plus the sizes the screens ask for, normal and strong.
enum class Size { Body, S15, S16, S18, S20, S22 };
void load_fonts(ImGuiIO& io);
ImFont* font(Size size, bool strong = false);

// Points to pixels.
inline float pt(float points) {
    return points * ZOOM;
}

// The height of a multi-line text field of `rows` lines.
float multiline_height(int rows);
// Vertical space of the given points.
void space(float points);
// A text in a size, strength and colour; `wrap` wraps at the available width.
void text(std::string_view s, Size size = Size::Body, bool strong = false, const ImVec4* colour = nullptr,
          bool wrap = false);
inline void text_coloured(std::string_view s, const ImVec4& colour, bool wrap = false) {
    text(s, Size::Body, false, &colour, wrap);
}
inline void strong(std::string_view s, Size size = Size::Body, const ImVec4* colour = nullptr) {
    text(s, size, true, colour);
}
// Puts the next item on the current line with the given gap in points; the item wraps to the
// next line when it would not fit in `next_width` points.
void same_line_wrapping(float next_width, float gap = 8.f);
// A hover text for the last item.
void hover_text(std::string_view s);
// `t` cut with `ellipsis` to fit `width` pixels in the current font, never inside a character.
std::string fitted_text(std::string_view t, float width, std::string_view ellipsis = "...");
// Text sizes of a button: a scope that pushes the font of the size.
struct FontScope {
    explicit FontScope(Size size, bool strong = false) { ImGui::PushFont(font(size, strong)); }
    ~FontScope() { ImGui::PopFont(); }
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;
};

// A framed block filling the available width: fill colour, inner margin in points, border
// and rounding from the theme unless given. Ends with end_frame().
void begin_frame(const char* id, ImU32 fill, float margin_pt, bool border = true);
void end_frame();

}  // namespace tavolinex::gui

namespace tavolinex::gui {
// For long lists of frames: when the frame `id` (at its last known height) lies outside the
// visible area, reserves its space and returns true, so its content need not be built.
bool skip_hidden_frame(const char* id);
}  // namespace tavolinex::gui
