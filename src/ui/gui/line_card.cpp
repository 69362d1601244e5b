// A line card: the design's picture, every priced property of the line and its breakdown.

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "costing/presentazione.hpp"
#include "ui/commands/design_import.hpp"
#include "ui/gui/screens.hpp"
#include "ui/gui/style.hpp"
#include "ui/state/palette.hpp"
#include "ui/gui/widgets.hpp"
#include "ui/screens/fields.hpp"
#include "ui/screens/line_card.hpp"
#include "ui/screens/thread_window.hpp"
#include "ui/state/app_state.hpp"

namespace tavolinex::gui {

namespace {

// The width the details column needs for its widest rows (the grid of counts, the
// digitizing choices), in points.
constexpr float kDetailsWidth = 450.f;

// Framed widgets inset their text by the frame padding, so a plain label has to be lowered by the
// same amount to sit level with the field beside it.
void label(const char* s) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(s);
}

// The width of a button with this label.
float button_width(const char* label) {
    // Text plus the frame padding on both sides, which is the width ImGui::Button gives itself.
    // The label is measured whole, so an id suffix after "##" would be counted as well.
    return ImGui::CalcTextSize(label).x + ImGui::GetStyle().FramePadding.x * 2.f;
}

// After "Togli" the card below moves up and its buttons come under the pointer: those lying
// where the clicked one was take no click until the pointer has left that place or a moment
// has passed, so that a second click (a double click, an impatient one) takes nothing more.
struct RemovedAt {
    // Only compared with the current context. The place is in screen coordinates, which mean
    // nothing in another context.
    ImGuiContext* context = nullptr;
    ImRect place;
    Clock::time_point when{};
};
// One guard for all the cards, because the button that slides under the pointer belongs to a
// different card from the one clicked. Empty while nothing is guarded.
std::optional<RemovedAt> g_removed_at;
constexpr auto kRemovalGuard = std::chrono::seconds(1);

// A header button, greyed while it lies where "Togli" was just clicked.
bool header_button(const char* label) {
    // The rectangle is worked out from the cursor before the button exists, since BeginDisabled
    // has to come before the widget it greys. It must therefore match the size Button will take,
    // hence button_width.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImRect place(at, ImVec2(at.x + button_width(label), at.y + ImGui::GetFrameHeight()));
    // Any overlap greys the whole button, even where the pointer is not over it.
    const bool guarded = g_removed_at && place.Overlaps(g_removed_at->place);
    ImGui::BeginDisabled(guarded);
    const bool pressed = ImGui::Button(label);
    ImGui::EndDisabled();
    return pressed;
}

// The header: the number, the name field and, at the right end, the buttons read from the
// left as file button, "Duplica", "Togli". In a narrow panel the name field gives way, so the
// buttons stay in view.
void header_row(std::size_t index, Riga& line, LineActions& actions, Clock::time_point now) {
    // Checked in each card's header before its buttons are drawn, so an expired guard greys
    // nothing. For a click at 10.0 s with the pointer still in place, the guard holds at 10.9 s
    // and is gone at 11.0 s; moving the pointer out ends it at once.
    if (g_removed_at &&
        (g_removed_at->context != ImGui::GetCurrentContext() ||
         !g_removed_at->place.Contains(ImGui::GetIO().MousePos) || now - g_removed_at->when >= kRemovalGuard))
        g_removed_at.reset();
    const char* file_label = line.file.empty() ? "Leggi da file..." : "Cambia file...";
    const ImGuiStyle& st = ImGui::GetStyle();
    // Three buttons and the two gaps between them. The labels measured here must be the ones drawn
    // below, or the right alignment is off.
    const float buttons = button_width(file_label) + button_width("Duplica") + button_width("Togli") +
                          st.ItemSpacing.x * 2.f;
    strong(fmt::format("{}.", index + 1), Size::S16);
    ImGui::SameLine();
    // What is left for the name once the buttons and two gaps are taken off. At one pixel to the
    // point, with 500 available, buttons of 300 and a spacing of 8, the field gets 184; with 350
    // available the result is 34 and the clamp raises it to 100.
    const float room = ImGui::GetContentRegionAvail().x - buttons - st.ItemSpacing.x * 2.f;
    ImGui::SetNextItemWidth(std::clamp(room, pt(100.f), pt(260.f)));
    ImGui::InputTextWithHint("##nome", "nome del ricamo", &line.nome);
    ImGui::SameLine();
    // Pushes the buttons to the right edge, but never back over the name field: when the field is
    // at its minimum and the room is too small, they start right after it.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - buttons));
    // Clicks only note the index. `line` refers to an element of the quote's lines and the rest of
    // the card is still drawn from it this frame, so the list must not change here.
    if (header_button(file_label)) actions.change_file = index;
    ImGui::SameLine();
    if (header_button("Duplica")) actions.duplicate = index;
    ImGui::SameLine();
    if (header_button("Togli")) {
        actions.remove = index;
        // The item rectangle is that of the last widget submitted, so it has to be read straight
        // after "Togli", before anything else is drawn.
        g_removed_at =
            RemovedAt{ImGui::GetCurrentContext(), ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()), now};
    }
}

