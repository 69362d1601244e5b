// The invoice being prepared, until "Emetti": the customer, the lines, a line typed by hand,
// the payment terms and causale beside the live summary and the problems, and the commands
// at the foot, always in the same place.

#include <algorithm>
#include <functional>
#include <optional>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "ui/commands/invoice_drafts.hpp"
#include "ui/gui/screens.hpp"
#include "ui/gui/style.hpp"
#include "ui/gui/widgets.hpp"
#include "ui/screens/invoice_editor.hpp"
#include "ui/state/palette.hpp"
#include "util/dates.hpp"

namespace tavolinex::gui {

namespace {

using invoicing::Aliquota;
using invoicing::Fattura;
using invoicing::RigaFattura;

// Draws the invoice draft held in s.invoicing.desk.draft and edits it in two ways. Descriptions,
// legal references, causale and payment terms are written straight into the Fattura, since they
// leave the number of lines alone. Clicks that may add, move or remove lines, or end the draft,
// are only noted in an EditorChoices passed down through the blocks; draw_invoice_editor acts on
// it once everything is drawn. The totals, the problems and the payment text are worked out again
// from the draft on every frame, so nothing here has to be kept up to date.
constexpr FieldFormat kPiecesField = count_format(1, 1e9);

// What the frame's clicks asked for that changes the lines' count or ends the draft: done
// after the drawing, which still walks the lines.
struct EditorChoices {
    // A change of a line's rate, Natura or amounts: it may add or take away the stamp duty's
    // refund line, so the lines drawn after it would move under the drawing.
    std::function<void()> line_change;
    std::optional<std::size_t> remove;
    std::optional<bool> stamp;  // "Addebita il bollo al cliente" ticked or not
    bool add = false, issue = false, discard = false, refresh = false;
};

// Measures the text in the same font it is then drawn with, as a bold or larger face is wider, and
// moves the cursor by the room left over. With 90 pixels free and a text of 60 it moves by 30;
// with a text of 120 the difference is negative, so the cursor stays where it is and the text runs
// over on the right instead of starting in the cell before.
void right_aligned(const std::string& t, const ImVec4* colour = nullptr, Size size = Size::Body, bool bold = false) {
    float w = 0.f;
    {
        FontScope f(size, bold);
        w = ImGui::CalcTextSize(t.c_str()).x;
    }
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.f, ImGui::GetContentRegionAvail().x - w));
    text(t, size, bold, colour);
}

// The rate drop-down; true when a rate was chosen, into `chosen`.
bool rate_combo(const char* id, Aliquota current, Aliquota& chosen, float width_pt) {
    bool picked = false;
    ImGui::SetNextItemWidth(pt(width_pt));
    if (ImGui::BeginCombo(id, invoicing::rate_display(current).c_str())) {
        for (const Aliquota a : common_rates())
            if (ImGui::Selectable(invoicing::rate_display(a).c_str(), a == current)) {
                chosen = a;
                picked = true;
            }
        ImGui::EndCombo();
    }
    return picked;
}

// The Natura drop-down, each code with its Italian description.
bool natura_combo(const char* id, const std::string& current, std::string& chosen) {
    bool picked = false;
    ImGui::SetNextItemWidth(-1.f);
    if (ImGui::BeginCombo(id, natura_choice_text(current).c_str(), ImGuiComboFlags_HeightLarge)) {
        for (const invoicing::Codice& c : invoicing::nature_iva())
            if (ImGui::Selectable(natura_choice_text(c.codice).c_str(), c.codice == current)) {
                chosen = std::string(c.codice);
                picked = true;
            }
        ImGui::EndCombo();
    }
    return picked;
}

void customer_block(AppState& s, const Fattura& f, EditorChoices& out) {
    // The customer's name follows on its own line, with the fiscal facts.
    strong(fmt::format("{} in preparazione", invoicing::etichetta(f.tipo)), Size::S18, &BLUE);
    if (f.tipo == invoicing::TipoDocumento::NotaDiCredito)
        text_coloured(
            fmt::format("Corregge la fattura n. {} del {}.", f.collegata_numero, iso_to_display(f.collegata_data)),
            GREY);
    space(4.f);
    const DraftCustomer c = draft_customer(s);
    strong(c.name.empty() ? std::string("Cliente senza nome") : c.name, Size::S15);
    for (const std::string& fact : c.facts) text_coloured(fact, GREY, true);
    if (!c.missing.empty()) text_coloured(c.missing, ORANGE, true);
    if (c.can_refresh) {
        text_coloured("I dati fiscali salvati sono cambiati da quando la bozza è stata preparata.", ORANGE, true);
        if (ImGui::SmallButton("Aggiorna i dati fiscali")) out.refresh = true;
    }
}

