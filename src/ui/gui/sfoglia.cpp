// The "Apri un ricamo" window: folders and designs of one folder with thumbnails drawn in the
// background, the selected design large, shortcuts and memorised folders. The same window,
// titled "Scegli il logo", shows pictures for the shop's logo.

#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "util/text.hpp"
#include "ui/gui/screens.hpp"
#include "ui/gui/shell.hpp"
#include "ui/gui/style.hpp"
#include "ui/state/palette.hpp"
#include "ui/gui/widgets.hpp"
#include "ui/screens/shell.hpp"
#include "ui/sfoglia/sfoglia.hpp"

namespace tavolinex::gui {

namespace {

// The text colour of a memorised folder's button when its `missing` flag is set; `memorised_row`
// pushes it around that one button.
const ImVec4 MISSING = colourv(palette::MISSING_FOLDER);
constexpr float kRowThumb = 48.f;  // thumbnail side in the list, points

// Textures travel as 64-bit integers. The step through `uintptr_t` brings the number to pointer
// width before it becomes ImGui's handle.
ImTextureID as_texture(std::uint64_t id) {
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id));
}

// The folder sign, drawn: the font has no glyph above U+FFFF.
void folder_icon(float side) {
    // Screen coordinates, because the draw list works in them. For a side of 48 the folder is
    // 35.52 high and starts 6.24 below the cursor, centred in its square. Its tab is 21.6 wide and
    // 8.88 deep while the body begins at 5.33, so the two overlap and no gap shows between them.
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float w = side, h = side * 0.74f, top = p.y + (side - h) / 2.f;
    const ImU32 fill = colour(palette::FOLDER_FILL), edge = colour(palette::FOLDER_EDGE);
    dl->AddRectFilled(ImVec2(p.x, top), ImVec2(p.x + w * 0.45f, top + h * 0.25f), fill, side * 0.08f);
    dl->AddRectFilled(ImVec2(p.x, top + h * 0.15f), ImVec2(p.x + w, top + h), fill, side * 0.08f);
    dl->AddRect(ImVec2(p.x, top + h * 0.15f), ImVec2(p.x + w, top + h), edge, side * 0.08f, 0, 1.f);
    // Draw-list shapes take no room in the layout; this empty item claims the square, so that what
    // follows is placed beside or below it.
    ImGui::Dummy(ImVec2(side, side));
}

// A name cut with a trailing "…" to fit `width` pixels.
std::string shortened(const std::string& s, float width) {
    return fitted_text(s, width, "…");
}

void navigation_row(Sfoglia& b) {
    if (ImGui::Button("⬆")) go_to_parent(b);
    hover_text("Cartella superiore");
    ImGui::SameLine();
    if (ImGui::Button("⟳")) refresh_folder(b);
    hover_text("Aggiorna");
    ImGui::SameLine();
    // The shortcuts' width is measured first, as label, padding on both sides and spacing, because
    // the path field stands before them and takes what they leave. With 700 pixels free and 250 of
    // shortcuts it gets 450; it never goes below 200 points.
    float shortcuts_w = 0.f;
    for (const Shortcut& sc : b.shortcuts)
        shortcuts_w += ImGui::CalcTextSize(sc.label.c_str()).x + ImGui::GetStyle().FramePadding.x * 2.f +
                       ImGui::GetStyle().ItemSpacing.x;
    ImGui::SetNextItemWidth(std::max(pt(200.f), ImGui::GetContentRegionAvail().x - shortcuts_w));
    if (ImGui::InputText("##percorso", &b.path_input, ImGuiInputTextFlags_EnterReturnsTrue)) submit_path_field(b);
    // The click is kept as a copy of the path and acted on after the loop, because `enter_folder`
    // may change the state whose `shortcuts` are being walked.
    std::optional<std::filesystem::path> go;
    for (std::size_t i = 0; i < b.shortcuts.size(); ++i) {
        ImGui::SameLine();
        // The index keeps two shortcuts with the same label apart, since ImGui derives a button's
        // identity from its label.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Button(b.shortcuts[i].label.c_str())) go = b.shortcuts[i].path;
        ImGui::PopID();
    }
    if (go) enter_folder(b, *go);
}

