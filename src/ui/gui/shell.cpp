// The shell: the frame order, the tab bar, the status line, the panels of each screen and the
// floating windows.

#include "ui/gui/shell.hpp"

#include <algorithm>
#include <array>

#include <imgui_internal.h>

#include "costing/calcolo.hpp"
#include "exchange/scambio.hpp"
#include "ui/commands/confirm.hpp"
#include "ui/commands/design_import.hpp"
#include "ui/commands/desktop.hpp"
#include "ui/commands/documents.hpp"
#include "ui/commands/production_jobs.hpp"
#include "ui/commands/quote_file.hpp"
#include "ui/commands/recovery.hpp"
#include "ui/commands/undo.hpp"
#include "ui/gui/assets.hpp"
#include "ui/gui/screens.hpp"
#include "ui/gui/style.hpp"
#include "ui/state/palette.hpp"
#include "ui/gui/widgets.hpp"
#include "ui/screens/about.hpp"
#include "ui/screens/customers_screen.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/screens/settings_screen.hpp"
#include "ui/screens/shell.hpp"
#include "ui/screens/thread_window.hpp"
#include "ui/sfoglia/sfoglia.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/status.hpp"
#include "ui/state/unsaved_work.hpp"

namespace tavolinex::gui {

namespace {

// NoBringToFrontOnFocus keeps a clicked panel from rising above floating windows such as the
// confirmation. NoMove and NoResize suit panels whose place and size are set again on each frame.
constexpr ImGuiWindowFlags kPanel = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                    ImGuiWindowFlags_NoBringToFrontOnFocus;

constexpr std::array<Screen, 7> kTabs = {Screen::Quote,    Screen::Archive,   Screen::Production, Screen::Invoices,
                                         Screen::Customers, Screen::Incoming, Screen::PriceList};

// The width of the summary panel, changed by dragging its left edge.
float g_summary_width_pt = 330.f;
// The width of the customer list.
float g_customer_list_width_pt = 320.f;
// The logo's size in pixels once it is a texture.
ImVec2 g_logo_size;

// A panel: a fixed window with its own fill, border and inner margins.
bool begin_panel(const char* name, ImVec2 pos, ImVec2 size, ImU32 fill, ImU32 border, float border_pt,
                 ImVec2 margin_pt) {
    // With no condition given, position and size apply on each frame, so the panels follow the
    // main window when it is resized.
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::ColorConvertU32ToFloat4(fill));
    ImGui::PushStyleColor(ImGuiCol_Border, ImGui::ColorConvertU32ToFloat4(border));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, pt(border_pt));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(pt(margin_pt.x), pt(margin_pt.y)));
    const bool open = ImGui::Begin(name, nullptr, kPanel | ImGuiWindowFlags_NoScrollbar);
    // ImGui reads these colours and sizes during Begin, so they are popped at once; left in place
    // they would also reach child windows and tooltips opened inside the panel. Whatever Begin
    // returns, the caller must still call ImGui::End.
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);
    return open;
}

// With the 20-point title font at 25 px the bar is 15 + 25 + 2 = 42 px high. draw_frame takes this
// height off the central area, so a change to the margins or the title size in draw_tab_bar must
// be matched here.
float tab_bar_height() {
    return pt(2.f + 4.f + 4.f + 2.f) + font(Size::S20, true)->FontSize + 2.f;
}
// Twice the 6-point vertical margin of the status panel, one line of strong 15-point text and 3 px
// to spare.
float status_height() {
    return pt(6.f + 6.f) + font(Size::S15, true)->FontSize + 3.f;
}

// How the tab bar's row is laid out. The full row, and steps that give room when the tabs'
// labels (with their counts) would run under "Credits" in a narrow window: closer tabs, no
// version, a smaller name, smaller labels.
struct TabBarLayout {
    // Between two tabs, at least the item spacing: a tab's click area reaches half of it
    // beyond its text on either side.
    float gap_pt = 12.f;
    float after_name_pt = 16.f;  // between the program's name and the first tab
    bool version = true;
    Size name_size = Size::S20;
    Size tab_size = Size::S15;
};

