// The "Fatture" tab: the register of a year with its filters, one click for a payment, the
// documents of each row and the totals by month; beside it what is still to invoice. While an
// invoice is being prepared the tab shows its editor instead.

#include <algorithm>
#include <functional>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "ui/commands/invoice_documents.hpp"
#include "ui/commands/invoice_drafts.hpp"
#include "ui/commands/invoice_payments.hpp"
#include "ui/gui/screens.hpp"
#include "ui/gui/style.hpp"
#include "ui/gui/widgets.hpp"
#include "ui/screens/invoices_screen.hpp"
#include "ui/state/palette.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tavolinex::gui {

namespace {

using namespace invoicing;

// Draws the tab in one of three forms: the invoice editor while a draft exists, else the register
// of a year or the list of jobs still to invoice, with the payment window over either. The views
// are built afresh from the state on every frame. A click in a table row is not carried out on the
// spot but kept in a std::function named after, which runs once the table is closed, because the
// rows being drawn point into data that the commands may change. The toggle and the filters, in
// contrast, act on the desk's view at once.
constexpr const char* kPaymentWindow = "Data dell'incasso";

std::string fitted(const std::string& t, float width) {
    return fitted_text(t, width);
}

// An amount at the right of its cell.
void amount_cell(Cents c, const ImVec4* colour = nullptr, bool strong_text = false) {
    const std::string t = euro_text(c);
    // Pushed before measuring, so the width is that of the face the amount is drawn in; bold
    // figures are wider.
    ImFont* f = font(Size::Body, strong_text);
    ImGui::PushFont(f);
    const float w = ImGui::CalcTextSize(t.c_str()).x;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.f, ImGui::GetContentRegionAvail().x - w));
    if (colour != nullptr)
        ImGui::TextColored(*colour, "%s", t.c_str());
    else
        ImGui::TextUnformatted(t.c_str());
    ImGui::PopFont();
}

// A text in the row's colour, cut to the cell with the whole text on hover.
void row_text(const std::string& t, const std::optional<Rgb>& c) {
    ImGui::AlignTextToFramePadding();
    const std::string shown = fitted(t, ImGui::GetContentRegionAvail().x);
    if (c)
        ImGui::TextColored(colourv(*c), "%s", shown.c_str());
    else
        ImGui::TextUnformatted(shown.c_str());
    if (shown != t) hover_text(t);
}

// A table's header row with the amounts' names at the right, over their figures.
void header_row(std::initializer_list<bool> right) {
    // Takes the place of TableHeadersRow, which would put every name on the left. The flags stand
    // for the columns in order, so the list must have one for each column of the table.
    ImGui::TableNextRow(ImGuiTableRowFlags_Headers);
    int c = 0;
    for (const bool r : right) {
        // False for a column that is not on view; c advances all the same, so the flags stay in
        // step.
        if (ImGui::TableSetColumnIndex(c)) {
            const char* name = ImGui::TableGetColumnName(c);
            if (r) {
                // The last argument leaves out what follows ##, so a name such as ##documenti
                // measures nothing.
                const float w = ImGui::CalcTextSize(name, nullptr, true).x;
                ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.f, ImGui::GetContentRegionAvail().x - w));
            }
            ImGui::PushID(c);
            ImGui::TableHeader(name);
            ImGui::PopID();
        }
        ++c;
    }
}

