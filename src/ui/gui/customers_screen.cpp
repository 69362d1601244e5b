// The customer screen: the searchable book on the left, the customer card in the centre.

#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "ui/commands/confirm.hpp"
#include "ui/gui/screens.hpp"
#include "ui/gui/style.hpp"
#include "ui/screens/customers_screen.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/unsaved_work.hpp"

namespace tavolinex::gui {

namespace {

// A link: blue text, underlined while hovered.
bool link(const std::string& label) {
    ImGui::PushStyleColor(ImGuiCol_Text, BLUE);
    ImGui::TextUnformatted(label.c_str());
    ImGui::PopStyleColor();
    // Hover state and rectangle belong to the last item submitted, so no other item may come
    // between the text and these calls.
    const bool hovered = ImGui::IsItemHovered();
    if (hovered) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        ImGui::GetWindowDrawList()->AddLine(ImVec2(a.x, b.y), b, ImGui::GetColorU32(BLUE));
    }
    // Plain text is no button, so the click is put together from the hover and the left button
    // going down in this frame. It answers on the press, not on the release.
    return hovered && ImGui::IsMouseClicked(0);
}

}  // namespace

void draw_customer_list(AppState& s) {
    space(6.f);
    strong("Clienti", Size::S18, &BLUE);
    ImGui::SetNextItemWidth(-1.f);
    ImGui::InputTextWithHint("##cerca", "cerca", &s.customer_search);
    if (ImGui::Button("Nuovo cliente")) new_customer_form(s);
    ImGui::Separator();
    ImGui::BeginChild("cli", ImVec2(0.f, 0.f), false);
    // The loop only records the click; the selection is applied once the child window is closed,
    // so the state does not change while its rows are being drawn.
    std::optional<std::size_t> clicked;
    const std::vector<CustomerRow> rows = customer_list(s);
    ImGuiListClipper clipper;
    // All rows are built each frame, but only those in view are submitted: with 2000 customers and
    // 30 in view, about 30. The clipper counts on rows of equal height.
    clipper.Begin(static_cast<int>(rows.size()));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const CustomerRow& row = rows[static_cast<std::size_t>(i)];
            // The ID comes from row.index, the same value select_customer gets, not from the
            // position in the list. Two customers with the same label stay apart, and a search
            // that moves a row does not change its ID.
            ImGui::PushID(static_cast<int>(row.index));
            if (ImGui::Selectable(row.label.c_str(), row.selected)) clicked = row.index;
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
    if (clicked) select_customer(s, *clicked);
}

void draw_customer_card(AppState& s) {
    space(6.f);
    strong(customer_card_heading(s), Size::S18, &BLUE);
    // An empty book in place of one that could not be used, until the first save.
    if (!s.store.customers_problem.empty()) text_coloured(s.store.customers_problem, RED, true);
    space(6.f);
    // The fields write straight into the form held by the state, so saving needs no copying back
    // from here.
    Cliente& c = s.customer_form;
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(pt(5.f), pt(4.f)));
    if (ImGui::BeginTable("formcli", 2, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableSetupColumn("etichette", ImGuiTableColumnFlags_WidthFixed, card_label_width());
        ImGui::TableSetupColumn("campi", ImGuiTableColumnFlags_WidthStretch);
        // Each field takes 360 points where the card has them, less in a narrow window, so
        // that it keeps its right edge in view; the field's width after its label.
        const auto row = [](const char* label) {
            ImGui::TableNextColumn();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(label);
            ImGui::TableNextColumn();
            return std::min(pt(360.f), ImGui::GetContentRegionAvail().x - pt(8.f));
        };
        // The call to `row` has to come before the width is set: it moves to the field's cell, and
        // the width it returns is measured there.
        float w = row("Nome o ditta *");
        ImGui::SetNextItemWidth(w);
        ImGui::InputText("##nome", &c.nome);
        w = row("Indirizzo");
        // A multiline field takes its width as part of its size, so this one needs no
        // SetNextItemWidth.
        ImGui::InputTextMultiline("##indirizzo", &c.indirizzo, ImVec2(w, multiline_height(2)));
        ImGui::SetNextItemWidth(row("P.IVA / C.F."));
        ImGui::InputText("##piva", &c.piva_cf);
        ImGui::SetNextItemWidth(row("Telefono"));
        ImGui::InputText("##telefono", &c.telefono);
        ImGui::SetNextItemWidth(row("Email"));
        ImGui::InputText("##email", &c.email);
        w = row("Note");
        ImGui::InputTextMultiline("##note", &c.note, ImVec2(w, multiline_height(3)));
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    draw_card_fiscal_data(s);

    space(8.f);
    {
        FontScope f(Size::S15);
        if (ImGui::Button("Salva cliente")) save_customer_form(s);
        hover_text("Salva la scheda nella rubrica (Ctrl+S)");
    }
    // Asked after the save button, so that a save made just above already counts in this frame.
    const bool stored = customer_card_is_stored(s);
    bool remove = false;
    if (stored) {
        ImGui::SameLine();
        if (ImGui::Button("Usa nel preventivo aperto")) use_customer_in_quote(s);
        ImGui::SameLine();
        ImGui::PushStyleColor(ImGuiCol_Text, RED);
        // Only remembered here, so that the red text colour is popped and the row finished before
        // the question is asked.
        remove = ImGui::Button("Elimina");
        ImGui::PopStyleColor();
    }
    // After the buttons, so that coming and going it moves none of them.
    if (customer_card_modified(s)) {
        same_line_wrapping(ImGui::CalcTextSize("Modifiche non salvate").x, 16.f);
        ImGui::AlignTextToFramePadding();
        text_coloured("Modifiche non salvate", ORANGE);
    }
    if (!stored) return;
    // The quotes below are left out in the frame that asks for the deletion.
    if (remove) {
        ask_delete_customer(s);
        return;
    }

    space(14.f);
    strong("Preventivi di questo cliente");
    ChosenQuoteAction chosen;
    for (const CustomerQuoteLink& q : customer_quotes(s)) {
        ImGui::PushID(q.numero.c_str());
        if (link(q.label)) chosen = pending::OpenQuote{q.numero};
        ImGui::PopID();
    }
    // Applied after the loop, so that opening a quote cannot disturb the links still being walked.
    apply_chosen_quote_action(s, chosen);
}

}  // namespace tavolinex::gui