constexpr std::array<TabBarLayout, 5> kTabBarLayouts = {{
    {},
    {8.f, 8.f, true, Size::S20, Size::S15},
    {8.f, 8.f, false, Size::S20, Size::S15},
    {8.f, 8.f, false, Size::S15, Size::S15},
    {8.f, 8.f, false, Size::S15, Size::Body},
}};

struct TabLabel {
    Screen screen;
    std::string text;
    bool attention;
};

// The width the row takes in a layout, "Credits" and the gap before it included.
float tab_row_width(const TabBarLayout& l, const std::vector<TabLabel>& tabs) {
    const auto width = [](const std::string& t, Size size, bool bold) {
        ImGui::PushFont(font(size, bold));
        const float w = ImGui::CalcTextSize(t.c_str()).x;
        ImGui::PopFont();
        return w;
    };
    float w = width("TAVOLINEX", l.name_size, true) + pt(l.after_name_pt);
    if (l.version) w += ImGui::GetStyle().ItemSpacing.x + width(TAVOLINEX_VERSION, Size::Body, false);
    for (const TabLabel& t : tabs) w += width(t.text, l.tab_size, t.attention) + pt(l.gap_pt);
    return w + width("Credits", l.tab_size, false);
}

void draw_tab_bar(AppState& s, ImVec2 origin, float width) {
    begin_panel("barra", origin, ImVec2(width, tab_bar_height()), colour(palette::TAB_BAR), colour(palette::TAB_BAR_EDGE), 1.f,
                ImVec2(8.f, 2.f));
    std::vector<TabLabel> tabs;
    for (Screen screen : kTabs)
        tabs.push_back({screen, tab_label(s, screen), screen == Screen::Incoming && incoming_tab_attention(s)});
    const float room = ImGui::GetContentRegionAvail().x;
    const TabBarLayout* layout = &kTabBarLayouts.back();
    for (const TabBarLayout& l : kTabBarLayouts)
        if (tab_row_width(l, tabs) <= room) {
            layout = &l;
            break;
        }

    ImGui::Dummy(ImVec2(0.f, pt(4.f) - ImGui::GetStyle().ItemSpacing.y));
    const float row_y = ImGui::GetCursorPosY();
    const float row_h = font(Size::S20, true)->FontSize;
    // Each label sits in the middle of the row's height.
    const auto centre_in_row = [&] { ImGui::SetCursorPosY(row_y + (row_h - ImGui::GetFontSize()) / 2.f); };
    {
        ImGui::PushFont(font(layout->name_size, true));
        centre_in_row();
        ImGui::PopFont();
        strong("TAVOLINEX", layout->name_size, &BLUE);
    }
    if (layout->version) {
        ImGui::SameLine();
        // The version sits on the name's baseline.
        ImGui::SetCursorPosY(row_y + row_h - ImGui::GetFontSize() - 2.f);
        text_coloured(TAVOLINEX_VERSION, GREY);
    }
    ImGui::SameLine(0.f, pt(layout->after_name_pt));
    // The selected tab is a white tab on the blue bar, so the orange incoming tab stays readable.
    ImGui::PushStyleColor(ImGuiCol_Header, colourv(palette::WHITE));
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, colourv(palette::TAB_HOVERED));
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, colourv(palette::TAB_PRESSED));
    {
        FontScope f(layout->tab_size);
        for (const TabLabel& tab : tabs) {
            centre_in_row();
            if (tab.attention) {
                ImGui::PushFont(font(layout->tab_size, true));
                ImGui::PushStyleColor(ImGuiCol_Text, ORANGE);
            }
            const ImVec2 size = ImGui::CalcTextSize(tab.text.c_str());
            if (ImGui::Selectable(tab.text.c_str(), s.screen == tab.screen, 0, size)) click_tab(s, tab.screen);
            if (tab.attention) {
                ImGui::PopStyleColor();
                ImGui::PopFont();
            }
            ImGui::SameLine(0.f, pt(layout->gap_pt));
        }
        // "Credits" at the right end of the row, never over the last tab.
        const float credits_w = ImGui::CalcTextSize("Credits").x;
        ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - credits_w));
        centre_in_row();
        if (ImGui::Selectable("Credits", s.show_credits, 0, ImVec2(credits_w, 0.f))) s.show_credits = !s.show_credits;
    }
    ImGui::PopStyleColor(3);
    ImGui::End();
}