void memorised_row(Sfoglia& b) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Le mie cartelle:");
    // Holds the number of the folder clicked, not a reference to its button, so that
    // `open_memorised` runs once the loop over `memorised_buttons` is over.
    std::optional<std::uint32_t> open;
    if (b.memorised_buttons.empty()) {
        ImGui::SameLine();
        text_coloured("nessuna", GREY);
    }
    for (const MemorisedButton& m : b.memorised_buttons) {
        ImGui::SameLine();
        ImGui::PushID(static_cast<int>(m.number));
        // Pushed and popped under the same condition: a pop without its push would unbalance
        // ImGui's style stack.
        if (m.missing) ImGui::PushStyleColor(ImGuiCol_Text, MISSING);
        if (ImGui::Button(m.label.c_str())) open = m.number;
        if (m.missing) ImGui::PopStyleColor();
        hover_text(m.hover);
        ImGui::PopID();
    }
    ImGui::SameLine(0.f, pt(16.f));
    if (ImGui::Button("➕ Memorizza questa cartella")) open_memorise_form(b);
    hover_text(memorise_button_hover(b));
    ImGui::SameLine();
    if (ImGui::Button("✏ Sistema…")) open_folder_editor(b);
    hover_text(EDIT_FOLDERS_HOVER);
    if (open) open_memorised(b, *open);
}

// Draws the form only while `b.memorise_form` holds one. The fields write straight into it, so the
// warning, asked for after them, already takes account of what was typed in this frame.
void memorise_form(Sfoglia& b) {
    if (!b.memorise_form) return;
    begin_frame("memorizza", colour(palette::NOTE), 6.f);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Nome");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(pt(220.f));
    ImGui::InputText("##nome", &b.memorise_form->name);
    ImGui::SameLine();
    ImGui::TextUnformatted("Numero");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(pt(120.f));
    ImGui::InputTextWithHint("##numero", memorise_number_hint().c_str(), &b.memorise_form->number);
    if (const auto warning = memorise_warning(b)) {
        ImGui::SameLine();
        text_coloured(*warning, ORANGE);
    }
    ImGui::SameLine();
    // Both answers are only noted here and carried out after `end_frame`, so that the frame is
    // closed and the fields are done with the form before it can go away.
    const bool ok = ImGui::Button("✔ Memorizza");
    ImGui::SameLine();
    const bool cancel = ImGui::Button("✖ Annulla");
    end_frame();
    if (ok) confirm_memorise(b);
    if (cancel) close_memorise_form(b);
}

// Draws the list with only its visible rows, leaving 300 points at the right for `selected_panel`.
// Each row is one wide selectable with the thumbnail and name laid over it, so a click anywhere on
// the row counts.
void entries(Sfoglia& b, float height) {
    ImGui::BeginChild("voci", ImVec2(ImGui::GetContentRegionAvail().x - pt(300.f), height), true);
    // A new generation sends the list back to the top once. Recording it at once matters:
    // otherwise every frame would undo the user's scrolling.
    if (b.shown_generation != b.generation) {
        ImGui::SetScrollY(0.f);
        b.shown_generation = b.generation;
    }
    if (const auto empty = empty_listing_text(b)) text_coloured(*empty, GREY);
    // The index of the clicked row and whether it was a double click.
    std::optional<std::pair<std::size_t, bool>> click;
    const float row_h = pt(kRowThumb + 4.f);
    const float name_w = ImGui::GetContentRegionAvail().x - pt(kRowThumb + 12.f);
    ImGuiListClipper clipper;
    // The clipper works out the visible rows from a single height, so every row must advance by
    // exactly this much: 52 points plus the item spacing. A row of another height would make the
    // scrolling drift.
    clipper.Begin(static_cast<int>(b.entries.size()), row_h + ImGui::GetStyle().ItemSpacing.y);
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const FolderEntry& e = b.entries[static_cast<std::size_t>(i)];
            ImGui::PushID(i);
            const ImVec2 start = ImGui::GetCursorPos();
            const bool selected = b.selected && *b.selected == e.path;
            // With double clicks allowed, the selectable reports both the first click and the
            // second press, so a double click reaches `click_entry` twice: first with false, then
            // with true.
            if (ImGui::Selectable("##voce", selected, ImGuiSelectableFlags_AllowDoubleClick, ImVec2(0.f, row_h)))
                click = {static_cast<std::size_t>(i), ImGui::IsMouseDoubleClicked(0)};
            if (e.is_folder) hover_text("Clic per entrare");
            ImGui::SetCursorPos(ImVec2(start.x + pt(2.f), start.y + pt(2.f)));
            if (e.is_folder) {
                folder_icon(pt(kRowThumb));
            } else {
                // A design with no entry in `previews`, or with one in another state than
                // `PreviewReady`, gets an empty square of the same size, so the names stay aligned
                // and do not jump when the picture arrives.
                const auto slot = b.previews.find(e.path);
                const PreviewReady* ready =
                    slot != b.previews.end() ? std::get_if<PreviewReady>(&slot->second) : nullptr;
                if (ready != nullptr)
                    ImGui::Image(as_texture(ready->texture), ImVec2(pt(kRowThumb), pt(kRowThumb)));
                else
                    ImGui::Dummy(ImVec2(pt(kRowThumb), pt(kRowThumb)));
            }
            ImGui::SameLine(0.f, pt(8.f));
            // Centres the name on the row: a row 52 high with text 14 high puts it 19 below the
            // row's top.
            ImGui::SetCursorPosY(start.y + (row_h - ImGui::GetTextLineHeight()) / 2.f);
            ImGui::TextUnformatted(shortened(entry_label(e), name_w).c_str());
            // Whatever the thumbnail and the name did to the cursor, the next row starts exactly
            // one clipper step below this one.
            ImGui::SetCursorPos(ImVec2(start.x, start.y + row_h + ImGui::GetStyle().ItemSpacing.y));
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
    // Handled after the loop and the child window: entering a folder can replace `b.entries`, to
    // which `e` refers while the rows are drawn.
    if (click) click_entry(b, click->first, click->second);
}

