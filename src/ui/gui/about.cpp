// The about page of the "Credits" window.

#include <chrono>
#include <ctime>
#include <string>

#include <fmt/format.h>

#include "designs/ricamo.hpp"
#include "ui/commands/desktop.hpp"
#include "ui/gui/screens.hpp"
#include "ui/gui/style.hpp"
#include "ui/state/app_state.hpp"

namespace tavolinex::gui {

namespace {

constexpr const char* kMakerSite = "https://www.velgardo.it";

int current_year() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900, so 126 gives 2026.
    return local.tm_year + 1900;
}

// A line centred in the column (wrapped lines start at the column's left edge).
void centred(const std::string& s, Size size = Size::Body, bool strong_text = false, const ImVec4* colour = nullptr) {
    // The width depends on the font, so the text is measured in the one it will be drawn with. A
    // text 200 pixels wide in a 460 pixel column starts 130 pixels in.
    ImGui::PushFont(font(size, strong_text));
    const float column = ImGui::GetContentRegionAvail().x;
    const float w = ImGui::CalcTextSize(s.c_str()).x;
    ImGui::PopFont();
    if (w < column) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (column - w) / 2.f);
    text(s, size, strong_text, colour, true);
}

}  // namespace

void draw_about(AppState& s) {
    ImGui::Dummy(ImVec2(pt(460.f), 0.f));  // the column's width
    centred(fmt::format("TAVOLINEX {}", TAVOLINEX_VERSION), Size::S22, true, &BLUE);
    space(2.f);
    centred("Preventivi di puntatura e ricamo");
    space(6.f);
    centred("Progettato e realizzato da Velgardo Software", Size::S15);
    {
        const float w = ImGui::CalcTextSize(kMakerSite).x;
        // The lower bound of 0 keeps an address wider than the column from starting left of it.
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.f, (pt(460.f) - w) / 2.f));
        ImGui::PushStyleColor(ImGuiCol_Text, BLUE);
        ImGui::TextUnformatted(kMakerSite);
        ImGui::PopStyleColor();
        if (ImGui::IsItemHovered()) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
            ImGui::GetWindowDrawList()->AddLine(ImVec2(a.x, b.y), b, ImGui::GetColorU32(BLUE));
        }
        // The underline goes to the draw list and adds no item, so the click still refers to the
        // address.
        if (ImGui::IsItemClicked()) open_with_desktop(s, kMakerSite);
    }
    space(6.f);
    centred("Lavora insieme a Filoventa e Guidatela-PLUS.", Size::Body, false, &GREY);
    space(6.f);
    text(fmt::format("File da ricamo che sa leggere: {}.", supported_formats_text()), Size::Body, false, nullptr, true);
    space(6.f);
    centred(fmt::format("© {} Velgardo Software. Tutti i diritti riservati.", current_year()), Size::Body, false,
            &GREY);
}

}  // namespace tavolinex::gui
