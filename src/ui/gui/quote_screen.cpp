// The quote screen: header grid, line cards and the summary with its commands.

#include <array>
#include <span>
#include <string>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "costing/presentazione.hpp"
#include "storage/archivio.hpp"
#include "ui/commands/confirm.hpp"
#include "ui/commands/desktop.hpp"
#include "ui/commands/documents.hpp"
#include "ui/commands/email.hpp"
#include "ui/commands/follow_up.hpp"
#include "ui/commands/invoice_drafts.hpp"
#include "ui/commands/machine_transfer.hpp"
#include "ui/commands/printing.hpp"
#include "ui/commands/production_jobs.hpp"
#include "ui/commands/quote_file.hpp"
#include "ui/commands/undo.hpp"
#include "ui/gui/screens.hpp"
#include "ui/gui/style.hpp"
#include "ui/state/palette.hpp"
#include "ui/gui/widgets.hpp"
#include "ui/screens/line_card.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/screens/shell.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/unsaved_work.hpp"

namespace tavolinex::gui {

namespace {

// Draws the editor of the open quote in two parts, the body with header and line cards and the
// summary with totals and commands. Both receive a cost computed by the caller. Fields write
// directly into the open quote, while the buttons on the cards are collected and applied once the
// cards are drawn. The order of this array is the order of the states in the header's combo.
constexpr std::array<QuoteState, 4> kStates = {QuoteState::Bozza, QuoteState::Inviato, QuoteState::Accettato,
                                               QuoteState::Rifiutato};

// Where the header's fields start, from the left of their half.
float g_field_x = 0.f;

// A row of the header: its label, then its field at the half's field column.
void label_cell(const char* label) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::SameLine(g_field_x);
}

// The text box edits the quote's own customer, and the combo replaces it with one from the book.
void customer_cell(AppState& s) {
    Cliente& c = s.open_quote.cliente;
    ImGui::SetNextItemWidth(pt(220.f));
    ImGui::InputTextWithHint("##cliente", "nome o ditta", &c.nome);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(pt(90.f));
    // The preview text is fixed because the current name already stands in the box to the left.
    if (ImGui::BeginCombo("##sceglicliente", "Scegli...", ImGuiComboFlags_HeightLarge)) {
        if (s.store.customers.empty()) ImGui::TextUnformatted("Nessun cliente salvato");
        // A copy: choosing replaces the quote's customer while the book is being listed.
        std::optional<Cliente> chosen;
        for (std::size_t i = 0; i < s.store.customers.size(); ++i) {
            const Cliente& book = s.store.customers[i];
            // Customers with the same name would share an ID without the index.
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(book.nome.c_str(), book.id == c.id)) chosen = book;
            ImGui::PopID();
        }
        ImGui::EndCombo();
        if (chosen) pick_customer(s, *chosen);
    }
}

void date_cell(AppState& s) {
    // Whether the field was being typed into when it was last drawn, in this context.
    static struct {
        ImGuiContext* context = nullptr;
        bool typing = false;
    } field;
    if (field.context != ImGui::GetCurrentContext()) field = {ImGui::GetCurrentContext(), false};
    if (!field.typing) update_date_field(s, false);
    ImGui::SetNextItemWidth(pt(90.f));
    // Like the number fields, one click selects the date, so that typing replaces it.
    ImGui::InputTextWithHint("##data", "gg/mm/aaaa", &s.date_input, ImGuiInputTextFlags_AutoSelectAll);
    const bool typing = ImGui::IsItemActive();
    if (typing) update_date_field(s, true);
    if (field.typing && !typing) leave_date_field(s);
    field.typing = typing;
    ImGui::SameLine();
    if (date_input_is_valid(s)) {
        if (ImGui::Button("oggi")) set_date_today(s);
    } else {
        ImGui::AlignTextToFramePadding();
        text_coloured("scrivi gg/mm/aaaa", RED);
    }
}