// Fills the width left by the list. `sel.ready` is read only when the kind is `Ready`; the other
// kinds show their text, red for a failure and grey otherwise.
void selected_panel(Sfoglia& b, float height) {
    ImGui::BeginChild("scelto", ImVec2(0.f, height), true);
    const SelectedDesign sel = selected_design(b);
    if (sel.kind != SelectedKind::Ready) {
        if (sel.kind == SelectedKind::Failed)
            text_coloured(sel.text, RED, true);
        else
            text(sel.text, Size::Body, false, &GREY, true);
    } else {
        const DesignPreview& p = sel.ready->preview;
        const float frame = pt(SELECTED_PICTURE_FRAME), inset = pt(SELECTED_PICTURE_INSET);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        // The white square goes straight to the draw list and moves no cursor, so the picture is
        // then placed inside it by hand, smaller by the inset on each side.
        ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + frame, at.y + frame), IM_COL32_WHITE, pt(6.f));
        ImGui::SetCursorScreenPos(ImVec2(at.x + inset, at.y + inset));
        ImGui::Image(as_texture(sel.ready->texture), ImVec2(frame - 2.f * inset, frame - 2.f * inset));
        // Brings the cursor back to the left edge and below the whole square, not just below the
        // inset picture.
        ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + frame + ImGui::GetStyle().ItemSpacing.y));
        if (ImGui::CollapsingHeader("Dettagli", ImGuiTreeNodeFlags_DefaultOpen)) {
            if (ImGui::BeginTable("dettagli", 2, ImGuiTableFlags_SizingFixedFit)) {
                for (const auto& [label, value] : preview_details(b, p)) {
                    ImGui::TableNextColumn();
                    text_coloured(label, GREY);
                    ImGui::TableNextColumn();
                    ImGui::TextUnformatted(value.c_str());
                }
                ImGui::EndTable();
            }
            if (!p.threads.empty()) {
                strong(threads_heading(p));
                for (std::size_t i = 0; i < p.threads.size(); ++i) {
                    ImGui::PushID(static_cast<int>(i));
                    thread_chip(i + 1, p.threads[i]);
                    ImGui::PopID();
                }
            }
        }
    }
    ImGui::EndChild();
}

// A window of its own, drawn while `b.editor` holds rows. The fields edit those rows in place;
// `confirm_folder_editor` is called only on "Salva".
void folder_editor(Sfoglia& b) {
    if (!b.editor) return;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(pt(560.f), 0.f));
    bool open = true;
    if (ImGui::Begin("Le mie cartelle", &open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        keep_inside_main_window();
        text(folder_editor_explanation(), Size::Body, false, &GREY, true);
        space(4.f);
        // Removal waits until the loop ends, because erasing a row inside it would shift the rows
        // still to be drawn.
        std::optional<std::size_t> remove;
        for (std::size_t i = 0; i < b.editor->rows.size(); ++i) {
            EditorRow& row = b.editor->rows[i];
            ImGui::PushID(static_cast<int>(i));
            ImGui::SetNextItemWidth(pt(40.f));
            ImGui::InputText("##numero", &row.number);
            ImGui::SameLine();
            ImGui::SetNextItemWidth(pt(150.f));
            ImGui::InputText("##nome", &row.name);
            ImGui::SameLine();
            ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - pt(34.f));
            ImGui::InputText("##percorso", &row.path);
            ImGui::SameLine();
            if (ImGui::Button("✖")) remove = i;
            ImGui::PopID();
        }
        if (b.editor->problem) text_coloured(*b.editor->problem, RED, true);
        space(6.f);
        const bool ok = ImGui::Button("✔ Salva");
        ImGui::SameLine();
        const bool cancel = ImGui::Button("✖ Annulla");
        if (remove) remove_editor_row(b, *remove);
        if (ok) confirm_folder_editor(b);
        if (cancel) close_folder_editor(b);
    }
    // ImGui wants `End` after every `Begin`, even one that returned false, so it stays outside the
    // block.
    ImGui::End();
    if (!open) close_folder_editor(b);
}

}  // namespace