// A button filled with a pale shade of its text's colour: it reads as a state, and as a button.
void push_pale_button(Rgb c) {
    // Moves each channel towards white by the share k. For a channel of 100, k = 0.86 gives 100 +
    // 155 * 0.86 = 233 and k = 0.55 gives 185, so the button darkens as it is hovered and then
    // pressed.
    const auto pale = [&](float k) {
        return ImVec4((c.r + (255 - c.r) * k) / 255.f, (c.g + (255 - c.g) * k) / 255.f, (c.b + (255 - c.b) * k) / 255.f,
                      1.f);
    };
    ImGui::PushStyleColor(ImGuiCol_Button, pale(0.86f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, pale(0.7f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, pale(0.55f));
    // Fourth colour on ImGui's stack: whoever calls this has to pop four after drawing the button.
    ImGui::PushStyleColor(ImGuiCol_Text, colourv(c));
}

// The toggle between the register and the list of jobs to invoice, and the files' buttons.
void tab_header(AppState& s) {
    InvoiceRegisterView& v = s.invoicing.desk.view;
    const auto part = [&](const std::string& label, bool on, bool to_invoice) {
        ImGui::PushStyleColor(ImGuiCol_Button, on ? colourv(palette::TAB_PRESSED) : colourv(palette::WHITE));
        ImGui::PushStyleColor(ImGuiCol_Text, on ? BLUE : GREY);
        FontScope f(Size::S15, on);
        // The click changes the view at once, and draw_invoices reads it after this header, so the
        // other list appears in the same frame.
        if (ImGui::Button(label.c_str())) v.da_fatturare = to_invoice;
        ImGui::PopStyleColor(2);
    };
    part("Registro", !v.da_fatturare, false);
    ImGui::SameLine(0.f, pt(4.f));
    // What follows ### is the whole id, so the button stays the same one for ImGui even when the
    // label in front of it changes.
    part(to_invoice_label(s) + "###da_fatturare", v.da_fatturare, true);
    const ImGuiStyle& st = ImGui::GetStyle();
    const char* csv = "Esporta per il commercialista (CSV)";
    const char* folder = "Apri la cartella delle fatture";
    const float buttons = ImGui::CalcTextSize(csv).x + ImGui::CalcTextSize(folder).x + st.FramePadding.x * 4.f +
                          st.ItemSpacing.x;
    ImGui::SameLine();
    const float right = ImGui::GetWindowContentRegionMax().x - buttons;
    // Moves the buttons to the right edge only when there is room; in a narrow window they simply
    // follow the toggle instead of going back over it.
    if (right > ImGui::GetCursorPosX()) ImGui::SetCursorPosX(right);
    const std::uint32_t anno = shown_year(s, today_iso());
    if (ImGui::Button(csv)) export_register_csv(s, anno);
    hover_text(fmt::format("Il registro del {}, una riga per documento e aliquota, nella cartella delle fatture", anno));
    ImGui::SameLine();
    if (ImGui::Button(folder)) open_invoice_folder(s);
    hover_text("Gli XML da caricare sul portale dell'Agenzia delle Entrate o da dare all'intermediario, e i PDF");
}

void problems(const AppState& s) {
    const std::vector<std::string> p = register_problems(s);
    if (p.empty()) return;
    space(2.f);
    text_coloured(p.size() == 1 ? "Un file delle fatture non si può usare:" : "Alcuni file delle fatture non si possono usare:",
                  RED);
    for (const std::string& line : p) text_coloured(fmt::format("• {}", line), RED, true);
}

// v was built before these controls are drawn, so a changed year, customer or tick shows in the
// rows from the next frame. The year goes through choose_register_year, the other two straight
// into the desk's view.
void filters(AppState& s, const RegisterView& v) {
    InvoiceRegisterView& f = s.invoicing.desk.view;
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Anno");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(pt(80.f));
    if (ImGui::BeginCombo("##anno", std::to_string(v.anno).c_str())) {
        for (const std::uint32_t a : v.anni)
            if (ImGui::Selectable(std::to_string(a).c_str(), a == v.anno)) choose_register_year(s, a);
        ImGui::EndCombo();
    }
    ImGui::SameLine(0.f, pt(14.f));
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Cliente");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(pt(170.f));
    ImGui::InputTextWithHint("##cliente", "tutti", &f.cliente);
    ImGui::SameLine(0.f, pt(14.f));
    ImGui::Checkbox("Solo da incassare", &f.solo_da_incassare);
    same_line_wrapping(ImGui::CalcTextSize(register_summary_text(v).c_str()).x, 14.f);
    ImGui::AlignTextToFramePadding();
    text_coloured(register_summary_text(v), v.scadute > 0 ? RED : GREY);
}

// The paid column: one click for today, "..." for another day; a paid one opens the window
// where its day is changed or the mark taken back.
void paid_cell(const RigaRegistro& r, bool compact, std::function<void()>& after, AppState& s) {
    // A credit note is not something to collect, so its cell names the document and returns before
    // any payment button.
    if (r.fattura->tipo == TipoDocumento::NotaDiCredito) {
        row_text("Nota di credito", palette::GREY);
        hover_text(credit_note_text(*r.fattura));
        return;
    }
    const std::string id = r.id;
    if (!r.incassata_il.empty()) {
        push_pale_button(palette::GREEN);
        if (ImGui::SmallButton(fmt::format("✓ {}##incassata", iso_to_display(r.incassata_il)).c_str()))
            after = [&s, id] { begin_payment_date(s, id); };
        ImGui::PopStyleColor(4);
        hover_text("Incassata: un clic per cambiare il giorno o togliere l'incasso");
        return;
    }
    if (ImGui::SmallButton("Segna incassata")) after = [&s, id] { mark_invoice_paid(s, id); };
    hover_text(fmt::format("Un clic: incassata oggi, {}", iso_to_display(today_iso())));
    // Narrow, another day is in the row's "Altro..." menu.
    if (compact) return;
    ImGui::SameLine(0.f, pt(2.f));
    if (ImGui::SmallButton("...##altro_giorno")) after = [&s, id] { begin_payment_date(s, id); };
    hover_text("Incassata in un altro giorno");
}

// The documents of a row: all four buttons where the window is wide, else "PDF" with the
// others in a small menu, so that the customer's name keeps its room.
float document_buttons_width(bool compact) {
    // Label, padding on both sides and the 3 pt gap that document_buttons leaves between buttons.
    // A label of 30 pixels with a padding of 4 and a gap of 3 takes 41.
    const auto w = [](const char* label) {
        return ImGui::CalcTextSize(label).x + ImGui::GetStyle().FramePadding.x * 2.f + pt(3.f);
    };
    // These labels repeat those in document_buttons; a button added or renamed there has to be
    // changed here too, or the column comes out at the wrong width.
    if (compact) return w("PDF") + w("Altro...");
    return w("PDF") + w("E-mail") + w("Stampa") + w("Nota di credito");
}

void document_buttons(const RigaRegistro& r, bool compact, std::function<void()>& after, AppState& s) {
    const std::string id = r.id;
    const bool invoice = r.fattura->tipo == TipoDocumento::Fattura;
    if (ImGui::SmallButton("PDF")) after = [&s, id] { open_invoice_pdf(s, id); };
    hover_text("Apre la copia di cortesia (PDF)");
    ImGui::SameLine(0.f, pt(3.f));
    if (compact) {
        // The popup stays open across frames, while the button is true only for the frame of the
        // click, so opening and drawing are separate steps. The name is looked up within the id
        // that register_row pushed, so each row has its own menu.
        if (ImGui::SmallButton("Altro...")) ImGui::OpenPopup("altro");
        if (ImGui::BeginPopup("altro")) {
            // The conditions come before Selectable so that the entry is not drawn at all when
            // they fail. It stands in for the "..." button, which paid_cell leaves out when
            // compact.
            if (invoice && r.incassata_il.empty() && ImGui::Selectable("Incassata in un altro giorno..."))
                after = [&s, id] { begin_payment_date(s, id); };
            if (ImGui::Selectable("Invia per e-mail")) after = [&s, id] { send_invoice_by_email(s, id); };
            if (ImGui::Selectable("Stampa")) after = [&s, id] { print_invoice(s, id); };
            if (invoice && ImGui::Selectable("Nota di credito")) after = [&s, id] { create_credit_note(s, id); };
            ImGui::EndPopup();
        }
        return;
    }
    if (ImGui::SmallButton("E-mail")) after = [&s, id] { send_invoice_by_email(s, id); };
    hover_text("Invia la copia di cortesia per e-mail");
    ImGui::SameLine(0.f, pt(3.f));
    if (ImGui::SmallButton("Stampa")) after = [&s, id] { print_invoice(s, id); };
    if (!invoice) return;
    ImGui::SameLine(0.f, pt(3.f));
    if (ImGui::SmallButton("Nota di credito")) after = [&s, id] { create_credit_note(s, id); };
    hover_text("Prepara una nota di credito che corregge questa fattura");
}

void register_row(const RigaRegistro& r, bool compact, std::function<void()>& after, AppState& s,
                  const std::string& today) {
    const std::optional<Rgb> c = row_colour(r);
    const ImVec4 cv = c ? colourv(*c) : ImGui::GetStyleColorVec4(ImGuiCol_Text);
    ImGui::PushID(r.id.c_str());
    ImGui::TableNextRow();
    // RowBg1 lies over the alternating stripe of RowBg0, so an overdue row is marked on odd and
    // even rows alike.
    if (r.scaduta) ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg1, colour(palette::LATE_ROW));
    ImGui::TableNextColumn();
    row_text(r.fattura->numero, c);
    ImGui::TableNextColumn();
    row_text(iso_to_display(r.fattura->data), c);
    ImGui::TableNextColumn();
    row_text(customer_name(*r.fattura), c);
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    amount_cell(r.imponibile, &cv);
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    amount_cell(r.imposta, &cv);
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    amount_cell(r.totale, &cv, true);
    ImGui::TableNextColumn();
    row_text(due_text(r), c);
    if (r.scaduta) hover_text(overdue_text(r, today));
    ImGui::TableNextColumn();
    paid_cell(r, compact, after, s);
    ImGui::TableNextColumn();
    document_buttons(r, compact, after, s);
    ImGui::PopID();
}

void register_table(AppState& s, const RegisterView& v, float height) {
    std::function<void()> after;
    constexpr ImGuiTableFlags flags = ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH |
                                      ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_PadOuterX;
    if (!ImGui::BeginTable("registro", 9, flags, ImVec2(0.f, height))) return;
    const float money = ImGui::CalcTextSize("-12.345,67").x;
    const float date = ImGui::CalcTextSize("00/00/0000").x;
    const float button_pad = ImGui::GetStyle().FramePadding.x * 2.f;
    const float paid_wide = ImGui::CalcTextSize("Segna incassata...").x + button_pad * 2.f + pt(2.f);
    // Room taken by the columns that do not change with the layout; the 18 is nine columns with a
    // padding on both sides.
    const float fixed = ImGui::CalcTextSize("000/0000").x + date * 2.f +
                        std::max(money, ImGui::CalcTextSize("Imponibile").x) + money * 2.f +
                        ImGui::GetStyle().CellPadding.x * 18.f;
    // Compact is decided on the wide layout's measures, so the answer does not depend on itself.
    // With 1000 pixels in all, 520 fixed, 160 for the paid column and 250 for the documents, 70
    // are left for the customer; where 170 pt are 170 pixels that is too little, and the narrow
    // buttons are chosen.
    const bool compact =
        ImGui::GetContentRegionAvail().x - fixed - paid_wide - document_buttons_width(false) < pt(170.f);
    const float paid = compact ? ImGui::CalcTextSize("Segna incassata").x + button_pad : paid_wide;
    ImGui::TableSetupColumn("Numero", 0, ImGui::CalcTextSize("000/0000").x);
    ImGui::TableSetupColumn("Data", 0, date);
    ImGui::TableSetupColumn("Cliente", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("Imponibile", 0, std::max(money, ImGui::CalcTextSize("Imponibile").x));
    ImGui::TableSetupColumn("IVA", 0, money);
    ImGui::TableSetupColumn("Totale", 0, money);
    ImGui::TableSetupColumn("Scadenza", 0, date);
    ImGui::TableSetupColumn("Incassata", 0, paid);
    ImGui::TableSetupColumn("##documenti", 0, document_buttons_width(compact));
    header_row({false, false, false, true, true, true, false, false, false});
    const std::string today = today_iso();
    // Only the rows in view are submitted, however long the year is. The clipper works the others
    // out from the height of one row, so every row must be equally high.
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(v.rows.size()));
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
            register_row(v.rows[static_cast<std::size_t>(i)], compact, after, s, today);
    ImGui::EndTable();
    // Runs after the clipper and the table are done with v.rows: a command may change the invoices
    // that the rows point at.
    if (after) after();
}

void totals_table(const RegisterView& v, float height) {
    constexpr ImGuiTableFlags flags = ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH |
                                      ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_PadOuterX;
    const float money = ImGui::CalcTextSize("-123.456,78").x;
    const float width = ImGui::CalcTextSize("Settembre").x + ImGui::CalcTextSize("Documenti").x + money * 3.f +
                        pt(70.f);
    if (!ImGui::BeginTable("totali", 5, flags, ImVec2(std::min(width, ImGui::GetContentRegionAvail().x), height)))
        return;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Periodo", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("Documenti", 0, ImGui::CalcTextSize("Documenti").x);
    ImGui::TableSetupColumn("Imponibile", 0, money);
    ImGui::TableSetupColumn("IVA", 0, money);
    ImGui::TableSetupColumn("Totale", 0, money);
    header_row({false, true, true, true, true});
    for (const TotaliPeriodo& t : v.totals) {
        // Month 0 marks the total of the whole year, shown in bold blue on its own background.
        const bool year = t.mese == 0;
        ImGui::TableNextRow();
        if (year) ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg1, colour(palette::TAB_BAR));
        ImGui::TableNextColumn();
        if (year)
            strong(fmt::format("Anno {}", t.anno), Size::Body, &BLUE);
        else
            ImGui::TextUnformatted(month_name(t.mese).c_str());
        ImGui::TableNextColumn();
        const std::string n = std::to_string(t.documenti);
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(n.c_str()).x);
        ImGui::TextUnformatted(n.c_str());
        ImGui::TableNextColumn();
        amount_cell(t.imponibile, year ? &BLUE : nullptr, year);
        ImGui::TableNextColumn();
        amount_cell(t.imposta, year ? &BLUE : nullptr, year);
        ImGui::TableNextColumn();
        amount_cell(t.totale, year ? &BLUE : nullptr, year);
    }
    ImGui::EndTable();
}