void draw_status_line(AppState& s, ImVec2 origin, float width) {
    begin_panel("stato", origin, ImVec2(width, status_height()), colour(palette::STATUS_BAR), colour(palette::GREEN), 1.5f,
                ImVec2(10.f, 6.f));
    if (const auto status = visible_status(s)) {
        const float h = font(Size::S15, true)->FontSize;
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x + pt(2.f), at.y), ImVec2(at.x + pt(2.f), at.y + h),
                                            colour(palette::STATUS_MARK), 1.f);
        ImGui::Dummy(ImVec2(pt(6.f), h));
        ImGui::SameLine();
        strong(status->text, Size::S15, status->is_error ? &RED : &BLUE);
        // A message longer than the line is read whole under the pointer.
        if (ImGui::GetItemRectMax().x > ImGui::GetWindowPos().x + ImGui::GetWindowWidth()) hover_text(status->text);
        // A line just removed can be taken back from here, while nothing else was changed since.
        if (status_offers_undo(s)) {
            ImGui::SameLine(0.f, pt(12.f));
            ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(pt(6.f), 0.f));
            if (ImGui::SmallButton("Annulla")) {
                undo(s);
                set_info(s, "Riga rimessa al suo posto.");
            }
            ImGui::PopStyleVar();
            hover_text("Rimette la riga tolta (Ctrl+Z)");
        }
    }
    ImGui::End();
}

void draw_central(AppState& s, ImVec2 pos, ImVec2 size) {
    if (s.screen == Screen::Quote) {
        const QuoteCost cost = compute_quote(s.open_quote.righe, s.open_quote.listino, s.open_quote.avvio_ordine);
        // The quote body keeps room for its cards' details beside their pictures: in a narrow
        // window the summary gives way first, down to its minimum.
        const float min_w = pt(290.f);
        const float max_w = std::max(min_w, size.x - pt(510.f));
        float summary_w = std::clamp(pt(g_summary_width_pt), min_w, max_w);
        const ImVec2 summary_pos(pos.x + size.x - summary_w, pos.y);

        begin_panel("centrale", pos, ImVec2(size.x - summary_w, size.y), ImGui::GetColorU32(ImGuiCol_WindowBg),
                    ImGui::GetColorU32(ImGuiCol_Border), 0.f, ImVec2(8.f, 8.f));
        ImGui::BeginChild("prev", ImVec2(0.f, 0.f), false);
        draw_quote_body(s, cost);
        ImGui::EndChild();
        ImGui::End();

        begin_panel("riepilogo", summary_pos, ImVec2(summary_w, size.y), ImGui::GetColorU32(ImGuiCol_WindowBg),
                    ImGui::GetColorU32(ImGuiCol_Border), 1.f, ImVec2(8.f, 8.f));
        draw_quote_summary(s, cost);
        ImGui::End();

        // The summary panel is resized by dragging its left edge.
        ImGui::SetNextWindowPos(ImVec2(summary_pos.x - pt(3.f), pos.y));
        ImGui::SetNextWindowSize(ImVec2(pt(6.f), size.y));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.f, 0.f));
        ImGui::Begin("riepilogo_bordo", nullptr, kPanel | ImGuiWindowFlags_NoBackground);
        ImGui::InvisibleButton("bordo", ImVec2(pt(6.f), size.y));
        if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
        if (ImGui::IsItemActive()) {
            summary_w = std::clamp(summary_w - ImGui::GetIO().MouseDelta.x, min_w, max_w);
            g_summary_width_pt = summary_w / ZOOM;
        }
        ImGui::End();
        ImGui::PopStyleVar();
        return;
    }
    const ImU32 bg = ImGui::GetColorU32(ImGuiCol_WindowBg);
    const ImU32 border = ImGui::GetColorU32(ImGuiCol_Border);
    if (s.screen == Screen::Customers) {
        const float list_w = std::clamp(pt(g_customer_list_width_pt), pt(96.f), std::max(pt(96.f), size.x - pt(300.f)));
        begin_panel("elencoclienti", pos, ImVec2(list_w, size.y), bg, border, 1.f, ImVec2(8.f, 8.f));
        draw_customer_list(s);
        ImGui::End();
        begin_panel("centrale", ImVec2(pos.x + list_w, pos.y), ImVec2(size.x - list_w, size.y), bg, border, 0.f,
                    ImVec2(12.f, 8.f));
        draw_customer_card(s);
        ImGui::End();
        return;
    }
    if (s.screen == Screen::PriceList) {
        const float bar_h = ImGui::GetFrameHeight() + pt(8.f) * 2.f;
        begin_panel("salvalistino", ImVec2(pos.x, pos.y + size.y - bar_h), ImVec2(size.x, bar_h), bg, border, 1.f,
                    ImVec2(10.f, 8.f));
        draw_settings_bar(s);
        ImGui::End();
        begin_panel("centrale", pos, ImVec2(size.x, size.y - bar_h), bg, border, 0.f, ImVec2(12.f, 8.f));
        draw_settings(s);
        ImGui::End();
        return;
    }
    begin_panel("centrale", pos, size, bg, border, 0.f, ImVec2(12.f, 8.f));
    if (s.screen == Screen::Archive)
        draw_archive(s);
    else if (s.screen == Screen::Production)
        draw_production(s);
    else if (s.screen == Screen::Invoices)
        draw_invoices(s);
    else
        draw_incoming(s);
    ImGui::End();
}

