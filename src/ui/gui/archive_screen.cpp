// The archive screen: search, state filter and the table of saved quotes.

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "ui/gui/screens.hpp"
#include "ui/gui/style.hpp"
#include "ui/screens_actions.hpp"

namespace tavolinex::gui {

namespace {

ImVec4 colour_of(Rgb c) {
    return rgbv(c.r, c.g, c.b);
}

void red_button_text_push() {
    ImGui::PushStyleColor(ImGuiCol_Text, RED);
}

}  // namespace

void draw_archive(AppState& s) {
    space(6.f);
    strong("Archivio preventivi", Size::S18, &BLUE);
    ImGui::SameLine(0.f, pt(20.f));
    ImGui::SetNextItemWidth(pt(280.f));
    ImGui::InputTextWithHint("##cerca", "cerca per numero, cliente, oggetto", &s.archive_search);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(pt(120.f));
    if (ImGui::BeginCombo("##filtrostato", std::string(state_filter_text(s.archive_filter)).c_str())) {
        for (const StateFilter& f : archive_filter_choices())
            if (ImGui::Selectable(std::string(state_filter_text(f)).c_str(), f == s.archive_filter))
                s.archive_filter = f;
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    const bool reload = ImGui::Button("Aggiorna");
    space(6.f);

    const ArchiveList list = archive_list(s);
    text_coloured(list.count_line, GREY);

    ChosenQuoteAction chosen;
    std::optional<std::string> delete_number;
    if (list.quotes.empty()) {
        space(20.f);
        ImGui::TextUnformatted("Nessun preventivo.");
    } else {
        ImGui::BeginChild("arch", ImVec2(0.f, 0.f), false);
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(pt(7.f), pt(4.f)));
        if (ImGui::BeginTable("tabarch", 7,
                              ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH |
                                  ImGuiTableFlags_ScrollY)) {
            ImGui::TableSetupScrollFreeze(0, 1);
            ImGui::TableSetupColumn("Numero", ImGuiTableColumnFlags_WidthFixed, pt(80.f));
            ImGui::TableSetupColumn("Data", ImGuiTableColumnFlags_WidthFixed, pt(80.f));
            ImGui::TableSetupColumn("Cliente", ImGuiTableColumnFlags_WidthStretch, 1.f);
            ImGui::TableSetupColumn("Oggetto", ImGuiTableColumnFlags_WidthStretch, 1.6f);
            ImGui::TableSetupColumn("Totale", ImGuiTableColumnFlags_WidthFixed, pt(90.f));
            ImGui::TableSetupColumn("Stato", ImGuiTableColumnFlags_WidthFixed, pt(80.f));
            ImGui::TableSetupColumn("");
            ImGui::TableNextRow(ImGuiTableRowFlags_Headers);
            for (const char* h : {"Numero", "Data", "Cliente", "Oggetto", "Totale", "Stato", ""}) {
                ImGui::TableNextColumn();
                strong(h);
            }
            // Only the rows in view are built: the "PDF" check looks at the disk.
            ImGuiListClipper clipper;
            clipper.Begin(static_cast<int>(list.quotes.size()));
            while (clipper.Step()) {
                for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                    const ArchiveRow row = archive_row(*list.quotes[static_cast<std::size_t>(i)]);
                    ImGui::PushID(i);
                    ImGui::TableNextRow();
                    ImGui::TableNextColumn();
                    ImGui::AlignTextToFramePadding();
                    ImGui::TextUnformatted(row.numero.c_str());
                    ImGui::TableNextColumn();
                    ImGui::TextUnformatted(row.data.c_str());
                    ImGui::TableNextColumn();
                    ImGui::TextUnformatted(row.cliente.c_str());
                    ImGui::TableNextColumn();
                    ImGui::TextUnformatted(row.oggetto.c_str());
                    ImGui::TableNextColumn();
                    ImGui::TextUnformatted(row.totale.c_str());
                    ImGui::TableNextColumn();
                    text_coloured(row.stato, colour_of(row.stato_colour));
                    ImGui::TableNextColumn();
                    if (ImGui::SmallButton("Apri")) chosen = pending::OpenQuote{row.numero};
                    ImGui::SameLine();
                    if (ImGui::SmallButton("Riordino")) chosen = pending::RepeatOrder{row.numero};
                    hover_text("Nuovo preventivo uguale, con la puntatura a zero");
                    if (!row.pdf.empty()) {
                        ImGui::SameLine();
                        if (ImGui::SmallButton("PDF")) open_with_desktop(s, row.pdf);
                    }
                    ImGui::SameLine();
                    red_button_text_push();
                    if (ImGui::SmallButton("Elimina")) delete_number = row.numero;
                    ImGui::PopStyleColor();
                    ImGui::PopID();
                }
            }
            ImGui::EndTable();
        }
        ImGui::PopStyleVar();
        ImGui::EndChild();
    }
    // After the table: these may re-read the archive that the rows pointed into.
    if (delete_number) ask_delete_quote(s, *delete_number);
    apply_chosen_quote_action(s, chosen);
    if (reload) refresh_archive(s);
}

}  // namespace tavolinex::gui