void draw_register(AppState& s) {
    const std::string today = today_iso();
    const RegisterView v = register_view(s, today);
    // Drawn before the check for an empty list: a filter that matches nothing could not be taken
    // off again if the controls went away with the rows.
    filters(s, v);
    space(4.f);
    if (v.rows.empty()) {
        const bool filtered = s.invoicing.desk.view.solo_da_incassare || !trim(s.invoicing.desk.view.cliente).empty();
        text_coloured(filtered ? fmt::format("Nessun documento del {} con questi filtri.", v.anno)
                               : fmt::format("Nessuna fattura emessa nel {}. Una fattura nasce da un preventivo "
                                             "accettato: \"Crea fattura\" in \"Da fatturare\".",
                                             v.anno),
                      GREY, true);
        return;
    }
    const float row_h = ImGui::GetFrameHeightWithSpacing();
    const float avail = ImGui::GetContentRegionAvail().y;
    const float totals_h = row_h * (static_cast<float>(v.totals.size()) + 1.5f);
    const float title_h = ImGui::GetTextLineHeightWithSpacing() + pt(8.f);
    // The register takes what it needs; the totals keep at least a few rows in view.
    const float totals_shown = std::min(totals_h, std::max(row_h * 4.5f, avail * 0.38f));
    const float cell = ImGui::GetStyle().CellPadding.y * 2.f;
    const float rows_h = ImGui::GetTextLineHeight() + cell + (ImGui::GetFrameHeight() + cell) * static_cast<float>(v.rows.size()) + pt(2.f);
    // The floor of three rows is applied last, so it wins even when the window is too low for
    // everything. With a row of 25, 600 free, 13 totals and a title of 28, the totals ask for 362
    // and are granted max(112, 228) = 228, so the register may have up to 344; with few invoices
    // it takes only rows_h.
    const float table_h = std::max(row_h * 3.f, std::min(rows_h, avail - totals_shown - title_h));
    register_table(s, v, table_h);
    space(6.f);
    strong("Totali per mese", Size::S15, &BLUE);
    totals_table(v, std::max(row_h * 2.5f, std::min(totals_h, ImGui::GetContentRegionAvail().y)));
}

