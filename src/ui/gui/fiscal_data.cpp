// The fiscal data: the settings screen's section "Dati fiscali" with its own save row, and the
// customer card's collapsing part "Dati per la fattura". Each field's message is drawn in red
// under it.

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "ui/gui/screens.hpp"
#include "ui/gui/style.hpp"
#include "ui/gui/widgets.hpp"
#include "ui/screens/fiscal_data.hpp"
#include "ui/state/app_state.hpp"
#include "util/dates.hpp"

namespace tavolinex::gui {

using invoicing::Problema;

namespace {

using Notes = std::vector<Problema>;

// `campo` is a lookup key and need not match the label on screen: the row "CAP e comune" looks up
// "CAP" and "Comune" separately. A null result draws nothing.
void note(const Notes& notes, const char* campo) {
    if (const std::string* m = note_for(notes, campo)) text_coloured(*m, RED, true);
}

// A grid of labels beside their fields; the field column takes the rest of the width, the
// label column `label_width` pixels (0: as wide as its labels).
bool begin_rows(const char* id, float label_width = 0.f) {
    // The padding stays pushed while the table is open. When the table does not begin, it is
    // popped here, so end_rows must be called only after a true result.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(pt(5.f), pt(3.f)));
    if (!ImGui::BeginTable(id, 2, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::PopStyleVar();
        return false;
    }
    // A fixed column with width 0 is fitted by ImGui to its contents.
    ImGui::TableSetupColumn("etichetta", ImGuiTableColumnFlags_WidthFixed, label_width);
    ImGui::TableSetupColumn("campo", ImGuiTableColumnFlags_WidthStretch);
    return true;
}
void end_rows() {
    ImGui::EndTable();
    ImGui::PopStyleVar();
}
// A row's label; returns the width its field may take, at most `most` points.
float row(const char* label, float most = 420.f) {
    // The first step opens a new table row and the second moves to its field cell. Whatever is
    // drawn before the next call, such as a second field or a note, lands in the field column. An
    // extra TableNextColumn in between would swap labels and fields from there on.
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::TableNextColumn();
    // Eight points stay free at the right edge. With `most` 420 and 500 points of room the result
    // is 420 points; with 300 it is 292.
    return std::min(pt(most), ImGui::GetContentRegionAvail().x - pt(8.f));
}

void field(const char* id, std::string* value, float width, const char* hint = "") {
    ImGui::SetNextItemWidth(width);
    ImGui::InputTextWithHint(id, hint, value);
}

// Two fields on one line: a wide one and a short one after a small label ("n.", "prov.").
void field_pair(const char* id, std::string* value, const char* hint, const char* small_label, const char* small_id,
                std::string* small, float small_pt, float width) {
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    // The tail is the small label, the short field and the two gaps around the label. For a width
    // of 420, a label of 12, a short field of 60 and gaps of 8 it is 88, leaving 332 for the wide
    // field.
    const float tail = ImGui::CalcTextSize(small_label).x + pt(small_pt) + 2.f * gap;
    field(id, value, std::max(pt(60.f), width - tail), hint);
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(small_label);
    ImGui::SameLine();
    field(small_id, small, pt(small_pt));
}

// The address in its parts, with their messages (shop and customer alike).
void sede_rows(invoicing::Sede& sede, const Notes& notes, float most) {
    float w = row("Indirizzo", most);
    field_pair("##via", &sede.indirizzo, "via o piazza", "n.", "##civico", &sede.numero_civico, 60.f, w);
    note(notes, "Indirizzo");
    w = row("CAP e comune", most);
    field("##cap", &sede.cap, pt(70.f), "CAP");
    ImGui::SameLine();
    // The town gets what the CAP field and one gap leave, but at least 60 points.
    field("##comune", &sede.comune, std::max(pt(60.f), w - pt(70.f) - ImGui::GetStyle().ItemSpacing.x), "comune");
    // Both notes wait until the pair is drawn. SameLine continues from the last item, so a note in
    // between would put the town beside the message instead of beside the CAP.
    note(notes, "CAP");
    note(notes, "Comune");
    // The returned width is not needed, as both fields of this row are fixed at 50 points.
    row("Provincia");
    field("##provincia", &sede.provincia, pt(50.f), "MI");
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("nazione");
    ImGui::SameLine();
    field("##nazione", &sede.nazione, pt(50.f), "IT");
    note(notes, "Provincia");
    note(notes, "Nazione");
}

void regime_combo(std::string& regime, float width) {
    ImGui::SetNextItemWidth(width);
    // Only the code is stored; the description is looked up for display. A code that is not in the
    // list still shows in the closed combo, with no entry marked as selected.
    const std::string shown = fmt::format("{} - {}", regime, invoicing::descrizione_regime(regime));
    if (!ImGui::BeginCombo("##regime", shown.c_str(), ImGuiComboFlags_HeightLarge)) return;
    for (const invoicing::Codice& c : invoicing::regimi_fiscali()) {
        const std::string item = fmt::format("{} - {}", c.codice, c.descrizione);
        if (ImGui::Selectable(item.c_str(), regime == c.codice)) regime = std::string(c.codice);
    }
    ImGui::EndCombo();
}

void payment_rows(invoicing::TerminiPagamento& t) {
    ImGui::SetNextItemWidth(row("Pagamento", 200.f));
    if (ImGui::BeginCombo("##modo", std::string(invoicing::to_text(t.modo)).c_str())) {
        for (auto m : {invoicing::ModoPagamento::Bonifico, invoicing::ModoPagamento::Contanti,
                       invoicing::ModoPagamento::Carta, invoicing::ModoPagamento::RiBa})
            if (ImGui::Selectable(std::string(invoicing::to_text(m)).c_str(), t.modo == m)) t.modo = m;
        ImGui::EndCombo();
    }
    row("Scadenza");
    count_field("giorni", &t.giorni, 0, 999, 60.f);
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("giorni (0 = a vista)");
    // In a narrow column the box goes under the days.
    same_line_wrapping(ImGui::CalcTextSize("fine mese").x + ImGui::GetFrameHeight() + pt(6.f));
    ImGui::Checkbox("fine mese", &t.fine_mese);
    // An empty label gives a row whose text lines up under the fields.
    row("");
    // Written after the widgets above, so it describes the terms as changed in this very frame.
    text_coloured(invoicing::descrizione_termini(t), GREY, true);
}

std::uint32_t this_year() {
    // Relies on today_iso starting with a four-digit year: "2026-05-14" gives 2026.
    const std::string today = today_iso();
    return static_cast<std::uint32_t>(std::stoul(today.substr(0, 4)));
}

void shop_left(invoicing::DatiNegozio& d, const Notes& notes) {
    if (!begin_rows("fiscale_sx")) return;
    // `row` runs as an argument, so the label is drawn and the field cell entered before `field`
    // draws anything. The rows below use the same pattern.
    field("##denominazione", &d.denominazione, row("Denominazione"), "ragione sociale della ditta");
    const float w = row("o nome e cognome");
    // Two halves and one gap fill the width: 420 with a gap of 8 gives 206 each.
    const float half = (w - ImGui::GetStyle().ItemSpacing.x) / 2.f;
    field("##nome_titolare", &d.nome, half, "nome");
    ImGui::SameLine();
    field("##cognome_titolare", &d.cognome, half, "cognome");
    // Company name and personal name are alternatives, so their common message comes after both
    // rows.
    note(notes, "Denominazione");
    field("##partita_iva", &d.partita_iva, row("P.IVA", 200.f), "11 cifre");
    note(notes, "P.IVA");
    field("##codice_fiscale", &d.codice_fiscale, row("Codice fiscale", 240.f), "16 caratteri o 11 cifre");
    note(notes, "Codice fiscale");
    regime_combo(d.regime_fiscale, row("Regime fiscale", 420.f));
    note(notes, "Regime fiscale");
    sede_rows(d.sede, notes, 420.f);
    end_rows();
}

void shop_right(AppState& s, invoicing::DatiNegozio& d, const Notes& notes) {
    if (!begin_rows("fiscale_dx")) return;
    float w = row("REA (facoltativo)");
    field("##reaufficio", &d.rea_ufficio, pt(50.f), "TN");
    ImGui::SameLine();
    field("##reanumero", &d.rea_numero, std::max(pt(60.f), w - pt(50.f) - ImGui::GetStyle().ItemSpacing.x),
          "numero REA");
    note(notes, "Ufficio REA");
    note(notes, "Numero REA");
    field("##iban", &d.iban, row("IBAN", 420.f), "IT60X0542811101000000123456");
    note(notes, "IBAN");
    payment_rows(d.pagamento);
    note(notes, "Giorni");
    row("Bollo");
    ImGui::Checkbox("a carico del cliente", &d.bollo_a_carico_cliente);
    text_coloured("€ 2,00 sulle fatture senza IVA oltre € 77,47.", GREY, true);
    row("Numero della fattura");
    field("##formato", &d.formato_numero, pt(140.f), "{numero}/{anno}");
    // The caller passes the shop form held in `s` as `d`, so a format typed just above is already
    // in the state when the example is asked for.
    const std::string example = numbering_example(s, this_year());
    same_line_wrapping(ImGui::CalcTextSize(example.c_str()).x);
    ImGui::AlignTextToFramePadding();
    text_coloured(example, GREY, true);
    end_rows();
}

}  // namespace

void draw_shop_fiscal_data(AppState& s) {
    // Comes before the notes are computed and the fields are bound to the form, as both work on
    // it.
    ensure_shop_fiscal_edit(s);
    FiscalForms& f = s.invoicing.forms;
    space(10.f);
    strong("Dati fiscali (per le fatture elettroniche)", Size::S18, &BLUE);
    space(2.f);
    // Computed once, before the fields are drawn: a value edited in this frame gets its new
    // message in the next one.
    const Notes notes = shop_fiscal_notes(s);
    // Keeps IDs such as "##iban" apart from those of the rest of the screen; the matching PopID
    // follows the buttons.
    ImGui::PushID("fiscale");
    if (ImGui::BeginTable("fiscale_colonne", 2, ImGuiTableFlags_SizingStretchSame)) {
        ImGui::TableNextColumn();
        shop_left(f.shop, notes);
        ImGui::TableNextColumn();
        shop_right(s, f.shop, notes);
        ImGui::EndTable();
    }
    // Across the whole width, so that the folder's path can be read in a small window.
    if (begin_rows("fiscale_cartella")) {
        // The limit of 2000 points is there to let the cell's own width decide. The hint is a
        // temporary string that lives until the call ends, which is as long as c_str() is needed.
        field("##cartellafatture", &f.shop.cartella, row("Cartella dei file XML e PDF", 2000.f),
              fiscal_folder_hint(s).c_str());
        end_rows();
    }
    space(4.f);
    ImGui::BeginDisabled(!shop_fiscal_can_save(s));
    // The press is only remembered, since BeginDisabled and EndDisabled must stay paired around
    // the button.
    const bool save = ImGui::Button("Salva i dati fiscali");
    ImGui::EndDisabled();
    // Read after the fields, so an edit made in this frame counts at once. The button and the
    // orange text share this one value and so agree.
    const bool changed = shop_fiscal_changed(f);
    ImGui::SameLine();
    ImGui::BeginDisabled(!changed);
    const bool undo = ImGui::Button("Annulla##fiscale");
    ImGui::EndDisabled();
    if (changed) {
        ImGui::SameLine(0.f, pt(12.f));
        ImGui::AlignTextToFramePadding();
        text_coloured("Dati fiscali non salvati", ORANGE);
    }
    ImGui::PopID();
    // Both actions wait until the section is drawn, so the form does not change between its fields
    // and the status text.
    if (save) save_shop_fiscal_edit(s);
    // Undoing has no code of its own: it begins the edit again.
    if (undo) begin_shop_fiscal_edit(s);
}

namespace {

// The choice goes through set_customer_kind, whereas the regime and payment combos assign their
// field directly. Selectable reports any click, so picking the kind already held calls it as well.
void kind_combo(invoicing::DatiCliente& d, float width) {
    using invoicing::TipoCliente;
    ImGui::SetNextItemWidth(width);
    if (!ImGui::BeginCombo("##tipo", std::string(invoicing::etichetta(d.tipo)).c_str())) return;
    for (TipoCliente t : {TipoCliente::Azienda, TipoCliente::Privato, TipoCliente::PubblicaAmministrazione,
                          TipoCliente::Estero})
        if (ImGui::Selectable(std::string(invoicing::etichetta(t)).c_str(), d.tipo == t)) set_customer_kind(d, t);
    ImGui::EndCombo();
}

void recipient_rows(invoicing::DatiCliente& d, const Notes& notes) {
    // A public administration has an office code in place of the recipient code and PEC. The
    // fields not drawn keep their values as far as this function goes.
    if (d.tipo == invoicing::TipoCliente::PubblicaAmministrazione) {
        field("##ufficio", &d.codice_ufficio, row("Codice univoco ufficio", 100.f), "6 caratteri");
        note(notes, "Codice ufficio");
        return;
    }
    const float w = row("Codice destinatario", 360.f);
    field("##destinatario", &d.codice_destinatario, pt(100.f), "7 caratteri");
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("o PEC");
    ImGui::SameLine();
    // The code field, the label and the two gaps around it. With a label of 40 and gaps of 8 that
    // is 156, so a row of 360 leaves 204 for the PEC, which never gets less than 80 points.
    const float used = pt(100.f) + ImGui::CalcTextSize("o PEC").x + 2.f * ImGui::GetStyle().ItemSpacing.x;
    field("##pec", &d.pec, std::max(pt(80.f), w - used), "con il codice 0000000");
    note(notes, "Codice destinatario");
}

void declaration_rows(FiscalForms& f, const Notes& notes) {
    invoicing::DatiCliente& d = f.customer;
    row("");
    ImGui::Checkbox("Esportatore abituale", &d.esportatore_abituale);
    // Tested after the box is drawn, so ticking it shows the row in the same frame. Unticking
    // hides the number and date without clearing them here.
    if (d.esportatore_abituale) {
        const float w = row("Dichiarazione d'intento", 360.f);
        // The 150 points held back cover the date field's 110, leaving 40 for "del" and the gaps.
        field("##dichiarazione", &d.dichiarazione_numero, std::max(pt(80.f), w - pt(150.f)), "protocollo");
        ImGui::SameLine();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("del");
        ImGui::SameLine();
        // The field edits a copy, and each reported change is handed to set_declaration_date,
        // which therefore also gets half-typed dates such as "12/0".
        std::string date = f.declaration_date_text;
        ImGui::SetNextItemWidth(pt(110.f));
        if (ImGui::InputTextWithHint("##datadich", "gg/mm/aaaa", &date)) set_declaration_date(f, std::move(date));
        note(notes, "Dichiarazione d'intento");
        note(notes, "Data della dichiarazione");
    }
    // A customer of another kind also sees the box while it is set, so that it can still be
    // cleared. Once unticked there, the row is gone in the next frame.
    if (d.tipo == invoicing::TipoCliente::PubblicaAmministrazione || d.split_payment) {
        row("");
        ImGui::Checkbox("Split payment (scissione dei pagamenti)", &d.split_payment);
        note(notes, "Split payment");
    }
}

}  // namespace

// Both tables of the customer card use this width, so their fields line up. Labels that only some
// kinds of customer show are measured too, which keeps the column from jumping when the kind
// changes. A new label on the card belongs in this list. The measuring uses the current font, so
// call it with the card's font active.
float card_label_width() {
    float widest = 0.f;
    for (const char* label : {"Nome o ditta *", "Indirizzo", "P.IVA / C.F.", "Telefono", "Email", "Note",
                              "Tipo di cliente", "Paese e P.IVA", "Codice fiscale", "Codice univoco ufficio",
                              "Codice destinatario", "CAP e comune", "Provincia", "Dichiarazione d'intento"})
        widest = std::max(widest, ImGui::CalcTextSize(label).x);
    return widest;
}

void draw_card_fiscal_data(AppState& s) {
    // Runs before the customer form is read below, so that the fields and notes work on the card
    // now shown.
    follow_customer_card(s);
    FiscalForms& f = s.invoicing.forms;
    invoicing::DatiCliente& d = f.customer;
    space(4.f);
    ImGui::PushID("fiscale");
    // A header that opens the part, stopping short of the card's edge as its fields do.
    bool& open = f.customer_open;
    bool toggle = ImGui::ArrowButton("##apri", open ? ImGuiDir_Down : ImGuiDir_Right);
    ImGui::SameLine(0.f, pt(4.f));
    ImGui::PushStyleVar(ImGuiStyleVar_ButtonTextAlign, ImVec2(0.f, 0.5f));
    ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_Header));
    // `|=` always evaluates its right side, so the wide button is drawn even in the frame in which
    // the arrow is pressed; `||` would skip it then.
    toggle |= ImGui::Button("Dati per la fattura", ImVec2(ImGui::GetContentRegionAvail().x - pt(8.f), 0.f));
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    // Switched before the part is drawn, so the rows appear or go at once, while the arrow turns
    // in the next frame.
    if (toggle) open = !open;
    if (open) {
        const Notes notes = customer_fiscal_notes(s);
        if (begin_rows("fiscalecli", card_label_width())) {
            kind_combo(d, row("Tipo di cliente", 240.f));
            if (d.tipo == invoicing::TipoCliente::Estero) {
                const float w = row("Paese e P.IVA");
                field("##paese", &d.paese_iva, pt(50.f), "FR");
                ImGui::SameLine();
                field("##partita_iva", &d.partita_iva, std::min(pt(200.f), w - pt(50.f)), "numero IVA estero");
                note(notes, "Paese");
            } else {
                // Both branches edit the same partita_iva; a foreign customer has a country code
                // in front of it. The message for the number is therefore shared and follows the
                // branches.
                field("##partita_iva", &d.partita_iva, row("P.IVA", 200.f), "11 cifre");
            }
            note(notes, "P.IVA");
            field("##codice_fiscale", &d.codice_fiscale, row("Codice fiscale", 240.f), "16 caratteri o 11 cifre");
            note(notes, "Codice fiscale");
            recipient_rows(d, notes);
            // 360 points is also the limit of the card's fields above, so the right edges agree.
            sede_rows(d.sede, notes, 360.f);
            declaration_rows(f, notes);
            end_rows();
        }
    }
    ImGui::PopID();
}

}  // namespace tavolinex::gui