// Label and field alternate over four columns, and TableNextColumn starts a new row by itself
// after the fourth, so adding a cell shifts all that follow. The padding is pushed before
// BeginTable, which reads it, and popped outside the `if`, so it is balanced even when the table
// is not drawn.
void data_grid(Riga& line) {
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(pt(5.f), pt(3.f)));
    if (ImGui::BeginTable("dati", 4, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableNextColumn();
        label("Punti");
        ImGui::TableNextColumn();
        count_field("##punti", &line.punti, 0, 2000000, 110.f);
        ImGui::TableNextColumn();
        label("Colori");
        ImGui::TableNextColumn();
        count_field("##colori", &line.colori, 1, 99, 70.f);

        ImGui::TableNextColumn();
        label("Quantità capi");
        ImGui::TableNextColumn();
        count_field("##quantita", &line.quantita, 1, 100000, 110.f);
        ImGui::TableNextColumn();
        label("Posizioni per capo");
        ImGui::TableNextColumn();
        count_field("##posizioni", &line.posizioni, 1, 20, 70.f);

        ImGui::TableNextColumn();
        label("Misura (mm)");
        ImGui::TableNextColumn();
        number_field("##larghezza", &line.larghezza_mm, MM_FIELD, 70.f);
        ImGui::SameLine();
        label("x");
        ImGui::SameLine();
        number_field("##altezza", &line.altezza_mm, MM_FIELD, 70.f);
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
}

// The line stores its supplements by name, and the boxes come from the price list. A name the line
// holds but the list lacks gets no box, and stays in the line.
void supplements(Riga& line, const Listino& l) {
    space(4.f);
    strong("Supplementi per posizione");
    bool first = true;
    for (std::size_t i = 0; i < l.supplementi.size(); ++i) {
        const Voce& v = l.supplementi[i];
        const std::string text_label = fmt::format("{} (+€ {})", v.nome, format_euro(v.prezzo));
        const float w =
            ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + ImGui::CalcTextSize(text_label.c_str()).x;
        // The first box has no box to follow, so it starts its own row below the heading.
        if (!first) same_line_wrapping(w, 12.f);
        first = false;
        // A copy worked out afresh each frame: the checkbox flips only this, and the line changes
        // through set_supplement.
        bool ticked = std::find(line.supplementi.begin(), line.supplementi.end(), v.nome) != line.supplementi.end();
        // The position serves as id, so two entries with the same name and price remain separate
        // widgets.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Checkbox(text_label.c_str(), &ticked)) set_supplement(line, v.nome, ticked);
        ImGui::PopID();
    }
}

std::string forfait_text(const Voce& v) {
    return fmt::format("{} (€ {})", v.nome, format_euro(v.prezzo));
}

// The radio buttons form a group only by comparing the same field. A click sets the mode at once,
// so the fields for the new mode, drawn after its button, appear in the same frame. Values typed
// for another mode are not cleared, and come back if that mode is chosen again.
void digitizing(Riga& line, const Listino& l) {
    space(4.f);
    strong("Puntatura");
    if (ImGui::RadioButton("Già pronta (ristampa)", line.punt_modo == DigitizingMode::Nessuna))
        line.punt_modo = DigitizingMode::Nessuna;
    ImGui::SameLine(0.f, pt(12.f));
    if (ImGui::RadioButton("Forfait", line.punt_modo == DigitizingMode::Forfait))
        line.punt_modo = DigitizingMode::Forfait;
    if (line.punt_modo == DigitizingMode::Forfait) {
        // The flat price is remembered by name. If no entry in the list bears that name,
        // "scegli..." is shown, but the stored name is left as it was.
        const auto chosen = std::find_if(l.forfait.begin(), l.forfait.end(),
                                         [&](const Voce& v) { return v.nome == line.punt_forfait; });
        const std::string shown = chosen != l.forfait.end() ? forfait_text(*chosen) : "scegli...";
        ImGui::SameLine();
        ImGui::SetNextItemWidth(pt(190.f));
        if (ImGui::BeginCombo("##forfait", shown.c_str())) {
            for (std::size_t i = 0; i < l.forfait.size(); ++i) {
                ImGui::PushID(static_cast<int>(i));
                if (ImGui::Selectable(forfait_text(l.forfait[i]).c_str(), l.forfait[i].nome == line.punt_forfait))
                    line.punt_forfait = l.forfait[i].nome;
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
    }
    const std::string per_stitch = per_stitch_mode_label(l);
    same_line_wrapping(ImGui::GetFrameHeight() + ImGui::CalcTextSize(per_stitch.c_str()).x, 12.f);
    if (ImGui::RadioButton(per_stitch.c_str(), line.punt_modo == DigitizingMode::APunti))
        line.punt_modo = DigitizingMode::APunti;
    // The 120 points for the amount field are counted whether or not it is showing, so choosing
    // this mode does not alter the width asked for.
    same_line_wrapping(ImGui::GetFrameHeight() + ImGui::CalcTextSize("Importo a mano").x + pt(120.f), 12.f);
    if (ImGui::RadioButton("Importo a mano", line.punt_modo == DigitizingMode::Manuale))
        line.punt_modo = DigitizingMode::Manuale;
    if (line.punt_modo == DigitizingMode::Manuale) {
        ImGui::SameLine();
        money_field("manuale", &line.punt_manuale);
    }

    // With no digitizing to charge, the rest is hidden; the number of changes, the way of charging
    // and the sum paid to others keep their values in the line.
    if (line.punt_modo == DigitizingMode::Nessuna) return;
    label("Prove/modifiche");
    ImGui::SameLine();
    count_field("##modifiche", &line.n_modifiche, 0, 20, 60.f);
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    text_coloured(fmt::format("(€ {} l'una)", format_euro(l.prezzo_modifica)), GREY);
    same_line_wrapping(ImGui::CalcTextSize("Voce unica").x + ImGui::GetFrameHeight(), 12.f);
    // A second radio group, on punt_addebito, independent of the mode chosen above.
    if (ImGui::RadioButton("Voce unica", line.punt_addebito == DigitizingCharge::VoceUnica))
        line.punt_addebito = DigitizingCharge::VoceUnica;
    same_line_wrapping(ImGui::CalcTextSize("Indica quanto pesa a capo").x + ImGui::GetFrameHeight());
    if (ImGui::RadioButton("Indica quanto pesa a capo", line.punt_addebito == DigitizingCharge::Ripartita))
        line.punt_addebito = DigitizingCharge::Ripartita;
    same_line_wrapping(ImGui::CalcTextSize("Pagata a terzi").x + pt(120.f), 12.f);
    label("Pagata a terzi");
    ImGui::SameLine();
    money_field("terzi", &line.punt_terzi);
    hover_text("Solo per il margine: quanto paghi tu la puntatura, se la fai fare fuori.");
}

// Unticking the box hides the description and both prices without clearing them. The font is
// popped before the early return, so the push is matched on either path.
void garments(Riga& line) {
    space(4.f);
    ImGui::PushFont(font(Size::Body, true));
    ImGui::Checkbox("Capi forniti da noi", &line.capi_forniti);
    ImGui::PopFont();
    if (!line.capi_forniti) return;
    ImGui::SameLine();
    ImGui::SetNextItemWidth(pt(180.f));
    ImGui::InputTextWithHint("##capo", "es. Polo piquet blu", &line.descr_capo);
    same_line_wrapping(ImGui::CalcTextSize("prezzo al cliente").x + pt(120.f));
    label("prezzo al cliente");
    ImGui::SameLine();
    money_field("prezzo_capo", &line.prezzo_capo);
    same_line_wrapping(ImGui::CalcTextSize("costo per me").x + pt(120.f));
    label("costo per me");
    ImGui::SameLine();
    money_field("costo_capo", &line.costo_capo);
}

// The needles' threads, with the button that gives them.
void threads(AppState& s, std::size_t index) {
    // Held for the whole call, so the heading, the hint and the chips all describe the same state
    // even if the button below is clicked.
    const std::vector<NeedleThread> needles = line_needles(s, index);
    // A single known thread is enough to draw the whole row, unknown needles included; with none,
    // a grey text stands in for the chips.
    const bool any_known = std::any_of(needles.begin(), needles.end(), [](const NeedleThread& n) { return n.known; });
    space(2.f);
    ImGui::AlignTextToFramePadding();
    strong(threads_heading(s, index, needles));
    if (!any_known) {
        ImGui::SameLine();
        ImGui::AlignTextToFramePadding();
        text_coloured(no_threads_text(s.open_quote.righe[index]), GREY);
    }
    ImGui::SameLine(0.f, pt(10.f));
    if (ImGui::Button("Fili...")) open_thread_window(s, index);
    hover_text("Scegli il filo di ogni colore dal tuo elenco, o scrivilo.");
    if (!any_known) return;
    for (std::size_t i = 0; i < needles.size(); ++i) {
        const NeedleThread& n = needles[i];
        // A colour the file gives without a name keeps its chip.
        Filo shown = n.thread;
        // Three cases: a known thread keeps its name, a colour without a known thread reads "senza
        // nome", and a needle with neither reads "non indicato" and gets the unknown chip.
        if (!n.known) shown.nome = n.coloured ? "senza nome" : "non indicato";
        const std::string name = fmt::format("{}. {}", i + 1, shown.nome);
        // A chip of 16 points, a gap of 4 and the numbered name, plus another gap of 4 and the
        // brand when there is one. This should follow what the chip functions draw, since the
        // wrapping is decided from it.
        const float w = pt(16.f + 4.f) + ImGui::CalcTextSize(name.c_str()).x +
                        (shown.marca.empty() ? 0.f : pt(4.f) + ImGui::CalcTextSize(shown.marca.c_str()).x);
        if (i > 0) same_line_wrapping(w, 8.f);
        ImGui::PushID(static_cast<int>(i));
        ImGui::BeginGroup();
        if (n.coloured)
            thread_chip(i + 1, shown);
        else
            unknown_thread_chip(i + 1);
        ImGui::EndGroup();
        ImGui::PopID();
    }
}

void colour_notes(Riga& line) {
    // The notes can be edited here, so deleting all the text makes the section disappear from the
    // next frame.
    if (line.note_colori.empty()) return;
    if (ImGui::CollapsingHeader("Note colori (dal file .txt)")) {
        ImGui::InputTextMultiline("##notecolori", &line.note_colori, ImVec2(-1.f, multiline_height(3)));
    }
}

// The detail line is always drawn; each note below it appears only when its function returns one.
// The cost is not worked out again here, so an edit made higher up the card shows only once the
// caller passes a new cost.
void breakdown(const LineCost& c, const Listino& l) {
    text(line_detail(c), Size::Body, true, &BLUE, true);
    if (const auto note = minimum_note(c, l)) text_coloured(*note, GREY, true);
    if (const auto note = free_digitizing_note(c)) text_coloured(*note, GREEN, true);
    if (const auto warning = below_cost_warning(c, loss_threshold(l))) text_coloured(*warning, RED, true);
}

}  // namespace

// `index` must be a valid position in the open quote, and `cost` must belong to that same line.
// Prices come from the quote's own list. The early return comes before begin_frame, so it needs no
// end_frame.
void draw_line_card(AppState& s, std::size_t index, const LineCost& cost, LineActions& actions) {
    // Cards outside the scrolled view are only measured, so a long quote stays smooth.
    if (skip_hidden_frame("riga")) return;
    const Design* design = cached_design(s, s.open_quote.righe[index].file);
    Riga& line = s.open_quote.righe[index];
    const Listino& l = s.open_quote.listino;

    begin_frame("riga", colour(palette::LINE_CARD), 6.f);
    header_row(index, line, actions, s.clock());

    if (!line.file.empty()) {
        text_coloured("File: " + std::filesystem::path(line.file).filename().string(), GREY);
        hover_text(line.file);
    }
    if (const ThreadUsage* usage = cached_thread_usage(s, line.file)) {
        text_coloured(thread_estimate_line(*usage), GREY);
        hover_text(kThreadEstimateNote);
    }
    if (const auto warning = size_warning(line)) text_coloured(*warning, ORANGE, true);
    space(4.f);
    if (design != nullptr) {
        // Side by side takes 170 + 10 + 450 = 630 points: a card with 700 puts the details next to
        // the picture, one with 600 leaves them below it.
        paint_design(*design, 170.f, line_drawing_threads(s, index));
        // Beside the details where they have room, else above them.
        if (ImGui::GetContentRegionAvail().x >= pt(170.f + 10.f + kDetailsWidth)) ImGui::SameLine(0.f, pt(10.f));
    }
    // The group keeps every row of the details at its own left edge; without it, the second row
    // would fall back to the card's margin, under the picture. It closes before the breakdown,
    // which then has the card's full width.
    ImGui::BeginGroup();
    data_grid(line);
    supplements(line, l);
    digitizing(line, l);
    garments(line);
    threads(s, index);
    colour_notes(line);
    ImGui::EndGroup();
    space(4.f);
    breakdown(cost, l);
    end_frame();
}

}  // namespace tavolinex::gui
