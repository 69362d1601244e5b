// The archive screen: search, state filter and the table of saved quotes.

#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "ui/commands/confirm.hpp"
#include "ui/commands/desktop.hpp"
#include "ui/commands/email.hpp"
#include "ui/commands/follow_up.hpp"
#include "ui/commands/invoice_drafts.hpp"
#include "ui/gui/screens.hpp"
#include "ui/gui/style.hpp"
#include "ui/screens/archive_screen.hpp"
#include "ui/screens/customers_screen.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/palette.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tavolinex::gui {

namespace {

float button_width(const char* label) {
    return ImGui::CalcTextSize(label).x + ImGui::GetStyle().FramePadding.x * 2.f;
}

// Leaves the colour on ImGui's style stack, so each call needs one PopStyleColor after the button.
void red_button_text_push() {
    ImGui::PushStyleColor(ImGuiCol_Text, RED);
}

// What the rows asked for, carried out after the table: these may re-read the archive that
// the rows point into.
struct RowChoices {
    ChosenQuoteAction chosen;
    std::optional<std::string> delete_number, email_number, invoice_number;
};

// The title, the search field, the state filter and "Aggiorna" (whether it was pressed).
bool archive_bar(AppState& s) {
    space(6.f);
    strong("Archivio preventivi", Size::S18, &BLUE);
    ImGui::SameLine(0.f, pt(20.f));
    ImGui::SetNextItemWidth(pt(280.f));
    ImGui::InputTextWithHint("##cerca", "cerca per numero, cliente, oggetto", &s.archive_search);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(pt(120.f));
    if (ImGui::BeginCombo("##filtrostato", archive_filter_text(s).c_str(), ImGuiComboFlags_HeightLarge)) {
        for (const StateFilter& f : archive_filter_choices())
            if (ImGui::Selectable(std::string(state_filter_text(f)).c_str(),
                                  !s.archive_follow_up && f == s.archive_filter))
                choose_state_filter(s, f);
        if (ImGui::Selectable("Da sollecitare", s.archive_follow_up)) choose_follow_up(s);
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    const bool reload = ImGui::Button("Aggiorna");
    space(6.f);
    return reload;
}

void table_header() {
    ImGui::TableSetupScrollFreeze(0, 1);
    // The short columns fit their content, leaving the customer and the subject the room.
    ImGui::TableSetupColumn("Numero", ImGuiTableColumnFlags_WidthFixed, pt(56.f));
    ImGui::TableSetupColumn("Data", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("Cliente", ImGuiTableColumnFlags_WidthStretch, 1.f);
    ImGui::TableSetupColumn("Oggetto", ImGuiTableColumnFlags_WidthStretch, 1.6f);
    ImGui::TableSetupColumn("Totale", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("Stato", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("");
    ImGui::TableNextRow(ImGuiTableRowFlags_Headers);
    for (const char* h : {"Numero", "Data", "Cliente", "Oggetto", "Totale", "Stato", ""}) {
        ImGui::TableNextColumn();
        strong(h);
    }
}

// The row's buttons. Each has its own place in the cell, the same in every row: a button a
// row does not offer leaves its place empty.
void row_buttons(AppState& s, const ArchiveRow& row, bool any_pdf, bool offers_invoice, RowChoices& out) {
    const float cell_x = ImGui::GetCursorPosX();
    float next_x = 0.f;
    const auto place = [&](const char* label, bool offered) {
        const float x = next_x;
        next_x += button_width(label) + pt(4.f);
        if (!offered) return false;
        if (x > 0.f) ImGui::SameLine();
        ImGui::SetCursorPosX(cell_x + x);
        return true;
    };
    if (place("Apri", true) && ImGui::SmallButton("Apri")) out.chosen = pending::OpenQuote{row.numero};
    if (offers_repeat_order(s) && place("Riordino", true)) {
        if (ImGui::SmallButton("Riordino")) out.chosen = pending::RepeatOrder{row.numero};
        hover_text("Nuovo preventivo uguale, con la puntatura a zero");
    }
    if ((any_pdf || !row.pdf.empty()) && place("PDF", !row.pdf.empty()) && ImGui::SmallButton("PDF"))
        open_with_desktop(s, row.pdf);
    if (place("Invia per e-mail", true) && ImGui::SmallButton("Invia per e-mail")) out.email_number = row.numero;
    place("Elimina", true);
    red_button_text_push();
    if (ImGui::SmallButton("Elimina")) out.delete_number = row.numero;
    ImGui::PopStyleColor();
    // Last, so that every other button keeps its place whether or not a row offers it.
    if (place("Crea fattura", offers_invoice) && ImGui::SmallButton("Crea fattura")) out.invoice_number = row.numero;
}

// A cell's text cut with "..." where the column is narrower, shown whole under the pointer.
void fitted_cell(const std::string& t) {
    const float room = ImGui::GetContentRegionAvail().x;
    if (ImGui::CalcTextSize(t.c_str()).x <= room) {
        ImGui::TextUnformatted(t.c_str());
        return;
    }
    const std::string cut = fitted_text(t, room);
    ImGui::TextUnformatted(cut.c_str());
    hover_text(t.c_str());
}

void table_row(AppState& s, const ArchiveShown& shown, std::size_t i, bool any_pdf, RowChoices& out) {
    const ArchiveRow row = archive_row(*shown.list.quotes[i]);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    for (const std::string* cell : {&row.numero, &row.data, &row.cliente, &row.oggetto, &row.totale}) {
        if (cell != &row.numero) ImGui::TableNextColumn();
        // The short columns fit their content; the stretching ones cut theirs to their room.
        if (cell == &row.cliente || cell == &row.oggetto)
            fitted_cell(*cell);
        else
            ImGui::TextUnformatted(cell->c_str());
    }
    ImGui::TableNextColumn();
    const StateCell state = state_cell(shown, i, row);
    text_coloured(state.text, colourv(state.colour));
    if (state.hover) hover_text(state.hover->c_str());
    ImGui::TableNextColumn();
    row_buttons(s, row, any_pdf, offers_create_invoice(s, *shown.list.quotes[i]), out);
}

void archive_table(AppState& s, const ArchiveShown& shown, RowChoices& out) {
    ImGui::BeginChild("arch", ImVec2(0.f, 0.f), false);
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(pt(7.f), pt(4.f)));
    // Below the width the row buttons need, the table scrolls sideways rather than cut
    // them off. Its own scroll bar takes its width from the rows' room.
    const float inner = std::max(ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ScrollbarSize, pt(700.f));
    if (ImGui::BeginTable("tabarch", 7,
                          ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH |
                              ImGuiTableFlags_ScrollY | ImGuiTableFlags_ScrollX,
                          ImVec2(0.f, 0.f), inner)) {
        table_header();
        // The row buttons keep a place for "PDF" while any quote listed has a document.
        const auto& quotes = shown.list.quotes;
        const bool any_pdf =
            std::any_of(quotes.begin(), quotes.end(), [](const Preventivo* q) { return !q->pdf.empty(); });
        // Only the rows in view are built: the "PDF" check looks at the disk.
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(quotes.size()));
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                ImGui::PushID(i);
                table_row(s, shown, static_cast<std::size_t>(i), any_pdf, out);
                ImGui::PopID();
            }
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    ImGui::EndChild();
}

}  // namespace

void draw_archive(AppState& s) {
    const bool reload = archive_bar(s);
    const ArchiveShown shown = shown_archive(s, today_iso());
    ImGui::AlignTextToFramePadding();
    text_coloured(shown.list.count_line, GREY);
    ImGui::SameLine(0.f, pt(20.f));
    const bool open_folder = ImGui::Button("Apri la cartella dei PDF");
    if (!shown.explanation.empty()) text_coloured(shown.explanation, GREY, true);

    RowChoices choices;
    if (shown.list.quotes.empty()) {
        space(20.f);
        ImGui::TextUnformatted("Nessun preventivo.");
    } else {
        archive_table(s, shown, choices);
    }
    // After the table: these may re-read the archive that the rows pointed into.
    if (choices.delete_number) ask_delete_quote(s, *choices.delete_number);
    // These may write a missing PDF into the quote and so re-read the archive.
    if (choices.email_number) send_quote_by_email(s, *choices.email_number);
    if (open_folder) open_pdf_folder(s);
    if (choices.invoice_number) create_invoice(s, {*choices.invoice_number});
    apply_chosen_quote_action(s, choices.chosen);
    if (reload) refresh_archive(s);
}

}  // namespace tavolinex::gui