// The header: a label and its field per cell, the left half of the grid, then the right.
void header_grid(AppState& s) {
    using Cell = void (*)(AppState&);
    static constexpr Cell left[] = {
        [](AppState& st) {
            label_cell("Cliente");
            customer_cell(st);
        },
        [](AppState& st) {
            label_cell("Indirizzo");
            ImGui::InputTextMultiline("##indirizzo", &st.open_quote.cliente.indirizzo,
                                      ImVec2(pt(320.f), multiline_height(2)));
        },
        [](AppState& st) {
            label_cell("P.IVA / C.F.");
            ImGui::SetNextItemWidth(pt(180.f));
            ImGui::InputText("##piva", &st.open_quote.cliente.piva_cf);
            if (can_store_customer(st)) {
                ImGui::SameLine();
                if (ImGui::Button("Salva in rubrica")) store_quote_customer(st);
            }
        },
        [](AppState& st) {
            label_cell("Oggetto");
            ImGui::SetNextItemWidth(pt(320.f));
            ImGui::InputTextWithHint("##oggetto", "es. 12 polo con logo sul petto", &st.open_quote.oggetto);
        },
        [](AppState& st) {
            label_cell("Note");
            ImGui::InputTextMultiline("##note", &st.open_quote.note, ImVec2(pt(320.f), multiline_height(2)));
        },
    };
    static constexpr Cell right[] = {
        [](AppState& st) {
            label_cell("Data");
            date_cell(st);
        },
        [](AppState& st) {
            label_cell("Stato");
            ImGui::SetNextItemWidth(pt(140.f));
            Preventivo& p = st.open_quote;
            if (ImGui::BeginCombo("##stato", std::string(to_text(p.stato)).c_str())) {
                for (QuoteState state : kStates)
                    if (ImGui::Selectable(std::string(to_text(state)).c_str(), p.stato == state))
                        choose_quote_state(st, state);
                ImGui::EndCombo();
            }
            // Under the selector, where the two-row address beside it leaves room.
            if (const auto sent = sent_on_text(st)) {
                label_cell("");
                text_coloured(*sent, BLUE);
            }
        },
        [](AppState& st) {
            label_cell("Avvio ordine €");
            money_field("avvio", &st.open_quote.avvio_ordine);
        },
        [](AppState& st) {
            label_cell("Consegna");
            // Wide enough for its hint.
            constexpr const char* hint = "es. 10 giorni lavorativi, ritiro in negozio";
            ImGui::SetNextItemWidth(std::max(pt(220.f), ImGui::CalcTextSize(hint).x + pt(12.f)));
            ImGui::InputTextWithHint("##consegna", hint, &st.open_quote.consegna);
        },
        [](AppState& st) {
            label_cell("");
            ImGui::Checkbox("Spazio per la firma di accettazione", &st.open_quote.firma);
        },
    };
    // The two halves side by side where the panel is wide enough, else the right half below
    // the left one, so that at the smallest window every field stays in view. Either way the
    // left half is drawn first, so that Tab goes through the fields in reading order: Cliente,
    // Indirizzo, P.IVA, Oggetto, Note, then Data, Avvio ordine, Consegna (the drop-downs take
    // no Tab, where typed text would be lost).
    const ImGuiStyle& style = ImGui::GetStyle();
    const auto labels_width = [](std::initializer_list<const char*> labels) {
        float w = 0.f;
        for (const char* l : labels) w = std::max(w, ImGui::CalcTextSize(l).x);
        return w;
    };
    const float left_labels = labels_width({"Cliente", "Indirizzo", "P.IVA / C.F.", "Oggetto", "Note"});
    const float right_labels = labels_width({"Data", "Stato", "Avvio ordine €", "Consegna"});
    const float gap = pt(12.f);
    const float right_fields =
        std::max(ImGui::CalcTextSize("es. 10 giorni lavorativi, ritiro in negozio").x + pt(12.f),
                 ImGui::GetFrameHeight() + ImGui::CalcTextSize("Spazio per la firma di accettazione").x);
    const float left_w = left_labels + gap + pt(320.f);
    const float right_w = right_labels + gap + right_fields;
    const bool wide = ImGui::GetContentRegionAvail().x >= left_w + pt(24.f) + right_w;
    const float x0 = ImGui::GetCursorPosX();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(style.ItemSpacing.x, pt(6.f)));
    ImGui::BeginGroup();
    g_field_x = (wide ? left_labels : std::max(left_labels, right_labels)) + gap;
    for (Cell c : left) c(s);
    ImGui::EndGroup();
    if (wide) {
        ImGui::SameLine(x0 + std::max(left_w, ImGui::GetItemRectSize().x) + pt(24.f));
        g_field_x = right_labels + gap;
    }
    ImGui::BeginGroup();
    for (Cell c : right) c(s);
    ImGui::EndGroup();
    ImGui::PopStyleVar();
}

