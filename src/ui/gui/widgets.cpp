// Widgets shared by the screens.

#include "ui/gui/widgets.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "costing/calcolo.hpp"
#include "ui/gui/style.hpp"
#include "ui/quote_editor.hpp"

namespace tavolinex::gui {

namespace {

// ImGui reads a display format as printf text.
std::string escape_percent(std::string_view s) {
    // Doubles each percent sign, so "50%" becomes "50%%" and is displayed as "50%".
    std::string out;
    for (char c : s) {
        out.push_back(c);
        if (c == '%') out.push_back('%');
    }
    return out;
}

// The euro field being typed into: one at a time, like keyboard focus.
struct Typing {
    // An id of 0 means that no field is being typed into.
    ImGuiID id = 0;
    std::string text;
    bool focus_asked = false;
};
Typing g_typing;

// Long runs are cut into pieces so that no single polyline overflows 16-bit vertex indices.
constexpr std::size_t kMaxPolylinePoints = 4000;

}  // namespace

// The field switches between two widgets: a drag field normally, and a text box while g_typing
// holds its id. Returns true on a frame where the amount changed, which for typed text means when
// it is accepted.
bool money_field(const char* id, double* value, float width_pt) {
    ImGui::PushID(id);
    const ImGuiID wid = ImGui::GetID("##money");
    bool changed = false;
    ImGui::SetNextItemWidth(pt(width_pt));
    if (g_typing.id == wid) {
        // Focus is requested on the first frame alone; asking again each frame would pull it back
        // and the user could not leave the field.
        if (!g_typing.focus_asked) {
            ImGui::SetKeyboardFocusHere();
            g_typing.focus_asked = true;
        }
        const bool enter = ImGui::InputText("##money", &g_typing.text,
                                            ImGuiInputTextFlags_AutoSelectAll | ImGuiInputTextFlags_EnterReturnsTrue);
        // Enter or leaving the field takes the text; text that is no number changes nothing.
        if (enter || ImGui::IsItemDeactivated() ||
            (!ImGui::IsItemActive() && g_typing.focus_asked && ImGui::IsMouseClicked(0) && !ImGui::IsItemHovered())) {
            if (const auto typed = parse_money_text(g_typing.text)) {
                const double v = clamp_money(*typed);
                // Retyping the same amount does not count as a change.
                changed = v != *value;
                *value = v;
            }
            // Typing ends even when the text could not be read, and the drag field then shows the
            // old amount again.
            g_typing = {};
        }
    } else {
        // The finished amount is passed as the display format itself, so ImGui prints it unchanged
        // instead of formatting the number.
        const std::string shown = escape_percent("€ " + format_euro(*value));
        const double lo = 0.0, hi = 100000.0;
        // The speed is divided by the zoom because ImGui counts pixels: 0.08 per pixel, so a drag
        // of 100 px (80 points) changes the amount by 8. NoInput turns off ImGui's own text entry,
        // which the typing box replaces.
        changed = ImGui::DragScalar("##money", ImGuiDataType_Double, value, 0.1f / ZOOM, &lo, &hi, shown.c_str(),
                                    ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_NoInput);
        const bool ctrl_click = ImGui::IsItemActivated() && ImGui::GetIO().KeyCtrl;
        if (ctrl_click || (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(0))) {
            // The box opens on the next frame, filled with the current amount and with focus still
            // to be asked for.
            g_typing = {wid, format_euro(*value), false};
        }
        if (changed) *value = clamp_money(*value);
    }
    ImGui::PopID();
    return changed;
}

bool count_field(const char* id, std::uint32_t* value, std::uint32_t lo, std::uint32_t hi, float speed,
                 float width_pt) {
    ImGui::SetNextItemWidth(pt(width_pt));
    const bool changed =
        ImGui::DragScalar(id, ImGuiDataType_U32, value, speed / ZOOM, &lo, &hi, "%u", ImGuiSliderFlags_AlwaysClamp);
    *value = std::clamp(*value, lo, hi);
    // This reports the drag alone: a value of 0 with a lower bound of 1 is corrected to 1 without
    // counting as a change.
    return changed;
}

bool mm_field(const char* id, double* value, float width_pt) {
    const double lo = 0.0, hi = 2000.0;
    ImGui::SetNextItemWidth(pt(width_pt));
    // The speed of 0.5 per point comes to 0.4 per pixel.
    const bool changed =
        ImGui::DragScalar(id, ImGuiDataType_Double, value, 0.5f / ZOOM, &lo, &hi, "%.1f", ImGuiSliderFlags_AlwaysClamp);
    if (!(*value >= lo)) *value = lo;  // also a NaN
    if (*value > hi) *value = hi;
    return changed;
}

void thread_chip(std::size_t number, const Filo& f) {
    const float side = pt(16.f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float line = ImGui::GetTextLineHeight();
    // Centres the chip on the text line when the line is taller; otherwise the chip starts at the
    // cursor and never above it.
    const ImVec2 top(at.x, at.y + std::max(0.f, (line - side) / 2.f));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(top, ImVec2(top.x + side, top.y + side), rgb(f.rgb[0], f.rgb[1], f.rgb[2]), pt(3.f));
    dl->AddRect(top, ImVec2(top.x + side, top.y + side), rgb(150, 150, 150), pt(3.f), 0, pt(1.f));
    // The chip is painted on the draw list, so this reserves its place in the layout.
    ImGui::Dummy(ImVec2(side, std::max(side, line)));
    ImGui::SameLine(0.f, pt(4.f));
    ImGui::TextUnformatted(fmt::format("{}. {}", number, f.nome).c_str());
    // Attached to the name, the last item so far; it must stay before the brand is drawn. A colour
    // of 255, 128, 0 reads "#FF8000".
    hover_text(fmt::format("#{:02X}{:02X}{:02X}   {}", f.rgb[0], f.rgb[1], f.rgb[2], f.marca));
    if (!f.marca.empty()) {
        ImGui::SameLine(0.f, pt(4.f));
        text_coloured(f.marca, GREY);
    }
}

bool paint_design(const Design& d, float side) {
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    const float px = pt(side);
    // The button reserves the square and detects hovering. Its ID is fixed, so a caller showing
    // several designs must push a different ID around each.
    ImGui::InvisibleButton("##disegno", ImVec2(px, px));
    const bool hovered = ImGui::IsItemHovered();
    if (ImGui::IsItemVisible()) {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->AddRectFilled(corner, ImVec2(corner.x + px, corner.y + px), IM_COL32_WHITE, pt(6.f));
        // The painting is requested in points; its coordinates are scaled by ZOOM when they are
        // turned into pixels.
        const DesignPainting painting = design_painting(d, side);
        std::vector<ImVec2> pts;
        for (const PaintedRun& run : painting.runs) {
            const ImU32 colour = rgb(run.rgb[0], run.rgb[1], run.rgb[2]);
            // Each step is one less than the piece length, so neighbouring pieces share a point
            // and the line has no gap. 10000 points give pieces starting at 0, 3999 and 7998. A
            // run of fewer than two points draws nothing.
            for (std::size_t start = 0; start + 1 < run.points.size(); start += kMaxPolylinePoints - 1) {
                const std::size_t end = std::min(run.points.size(), start + kMaxPolylinePoints);
                pts.clear();
                for (std::size_t i = start; i < end; ++i)
                    pts.emplace_back(corner.x + run.points[i][0] * ZOOM, corner.y + run.points[i][1] * ZOOM);
                dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), colour, 0, pt(1.f));
            }
        }
    }
    // Painting adds no items, so the invisible button is still the last item that hover_text
    // tests.
    if (hovered) hover_text(design_hover_text(d));
    return hovered;
}

}  // namespace tavolinex::gui