void to_invoice_row(AppState& s, const DaFatturare& d, std::function<void()>& after) {
    const Preventivo& q = *d.preventivo;
    // A copy of the number, since the actions run after the table and may change the quote that q
    // refers to.
    const std::string numero = q.numero;
    ImGui::PushID(numero.c_str());
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    bool picked = s.invoicing.desk.view.selezionati.contains(numero);
    const bool allowed = can_pick(s, q);
    // A greyed box cannot be clicked, which is what lets the line above the table name a single
    // customer for the whole selection.
    ImGui::BeginDisabled(!allowed);
    if (ImGui::Checkbox("##scelto", &picked)) after = [&s, numero] { toggle_pick(s, numero); };
    ImGui::EndDisabled();
    if (!allowed) hover_text("Una fattura raccoglie i preventivi di un solo cliente");
    ImGui::TableNextColumn();
    row_text(iso_to_display(q.data), std::nullopt);
    ImGui::TableNextColumn();
    row_text(numero, std::nullopt);
    ImGui::TableNextColumn();
    row_text(q.cliente.nome.empty() ? std::string("(senza cliente)") : q.cliente.nome, std::nullopt);
    if (!q.oggetto.empty()) hover_text(q.oggetto);
    ImGui::TableNextColumn();
    row_text(d.consegnato ? "Consegnato" : "Accettato", d.consegnato ? palette::DONE_GREY : palette::GREEN);
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    amount_cell(d.totale, nullptr, true);
    ImGui::TableNextColumn();
    if (ImGui::SmallButton("Crea fattura")) after = [&s, numero] { invoice_quote(s, numero); };
    ImGui::PopID();
}