// A command button as wide as the panel and 32 points high.
bool wide_button(const char* label, bool text15 = false) {
    // The push and the pop depend on the same flag, which keeps the font stack balanced.
    if (text15) ImGui::PushFont(font(Size::S15));
    const bool pressed = ImGui::Button(label, ImVec2(-1.f, pt(32.f)));
    if (text15) ImGui::PopFont();
    return pressed;
}

// "Invia per e-mail" and "Stampa" share one row; each asks which documents, as one menu
// under its button: the quote, or with the approval sheet (which needs a readable design).
void send_and_print_row(AppState& s) {
    const float half = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) / 2.f;
    ImGui::BeginDisabled(!can_create_pdf(s));
    if (ImGui::Button("Invia per e-mail", ImVec2(half, pt(32.f)))) ImGui::OpenPopup("emailmenu");
    ImGui::SameLine();
    if (ImGui::Button("Stampa", ImVec2(-1.f, pt(32.f)))) ImGui::OpenPopup("stampamenu");
    ImGui::EndDisabled();
    // Escape closes a menu as it closes any question in front.
    const auto escape_closes = [] {
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) ImGui::CloseCurrentPopup();
    };
    if (ImGui::BeginPopup("emailmenu")) {
        escape_closes();
        text(email_recipient_text(s), Size::Body, false, &GREY);
        if (ImGui::Selectable("Il preventivo")) send_open_quote_by_email(s);
        ImGui::BeginDisabled(!can_attach_approval_sheet(s));
        if (ImGui::Selectable("Il preventivo e il foglio di approvazione")) send_open_quote_by_email(s, true);
        ImGui::EndDisabled();
        ImGui::EndPopup();
    }
    if (ImGui::BeginPopup("stampamenu")) {
        escape_closes();
        text(fmt::format("Stampante: {}", printer_choice_text(s)), Size::Body, false, &GREY);
        if (ImGui::Selectable("Il preventivo")) print_open_quote(s);
        ImGui::BeginDisabled(!can_create_approval_sheet(s));
        if (ImGui::Selectable("Il foglio di approvazione")) print_open_approval_sheet(s);
        ImGui::EndDisabled();
        ImGui::EndPopup();
    }
}

void amount_right(double amount, Size size, bool strong_text, const ImVec4* colour) {
    const std::string shown = "€ " + format_euro(amount);
    // The text is built once, so the width measured below belongs to exactly what is drawn.
    ImGui::PushFont(font(size, strong_text));
    const float w = ImGui::CalcTextSize(shown.c_str()).x;
    ImGui::PopFont();
    // Moves the amount to the right edge of its cell. With 200 available and a text of 80 it
    // shifts by 120; a text wider than the cell shifts by zero and starts at the left.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.f, ImGui::GetContentRegionAvail().x - w));
    text(shown, size, strong_text, colour);
}

// The body's scrolling, in this context: which quote it showed, and for how many frames a new
// line's card has been brought into view.
struct BodyScroll {
    ImGuiContext* context = nullptr;
    std::uint64_t generation = 0;
    int reveal_frames = 0;
};
BodyScroll g_body;

