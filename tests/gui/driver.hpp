#pragma once
// Drives the real interface as a person does: real ImGui input events, frame by frame, into
// the real draw_frame (mouse moves, button down and up with their timing, double clicks, keys
// with the GLFW codes the window's backend maps, typed characters), and finds widgets by their
// visible label or ID among the items the last frame laid out.
//
// Items are recorded by a link-time hook on ImGui's ItemAdd (the test executable is linked
// with --wrap for it, see tests/CMakeLists.txt): every widget passes through it with its ID and
// rectangle, and the ID seed of the moment, so a label can be matched by hashing it as ImGui
// does. Painted texts are recorded the same way, on the draw list's AddText.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "gui/gui_support.hpp"
#include "ui/state/app_state.hpp"
#include "ui/gui/key_taps.hpp"
#include "ui/gui/shell.hpp"

namespace gui_driver {

// One widget as the last frame laid it out.
struct Item {
    ImGuiID id = 0;
    ImGuiID seed = 0;   // the ID stack's top when it was added
    std::vector<ImGuiID> stack;  // the whole ID stack then
    ImRect rect;        // in screen pixels
    ImRect clip;        // the part of its window where it can be seen
    std::string window;       // the window it was drawn in ("centrale/prev_1A2B3C4D")
    std::string root_window;  // its top window ("centrale")
    bool visible = false;     // not clipped away
    bool disabled = false;
    float scroll_max_x = 0, scroll_max_y = 0;  // the most its window, or one around it, scrolls
    ImRect scroll_area;  // the visible part of the window that scrolls it up and down

    // Whether the widget's ID is `label` hashed as ImGui does. A path "avvio>>##campo" names a
    // widget "##campo" under PushID("avvio"); "[2]" in a path is PushID(2). A child window
    // (a card's frame) starts an ID stack of its own: pushes outside it are not in the path.
    bool matches(std::string_view label) const;
    ImVec2 centre() const { return ImVec2((rect.Min.x + rect.Max.x) / 2.f, (rect.Min.y + rect.Max.y) / 2.f); }
};

// Items recorded during the current frame (filled by the hook).
std::vector<Item>& recorded_items();

// A text as a frame painted it: whole, as the widget handed it to its window's draw list.
struct PaintedText {
    std::string text;
    ImVec2 pos;          // its top left corner, in screen pixels
    std::string window;  // the window it was painted in
    ImU32 colour = 0;    // as the draw list took it
};
// Texts painted during the current frame (filled by a hook on the draw list's AddText).
std::vector<PaintedText>& recorded_texts();

// Keys by the window backend's codes (GLFW).
enum Key : int {
    kTab = 258,
    kEnter = 257,
    kEscape = 256,
    kBackspace = 259,
    kDelete = 261,
    kLeft = 263,
    kRight = 262,
    kHome = 268,
    kEnd = 269,
    kA = 65,
    kO = 79,
    kS = 83,
};
struct Mods {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

class Driver {
public:
    Driver(tavolinex::AppState& s, ImVec2 size = ImVec2(1440.f, 920.f), tavolinex::gui::Services services = {});
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    tavolinex::AppState& state() { return s_; }

    // Frames of 1/60 s each, with whatever input is set.
    void frame();
    void frames(int n);
    // Frames until two in a row look the same (the layout has settled), at most `limit`.
    int settle(int limit = 30);

    // The mouse: moves (one frame), goes down and up (one frame each).
    void move(ImVec2 to);
    void press();
    void release();
    void click(ImVec2 at);
    // A moment with no input.
    void pause();
    // Two clicks 0.1 s apart, as a person double-clicks.
    void double_click(ImVec2 at);
    void wheel(ImVec2 at, float notches);
    void drop(std::vector<std::string> paths);
    // A key pressed and released, with modifiers held.
    void key(int code, Mods mods = {});
    // A quick keystroke: pressed and released before the next frame, as the window's key
    // events hand it over (through the window's KeyTaps). With modifiers: they go down a
    // frame before the key and come up with it (Ctrl held, O struck, both let go at once).
    void tap(int code, Mods mods = {});
    // Characters typed, as the toolkit hands them over (one frame).
    void type(std::string_view utf8);

    // Widgets of the last frame.
    const std::vector<Item>& items() const { return items_; }
    // The `nth` widget whose label or ID is `label`, drawn in a window whose name contains
    // `window` (all windows when empty).
    std::optional<Item> find(std::string_view label, std::string_view window = {}, int nth = 0) const;
    // The same, failing the test when it is not there.
    Item item(std::string_view label, std::string_view window = {}, int nth = 0) const;
    bool shown(std::string_view label, std::string_view window = {}) const { return find(label, window).has_value(); }

    // Texts the last frame painted.
    const std::vector<PaintedText>& texts() const { return texts_; }
    // Whether the last frame painted this text, whole, in a window whose name contains `window`.
    bool painted(std::string_view text, std::string_view window = {}) const;
    // What the last frame painted inside a widget (a field's text), the pieces joined.
    std::string text_in(std::string_view label, std::string_view window = {}) const;

    // A click on a widget, scrolling it into view first when its window scrolls.
    void click_on(std::string_view label, std::string_view window = {}, int nth = 0);
    // Clicks into a field and types; ends with `end` (Enter by default; 0 for nothing).
    void type_into(std::string_view label, std::string_view text, std::string_view window = {}, int end = kEnter,
                   int nth = 0);

    // Whether ImGui holds an active widget (a field being typed into, a button held).
    bool something_active() const;

private:
    void scroll_into_view(const Item& it);
    std::optional<Item> find_by_id(ImGuiID id) const;

    tavolinex::AppState& s_;
    gui_support::Headless headless_;
    tavolinex::gui::Services services_;
    std::vector<std::string> dropped_;
    tavolinex::gui::KeyTaps taps_;
    // A key event as the window's key callback passes it through KeyTaps to ImGui's backend.
    void key_event(int code, bool down);
    std::vector<Item> items_;
    std::vector<PaintedText> texts_;
};

}  // namespace gui_driver
