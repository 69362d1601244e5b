#pragma once
// Widgets several screens share: the euro field, whole-number fields, thread chips and the
// design picture.

#include <cstdint>

#include <imgui.h>

#include "designs/ricamo.hpp"

namespace tavolinex::gui {

// A euro amount: dragged by 0.1 per point, 0 to 100000, shown as "€ 1.234,50"; a double click
// (or Ctrl+click) types a value, read as the shop writes it ("€ 1.234,50", "12,5").
bool money_field(const char* id, double* value, float width_pt = 110.f);

// A whole-number drag field kept inside [lo, hi]; `speed` per point of drag.
bool count_field(const char* id, std::uint32_t* value, std::uint32_t lo, std::uint32_t hi, float speed = 0.1f,
                 float width_pt = 90.f);
// A millimetre drag field with at most one decimal.
bool mm_field(const char* id, double* value, float width_pt = 80.f);

// A thread: colour chip, "{n}. {nome}" with the colour code as hover text, and its brand.
void thread_chip(std::size_t number, const Filo& f);

// The design drawn in a white rounded square of `side` points, with its facts as hover text.
// The stitches are painted only while the square is visible.
bool paint_design(const Design& d, float side);

}  // namespace tavolinex::gui
