// The incoming designs screen: what the digitizing program left in DA_PREVENTIVARE.

#include <imgui.h>

#include "exchange/scambio.hpp"
#include "ui/commands/design_import.hpp"
#include "ui/gui/screens.hpp"
#include "ui/gui/style.hpp"
#include "ui/gui/widgets.hpp"
#include "ui/screens/customers_screen.hpp"
#include "ui/screens/incoming_screen.hpp"

namespace tavolinex::gui {

// Draws a framed card for the rows that incoming_rows builds and notes a click on either of a
// card's buttons in choice. That choice reaches apply_incoming_choice only once the rows and the
// child window are done, so nothing it changes is still being walked. With the exchange setting
// off, or with nothing in s.incoming, it returns before the child is opened, so no BeginChild is
// left without its EndChild.
void draw_incoming(AppState& s) {
    space(6.f);
    strong(INCOMING_HEADING, Size::S18, &BLUE);
    if (!s.store.settings.usa_scambio) {
        space(6.f);
        ImGui::TextUnformatted(INCOMING_OFF_TEXT.data(), INCOMING_OFF_TEXT.data() + INCOMING_OFF_TEXT.size());
        return;
    }
    ImGui::AlignTextToFramePadding();
    text_coloured(incoming_folder_text(s), GREY);
    ImGui::SameLine();
    if (ImGui::Button("Apri la cartella")) open_incoming_folder(s);
    ImGui::SameLine();
    if (ImGui::Button("Controlla adesso")) refresh_incoming(s, true);
    space(8.f);
    if (s.incoming.empty()) {
        text(INCOMING_EMPTY_TEXT, Size::Body, false, nullptr, true);
        return;
    }

    std::optional<IncomingChoice> choice;
    ImGui::BeginChild("arrivi", ImVec2(0.f, 0.f), false);
    for (const IncomingRow& row : incoming_rows(s)) {
        // Both buttons carry the same labels on every row, so the row's index is what keeps their
        // ImGui ids apart.
        ImGui::PushID(static_cast<int>(row.index));
        if (!skip_hidden_frame("arrivo")) {
            begin_frame("arrivo", ImGui::GetColorU32(ImGuiCol_FrameBg), 6.f);
            if (row.design != nullptr) {
                paint_design(*row.design, 110.f);
                ImGui::SameLine(0.f, pt(10.f));
            }
            ImGui::BeginGroup();
            strong(row.name, Size::S15);
            if (row.design != nullptr) {
                ImGui::TextUnformatted(row.stats.c_str());
                if (row.warning) text_coloured(*row.warning, ORANGE, true);
                for (const std::string& line : row.key_lines) text_coloured(line, GREY);
            } else {
                // An unreadable file still gets its name and both buttons: only the drawing, the
                // stats, the warning and the key lines depend on the design.
                text_coloured(INCOMING_UNREADABLE_TEXT, RED);
            }
            if (ImGui::Button("Usa in un nuovo preventivo")) choice = IncomingChoice{row.path, true};
            ImGui::SameLine();
            if (ImGui::Button("Aggiungi al preventivo aperto")) choice = IncomingChoice{row.path, false};
            ImGui::EndGroup();
            end_frame();
        }
        ImGui::PopID();
        space(4.f);
    }
    ImGui::EndChild();
    apply_incoming_choice(s, choice);
}

}  // namespace tavolinex::gui