void draw_confirmation(AppState& s) {
    if (!s.pending) return;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The pivot of 0.5 centres the window on that point, and repeating it each frame keeps it
    // centred as the window fits itself to the question.
    ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(pt(14.f), pt(12.f)));
    ImGui::Begin("Conferma", nullptr,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
    const std::string question = confirmation_question(*s.pending);
    text(question, Size::S15);
    space(10.f);
    bool yes = false, no = false;
    {
        FontScope f(Size::S15);
        const ImVec2 button(pt(70.f), 0.f);
        yes = ImGui::Button("Sì", button);
        ImGui::SameLine();
        no = ImGui::Button("No", button);
    }
    ImGui::End();
    ImGui::PopStyleVar();
    // Answered last, after the window is closed and the style restored, because the answer may
    // change the pending request that the question was built from.
    if (yes || no) answer_confirmation(s, yes);
}

// A question in the middle of the window: its text, then its buttons in a row.
bool begin_question(const char* title) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowFocus();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(pt(14.f), pt(12.f)));
    const bool open = ImGui::Begin(title, nullptr,
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
    ImGui::PopStyleVar();
    return open;
}

void draw_unsaved_question(AppState& s) {
    if (!s.unsaved_question) return;
    const UnsavedQuestionTexts texts = unsaved_question_texts(s, *s.unsaved_question);
    std::optional<UnsavedAnswer> answer;
    // One title for either question, so that the window keeps its place and identity.
    begin_question("Modifiche non salvate###domanda");
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + pt(460.f));
    text(texts.text, Size::S15);
    ImGui::PopTextWrapPos();
    space(10.f);
    {
        FontScope f(Size::S15);
        if (ImGui::Button(texts.save.c_str())) answer = UnsavedAnswer::Save;
        ImGui::SameLine();
        if (ImGui::Button(texts.discard.c_str())) answer = UnsavedAnswer::Discard;
        ImGui::SameLine();
        if (ImGui::Button(texts.stay.c_str())) answer = UnsavedAnswer::Stay;
    }
    ImGui::End();
    if (answer) answer_unsaved(s, *answer);
}