// The description cell: the text, and on a 0 % line its Natura and legal reference.
void description_cell(AppState& s, std::size_t i, RigaFattura& r, bool refund, EditorChoices& out) {
    // The stamp duty's refund line is shown as plain text and returns before any field, so its
    // wording, Natura and reference cannot be edited by hand.
    if (refund) {
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(r.descrizione.c_str());
        text_coloured(fmt::format("{} · {}", natura_choice_text(r.natura), r.riferimento_normativo), GREY, true);
        return;
    }
    ImGui::SetNextItemWidth(-1.f);
    // Edited in place: a new wording neither adds nor moves lines, so it need not wait for the end
    // of the drawing.
    ImGui::InputText("##descr", &r.descrizione);
    if (r.aliquota != 0) return;
    std::string natura;
    // The lambda takes copies of i and natura because both are gone by the time
    // draw_invoice_editor calls it; only s is held by reference.
    if (natura_combo("##natura", r.natura, natura))
        out.line_change = [&s, i, natura] { set_line_natura(s, i, natura); };
    ImGui::SetNextItemWidth(-1.f);
    ImGui::InputTextWithHint("##rif", "riferimento normativo", &r.riferimento_normativo);
}

// Two flags decide what can be edited: refund fixes the description and the rate, typed opens the
// quantity, the price and the removal. A line that is neither keeps its quantity and price as text
// but still lets the description and the rate be changed. The seven cells must follow the order of
// the columns set up in lines_table.
void line_row(AppState& s, Fattura& f, std::size_t i, EditorChoices& out) {
    RigaFattura& r = f.righe[i];
    const bool refund = is_refund_line(f, i);
    const bool typed = line_is_typed(f, i);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::Text("%zu", i + 1);
    ImGui::TableNextColumn();
    description_cell(s, i, r, refund, out);
    ImGui::TableNextColumn();
    if (typed) {
        double q = static_cast<double>(r.quantita);
        if (typed_field("quantita", &q, kPiecesField, 56.f))
            out.line_change = [&s, i, q] { set_line_quantity(s, i, q); };
    } else {
        ImGui::AlignTextToFramePadding();
        right_aligned(std::to_string(r.quantita));
    }
    ImGui::TableNextColumn();
    if (typed) {
        // Prices are kept in cents and typed in euros: 1250 is offered as 12.50, and
        // set_line_price is given the euros back.
        double euro = static_cast<double>(r.prezzo_unitario) / 100.0;
        if (money_field("prezzo", &euro, 92.f)) out.line_change = [&s, i, euro] { set_line_price(s, i, euro); };
    } else {
        ImGui::AlignTextToFramePadding();
        right_aligned(fmt::format("€ {}", invoicing::euro_text(r.prezzo_unitario)));
    }
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    // Worked out from the line as it still is, so a quantity or price changed in this frame shows
    // in the amount from the next one.
    right_aligned(fmt::format("€ {}", invoicing::euro_text(invoicing::totale_riga(r))));
    ImGui::TableNextColumn();
    Aliquota rate = r.aliquota;
    if (refund) {
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(invoicing::rate_display(r.aliquota).c_str());
    } else if (rate_combo("##iva", r.aliquota, rate, 64.f)) {
        out.line_change = [&s, i, rate] { set_line_rate(s, i, rate); };
    }
    ImGui::TableNextColumn();
    if (typed && ImGui::SmallButton("Togli")) out.remove = i;
    if (typed) hover_text("Toglie la riga dalla fattura");
}

