// The "Fili..." window: the needles of one line on the left, on the right the shop's list to
// pick from, a thread to type, or a CSV file of threads to import.

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "ui/gui/screens.hpp"
#include "ui/gui/style.hpp"
#include "ui/state/palette.hpp"
#include "ui/gui/widgets.hpp"
#include "ui/screens/thread_window.hpp"
#include "ui/state/thread_window_state.hpp"

namespace tavolinex::gui {

namespace {

// Draws the floating thread window: the needle rows on the left and, on the right, either the
// editor for the selected needle or the CSV import. All state lives in `s.thread_window`, whose
// optional `csv` decides which right pane shows, so the panes keep nothing between frames. Most
// clicks are only noted while widgets are being laid out, and the matching state call follows once
// the list, pane or window is closed. The needle list runs first, so a new selection is handed on
// before the right pane is drawn.
constexpr float kWidth = 780.f, kHeight = 560.f;  // points, where the main window has room
// An upper limit: the column also stays within 36% of the available width. With 1000 pixels
// available, 360 is cut to 325 (260 points); with 700 it is 252.
constexpr float kNeedlesWidth = 260.f;

// A colour square in front of a list row, on the row's line.
void chip(const Filo& f, bool known) {
    // The square is 17.5 pixels (14 points times 1.25), centred on the text line, or level with
    // its top when the line is shorter. An unknown colour is drawn as white with a diagonal
    // stroke, so that it can't be taken for white thread.
    const float side = pt(14.f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float line = ImGui::GetTextLineHeight();
    const ImVec2 top(at.x, at.y + std::max(0.f, (line - side) / 2.f));
    const ImVec2 end(top.x + side, top.y + side);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(top, end, known ? rgb(f.rgb[0], f.rgb[1], f.rgb[2]) : IM_COL32_WHITE, pt(3.f));
    dl->AddRect(top, end, colour(palette::CHIP_EDGE), pt(3.f), 0, pt(1.f));
    if (!known)
        dl->AddLine(ImVec2(top.x + pt(3.f), end.y - pt(3.f)), ImVec2(end.x - pt(3.f), top.y + pt(3.f)),
                    colour(palette::CHIP_EDGE), pt(1.f));
    // Draw list calls don't move the layout cursor, so the dummy reserves the square's place. The
    // SameLine after it means the caller's next item lands on this row.
    ImGui::Dummy(ImVec2(side, line));
    ImGui::SameLine(0.f, pt(6.f));
}

// Naming and colour are judged separately: a needle can have a colour but no known thread, and
// then its chip is painted while the text says only the name is missing.
std::string needle_text(const Filo& f, std::size_t i) {
    if (is_known(f)) return thread_label(f);
    return has_colour(f, i) ? "nome non indicato" : "non indicato";
}

void needles(AppState& s, float height) {
    ThreadWindow& w = *s.thread_window;
    ImGui::BeginChild("aghi", ImVec2(std::min(pt(kNeedlesWidth), ImGui::GetContentRegionAvail().x * 0.36f), height), true);
    // Holds the click until the loop is over, so that `select_needle` can't change `w.threads`
    // while it is being walked.
    std::optional<std::size_t> picked;
    for (std::size_t i = 0; i < w.threads.size(); ++i) {
        // Several needles may show the same text, such as "non indicato", and ImGui identifies a
        // row by its label. The index keeps their ids apart.
        ImGui::PushID(static_cast<int>(i));
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(fmt::format("{}.", i + 1).c_str());
        // A fixed column from the pane's left edge, so the chips line up whether the number has
        // one digit or two.
        ImGui::SameLine(pt(30.f));
        chip(w.threads[i], has_colour(w.threads[i], i));
        if (ImGui::Selectable(needle_text(w.threads[i], i).c_str(), w.needle == i)) picked = i;
        ImGui::PopID();
    }
    ImGui::EndChild();
    if (picked) select_needle(s, *picked);
}

void listed(AppState& s, float height) {
    // `shown` holds positions in the full list, not threads. If it is {4, 9}, row 1 shows thread
    // 9, and 9 is what `choose_listed_thread` receives.
    const std::vector<std::size_t> shown = matching_threads(s);
    ImGui::BeginChild("elenco", ImVec2(0.f, height), true);
    std::optional<std::size_t> chosen;
    // An empty list and a search without matches get different messages, because the first calls
    // for adding threads and the second for another search. In both cases the clipper gets zero
    // rows and the loop doesn't run.
    if (s.thread_list.threads.empty()) {
        text_coloured("Il tuo elenco è vuoto: scrivi un filo qui sotto, o importa i fili da un file CSV.", GREY, true);
    } else if (shown.empty()) {
        text_coloured("Nessun filo dell'elenco corrisponde alla ricerca.", GREY, true);
    }
    // Thousands of threads: only the rows in view are laid out.
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(shown.size()));
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            const ShopThread& t = s.thread_list.threads[shown[static_cast<std::size_t>(row)]];
            ImGui::PushID(row);
            chip(to_filo(t), true);
            if (ImGui::Selectable(listed_thread_text(t).c_str())) chosen = shown[static_cast<std::size_t>(row)];
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
    if (chosen) choose_listed_thread(s, *chosen);
}

// The height of the typed thread's part: its title, two rows of fields, the button, a message.
float typed_height() {
    // `needle_editor` takes this off the space left to size the list above, so it must be kept in
    // step with the rows `typed` lays out. The second text line is the room for a message.
    return ImGui::GetTextLineHeightWithSpacing() * 2.f + ImGui::GetFrameHeightWithSpacing() * 3.f + pt(4.f);
}

void typed(AppState& s) {
    ThreadWindow& w = *s.thread_window;
    strong("Oppure scrivilo");
    bool use = false;
    // With this flag a field returns true on Enter, not on each edit, so typing alone doesn't
    // submit the thread.
    const ImGuiInputTextFlags enter = ImGuiInputTextFlags_EnterReturnsTrue;
    const ImGuiStyle& st = ImGui::GetStyle();
    // Two labelled fields a row, the labels in one column so that the fields line up.
    const float label_w = std::max({ImGui::CalcTextSize("Marca").x, ImGui::CalcTextSize("Nome").x}) + st.ItemSpacing.x;
    const float second_w = std::max(ImGui::CalcTextSize("Codice").x, ImGui::CalcTextSize("Colore").x) + st.ItemSpacing.x;
    // What the two label columns and one gap leave is shared by two fields, at least 80 points
    // each. With 600 pixels available, labels of 60 and 70 and a gap of 10, each field gets 230;
    // the second label then starts at x0 + 300 and its field ends exactly at 600.
    const float field_w =
        std::max(pt(80.f), (ImGui::GetContentRegionAvail().x - label_w - second_w - st.ItemSpacing.x) / 2.f);
    const float x0 = ImGui::GetCursorPosX();
    const float x1 = x0 + label_w + field_w + st.ItemSpacing.x;
    // Sets only the horizontal position, so a label for the second column needs a SameLine before
    // it to stay on the row. The column's x also tells which label width to skip before the field.
    const auto label = [&](const char* text, float x) {
        ImGui::SetCursorPosX(x);
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(text);
        ImGui::SameLine(x + (x == x0 ? label_w : second_w));
    };
    label("Marca", x0);
    ImGui::SetNextItemWidth(field_w);
    // The field call stands before `|| use` here and below: the other way round, Enter in one
    // field would short-circuit the later ones and they would not be drawn in that frame.
    use = ImGui::InputTextWithHint("##marca", "Madeira", &w.marca, enter) || use;
    ImGui::SameLine();
    label("Codice", x1);
    ImGui::SetNextItemWidth(field_w);
    use = ImGui::InputTextWithHint("##codice", "1147", &w.codice, enter) || use;
    label("Nome", x0);
    ImGui::SetNextItemWidth(field_w);
    use = ImGui::InputTextWithHint("##nome", "Rosso", &w.nome, enter) || use;
    ImGui::SameLine();
    label("Colore", x1);
    // Typed as #RRGGBB or R;G;B, or picked on the colour square beside it.
    const auto parsed = parse_colour_text(w.colour);
    // Mid grey is what the square shows while the text is empty or can't be parsed.
    float picked[3] = {0.5f, 0.5f, 0.5f};
    if (parsed)
        for (int k = 0; k < 3; ++k) picked[k] = static_cast<float>((*parsed)[static_cast<std::size_t>(k)]) / 255.f;
    ImGui::SetNextItemWidth(std::max(pt(60.f), field_w - ImGui::GetFrameHeight() - st.ItemInnerSpacing.x));
    use = ImGui::InputTextWithHint("##colore", "#C81E1E", &w.colour, enter) || use;
    ImGui::SameLine(0.f, st.ItemInnerSpacing.x);
    // The text is the only store of the colour: a pick is written back as text, and the next frame
    // parses it again for the square. Picking doesn't submit the thread.
    if (ImGui::ColorEdit3("##tavolozza", picked, ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel)) {
        // Rounding makes the trip through floats exact: 200 / 255 is about 0.784, which comes back
        // as 200, or C8, where cutting off could give 199. The clamp keeps each part at two hex
        // digits.
        const auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
        w.colour = fmt::format("#{:02X}{:02X}{:02X}", byte(picked[0]), byte(picked[1]), byte(picked[2]));
    }
    hover_text("Scegli il colore, o scrivilo nel campo accanto.");
    if (ImGui::Button("Usa questo filo")) use = true;
    hover_text("Il filo va al colore scelto a sinistra ed entra nel tuo elenco.");
    // One call per frame, however many of the fields and the button reported.
    if (use) use_typed_thread(s);
}

void needle_editor(AppState& s, float height) {
    ThreadWindow& w = *s.thread_window;
    ImGui::BeginChild("scelta", ImVec2(0.f, height), false);
    // Without a needle at this index the heading and the reset button are left out, while the list
    // and the typed fields are still drawn.
    if (w.needle < w.threads.size()) {
        ImGui::AlignTextToFramePadding();
        strong(fmt::format("Colore {}:", w.needle + 1));
        ImGui::SameLine();
        chip(w.threads[w.needle], has_colour(w.threads[w.needle], w.needle));
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(needle_text(w.threads[w.needle], w.needle).c_str());
        ImGui::SameLine(0.f, pt(12.f));
        const std::string reset = reset_needle_label(s);
        // Acts at once, in the middle of the pane. `w` is still used below for the search field,
        // so this call must leave `s.thread_window` in place.
        if (ImGui::Button(reset.c_str())) reset_needle_thread(s);
    }
    space(4.f);
    strong("Dal tuo elenco");
    ImGui::SetNextItemWidth(-1.f);
    ImGui::InputTextWithHint("##cerca", "cerca per marca, codice o nome", &w.search);
    // The list takes what the typed part leaves, but at least 80 points (100 pixels); in a very
    // low window the pane scrolls instead.
    listed(s, std::max(pt(80.f), ImGui::GetContentRegionAvail().y - typed_height()));
    space(4.f);
    typed(s);
    // Read after the list and the typed part have run their actions, so a message they set shows
    // in this same frame.
    if (!s.thread_window->message.empty())
        text_coloured(s.thread_window->message, s.thread_window->message_is_error ? RED : GREEN, true);
    ImGui::EndChild();
}

void csv_import(AppState& s, float height) {
    // The caller has checked that `csv` is set. `c` refers into it, which is why the three actions
    // wait until the end, when nothing uses `c` any more.
    ThreadCsvImport& c = *s.thread_window->csv;
    ImGui::BeginChild("csv", ImVec2(0.f, height), false);
    strong("Importa fili da un file CSV");
    text_coloured(
        "Una riga per filo: marca;codice;nome;R;G;B, per esempio Madeira;1147;Rosso;200;30;30. La prima riga può "
        "essere l'intestazione delle colonne.",
        GREY, true);
    space(4.f);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("File");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(std::max(pt(160.f), ImGui::GetContentRegionAvail().x - pt(120.f)));
    bool read = ImGui::InputTextWithHint("##csv", "~/Documenti/fili.csv", &c.path, ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::SameLine();
    // Enter in the path field and the button do the same. The button is named first so that it is
    // drawn even when Enter was pressed.
    read = ImGui::Button("Leggi il file") || read;
    if (!c.message.empty()) text_coloured(c.message, c.message_is_error ? RED : GREEN, true);
    bool add = false;
    // Until a file has been read there are no rows and no add button, only the way back.
    if (c.read) {
        const float rows_h = std::max(pt(80.f), ImGui::GetContentRegionAvail().y - ImGui::GetFrameHeightWithSpacing() - pt(6.f));
        ImGui::BeginChild("righe", ImVec2(0.f, rows_h), true);
        if (!c.read->refused.empty()) {
            strong("Righe scartate");
            // These lines wrap and may differ in height, so they are all laid out; the clipper
            // used for the accepted rows counts on equal heights.
            for (const RefusedRow& row : c.read->refused) text_coloured(refused_row_text(row), RED, true);
            if (c.read->more_refused > 0)
                text_coloured(fmt::format("... e altre {}.", c.read->more_refused), RED, true);
            space(4.f);
        }
        if (!c.read->taken.empty()) {
            strong("Fili da aggiungere");
            ImGuiListClipper clipper;
            clipper.Begin(static_cast<int>(c.read->taken.size()));
            while (clipper.Step())
                for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
                    const ShopThread& t = c.read->taken[static_cast<std::size_t>(row)];
                    chip(to_filo(t), true);
                    ImGui::TextUnformatted(listed_thread_text(t).c_str());
                }
        }
        ImGui::EndChild();
        // With no accepted row the button is greyed, so `add` can only become true when there is
        // something to add.
        ImGui::BeginDisabled(c.read->taken.empty());
        add = ImGui::Button("Aggiungi al mio elenco");
        ImGui::EndDisabled();
        ImGui::SameLine();
    }
    const bool back = ImGui::Button("Torna ai colori");
    ImGui::EndChild();
    if (read) read_thread_csv_file(s);
    if (add) add_thread_csv(s);
    if (back) close_thread_csv(s);
}

}  // namespace

void draw_thread_window(AppState& s) {
    if (!keep_thread_window(s)) return;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // Work area less 8 points (10 pixels). In one of 1000 x 650 the room is 990 x 640, so the
    // wanted 975 x 700 opens as 975 x 640.
    const ImVec2 room(vp->WorkSize.x - pt(8.f), vp->WorkSize.y - pt(8.f));
    ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(std::min(pt(kWidth), room.x), std::min(pt(kHeight), room.y)), ImGuiCond_Appearing);
    // The least size shrinks to the room when that is smaller, and the greatest never falls below
    // 560 x 400 points, so the limits can't cross in a small main window.
    ImGui::SetNextWindowSizeConstraints(ImVec2(std::min(pt(560.f), room.x), std::min(pt(400.f), room.y)),
                                        ImVec2(std::max(pt(560.f), room.x), std::max(pt(400.f), room.y)));
    bool open = true;
    bool done = false, cancel = false, import = false;
    // ImGui takes the id from the part after ###, so the title may change while the window keeps
    // its place and size.
    const std::string title = thread_window_title(s) + "###fili";
    if (ImGui::Begin(title.c_str(), &open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        keep_inside_main_window();
        // Under the two columns: a little space and the row of buttons.
        const float bottom = pt(2.f) + ImGui::GetStyle().ItemSpacing.y * 2.f + ImGui::GetFrameHeight();
        const float height = std::max(pt(200.f), ImGui::GetContentRegionAvail().y - bottom);
        needles(s, height);
        ImGui::SameLine();
        if (s.thread_window->csv)
            csv_import(s, height);
        else
            needle_editor(s, height);
        space(2.f);
        // The panes above have already run their actions, so the window's state is tested again
        // before it is read.
        ImGui::BeginDisabled(s.thread_window && s.thread_window->csv.has_value());
        import = ImGui::Button("Importa fili da CSV...");
        ImGui::EndDisabled();
        const ImGuiStyle& st = ImGui::GetStyle();
        // Two labels, four side paddings and one gap. Labels of 40 and 55, padding 5 and gap 10
        // make 125 pixels, which the next step keeps free at the right edge unless the import
        // button already reaches further.
        const float buttons = ImGui::CalcTextSize("Fatto").x + ImGui::CalcTextSize("Annulla").x +
                              st.FramePadding.x * 4.f + st.ItemSpacing.x;
        ImGui::SameLine();
        ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - buttons));
        done = ImGui::Button("Fatto");
        ImGui::SameLine();
        cancel = ImGui::Button("Annulla");
    }
    // ImGui wants End even when Begin returned false; the flags are then still false.
    ImGui::End();
    if (import) open_thread_csv(s);
    if (done) finish_thread_window(s);
    // The title bar's cross counts as "Annulla", not as "Fatto".
    if (cancel || !open) cancel_thread_window(s);
}

}  // namespace tavolinex::gui