void draw_recovery_offer(AppState& s) {
    if (!s.recovery.offer) return;
    bool restore = false, discard = false;
    begin_question("Lavoro non salvato");
    text("L'ultima volta il programma si è chiuso con del lavoro non salvato.", Size::S15);
    for (const std::string& line : s.recovery.offer->details) {
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + pt(460.f));
        ImGui::Bullet();
        ImGui::TextWrapped("%s", line.c_str());
        ImGui::PopTextWrapPos();
    }
    space(10.f);
    {
        FontScope f(Size::S15);
        restore = ImGui::Button(s.recovery.offer->button.c_str());
        ImGui::SameLine();
        discard = ImGui::Button("Scarta");
    }
    ImGui::End();
    if (restore) restore_recovery(s);
    if (discard) discard_recovery(s);
}

// The program's keys, by the window backend's codes (GLFW's, which are ASCII for letters).
std::optional<KeyShortcut> pressed_shortcut() {
    const ImGuiIO& io = ImGui::GetIO();
    for (const char letter : {'S', 'P', 'N', 'O', 'Z', 'Y'})
        if (ImGui::IsKeyPressed(letter, false))
            return shortcut_for(letter, io.KeyCtrl, io.KeyShift, io.KeyAlt);
    return std::nullopt;
}

// Whether the field being typed into holds typing of its own: then Ctrl+Z and Ctrl+Y belong
// to it. A field merely holding the caret (after Tab, say) leaves them to the quote.
bool field_has_typing() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    return g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId && g.InputTextState.GetUndoAvailCount() > 0;
}

// A widget holds an edit not yet finished: a value being dragged, a button held, a field with
// typing in it.
bool edit_in_progress() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.ActiveId == 0) return false;
    return g.InputTextState.ID != g.ActiveId || g.InputTextState.GetUndoAvailCount() > 0;
}

// A key pressed while a field is being typed into waits one frame: the field is left first,
// so that what was typed counts (the field takes its text when it sees it was left).
std::optional<KeyShortcut> g_waiting_shortcut;

void handle_shortcuts(AppState& s) {
    if (g_waiting_shortcut) {
        const KeyShortcut key = *g_waiting_shortcut;
        g_waiting_shortcut.reset();
        run_shortcut(s, key);
    }
    const auto key = pressed_shortcut();
    if (!key || shortcuts_wait(s)) return;
    if (ImGui::GetActiveID() == 0) {
        run_shortcut(s, *key);
        return;
    }
    switch (shortcut_while_editing(*key, field_has_typing())) {
        case WhileEditing::FieldKeepsIt:
            return;
        case WhileEditing::LeaveFieldAndRun:
            ImGui::ClearActiveID();
            run_shortcut(s, *key);
            return;
        case WhileEditing::LeaveFieldRunNextFrame:
            ImGui::ClearActiveID();
            g_waiting_shortcut = key;
            return;
    }
}

void draw_credits(AppState& s, const Services& services) {
    if (!s.show_credits) return;
    if (!s.logo_texture && services.make_texture) {
        if (auto logo = decode_logo(std::span(logo_png().data(), logo_png().size()))) {
            if (auto texture = services.make_texture(*logo)) {
                s.logo_texture = *texture;
                g_logo_size = ImVec2(static_cast<float>(logo->width), static_cast<float>(logo->height));
            }
        }
    }
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // A fixed width and a height fitted to the content (0 asks ImGui to fit that axis).
    ImGui::SetNextWindowSize(ImVec2(pt(460.f) + 2.f * ImGui::GetStyle().WindowPadding.x, 0.f));
    if (ImGui::Begin("Credits", &s.show_credits,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + pt(460.f));
        if (s.logo_texture) {
            const float w = std::min(pt(420.f), g_logo_size.x);
            const float h = g_logo_size.x > 0.f ? w * g_logo_size.y / g_logo_size.x : 0.f;
            ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (pt(460.f) - w) / 2.f);
            ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(*s.logo_texture)), ImVec2(w, h));
            space(6.f);
        }
        draw_about(s);
        ImGui::PopTextWrapPos();
    }
    ImGui::End();
}

