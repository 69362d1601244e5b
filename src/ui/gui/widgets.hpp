#pragma once
// Widgets several screens share: the euro field, whole-number fields, thread chips, the
// design picture and the shop's logo.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <imgui.h>

#include "designs/ricamo.hpp"
#include "ui/screens/fields.hpp"
#include "ui/state/app_state.hpp"

namespace tavolinex::gui {

// Number fields are typed into: one click puts the caret in the field with its text
// selected, typing replaces it and counts at once whenever it reads as a value; Enter, Tab or
// a click elsewhere keep it (brought inside the field's range), Escape gives the old value
// back, and text that is no number leaves the value as it was. Nothing is changed while the
// field is only shown, so a value read from a file stays what the file holds.
bool typed_field(const char* id, double* value, const FieldFormat& format, float width_pt);
// A euro amount, 0 to 100000, shown as "€ 1.234,50" and kept to the cent.
bool money_field(const char* id, double* value, float width_pt = 110.f);
// A whole number inside [lo, hi].
bool count_field(const char* id, std::uint32_t* value, std::uint32_t lo, std::uint32_t hi, float width_pt = 90.f);
// A number with its decimals, range and suffix.
bool number_field(const char* id, double* value, const FieldFormat& format, float width_pt = 110.f);

// What the number fields had to say when they were left (a refused text, a value brought
// inside its range), for the status line; emptied by taking them.
struct FieldMessage {
    std::string text;
    bool is_error = false;
};
std::vector<FieldMessage> take_field_messages();

// Moves the current window back inside the main window when it sticks out (it was dragged
// off, or the main window became smaller).
void keep_inside_main_window();

// A thread: colour chip, "{n}. {nome}" with the colour code as hover text, and its brand.
void thread_chip(std::size_t number, const Filo& f);
// A needle nobody gave a thread: an empty chip and "{n}. non indicato".
void unknown_thread_chip(std::size_t number);

// The design drawn in a white rounded square of `side` points, with its facts as hover text.
// The stitches are painted only while the square is visible.
bool paint_design(const Design& d, float side);
// The same with the blocks in the colours of `threads`.
bool paint_design(const Design& d, float side, std::span<const Filo> threads);

// The shop's logo fitted into `width` x `height` points (never enlarged past its pixels), on
// white in a thin frame as on paper; where the window has made no texture of it (the
// headless frames) the frame alone.
void logo_picture(const AppState& s, const ShownPicture& picture, float width_pt, float height_pt);
// A button on the same line as the picture just drawn, level with its middle.
bool button_beside_picture(const char* label);

struct Services;
// Textures of the logo pictures the state holds (`picture_textures`): made for a picture shown
// for the first time, deleted once no picture of the state has its number. Once a frame.
void update_logo_textures(AppState& s, const Services& services);

}  // namespace tavolinex::gui