// Runs once per frame while a browser is open: finished previews become textures, released ones
// are deleted, the window is drawn, and the outcome is dealt with last. `b` refers into
// `s.browser`, so nothing may use it once the closing calls at the end have run.
void draw_sfoglia(AppState& s, const Services& services) {
    if (!s.browser) return;
    Sfoglia& b = s.browser->state;
    // The callback turns a finished preview into a texture and gives 0 when there is no texture
    // service or the upload fails.
    poll_previews(b, [&](const DesignPreview& p, const std::string&) -> std::uint64_t {
        if (!services.make_texture) return 0;
        RgbaImage image{PREVIEW_SIZE, PREVIEW_SIZE, p.image};
        return services.make_texture(image).value_or(0);
    });
    for (std::uint64_t t : take_released_textures(b))
        if (services.delete_texture) services.delete_texture(t);

    // Opened at its own size where the main window has room, and kept inside it whatever the
    // user does: a title bar or a button out of reach would leave the window stuck open.
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const ImVec2 room(vp->WorkSize.x - pt(8.f), vp->WorkSize.y - pt(8.f));
    // The minimum shrinks with the room, so in a small main window it cannot exceed the largest
    // size allowed below.
    const ImVec2 min_size(std::min(pt(BROWSER_MIN_WIDTH), room.x), std::min(pt(BROWSER_MIN_HEIGHT), room.y));
    ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(std::min(pt(BROWSER_WIDTH), room.x), std::min(pt(BROWSER_HEIGHT), room.y)),
                             ImGuiCond_Appearing);
    ImGui::SetNextWindowSizeConstraints(min_size, ImVec2(std::max(min_size.x, room.x), std::max(min_size.y, room.y)));
    bool open = true;
    if (ImGui::Begin(browser_title(b), &open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        keep_inside_main_window();
        navigation_row(b);
        if (offers_memorised_folders(b)) {
            memorised_row(b);
            memorise_form(b);
        }
        if (b.message) text_coloured(*b.message, RED, true);
        const float buttons_h = ImGui::GetFrameHeightWithSpacing() + pt(6.f);
        // Both panels share this height, which leaves a row for the buttons beneath them but never
        // drops under 120 points.
        const float height = std::max(pt(120.f), ImGui::GetContentRegionAvail().y - buttons_h);
        entries(b, height);
        ImGui::SameLine();
        selected_panel(b, height);
        space(2.f);
        ImGui::BeginDisabled(!b.selected);
        if (ImGui::Button(choose_button_label(b))) choose_selected(b);
        ImGui::EndDisabled();
        ImGui::SameLine();
        if (ImGui::Button("Annulla")) cancel_browser(b);

        const bool focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
        // The digits count only with the focus in this window or its children, and with neither
        // the form nor the editor open, where digits are typed as text.
        if (focused && !b.memorise_form && !b.editor && offers_memorised_folders(b)) {
            for (int d = 1; d <= 5; ++d)
                if (ImGui::IsKeyPressed('0' + d, false) || ImGui::IsKeyPressed(320 + d, false))
                    press_quick_key(b, d, ImGui::GetIO().WantTextInput);
        }
    }
    ImGui::End();
    folder_editor(b);
    if (!open) cancel_browser(b);

    // Any button, key or title bar click above may have settled the result, so it is read only
    // after all of them.
    if (b.result.status != BrowserStatus::Open) {
        if (services.delete_texture)
            for (std::uint64_t t : all_textures(b)) services.delete_texture(t);
        if (b.result.status == BrowserStatus::Chosen)
            browser_chose_file(s, b.result.file);
        else
            close_browser(s);
    }
}

}  // namespace tavolinex::gui
