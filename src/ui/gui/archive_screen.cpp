// The archive screen: search, state filter and the table of saved quotes.

#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "ui/commands/confirm.hpp"
#include "ui/commands/desktop.hpp"
#include "ui/commands/email.hpp"
#include "ui/commands/follow_up.hpp"
#include "ui/gui/screens.hpp"
#include "ui/gui/style.hpp"
#include "ui/screens/archive_screen.hpp"
#include "ui/screens/customers_screen.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/palette.hpp"
#include "util/dates.hpp"

namespace tavolinex::gui {

namespace {

ImVec4 colour_of(Rgb c) {
    return rgbv(c.r, c.g, c.b);
}

float button_width(const char* label) {
    return ImGui::CalcTextSize(label).x + ImGui::GetStyle().FramePadding.x * 2.f;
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
    const std::string closed =
        s.archive_follow_up ? std::string("Da sollecitare") : std::string(state_filter_text(s.archive_filter));
    if (ImGui::BeginCombo("##filtrostato", closed.c_str(), ImGuiComboFlags_HeightLarge)) {
        for (const StateFilter& f : archive_filter_choices())
            if (ImGui::Selectable(std::string(state_filter_text(f)).c_str(),
                                  !s.archive_follow_up && f == s.archive_filter)) {
                s.archive_filter = f;
                s.archive_follow_up = false;
            }
        if (ImGui::Selectable("Da sollecitare", s.archive_follow_up)) {
            s.archive_filter.reset();
            s.archive_follow_up = true;
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    const bool reload = ImGui::Button("Aggiorna");
    space(6.f);

    ArchiveList list = archive_list(s);
    std::vector<FollowUp> waiting;
    if (s.archive_follow_up) {
        waiting = follow_up_list(s, today_iso());
        list.quotes.clear();
        for (const FollowUp& f : waiting) list.quotes.push_back(f.quote);
        list.count_line = follow_up_count_line(waiting);
    }
    ImGui::AlignTextToFramePadding();
    text_coloured(list.count_line, GREY);
    ImGui::SameLine(0.f, pt(20.f));
    const bool open_folder = ImGui::Button("Apri la cartella dei PDF");
    if (s.archive_follow_up)
        text_coloured(fmt::format("Inviati da più di {} giorni e ancora senza risposta, dal più vecchio (i giorni si "
                                  "cambiano in \"Listino e impostazioni\").",
                                  follow_up_days(s)),
                      GREY, true);

    ChosenQuoteAction chosen;
    std::optional<std::string> delete_number, email_number;
    if (list.quotes.empty()) {
        space(20.f);
        ImGui::TextUnformatted("Nessun preventivo.");
    } else {
        ImGui::BeginChild("arch", ImVec2(0.f, 0.f), false);
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(pt(7.f), pt(4.f)));
        // Below the width the row buttons need, the table scrolls sideways rather than cut
        // them off. Its own scroll bar takes its width from the rows' room.
        const float inner = std::max(ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ScrollbarSize, pt(700.f));
        if (ImGui::BeginTable("tabarch", 7,
                              ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH |
                                  ImGuiTableFlags_ScrollY | ImGuiTableFlags_ScrollX,
                              ImVec2(0.f, 0.f), inner)) {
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
            // The row buttons keep a place for "PDF" while any quote listed has a document.
            const bool any_pdf = std::any_of(list.quotes.begin(), list.quotes.end(),
                                             [](const Preventivo* q) { return !q->pdf.empty(); });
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
                    if (s.archive_follow_up) {
                        const FollowUp& f = waiting[static_cast<std::size_t>(i)];
                        text_coloured(follow_up_text(f), colour_of(row.stato_colour));
                        if (f.from_quote_date)
                            hover_text("Il giorno dell'invio non è registrato: conto dalla data del preventivo.");
                    } else {
                        text_coloured(row.stato, colour_of(row.stato_colour));
                    }
                    ImGui::TableNextColumn();
                    // Each button has its own place in the cell, the same in every row: a button
                    // a row does not offer leaves its place empty.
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
                    if (place("Apri", true) && ImGui::SmallButton("Apri")) chosen = pending::OpenQuote{row.numero};
                    // A quote still waiting for an answer is not one to repeat: its row keeps the
                    // room for the days waited.
                    if (!s.archive_follow_up && place("Riordino", true)) {
                        if (ImGui::SmallButton("Riordino")) chosen = pending::RepeatOrder{row.numero};
                        hover_text("Nuovo preventivo uguale, con la puntatura a zero");
                    }
                    if ((any_pdf || !row.pdf.empty()) && place("PDF", !row.pdf.empty()) && ImGui::SmallButton("PDF"))
                        open_with_desktop(s, row.pdf);
                    if (place("Invia per e-mail", true) && ImGui::SmallButton("Invia per e-mail"))
                        email_number = row.numero;
                    place("Elimina", true);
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
    // These may write a missing PDF into the quote and so re-read the archive.
    if (email_number) send_quote_by_email(s, *email_number);
    if (open_folder) open_pdf_folder(s);
    apply_chosen_quote_action(s, chosen);
    if (reload) refresh_archive(s);
}

}  // namespace tavolinex::gui