// Escape: the "Conferma" question is answered "No", the delivery question "Più tardi", else
// the browser's folder editor, its memorise form or the browser itself closes, else the
// threads window's CSV import or the window itself, else "Credits".
void escape_floating_window(AppState& s) {
    if (s.unsaved_question) {
        answer_unsaved(s, UnsavedAnswer::Stay);
    } else if (s.recovery.offer) {
        // Never dropped by a key: the offer waits for one of its two buttons.
    } else if (s.pending) {
        answer_confirmation(s, false);
    } else if (s.production.asking_delivery) {
        cancel_delivery(s);
    } else if (s.browser) {
        Sfoglia& b = s.browser->state;
        if (b.editor)
            close_folder_editor(b);
        else if (b.memorise_form)
            close_memorise_form(b);
        else
            cancel_browser(b);
    } else if (s.thread_window) {
        if (s.thread_window->csv)
            close_thread_csv(s);
        else
            cancel_thread_window(s);
    } else {
        s.show_credits = false;
    }
}

}  // namespace

WindowSize start_window_size(int work_width, int work_height) {
    // Room for the window manager's frame and title bar.
    constexpr int kFrameWidth = 16, kFrameHeight = 48;
    WindowSize size{1440, 920};
    if (work_width > 0) size.width = std::clamp(work_width - kFrameWidth, kMinWindow.width, size.width);
    if (work_height > 0) size.height = std::clamp(work_height - kFrameHeight, kMinWindow.height, size.height);
    return size;
}

void setup_style() {
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing is saved at exit
    io.LogFilename = nullptr;
    ImGui::StyleColorsLight();
    ImGuiStyle& style = ImGui::GetStyle();
    style.FrameRounding = 3.f;
    style.WindowRounding = 4.f;
    style.ChildRounding = 4.f;
    style.PopupRounding = 3.f;
    style.GrabRounding = 3.f;
    style.FrameBorderSize = 1.f;
    style.ItemSpacing = ImVec2(8.f, 4.f);
    style.Colors[ImGuiCol_WindowBg] = colourv(palette::WINDOW);
    style.Colors[ImGuiCol_FrameBg] = colourv(palette::WHITE);
    style.Colors[ImGuiCol_Border] = colourv(palette::BORDER, palette::BORDER_ALPHA);
    style.ScaleAllSizes(ZOOM);
    load_fonts(io);
}

void draw_frame(AppState& s, std::vector<std::string>& dropped, const Services& services) {
    // Escape belongs to a field being typed into (it gives the old text back); otherwise it
    // closes what is in front.
    const bool escape =
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false) && ImGui::GetActiveID() == 0;
    if (escape) escape_floating_window(s);
    take_launch_failures(s);
    handle_shortcuts(s);
    take_dropped_files(s, dropped);
    dropped.clear();
    refresh_incoming(s, false);
    update_logo_textures(s, services);

    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const ImVec2 origin = vp->WorkPos;
    const ImVec2 size = vp->WorkSize;
    const float top = tab_bar_height();
    const float bottom = status_height();
    draw_tab_bar(s, origin, size.x);
    draw_status_line(s, ImVec2(origin.x, origin.y + size.y - bottom), size.x);
    draw_central(s, ImVec2(origin.x, origin.y + top), ImVec2(size.x, std::max(1.f, size.y - top - bottom)));

    draw_thread_window(s);
    draw_sfoglia(s, services);
    draw_confirmation(s);
    draw_delivery_question(s);
    draw_credits(s, services);
    draw_unsaved_question(s);
    draw_recovery_offer(s);
    // One question in front at a time: work left from a crash is offered first.
    if (!s.unsaved_question && !s.recovery.offer) draw_welcome(s);

    // A number field left with a text it could not take says so, as every action does.
    for (FieldMessage& m : take_field_messages()) {
        if (m.is_error)
            set_error(s, std::move(m.text));
        else
            set_info(s, std::move(m.text));
    }

    // An edit is one undo step once its widget is let go; the recovery file follows the edits.
    note_quote_edits(s, edit_in_progress());
    tick_recovery(s);
}

}  // namespace tavolinex::gui
