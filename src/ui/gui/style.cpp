// Fonts and the small drawing helpers every screen uses.

#include "ui/gui/style.hpp"

#include <array>
#include <vector>

#include <imgui_internal.h>

#include "ui/gui/assets.hpp"
#include "util/text.hpp"

namespace tavolinex::gui {

namespace {

// Indexed by the Size enum, so the order must match it: Body is 14 points and S20, at index 4, is
// 20. A new size needs an entry here and a longer array in all three places.
constexpr std::array<float, 6> kSizes = {14.f, 15.f, 16.f, 18.f, 20.f, 22.f};
// The atlas owns these fonts; the pointers are null until load_fonts fills them.
std::array<ImFont*, 6> g_normal{};
std::array<ImFont*, 6> g_strong{};

// Latin letters with every Italian accent, typographic quotes and dashes, "…", "€", arrows
// and the few signs the screens put on buttons.
constexpr ImWchar kTextRanges[] = {
    0x0020, 0x017F,  // Basic Latin, Latin-1 (« » · × ÷), Latin Extended-A
    0x2013, 0x2014,  // – —
    0x2018, 0x201E,  // ‘ ’ “ ” „
    0x2022, 0x2022,  // •
    0x2026, 0x2026,  // …
    0x20AC, 0x20AC,  // €
    0x2190, 0x2199,  // arrows
    0x2713, 0x2718,  // ✓ ✔ ✕ ✖ ✗ ✘
    0x270F, 0x270F,  // ✏
    0x27F2, 0x27F3,  // ⟲ ⟳
    0x2B06, 0x2B07,  // ⬆ ⬇
    0,
};
constexpr ImWchar kSymbolRanges[] = {0x2795, 0x2797, 0};  // ➕ ➖ ➗, missing from DejaVu

// With merge set, the glyphs go into the font added just before instead of a new one. The size is
// in points and is scaled here, so 20 gives 25 px. The ranges are kept by pointer and must outlive
// the build of the atlas, which is why they are static arrays.
ImFont* add(ImGuiIO& io, std::span<const unsigned char> bytes, float size, const ImWchar* ranges, bool merge) {
    ImFontConfig cfg;
    cfg.FontDataOwnedByAtlas = false;  // the bytes live in the executable
    cfg.MergeMode = merge;
    cfg.OversampleH = 2;
    cfg.OversampleV = 1;
    cfg.PixelSnapH = false;
    return io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                                          size * ZOOM, &cfg, ranges);
}

}  // namespace

void load_fonts(ImGuiIO& io) {
    io.Fonts->Clear();
    for (std::size_t i = 0; i < kSizes.size(); ++i) {
        for (const bool bold : {false, true}) {
            // The symbols must be added directly after their text font, because merging goes into
            // the latest font.
            ImFont* f = add(io, bold ? font_bold() : font_regular(), kSizes[i], kTextRanges, false);
            add(io, font_symbols(), kSizes[i], kSymbolRanges, true);
            (bold ? g_strong : g_normal)[i] = f;
        }
    }
    io.FontDefault = g_normal[0];
    io.Fonts->Build();
}

// Falls back to ImGui's current font when the slot is empty, so callers can use the result without
// a null check.
ImFont* font(Size size, bool strong) {
    ImFont* f = (strong ? g_strong : g_normal)[static_cast<std::size_t>(size)];
    return f != nullptr ? f : ImGui::GetFont();
}

// Measured with the current font, so call it under the same font as the field.
float multiline_height(int rows) {
    return ImGui::GetTextLineHeight() * static_cast<float>(rows) + ImGui::GetStyle().FramePadding.y * 2.f;
}

// ImGui's item spacing comes on top: space(10) is a 12.5 px dummy followed by the usual 5 px.
void space(float points) {
    ImGui::Dummy(ImVec2(0.f, pt(points)));
}

void text(std::string_view s, Size size, bool strong, const ImVec4* colour, bool wrap) {
    ImGui::PushFont(font(size, strong));
    if (colour != nullptr) ImGui::PushStyleColor(ImGuiCol_Text, *colour);
    if (wrap) ImGui::PushTextWrapPos(0.f);
    // Passing both ends means the view needs no terminating zero, and a percent sign is shown as
    // it is.
    ImGui::TextUnformatted(s.data(), s.data() + s.size());
    if (wrap) ImGui::PopTextWrapPos();
    if (colour != nullptr) ImGui::PopStyleColor();
    ImGui::PopFont();
}

void same_line_wrapping(float next_width, float gap) {
    const float last_right = ImGui::GetItemRectMax().x;
    const float limit = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    // next_width is added unscaled, as pixels, while the gap is in points. With the last item
    // ending at 300 and a limit of 400, a width of 80 stays (300 + 10 + 80 = 390) and one of 100
    // goes to the next line.
    if (last_right + pt(gap) + next_width <= limit) ImGui::SameLine(0.f, pt(gap));
}

std::string fitted_text(std::string_view t, float width, std::string_view ellipsis) {
    return fit_to_width(
        t, width, [](std::string_view v) { return ImGui::CalcTextSize(v.data(), v.data() + v.size()).x; }, ellipsis);
}

void hover_text(std::string_view s) {
    // Also over a greyed button, which still tells what it would do and its key.
    if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(pt(420.f));
    ImGui::TextUnformatted(s.data(), s.data() + s.size());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

namespace {
struct OpenFrame {
    ImGuiID height_key;
    float margin;
};
// A stack, so frames can be nested; each begin_frame needs its end_frame.
std::vector<OpenFrame> g_frames;
}  // namespace

void begin_frame(const char* id, ImU32 fill, float margin_pt, bool border) {
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID key = ImGui::GetID(id);
    // The height is the content's height of the previous frame: frames grow with their content.
    const float height = storage->GetFloat(key, pt(40.f));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImGui::ColorConvertU32ToFloat4(fill));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(pt(margin_pt), pt(margin_pt)));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, ImGui::GetStyle().FrameRounding + pt(2.f));
    ImGui::BeginChild(key, ImVec2(0.f, height), border,
                      ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar |
                          ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NavFlattened);
    g_frames.push_back({key, margin_pt});
}

void end_frame() {
    const OpenFrame f = g_frames.back();
    g_frames.pop_back();
    const float content = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + pt(f.margin);
    // A frame scrolled out of sight lays nothing out: it keeps the height it last had.
    const bool laid_out = !ImGui::GetCurrentWindow()->SkipItems;
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
    if (laid_out) ImGui::GetStateStorage()->SetFloat(f.height_key, content);
}

}  // namespace tavolinex::gui

namespace tavolinex::gui {

bool skip_hidden_frame(const char* id) {
    const ImGuiID key = ImGui::GetID(id);
    const float height = ImGui::GetStateStorage()->GetFloat(key, 0.f);
    if (height <= 0.f) return false;  // never drawn: its height is not known yet
    // Tab looks for the next field in the frames out of view too, and the frame it lands in is
    // drawn while it scrolls into view: a field that is not drawn loses the keyboard.
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.NavMoveScoringItems && (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing)) return false;
    if (g.NavWindow != nullptr && g.NavWindow->ParentWindow == g.CurrentWindow && g.NavWindow->ChildId == key)
        return false;
    const ImVec2 size(ImGui::GetContentRegionAvail().x, height);
    if (ImGui::IsRectVisible(size)) return false;
    ImGui::Dummy(size);
    return true;
}

}  // namespace tavolinex::gui
