// Widgets shared by the screens.

#include "ui/gui/widgets.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "costing/calcolo.hpp"
#include "ui/gui/style.hpp"
#include "ui/state/palette.hpp"
#include "ui/screens/fields.hpp"
#include "ui/screens/quote_screen.hpp"

namespace tavolinex::gui {

namespace {

// A number field being typed into: its text, and the value and text it had when the typing
// began. Kept by widget identity, so each field finishes its own typing when it sees it has
// been left, whatever field took the keyboard next.
struct Typing {
    std::string text;
    // Stays as it was when the typing began; comparing `text` with it tells whether anything was
    // really changed.
    std::string initial;
    double original = 0;
    // Frame count at the field's last draw, from which other fields' calls tell that this one is
    // gone.
    int seen_frame = 0;
    ImGuiContext* context = nullptr;
};
// Outlives the frames, since ImGui fields have no object of their own; an entry lasts from the
// activation of a field until it is left or no longer drawn.
std::map<ImGuiID, Typing> g_typing;
std::vector<FieldMessage> g_messages;

// Long runs are cut into pieces so that no single polyline overflows 16-bit vertex indices.
constexpr std::size_t kMaxPolylinePoints = 4000;

}  // namespace

bool typed_field(const char* id, double* value, const FieldFormat& format, float width_pt) {
    // The caller's id goes on the stack first, so the fixed label below gives each field its own
    // key; two fields with the same id in the same scope would share one entry.
    ImGui::PushID(id);
    const ImGuiID wid = ImGui::GetID("##campo");
    const int frame = ImGui::GetFrameCount();
    // Typing left behind by fields no longer drawn (a line removed while typed into).
    std::erase_if(g_typing, [&](const auto& t) {
        // Runs before the lookup, so an entry from another context is never picked up. At frame 10
        // another field last seen at frame 7 is dropped, one seen at frame 8 stays.
        return t.second.context != ImGui::GetCurrentContext() || (t.first != wid && t.second.seen_frame < frame - 2);
    });
    auto typing = g_typing.find(wid);
    std::string shown;
    if (typing == g_typing.end()) shown = field_text(format, *value);
    // While typing, ImGui edits the stored text, so half-typed input is not reformatted under the
    // caret; otherwise it edits a throwaway copy formatted from the value this frame.
    std::string& buffer = typing != g_typing.end() ? typing->second.text : shown;
    const double before = *value;

    ImGui::SetNextItemWidth(pt(width_pt));
    ImGui::InputText("##campo", &buffer, ImGuiInputTextFlags_AutoSelectAll);
    if (ImGui::IsItemActivated() && typing == g_typing.end()) {
        typing = g_typing.emplace(wid, Typing{buffer, buffer, *value, frame, ImGui::GetCurrentContext()}).first;
    }
    if (typing != g_typing.end()) {
        Typing& t = typing->second;
        t.seen_frame = frame;
        // An untouched field gets its number back without the text being read, so decimals the
        // format does not show are not lost: 12.345 shown with two decimals stays 12.345.
        const bool untouched = t.text == t.initial;  // also after Escape, which puts it back
        if (ImGui::IsItemActive()) {
            // Each keystroke that reads as a value counts at once, so the totals follow the
            // typing and a button pressed next sees it.
            if (untouched)
                *value = t.original;
            else if (const FieldReading r = read_field_text(format, t.text, t.original); r.value)
                *value = *r.value;
        } else {
            // Left: by Enter, Tab, a click elsewhere or Escape.
            if (untouched) {
                *value = t.original;
            } else {
                // The fallback is the value from before the typing, not the last one that counted:
                // if "5" was taken and the text then became something unreadable, the 5 is undone
                // too.
                const FieldReading r = read_field_text(format, t.text, t.original);
                *value = r.value.value_or(t.original);
                if (!r.message.empty()) g_messages.push_back({r.message, r.is_error});
            }
            // Last use of the entry: `t` refers into it and is invalid from here on.
            g_typing.erase(typing);
        }
    }
    ImGui::PopID();
    // Compares with the start of this call only, so leaving a field whose last keystroke already
    // counted gives false, while Escape after a counted change gives true.
    return *value != before;
}

bool money_field(const char* id, double* value, float width_pt) {
    return typed_field(id, value, EURO_FIELD, width_pt);
}

bool count_field(const char* id, std::uint32_t* value, std::uint32_t lo, std::uint32_t hi, float width_pt) {
    double v = *value;
    const bool changed = typed_field(id, &v, count_format(lo, hi), width_pt);
    // Written back only on a change, so a count outside [lo, hi] is not altered by being shown.
    if (changed) *value = static_cast<std::uint32_t>(v);
    return changed;
}

bool number_field(const char* id, double* value, const FieldFormat& format, float width_pt) {
    return typed_field(id, value, format, width_pt);
}

// The first caller gets all messages in the order the fields were left; a second call finds none.
std::vector<FieldMessage> take_field_messages() {
    return std::exchange(g_messages, {});
}

void thread_chip(std::size_t number, const Filo& f) {
    const float side = pt(16.f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float line = ImGui::GetTextLineHeight();
    // Centres the chip on a taller text line: a line of 20 and a chip of 16 move it down by 2. On
    // a shorter line it stays at the top.
    const ImVec2 top(at.x, at.y + std::max(0.f, (line - side) / 2.f));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(top, ImVec2(top.x + side, top.y + side), rgb(f.rgb[0], f.rgb[1], f.rgb[2]), pt(3.f));
    dl->AddRect(top, ImVec2(top.x + side, top.y + side), colour(palette::CHIP_EDGE), pt(3.f), 0, pt(1.f));
    // Draw list shapes take no room in the layout, so this reserves the chip's place before the
    // name follows.
    ImGui::Dummy(ImVec2(side, std::max(side, line)));
    ImGui::SameLine(0.f, pt(4.f));
    ImGui::TextUnformatted(fmt::format("{}. {}", number, f.nome).c_str());
    hover_text(fmt::format("#{:02X}{:02X}{:02X}   {}", f.rgb[0], f.rgb[1], f.rgb[2], f.marca));
    if (!f.marca.empty()) {
        ImGui::SameLine(0.f, pt(4.f));
        text_coloured(f.marca, GREY);
    }
}

// Works on ImGui's current window, so it belongs between that window's Begin and End.
void keep_inside_main_window() {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    const ImVec2 lo = vp->WorkPos;
    const ImVec2 hi(vp->WorkPos.x + vp->WorkSize.x, vp->WorkPos.y + vp->WorkSize.y);
    // The inner max keeps the upper bound from falling below the lower one, as std::clamp
    // requires. In a work area from 0 to 800, a window 300 wide at 700 moves to 500; one 900 wide
    // is held at 0, its left edge in view.
    ImVec2 fixed(std::clamp(pos.x, lo.x, std::max(lo.x, hi.x - size.x)),
                 std::clamp(pos.y, lo.y, std::max(lo.y, hi.y - size.y)));
    if (fixed.x != pos.x || fixed.y != pos.y) ImGui::SetWindowPos(fixed);
}

// Uses the same measures as thread_chip, so named and unnamed threads line up in one list.
void unknown_thread_chip(std::size_t number) {
    const float side = pt(16.f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float line = ImGui::GetTextLineHeight();
    const ImVec2 top(at.x, at.y + std::max(0.f, (line - side) / 2.f));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(top, ImVec2(top.x + side, top.y + side), IM_COL32_WHITE, pt(3.f));
    dl->AddRect(top, ImVec2(top.x + side, top.y + side), colour(palette::CHIP_EDGE), pt(3.f), 0, pt(1.f));
    // Crossed once: no colour is claimed for a thread nobody named.
    dl->AddLine(ImVec2(top.x + pt(3.f), top.y + side - pt(3.f)), ImVec2(top.x + side - pt(3.f), top.y + pt(3.f)),
                colour(palette::CHIP_EDGE), pt(1.f));
    ImGui::Dummy(ImVec2(side, std::max(side, line)));
    ImGui::SameLine(0.f, pt(4.f));
    text_coloured(fmt::format("{}. non indicato", number), GREY);
    hover_text("Nessuno ha detto quale filo usare per questo colore: indicalo con \"Fili...\".");
}

bool paint_design(const Design& d, float side) {
    return paint_design(d, side, d.threads);
}

bool paint_design(const Design& d, float side, std::span<const Filo> threads) {
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    const float px = pt(side);
    // Takes the square's room and gives it an item to hover. The id is fixed, so a caller drawing
    // several designs in one window needs its own id scope around each.
    ImGui::InvisibleButton("##disegno", ImVec2(px, px));
    const bool hovered = ImGui::IsItemHovered();
    if (ImGui::IsItemVisible()) {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->AddRectFilled(corner, ImVec2(corner.x + px, corner.y + px), IM_COL32_WHITE, pt(6.f));
        // `side` is passed unscaled, and the points that come back are multiplied by ZOOM below.
        const DesignPainting painting = design_painting(d, side, threads);
        std::vector<ImVec2> pts;
        for (const PaintedRun& run : painting.runs) {
            const ImU32 colour = rgb(run.rgb[0], run.rgb[1], run.rgb[2]);
            // Each piece starts on the last point of the one before, so the line has no gap: 10000
            // points give 0-3999, 3999-7998 and 7998-9999. Runs of no points or one draw nothing.
            for (std::size_t start = 0; start + 1 < run.points.size(); start += kMaxPolylinePoints - 1) {
                const std::size_t end = std::min(run.points.size(), start + kMaxPolylinePoints);
                pts.clear();
                for (std::size_t i = start; i < end; ++i)
                    pts.emplace_back(corner.x + run.points[i][0] * ZOOM, corner.y + run.points[i][1] * ZOOM);
                dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), colour, 0, pt(1.f));
            }
        }
    }
    if (hovered) hover_text(design_hover_text(d));
    return hovered;
}

}  // namespace tavolinex::gui