void draw_to_invoice(AppState& s) {
    const ToInvoiceView v = to_invoice_view(s);
    if (v.rows.empty()) {
        text_coloured("Nessun lavoro da fatturare: ogni preventivo accettato ha la sua fattura.", GREY, true);
        return;
    }
    text_coloured("I preventivi accettati o consegnati senza fattura, dal più vecchio. Si possono scegliere più "
                  "preventivi di un cliente per una sola fattura.",
                  GREY, true);
    space(2.f);
    std::function<void()> after;
    ImGui::BeginDisabled(v.picked == 0);
    if (ImGui::Button("Una fattura per i selezionati")) after = [&s] { invoice_picked(s); };
    ImGui::EndDisabled();
    ImGui::SameLine(0.f, pt(10.f));
    ImGui::AlignTextToFramePadding();
    if (v.picked == 0)
        text_coloured("Nessun preventivo scelto", GREY);
    else
        text_coloured(fmt::format("{} {} di {} · € {}", v.picked, v.picked == 1 ? "preventivo" : "preventivi",
                                  v.picked_customer, euro_text(v.picked_total)),
                      BLUE);
    space(4.f);
    constexpr ImGuiTableFlags flags = ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH |
                                      ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_PadOuterX;
    if (ImGui::BeginTable("da_fatturare_lista", 7, flags, ImVec2(0.f, 0.f))) {
        ImGui::TableSetupScrollFreeze(0, 1);
        ImGui::TableSetupColumn("##scegli", 0, ImGui::GetFrameHeight());
        ImGui::TableSetupColumn("Data", 0, ImGui::CalcTextSize("00/00/0000").x);
        ImGui::TableSetupColumn("Preventivo");
        ImGui::TableSetupColumn("Cliente", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("Stato", 0, ImGui::CalcTextSize("Consegnato").x);
        ImGui::TableSetupColumn("Importo", 0, ImGui::CalcTextSize("€ 123.456,78").x);
        ImGui::TableSetupColumn("##crea");
        header_row({false, false, false, false, false, true, false});
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(v.rows.size()));
        while (clipper.Step())
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
                to_invoice_row(s, v.rows[static_cast<std::size_t>(i)], after);
        ImGui::EndTable();
    }
    // Outside the table's if, because the button above the table uses the same after and must work
    // even when the table is not drawn.
    if (after) after();
}