void lines_table(AppState& s, Fattura& f, EditorChoices& out) {
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(pt(5.f), pt(4.f)));
    constexpr ImGuiTableFlags flags = ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_RowBg |
                                      ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_PadOuterX;
    // EndTable may be called only when BeginTable returned true, while the style pushed above it
    // has to be popped either way.
    if (ImGui::BeginTable("righefattura", 7, flags)) {
        ImGui::TableSetupColumn("N.", ImGuiTableColumnFlags_WidthFixed, pt(22.f));
        ImGui::TableSetupColumn("Descrizione", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("Q.tà", ImGuiTableColumnFlags_WidthFixed, pt(60.f));
        ImGui::TableSetupColumn("Prezzo unitario", ImGuiTableColumnFlags_WidthFixed, pt(96.f));
        ImGui::TableSetupColumn("Importo", ImGuiTableColumnFlags_WidthFixed, pt(90.f));
        ImGui::TableSetupColumn("IVA", ImGuiTableColumnFlags_WidthFixed, pt(66.f));
        ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, ImGui::CalcTextSize("Togli").x + pt(8.f));
        ImGui::TableHeadersRow();
        for (std::size_t i = 0; i < f.righe.size(); ++i) {
            // The cells use the same ids on every line, such as ##descr and ##iva; the index sets
            // them apart. After a removal the lines that follow take over the ids of those before
            // them.
            ImGui::PushID(static_cast<int>(i));
            line_row(s, f, i, out);
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
}

// "Aggiungi una riga": description, quantity, unit price and rate typed by hand.
void typed_line_form(AppState& s, TypedLine& t, EditorChoices& out) {
    strong("Riga scritta a mano", Size::S15, &BLUE);
    ImGui::SetNextItemWidth(-1.f);
    ImGui::InputTextWithHint("##nuova_descr", "descrizione della riga", &t.descrizione);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Pezzi");
    ImGui::SameLine();
    // The form's fields write into the draft's TypedLine, which keeps the half-typed line from
    // frame to frame; it joins the invoice only when add_typed_line runs.
    typed_field("nuova_quantita", &t.quantita, kPiecesField, 56.f);
    ImGui::SameLine(0.f, pt(10.f));
    ImGui::TextUnformatted("Prezzo");
    ImGui::SameLine();
    money_field("nuovo_prezzo", &t.prezzo_euro, 92.f);
    ImGui::SameLine(0.f, pt(10.f));
    ImGui::TextUnformatted("IVA");
    ImGui::SameLine();
    Aliquota rate = t.aliquota;
    // Set at once, not through the choices: the line being typed is not among the drawn ones, so
    // none can move.
    if (rate_combo("##nuova_iva", t.aliquota, rate, 64.f)) set_typed_rate(s, rate);
    if (t.aliquota == 0) {
        std::string natura;
        if (natura_combo("##nuova_natura", t.natura, natura)) t.natura = natura;
    }
    if (ImGui::Button("Aggiungi una riga")) out.add = true;
}

// Writes straight into f.pagamento, whose terms do not change the number of lines. The sentence
// with the terms comes after the fields, so it already reflects what was changed in the same
// frame.
void payment_block(Fattura& f) {
    strong("Pagamento", Size::S15, &BLUE);
    invoicing::TerminiPagamento& p = f.pagamento;
    ImGui::SetNextItemWidth(pt(110.f));
    if (ImGui::BeginCombo("##modo", std::string(invoicing::to_text(p.modo)).c_str())) {
        for (const auto m : {invoicing::ModoPagamento::Bonifico, invoicing::ModoPagamento::Contanti,
                             invoicing::ModoPagamento::Carta, invoicing::ModoPagamento::RiBa})
            if (ImGui::Selectable(std::string(invoicing::to_text(m)).c_str(), m == p.modo)) p.modo = m;
        ImGui::EndCombo();
    }
    ImGui::SameLine(0.f, pt(10.f));
    ImGui::TextUnformatted("a giorni");
    ImGui::SameLine();
    count_field("giorni", &p.giorni, 0, 365, 50.f);
    ImGui::SameLine(0.f, pt(10.f));
    ImGui::Checkbox("fine mese", &p.fine_mese);
    text_coloured(payment_text(f, today_iso()), GREY, true);
    if (!f.cedente.iban.empty() && p.modo == invoicing::ModoPagamento::Bonifico)
        text_coloured(fmt::format("IBAN {}", f.cedente.iban), GREY, true);
    space(6.f);
    strong("Causale", Size::S15, &BLUE);
    ImGui::SetNextItemWidth(-1.f);
    ImGui::InputText("##causale", &f.causale);
}

void summary_block(const Fattura& f, EditorChoices& out) {
    strong("Riepilogo", Size::S15, &BLUE);
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(pt(6.f), pt(2.f)));
    if (ImGui::BeginTable("riepilogofattura", 2, ImGuiTableFlags_SizingStretchProp)) {
        ImGui::TableSetupColumn("voce", ImGuiTableColumnFlags_WidthStretch, 2.f);
        ImGui::TableSetupColumn("importo", ImGuiTableColumnFlags_WidthStretch, 1.f);
        for (const DraftSummaryRow& row : draft_summary(f)) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            if (row.emphasised)
                strong(row.label, Size::S16, &BLUE);
            else
                text(row.label, Size::Body, false, nullptr, true);
            ImGui::TableNextColumn();
            if (row.emphasised)
                right_aligned(row.amount, &BLUE, Size::S16, true);
            else
                right_aligned(row.amount);
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    if (stamp_applies(f)) {
        // A copy for the checkbox to flip. The draft keeps its old state until set_stamp_charged
        // runs after the drawing, since charging the duty may add or take away the refund line.
        bool charged = stamp_charged(f);
        if (ImGui::Checkbox("Addebita il bollo al cliente", &charged)) out.stamp = charged;
        hover_text("Le righe senza IVA superano € 77,47: la fattura porta il bollo virtuale di € 2,00.");
    }
    space(8.f);
    const std::vector<std::string> problems = draft_problems(f);
    if (problems.empty()) {
        text_coloured("Tutto in ordine: la fattura si può emettere.", GREEN, true);
        return;
    }
    strong("Da sistemare prima di emettere", Size::Body, &ORANGE);
    for (const std::string& p : problems) {
        ImGui::Bullet();
        text_coloured(p, ORANGE, true);
    }
}

// The foot of the editor: "Emetti" and "Scarta la bozza", always in the same place.
void command_bar(const Fattura& f, EditorChoices& out) {
    ImGui::Separator();
    space(4.f);
    {
        FontScope big(Size::S15, true);
        out.issue = ImGui::Button("Emetti", ImVec2(pt(140.f), pt(32.f)));
    }
    hover_text(f.tipo == invoicing::TipoDocumento::NotaDiCredito
                   ? "Dà il numero e la data alla nota di credito e scrive il suo XML e il PDF"
                   : "Dà il numero e la data alla fattura e scrive il suo XML e il PDF: poi non si cambia più");
    ImGui::SameLine(0.f, pt(12.f));
    ImGui::PushStyleColor(ImGuiCol_Text, RED);
    out.discard = ImGui::Button("Scarta la bozza", ImVec2(0.f, pt(32.f)));
    ImGui::PopStyleColor();
    // The amount stays in view in a small window, where the summary may be scrolled away.
    std::string amount;
    // The loop does not stop at the first emphasised row, so with a total of 122,00 followed by a
    // net of 100,00 it is the net that stays.
    for (const DraftSummaryRow& row : draft_summary(f))
        if (row.emphasised) amount = fmt::format("{} {}", row.label, row.amount);  // the net after a split
    ImGui::SameLine(0.f, pt(12.f));
    // Centres the amount on the 32 pt buttons, taking its larger type as 1.2 body lines: with
    // buttons of 32 pixels and a line of 15, the text counts as 18 high and goes down by 7.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (pt(32.f) - ImGui::GetTextLineHeight() * 1.2f) / 2.f);
    right_aligned(amount, &BLUE, Size::S16, true);
}

void editor_body(AppState& s, InvoiceDraft& d, EditorChoices& out) {
    Fattura& f = d.fattura;
    customer_block(s, f, out);
    space(8.f);
    lines_table(s, f, out);
    space(10.f);
    // Below the lines: what the shop types on the left, the summary on the right.
    if (ImGui::BeginTable("sottorighe", 2, ImGuiTableFlags_SizingStretchSame | ImGuiTableFlags_BordersInnerV)) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        typed_line_form(s, d.typed, out);
        space(10.f);
        payment_block(f);
        ImGui::TableNextColumn();
        summary_block(f, out);
        ImGui::EndTable();
    }
}

}  // namespace

