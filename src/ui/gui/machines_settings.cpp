// The machines' section of the settings screen: one row per machine and the production's
// own settings, saved into the production file by their own button.

#include <algorithm>
#include <optional>
#include <string_view>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "costing/calcolo.hpp"
#include "ui/commands/production_jobs.hpp"
#include "ui/commands/undo.hpp"
#include "ui/gui/screens.hpp"
#include "ui/gui/style.hpp"
#include "ui/gui/widgets.hpp"
#include "ui/screens/fields.hpp"
#include "ui/screens/production_screen.hpp"
#include "ui/state/production_state.hpp"
#include "ui/state/unsaved_work.hpp"

namespace tavolinex::gui {

namespace {

constexpr FieldFormat kSpeed{FieldKind::Number, 0, 5000, 0, ""};
// Shared by min_cambio and min_incornicio, so a change here reaches both columns.
constexpr FieldFormat kMinutes{FieldKind::Number, 0, 60, 1, ""};
constexpr FieldFormat kHours{FieldKind::Number, 0, 24, 1, ""};

// The machines' columns: each as wide as its field, or as its header's longest word; the
// headers wrap, so that the row and its "togli" fit the smallest window.
struct Column {
    const char* header;
    // In points, before pt() scales it. The fields below repeat these widths as literals, so a new
    // width has to be set in both places.
    float field_pt;
};
// The order has to match the order of the cells in a machine's row, because a cell finds its
// column by position alone.
constexpr Column kColumns[] = {
    {"Nome", 150.f},           {"Teste", 60.f},         {"Punti al minuto", 90.f},   {"Min. cambio colore", 80.f},
    {"Min. incornicio", 80.f}, {"Ore al giorno", 70.f}, {"Giorni a settimana", 60.f}};

// Starts from the field's width and widens it to the longest single word of the header: "Min.
// cambio colore" is measured as "Min.", "cambio" and "colore", never as one line.
float column_width(const Column& c) {
    float widest = pt(c.field_pt);
    const std::string_view header = c.header;
    for (std::size_t start = 0; start < header.size();) {
        // After the last word find gives npos, which min cuts to the header's length. For "Nome"
        // end is 4 and start becomes 5, which ends the loop.
        const std::size_t end = std::min(header.find(' ', start), header.size());
        widest = std::max(widest, ImGui::CalcTextSize(header.data() + start, header.data() + end).x);
        start = end + 1;
    }
    return widest;
}

// A wrap position of 0 wraps at the column's right edge. The cells are filled by hand because
// ImGui's own header row does not wrap.
void header_cell(const char* t) {
    ImGui::TableNextColumn();
    ImGui::PushTextWrapPos(0.f);
    ImGui::TextUnformatted(t);
    ImGui::PopTextWrapPos();
}

}  // namespace

// The fields write straight into machines_edit and settings_edit, the copies being edited, and the
// buttons hand over to commands that work on the same state. Each button's answer is kept until
// the widgets around it are drawn.
void draw_machine_settings(AppState& s) {
    ProductionState& p = s.production;
    space(10.f);
    strong("Macchine da ricamo (per la produzione)", Size::S18, &BLUE);
    space(2.f);
    if (p.machines_edit.empty())
        text_coloured(no_machines_text(s.settings_edit.listino), GREY, true);
    // Only noted while the rows are drawn: taking a machine out inside the loop would shift the
    // list under the index and the reference m.
    std::optional<std::size_t> remove;
    if (!p.machines_edit.empty()) {
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(pt(4.f), pt(3.f)));
        // Seven columns from kColumns and one for the "togli" button, which has no fixed width and
        // fits its content.
        if (ImGui::BeginTable("macchine", 8, ImGuiTableFlags_SizingFixedFit)) {
            for (const Column& c : kColumns)
                ImGui::TableSetupColumn(c.header, ImGuiTableColumnFlags_WidthFixed, column_width(c));
            ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed);
            for (const Column& c : kColumns) header_cell(c.header);
            header_cell("");
            for (std::size_t i = 0; i < p.machines_edit.size(); ++i) {
                Macchina& m = p.machines_edit[i];
                // Every row uses the same field names, so the machine's id keeps them apart.
                // Unlike the row's index, it stays with the machine when an earlier row is
                // removed.
                ImGui::PushID(static_cast<int>(m.id));
                ImGui::TableNextColumn();
                ImGui::SetNextItemWidth(pt(150.f));
                ImGui::InputText("##nome", &m.nome);
                ImGui::TableNextColumn();
                count_field("teste", &m.teste, 1, 100, 60.f);
                ImGui::TableNextColumn();
                number_field("velocita", &m.punti_minuto, kSpeed, 90.f);
                ImGui::TableNextColumn();
                number_field("cambio", &m.min_cambio, kMinutes, 80.f);
                ImGui::TableNextColumn();
                number_field("incornicio", &m.min_incornicio, kMinutes, 80.f);
                ImGui::TableNextColumn();
                number_field("ore", &m.ore_giorno, kHours, 70.f);
                ImGui::TableNextColumn();
                count_field("giorni", &m.giorni_settimana, 0, 7, 60.f);
                ImGui::TableNextColumn();
                if (ImGui::SmallButton("togli")) remove = i;
                ImGui::PopID();
            }
            ImGui::EndTable();
        }
        ImGui::PopStyleVar();
    }
    if (ImGui::Button("+ macchina")) add_machine_edit(s);
    if (remove) remove_machine_edit(s, *remove);
    space(4.f);
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(pt(5.f), pt(3.f)));
    if (ImGui::BeginTable("produzione_giorni", 2, ImGuiTableFlags_SizingFixedFit)) {
        const auto row = [](const char* label, const char* id, std::uint32_t* value) {
            ImGui::TableNextColumn();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(label);
            ImGui::TableNextColumn();
            count_field(id, value, 0, 365, 70.f);
        };
        row("Consegna proposta (giorni lavorativi da oggi)", "giorni_consegna", &p.settings_edit.giorni_consegna);
        row("I lavori consegnati restano nella lista per (giorni)", "giorni_in_lista", &p.settings_edit.giorni_in_lista);
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    space(4.f);
    // Asked after all the fields, so that an edit made in this frame already enables the buttons.
    // The one answer serves both the buttons and the notice beside them.
    const bool changed = production_settings_changed(s);
    ImGui::BeginDisabled(!changed);
    const bool save = ImGui::Button("Salva le macchine");
    ImGui::SameLine();
    // The part after ## is not shown; it only sets this button's ImGui id apart from another
    // "Annulla" in the same window.
    const bool undo = ImGui::Button("Annulla##macchine");
    ImGui::EndDisabled();
    if (changed) {
        ImGui::SameLine(0.f, pt(12.f));
        ImGui::AlignTextToFramePadding();
        text_coloured("Macchine non salvate", ORANGE);
    }
    if (save) save_production_settings(s);
    if (undo) begin_production_settings_edit(s);
}

}  // namespace tavolinex::gui