// The small window of another payment day, or of a paid invoice's.
void payment_window(AppState& s) {
    InvoiceRegisterView& v = s.invoicing.desk.view;
    // incasso_di holds the id of the invoice whose day is being asked; while it is empty there is
    // no window.
    if (!v.incasso_di) return;
    // Looked up again on every frame, as the id is all that is kept. An invoice no longer found
    // closes the window instead of showing it empty.
    const Fattura* f = find_invoice(s, *v.incasso_di);
    if (f == nullptr) {
        cancel_payment_date(s);
        return;
    }
    const bool paid = s.invoicing.store.incassi.contains(*v.incasso_di);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // Always, with the pivot in the middle, recentres the window on each frame, so it stays in the
    // centre when the main window is resized or its own size follows the text.
    ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(pt(14.f), pt(12.f)));
    ImGui::Begin(kPaymentWindow, nullptr,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
    text(fmt::format("Fattura n. {} · {}", f->numero, customer_name(*f)), Size::S15);
    text_coloured("In che giorno è stata incassata?", GREY);
    space(6.f);
    ImGui::SetNextItemWidth(pt(100.f));
    // Acts on the next widget, the date field, and only on the window's first frame; later it
    // would pull the caret back from the buttons.
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    const bool entered = ImGui::InputTextWithHint("##data_incasso", "gg/mm/aaaa", &v.incasso_input,
                                                  ImGuiInputTextFlags_EnterReturnsTrue);
    // Checked after the field and on each frame, so it judges the text as typed up to now; an
    // empty result means the day can be taken.
    const std::string problem = payment_date_problem(v.incasso_input, today_iso());
    // Enter on a day that cannot be taken leaves the caret in the field, to mend it.
    if (entered && !problem.empty()) ImGui::SetKeyboardFocusHere(-1);
    ImGui::SameLine();
    if (!problem.empty()) text_coloured(problem, RED);
    space(8.f);
    bool ok = false, undo = false, cancel = false;
    {
        FontScope font_scope(Size::S15);
        ImGui::BeginDisabled(!problem.empty());
        ok = ImGui::Button("Segna incassata");
        ImGui::EndDisabled();
        if (paid) {
            ImGui::SameLine();
            undo = ImGui::Button("Non incassata");
        }
        ImGui::SameLine();
        // Button is on the left of the ||, so it is drawn on every frame. The false stops a held
        // Escape from counting again.
        cancel = ImGui::Button("Annulla") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    }
    keep_inside_main_window();
    ImGui::End();
    ImGui::PopStyleVar();
    // The commands come after End and PopStyleVar, so the window is complete before they change or
    // clear what it was showing. Enter needs its own check for a valid day, which the disabled
    // button already gives a click.
    if (ok || (entered && problem.empty()))
        confirm_payment_date(s);
    else if (undo)
        take_back_payment(s);
    else if (cancel)
        cancel_payment_date(s);
}

}  // namespace

void draw_invoices(AppState& s) {
    // An open draft takes the whole tab: the header, the lists and the payment window are not
    // drawn while it exists.
    if (s.invoicing.desk.draft) {
        draw_invoice_editor(s);
        return;
    }
    tab_header(s);
    problems(s);
    space(4.f);
    if (s.invoicing.desk.view.da_fatturare)
        draw_to_invoice(s);
    else
        draw_register(s);
    // Called here and not inside the lists, which return early when they have no rows, so the
    // window does not vanish with them.
    payment_window(s);
}

}  // namespace tavolinex::gui