// Scrolls the body so that the card just drawn is whole in view, or its top when it is taller
// than the view. A new card learns its height as it is drawn, so this is done over a few frames.
void reveal_last_card(std::optional<std::size_t>& reveal) {
    constexpr int kFrames = 3;
    const float top = ImGui::GetItemRectMin().y, bottom = ImGui::GetItemRectMax().y;
    const float view_top = ImGui::GetWindowPos().y, view_h = ImGui::GetWindowHeight();
    const float margin = pt(6.f);
    if (bottom - top + 2.f * margin > view_h || top < view_top)
        ImGui::SetScrollFromPosY(top - margin - view_top, 0.f);
    else if (bottom > view_top + view_h)
        ImGui::SetScrollFromPosY(bottom + margin - view_top, 1.f);
    if (++g_body.reveal_frames >= kFrames) {
        reveal.reset();
        g_body.reveal_frames = 0;
    }
}

}  // namespace

void draw_quote_body(AppState& s, const QuoteCost& cost) {
    // A quote put into the editor as a whole (new, opened, repeated, restored) starts at its top.
    if (g_body.context != ImGui::GetCurrentContext() || g_body.generation != s.quote_generation) {
        if (g_body.context == ImGui::GetCurrentContext()) ImGui::SetScrollY(0.f);
        g_body = {ImGui::GetCurrentContext(), s.quote_generation, 0};
    }
    if (s.reveal_line && *s.reveal_line >= s.open_quote.righe.size()) s.reveal_line.reset();
    space(6.f);
    begin_frame("intestazione", ImGui::GetColorU32(ImGuiCol_FrameBg), 6.f);
    header_grid(s);
    end_frame();
    space(10.f);
    strong("Ricami", Size::S18);
    ImGui::SameLine(0.f, pt(10.f));
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + font(Size::S18, true)->FontSize - ImGui::GetFontSize());
    text_coloured("(puoi anche trascinare qui un file da ricamo: PES, DST, JEF, EXP, HUS, VP3...)", GREY, true);

    LineActions actions;
    for (std::size_t i = 0; i < s.open_quote.righe.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        const LineCost line_cost = i < cost.lines.size() ? cost.lines[i] : LineCost{};
        draw_line_card(s, i, line_cost, actions);
        if (s.reveal_line == i) reveal_last_card(s.reveal_line);
        ImGui::PopID();
        space(6.f);
    }
    apply_line_actions(s, actions);

    {
        FontScope f(Size::S15);
        if (ImGui::Button("Apri un ricamo...")) open_browser(s, LineTarget{});
        hover_text("Sceglie un file da ricamo per una riga nuova (Ctrl+O)");
        ImGui::SameLine();
        if (ImGui::Button("Aggiungi ricamo a mano")) add_manual_line(s);
    }
    space(20.f);
}

