// The price list and settings screen: two columns of fields over the working copy, and the
// save bar.

#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "costing/calcolo.hpp"
#include "ui/commands/email.hpp"
#include "ui/commands/follow_up.hpp"
#include "ui/commands/printing.hpp"
#include "ui/commands/shop_logo.hpp"
#include "ui/gui/screens.hpp"
#include "ui/gui/style.hpp"
#include "ui/gui/widgets.hpp"
#include "ui/gui/wrapped_field.hpp"
#include "ui/screens/customers_screen.hpp"
#include "ui/screens/fields.hpp"
#include "ui/screens/settings_screen.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/unsaved_work.hpp"

namespace tavolinex::gui {

namespace {

// Adds the same gap above and below each section title, so callers need no spacing of their own
// around it.
void heading(const char* s) {
    space(10.f);
    strong(s, Size::S18, &BLUE);
    space(2.f);
}

// A two-column grid of labelled fields.
// With `fill`, the field column takes the rest of the width (for text fields).
bool begin_grid(const char* id, bool fill = false) {
    // The padding is pushed before BeginTable, which reads it when the table starts, and stays
    // pushed until end_grid pops it. When the table does not open, the caller skips end_grid, so
    // the pop has to happen here or the style stack would be left unbalanced.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(pt(5.f), pt(3.f)));
    const bool open = ImGui::BeginTable(id, 2, ImGuiTableFlags_SizingFixedFit);
    if (!open) {
        ImGui::PopStyleVar();
        return false;
    }
    // Columns must be declared before the first cell. Without `fill`, both columns shrink to their
    // content. The two names are only identifiers here, since no header row is drawn.
    if (fill) {
        ImGui::TableSetupColumn("etichetta", ImGuiTableColumnFlags_WidthFixed);
        ImGui::TableSetupColumn("campo", ImGuiTableColumnFlags_WidthStretch);
    }
    return true;
}
// Call it only after begin_grid returned true: it closes the table and takes back the padding
// pushed there.
void end_grid() {
    ImGui::EndTable();
    ImGui::PopStyleVar();
}
// Starts a row by moving to the next cell, draws the label, then moves on to the field's cell.
// With two columns the first move wraps to a new row, so whatever is drawn before the next label
// stays in the field's cell.
void grid_label(const char* label) {
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::TableNextColumn();
}

// The company header's rows: a grid of labels beside their fields where the column has room
// for both, else each label above its field, so that the fields (the shop's name, the lines
// under it) keep a useful width in a small window.
struct HeaderRows {
    // True when labels go above the fields; no table and no style change are open in that case.
    bool stacked = false;
    // Whether the rows may be drawn. Only then must end_header_rows be called.
    bool open = false;
};
// Chooses the layout from the longest label and the room available. With pt(1) at one pixel, a
// longest label of 150 and an item spacing of 8, a column of 500 leaves 500 - 150 - 20 - 8 = 322
// for the field and the grid is used; a column of 470 leaves 292, under 300, and the labels are
// stacked.
HeaderRows begin_header_rows(const char* id, std::initializer_list<const char*> labels) {
    float longest = 0.f;
    for (const char* label : labels) longest = std::max(longest, ImGui::CalcTextSize(label).x);
    const ImGuiStyle& style = ImGui::GetStyle();
    // The four paddings are the left and right ones of two cells. The 5 points repeat the
    // horizontal cell padding set in begin_grid, so the two values must change together.
    const float field = ImGui::GetContentRegionAvail().x - longest - 4.f * pt(5.f) - style.ItemSpacing.x;
    HeaderRows rows;
    rows.stacked = field < pt(300.f);
    // The short circuit keeps begin_grid from running in the stacked layout, which is why
    // end_header_rows closes nothing there.
    rows.open = rows.stacked || begin_grid(id, true);
    return rows;
}
void header_label(const HeaderRows& rows, const char* label) {
    if (!rows.stacked) {
        grid_label(label);
        return;
    }
    space(3.f);
    ImGui::TextUnformatted(label);
}
void end_header_rows(const HeaderRows& rows) {
    if (!rows.stacked) end_grid();
}

void euro_row(const char* label, double* value) {
    grid_label(label);
    money_field(label, value);
}

// `decimals` is one unless the caller says otherwise; the stitches per hour pass 0 to be shown as
// whole numbers.
void number_row(const char* label, double* value, const NumberRange& r, int decimals = 1) {
    grid_label(label);
    number_field(label, value, FieldFormat{FieldKind::Number, r.lo, r.hi, decimals, ""});
}

void count_row(const char* label, std::uint32_t* value, const CountRange& r) {
    grid_label(label);
    count_field(label, value, r.lo, r.hi, 110.f);
}

// Kept in the program's own file and written at once: not part of the working copy.
void send_and_print(AppState& s) {
    // Asks for the list when there is none yet, not on every frame. The code below dereferences
    // s.printers without checking, so this has to come first.
    if (!s.printers) refresh_printers(s);
    heading("Invio e stampa");
    if (begin_grid("invio", true)) {
        grid_label("Stampante");
        ImGui::SetNextItemWidth(-FLT_MIN);
        const PrinterChoice choice = printer_choice(s);
        // Stays unset unless an entry is clicked in this frame, which keeps "no click" apart from
        // picking the default printer. It holds its own copy of the name, not a reference into the
        // list.
        std::optional<std::string> chosen;
        if (ImGui::BeginCombo("##stampante", printer_choice_text(s).c_str(), ImGuiComboFlags_HeightLarge)) {
            if (ImGui::Selectable(default_printer_text(s).c_str(), choice.stampante.empty())) chosen = "";
            for (std::size_t i = 0; i < s.printers->names.size(); ++i) {
                // The index keeps entries apart even when two printers have the same name.
                ImGui::PushID(static_cast<int>(i));
                const std::string& name = s.printers->names[i];
                if (ImGui::Selectable(name.c_str(), name == choice.stampante)) chosen = name;
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        grid_label("");
        // The click is only noted here; the search runs once the table is closed.
        const bool search = ImGui::Button("Cerca le stampanti");
        grid_label("Copie");
        std::uint32_t copies = choice.copie;
        // The field edits a local copy, and the setter runs only if the number really differs.
        // Typing 2 over a stored 2 therefore saves nothing.
        if (count_field("copie", &copies, 1, 99, 110.f) && copies != choice.copie) set_copies(s, copies);
        grid_label("Da sollecitare dopo (giorni)");
        std::uint32_t days = follow_up_days(s);
        if (count_field("sollecito", &days, 1, 365, 110.f) && days != follow_up_days(s)) set_follow_up_days(s, days);
        end_grid();
        if (chosen) set_printer(s, *chosen);
        if (search) refresh_printers(s);
    }
    // Read after a search requested in this frame, so the message belongs to the latest attempt.
    // It also stands outside the grid, so it shows even when the grid does not open.
    if (!s.printers->error.empty())
        text_coloured(fmt::format("Elenco delle stampanti non disponibile: {}", s.printers->error), ORANGE, true);
    text_coloured("Si salvano subito, senza \"Salva\"; stampante e copie valgono per questo computer.", GREY, true);
}

// Edits the discount bands in place, one row each. A removal is only noted in `removals`, because
// erasing here would shift the elements under the running loop and under `f`; draw_settings
// applies it at the end.
void bands(std::vector<Fascia>& sconti, ListRemovals& removals) {
    space(6.f);
    strong("Sconti per quantità");
    for (std::size_t i = 0; i < sconti.size(); ++i) {
        Fascia& f = sconti[i];
        // Every row uses the same labels, so the index is what keeps their fields and buttons
        // distinct.
        ImGui::PushID(static_cast<int>(i));
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("da");
        ImGui::SameLine();
        count_field("da", &f.da_pezzi, DA_PEZZI_RANGE.lo, DA_PEZZI_RANGE.hi, 80.f);
        ImGui::SameLine();
        ImGui::TextUnformatted("pezzi:");
        ImGui::SameLine();
        number_field("sconto", &f.sconto, FieldFormat{FieldKind::Number, SCONTO_RANGE.lo, SCONTO_RANGE.hi, 1, " %"},
                     80.f);
        ImGui::SameLine();
        if (ImGui::SmallButton("togli")) removals.sconti = i;
        ImGui::PopID();
    }
    // Adding comes after the loop: growing the vector may move its elements, and no reference to
    // one is in use any more.
    if (ImGui::Button("+ fascia")) add_band(sconti);
}

// Shared by the supplements and the flat prices. As in bands, edits go straight into the list,
// while a removal is left in `removal` for later.
void items(const char* id, std::vector<Voce>& list, std::optional<std::size_t>& removal) {
    // Both lists have a row 0 with the same "##nome" field, so the list's own id must come before
    // the row index or the two would clash in ImGui.
    ImGui::PushID(id);
    for (std::size_t i = 0; i < list.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        ImGui::SetNextItemWidth(pt(170.f));
        ImGui::InputText("##nome", &list[i].nome);
        ImGui::SameLine();
        money_field("prezzo", &list[i].prezzo);
        ImGui::SameLine();
        if (ImGui::SmallButton("togli")) removal = i;
        ImGui::PopID();
    }
    if (ImGui::Button("+ voce")) add_item(list);
    ImGui::PopID();
}

// Binds its fields directly to the price list inside s.settings_edit, so what is typed lands in
// the working copy and not in the saved settings.
void left_column(AppState& s, ListRemovals& removals) {
    Listino& l = s.settings_edit.listino;
    heading("Esecuzione del ricamo");
    if (begin_grid("esecuzione")) {
        euro_row("Tariffa ogni 1.000 punti", &l.tariffa_1000);
        euro_row("Minimo per posizione", &l.minimo_posizione);
        euro_row("Avvio e incornicio (a posizione)", &l.avvio_incornicio);
        euro_row("Cambio colore", &l.costo_cambio);
        euro_row("Minimo ordine", &l.minimo_ordine);
        number_row("IVA %", &l.iva, IVA_RANGE);
        end_grid();
    }
    // The bands and supplements stay outside the grids because their rows hold several widgets
    // side by side, placed with SameLine.
    bands(l.sconti, removals);
    space(6.f);
    strong("Supplementi per posizione");
    items("supplementi", l.supplementi, removals.supplementi);

    heading("Costi interni (per il margine)");
    if (begin_grid("costi")) {
        number_row("Punti all'ora (per testa)", &l.punti_ora, PUNTI_ORA_RANGE, 0);
        euro_row("Costo orario macchina + operatore", &l.costo_orario);
        euro_row("Filo ogni 1.000 punti", &l.filo_1000);
        euro_row("Stabilizzatore a posizione", &l.stabilizzatore);
        number_row("Minuti per cambio colore", &l.min_cambio, MIN_CAMBIO_RANGE);
        number_row("Minuti di incornicio a posizione", &l.min_incornicio, MIN_INCORNICIO_RANGE);
        end_grid();
    }
    text_coloured(live_loss_threshold_text(s), ORANGE);
}

// What the logo row asks for, carried out after the grid.
struct LogoClicks {
    bool choose = false;  // Enter in the field
    bool browse = false;  // "Scegli il logo..."
    // Can be set only while a picture is shown, since the button is drawn only then.
    bool remove = false;
};

// The logo in the company header's grid: its picture (or why there is none), the field for a
// picture's path with "Scegli il logo...", and "Togli il logo".
void logo_row(AppState& s, const HeaderRows& rows, LogoClicks& clicks) {
    // Reads the logo when it has not been read yet, so that drawing does not go back to the file
    // on every frame.
    if (!s.shop_logo.read) refresh_shop_logo(s);
    ShopLogoView& v = s.shop_logo;
    header_label(rows, "Logo");
    const ImGuiStyle& style = ImGui::GetStyle();
    // The width ImGui gives a button by default: its text plus the frame padding on both sides. It
    // is needed before the button is drawn, to decide where it goes.
    const auto button_width = [&](const char* label) {
        return ImGui::CalcTextSize(label).x + 2.f * style.FramePadding.x;
    };
    // The column is narrow in a small window: a button goes under what it follows when the
    // two would not fit side by side.
    const float column = ImGui::GetContentRegionAvail().x;
    if (v.picture) {
        const float button = button_width("Togli il logo");
        const bool beside = column - button - style.ItemSpacing.x >= pt(120.f);
        // Dividing by pt(1) turns pixels into points, the unit of the 200 and 60 limits below.
        // With pt(1) at one pixel, a column of 300, a button of 90 and a spacing of 8 leave 202,
        // so the button fits beside and the picture gets at most 194. A column of 200 leaves 102,
        // under 120: the button goes below and the picture may take 192.
        const float room = (beside ? column - button - style.ItemSpacing.x : column) / pt(1.f) - 8.f;
        logo_picture(s, *v.picture, std::min(200.f, room), 60.f);
        clicks.remove = beside ? button_beside_picture("Togli il logo") : ImGui::Button("Togli il logo");
    } else if (!v.problem.empty()) {
        text_coloured(fmt::format("{} Scegli di nuovo il logo: finché non c'è, i documenti escono senza.", v.problem),
                      RED, true);
    } else {
        ImGui::AlignTextToFramePadding();
        text_coloured("Nessun logo: i documenti hanno solo il nome e le righe della ditta.", GREY, true);
    }
    const char* choose = "Scegli il logo...";
    const float button = button_width(choose);
    // The same test for the path field, which needs at least 150 points beside the button. When it
    // fails, the field takes the whole column and the missing SameLine lets the button drop below
    // it.
    const bool beside = column - button - style.ItemSpacing.x >= pt(150.f);
    ImGui::SetNextItemWidth(beside ? column - button - style.ItemSpacing.x : -FLT_MIN);
    // With EnterReturnsTrue the field reports true on Enter and not at each keystroke, so a
    // half-typed path is not acted on.
    if (ImGui::InputTextWithHint("##logo", "percorso del file", &v.path_input,
                                 ImGuiInputTextFlags_EnterReturnsTrue))
        clicks.choose = true;
    if (beside) ImGui::SameLine();
    if (ImGui::Button(choose)) clicks.browse = true;
    text_coloured("PNG o JPEG: scegli il file, scrivi dov'è e premi Invio, o trascinalo sulla finestra. Si salva "
                  "subito, senza \"Salva\".",
                  GREY, true);
}

// Like left_column, it edits the working copy in place. The logo and the sending and printing
// section are the exceptions: they act at once, apart from "Salva".
void right_column(AppState& s, ListRemovals& removals) {
    Impostazioni& e = s.settings_edit;
    Listino& l = e.listino;
    heading("Puntatura");
    if (begin_grid("puntatura")) {
        euro_row("A punti: ogni 1.000 punti", &l.punt_tariffa_1000);
        euro_row("A punti: minimo", &l.punt_minimo);
        euro_row("Prova o modifica", &l.prezzo_modifica);
        count_row("Gratis da (pezzi, 0 = mai)", &l.punt_gratis_da, PUNT_GRATIS_DA_RANGE);
        end_grid();
    }
    space(6.f);
    strong("Forfait");
    items("forfait", l.forfait, removals.forfait);

    heading("Preventivo in PDF");
    // The starting header is nobody's: the documents leave it out, and this says why.
    if (is_starting_ditta(e.ditta))
        text_coloured("Nome, righe e piè di pagina sono un esempio: finché non scrivi quelli della tua ditta, i "
                      "documenti escono senza intestazione.",
                      ORANGE, true);
    ImGui::Checkbox("Intestazione della ditta in cima (spento = foglio bianco)", &e.intestazione);
    const float w = -FLT_MIN;
    LogoClicks logo;
    // One constant for the width measurement, the label and the field, so the three cannot drift
    // apart.
    const char* const validity = "Validità (giorni, 0 = non scrivere)";
    // These are the labels drawn below. A longer one added there but not here would be left out of
    // the measurement, and the grid could be chosen with too little room for the fields.
    if (const HeaderRows rows =
            begin_header_rows("pdf", {"Nome ditta", "Righe sotto il nome", "Logo", "Piè di pagina",
                                      "Note fisse in fondo", validity, "Lettera del numero", "Cartella dei PDF"});
        rows.open) {
        header_label(rows, "Nome ditta");
        ImGui::SetNextItemWidth(w);
        ImGui::InputText("##ditta", &e.ditta.nome);
        header_label(rows, "Righe sotto il nome");
        wrapped_text_field("##righe", &e.ditta.righe, ImVec2(w, multiline_height(3)));
        logo_row(s, rows, logo);
        header_label(rows, "Piè di pagina");
        ImGui::SetNextItemWidth(w);
        ImGui::InputText("##piede", &e.ditta.piede);
        header_label(rows, "Note fisse in fondo");
        wrapped_text_field("##notefisse", &e.note_fisse, ImVec2(w, multiline_height(3)));
        header_label(rows, validity);
        count_field(validity, &e.validita_giorni, VALIDITA_RANGE.lo, VALIDITA_RANGE.hi, 110.f);
        header_label(rows, "Lettera del numero");
        ImGui::SetNextItemWidth(pt(60.f));
        ImGui::InputText("##prefisso", &e.prefisso);
        ImGui::SameLine();
        ImGui::AlignTextToFramePadding();
        text_coloured(prefix_hint(s), GREY);
        header_label(rows, "Cartella dei PDF");
        ImGui::SetNextItemWidth(w);
        ImGui::InputTextWithHint("##cartellapdf", pdf_folder_hint(s).c_str(), &e.cartella_pdf);
        end_header_rows(rows);
    }
    // The logo's actions wait until the rows are closed. If the rows did not open, all three flags
    // are still false and nothing runs.
    if (logo.choose) choose_shop_logo(s);
    if (logo.browse) open_logo_picker(s);
    if (logo.remove) drop_shop_logo(s);

    heading("Collegamento con Filoventa e Guidatela");
    // The box does not lock the folder field below, which can be filled in while the exchange is
    // off.
    ImGui::Checkbox("Usa la cartella di scambio", &e.usa_scambio);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Cartella");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1.f);
    ImGui::InputTextWithHint("##cartellascambio", exchange_folder_hint(s).c_str(), &e.cartella_scambio);
    text_coloured(
        "Dentro ci sono DA_PREVENTIVARE (ricami da Filoventa) e PER_MACCHINA (ricami per Guidatela). Il file "
        "LEGGIMI_SCAMBIO.txt spiega come funziona.",
        GREY, true);

    send_and_print(s);
}

}  // namespace

// Draws the whole page in one scrolling area: two columns over the working copy, then the fiscal
// and machine sections at full width. List removals are collected on the way and carried out last.
void draw_settings(AppState& s) {
    ListRemovals removals;
    // A zero size takes all the room left. EndChild must follow whatever BeginChild returns, so
    // the result is not tested.
    ImGui::BeginChild("impostazioni", ImVec2(0.f, 0.f), false);
    // Until the first save, the screen shows starting values in place of an unusable file.
    if (!s.store.settings_problem.empty()) {
        space(4.f);
        text_coloured(s.store.settings_problem, RED, true);
    }
    // Gives both columns the same width whatever they contain; right_column's header rows choose
    // their layout from that width.
    if (ImGui::BeginTable("colonne", 2, ImGuiTableFlags_SizingStretchSame)) {
        ImGui::TableNextColumn();
        left_column(s, removals);
        ImGui::TableNextColumn();
        right_column(s, removals);
        ImGui::EndTable();
    }
    draw_shop_fiscal_data(s);
    draw_machine_settings(s);
    space(10.f);
    text(data_folder_text(s), Size::Body, false, &GREY, true);
    space(10.f);
    ImGui::EndChild();
    // Only here have the loops over the lists finished, so elements can be erased without
    // disturbing a row still being drawn.
    apply_list_removals(s, removals);
}

// Asks for the state of the working copy once, so the buttons and the notice agree within a frame.
// Clicks are noted first and carried out after the bar is drawn.
void draw_settings_bar(AppState& s) {
    const bool changed = settings_changed(s);
    FontScope f(Size::S15);
    // While nothing has changed, "Salva" and "Annulla le modifiche" are greyed out and their
    // buttons return false. The matching EndDisabled runs in both cases.
    ImGui::BeginDisabled(!changed);
    const bool save = ImGui::Button("Salva");
    hover_text("Salva il listino e le impostazioni (Ctrl+S)");
    ImGui::SameLine();
    const bool discard = ImGui::Button("Annulla le modifiche");
    ImGui::EndDisabled();
    ImGui::SameLine();
    // Outside the disabled part, because going back to the starting prices makes sense even with
    // nothing left to save.
    const bool reset = ImGui::Button("Rimetti i valori di partenza del listino");
    if (changed) {
        ImGui::SameLine(0.f, pt(16.f));
        ImGui::AlignTextToFramePadding();
        text_coloured("Modifiche non salvate", ORANGE);
    }
    if (save) save_settings_edit(s);
    if (discard) discard_settings_edit(s);
    if (reset) ask_reset_price_list(s);
}

}  // namespace tavolinex::gui