void draw_invoice_editor(AppState& s) {
    if (!s.invoicing.desk.draft) return;
    InvoiceDraft& d = *s.invoicing.desk.draft;
    EditorChoices out;
    // Height kept free under the scrolling child: the buttons, the gap above them, two item
    // spacings and a small margin. With one pixel per point and a spacing of 4 that is 32 + 4 + 8
    // + 2 = 46. A taller command bar needs a larger figure here too, or the child takes its room.
    const float bar_h = pt(32.f) + pt(4.f) + ImGui::GetStyle().ItemSpacing.y * 2.f + pt(2.f);
    // A negative height means all the room but that much, so the command bar stays put however
    // long the invoice is.
    ImGui::BeginChild("bozzafattura", ImVec2(0.f, -bar_h), false);
    editor_body(s, d, out);
    ImGui::EndChild();
    command_bar(d.fattura, out);
    // After the drawing, which walks the lines these change.
    if (out.line_change) out.line_change();
    // Comes after the line change, whose index counts the lines as drawn; adding or removing one
    // before it could make it point at another line.
    if (out.stamp) set_stamp_charged(s, *out.stamp);
    if (out.remove) remove_line(s, *out.remove);
    if (out.add) add_typed_line(s);
    if (out.refresh) refresh_fiscal_data(s);
    // Last of all, as these two may put an end to the draft that the commands above work on; d and
    // its Fattura are not to be used from here on.
    if (out.issue) issue_draft(s, today_iso());
    if (out.discard) ask_discard_draft(s);
}

}  // namespace tavolinex::gui