void draw_quote_summary(AppState& s, const QuoteCost& cost) {
    // The commands sit at the foot of the panel, each always in the same place: a notice or a
    // total row that comes or goes must never move "Nuovo preventivo" under the mouse.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float commands_h = ImGui::GetTextLineHeightWithSpacing() * 2.f + pt(6.f) + style.ItemSpacing.y +
                             5.f * (pt(32.f) + style.ItemSpacing.y);
    ImGui::BeginChild("riep", ImVec2(0.f, -commands_h), false);
    space(8.f);
    strong("Riepilogo", Size::S18, &BLUE);
    space(6.f);

    const Summary summary = quote_summary(cost, s.open_quote.listino);
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(pt(8.f), pt(3.f)));
    if (ImGui::BeginTable("totali", 2, ImGuiTableFlags_SizingStretchProp)) {
        for (std::size_t i = 0; i < summary.rows.size(); ++i) {
            const SummaryRow& row = summary.rows[i];
            if (i == summary.separator_before && i > 0) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::Separator();
                ImGui::TableNextColumn();
                ImGui::Separator();
            }
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            if (row.emphasised)
                strong(row.label, Size::S18, &BLUE);
            else
                ImGui::TextUnformatted(row.label.c_str());
            ImGui::TableNextColumn();
            if (row.emphasised)
                amount_right(row.amount, Size::S18, true, &BLUE);
            else
                amount_right(row.amount, Size::Body, false, nullptr);
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();

    space(14.f);
    ImGui::Checkbox("Mostra il margine (solo per me)", &s.store.settings.mostra_margine);
    if (s.store.settings.mostra_margine) {
        const MarginPanel panel = margin_panel(cost);
        begin_frame("margine", colour(palette::NOTE), 6.f, false);
        strong(panel.heading, Size::Body, &ORANGE);
        ImGui::TextUnformatted(panel.costs.c_str());
        text_coloured(panel.margin, panel.loss ? RED : GREEN);
        ImGui::TextUnformatted(panel.machine_time.c_str());
        ImGui::TextUnformatted(panel.threshold.c_str());
        end_frame();
    }

    // The commands that come and go follow the summary, where they move nothing else.
    const bool open_pdf = can_open_last_pdf(s);
    const bool to_machine = can_send_to_machine(s);
    space(8.f);
    if (open_pdf && wide_button("Apri l'ultimo PDF")) open_with_desktop(s, s.open_quote.pdf);
    if (wide_button("Apri la cartella dei PDF")) open_pdf_folder(s);
    if (to_machine && wide_button("Manda a Guidatela (cartella PER_MACCHINA)")) send_open_quote_to_machine(s);
    if (offers_create_invoice_for_open_quote(s) && wide_button("Crea fattura")) create_invoice_from_open_quote(s);
    if (const std::string invoiced = invoiced_text(s, s.saved_quote.numero); !invoiced.empty())
        text_coloured(invoiced, GREEN, true);

    if (uses_other_price_list(s)) {
        space(8.f);
        text_coloured("Questo preventivo usa prezzi diversi dal listino attuale.", GREY, true);
        if (ImGui::Button("Usa il listino attuale")) use_current_price_list(s);
    }
    space(8.f);
    ImGui::EndChild();

    ImGui::Separator();
    strong(quote_label(s));
    // The notice's line is kept while there is nothing to say; undo and redo sit at its end,
    // always there (greyed when there is nothing to take back), so nothing moves.
    if (quote_is_modified(s))
        text_coloured("Modifiche non salvate", ORANGE);
    else
        ImGui::Dummy(ImVec2(0.f, ImGui::GetTextLineHeight()));
    {
        const ImGuiStyle& st = ImGui::GetStyle();
        const char* undo_label = "← Annulla###annulla";
        const char* redo_label = "Ripeti →###ripeti";
        const float buttons_w = ImGui::CalcTextSize("← Annulla").x + ImGui::CalcTextSize("Ripeti →").x +
                                st.FramePadding.x * 4.f + st.ItemSpacing.x;
        ImGui::SameLine();
        ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - buttons_w));
        ImGui::BeginDisabled(!can_undo(s));
        if (ImGui::SmallButton(undo_label)) undo(s);
        ImGui::EndDisabled();
        hover_text("Annulla l'ultima modifica (Ctrl+Z)");
        ImGui::SameLine();
        ImGui::BeginDisabled(!can_redo(s));
        if (ImGui::SmallButton(redo_label)) redo(s);
        ImGui::EndDisabled();
        hover_text("Rifà la modifica annullata (Ctrl+Shift+Z o Ctrl+Y)");
    }
    space(6.f);

    if (wide_button("Salva", true)) save_open_quote(s);
    hover_text("Salva il preventivo (Ctrl+S)");
    ImGui::BeginDisabled(!can_create_pdf(s));
    if (wide_button("Salva e crea il PDF", true)) create_quote_pdf(s);
    ImGui::EndDisabled();
    hover_text("Salva il preventivo e scrive il suo PDF (Ctrl+P)");
    send_and_print_row(s);
    ImGui::BeginDisabled(!can_create_approval_sheet(s));
    if (wide_button("Crea il foglio di approvazione")) create_approval_sheet(s);
    ImGui::EndDisabled();
    if (wide_button("Nuovo preventivo")) request_quote_change(s, pending::NewQuote{});
    hover_text("Comincia un preventivo nuovo (Ctrl+N)");
}

}  // namespace tavolinex::gui
