// The first start's window: the shop's name, address, VAT number and logo, "Salva" or "Più tardi".

#include <imgui.h>
#include <imgui_stdlib.h>

#include "ui/commands/shop_logo.hpp"
#include "ui/gui/screens.hpp"
#include "ui/gui/style.hpp"
#include "ui/gui/widgets.hpp"
#include "ui/screens/welcome.hpp"
#include "ui/state/app_state.hpp"
#include "util/text.hpp"

namespace tavolinex::gui {

namespace {

// Draws the first-start form as a centred window for as long as `s.welcome` is set. The fields
// edit that form in place, while buttons and Enter only raise flags that are acted on after the
// window is closed, because those actions may change the form being drawn. While the file browser
// is open the whole form is greyed and stops taking the focus.
constexpr float kWidthPt = 500.f;
constexpr float kFieldPt = 330.f;

// Fills the left cell and moves on to the right one, so in this two-column table each call starts
// a new row and whatever is drawn until the next call belongs to the field's cell.
void label(const char* s) {
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    text(s, Size::S15);
    ImGui::TableNextColumn();
}

}  // namespace

void draw_welcome(AppState& s) {
    if (!s.welcome) return;
    WelcomeForm& f = *s.welcome;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // In front until answered, as the other questions: the first document waits for it. While
    // the logo is picked in the browser, that window is in front and this one waits.
    const bool picking = s.browser.has_value();
    if (!picking) ImGui::SetNextWindowFocus();
    // Begin reads the padding, so it is pushed before and popped right after, and the form's inner
    // items don't inherit it.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(pt(16.f), pt(14.f)));
    ImGui::Begin("Benvenuto in TAVOLINEX###benvenuto", nullptr,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
    ImGui::PopStyleVar();
    ImGui::BeginDisabled(picking);
    // The texts wrap at the window's width; the window fits around them.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + pt(kWidthPt));
    text("Prima di tutto, i dati della tua ditta", Size::S18, true, &BLUE);
    space(2.f);
    text(
        "Vanno in cima a ogni preventivo e foglio che prepari per i clienti. Potrai cambiarli quando vuoi in "
        "\"Listino e impostazioni\".",
        Size::S15);
    space(8.f);

    bool pick = false, browse = false, drop = false;
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(pt(5.f), pt(4.f)));
    if (ImGui::BeginTable("campi", 2, ImGuiTableFlags_SizingFixedFit)) {
        FontScope font15(Size::S15);
        label("Nome della ditta");
        ImGui::SetNextItemWidth(pt(kFieldPt));
        ImGui::InputTextWithHint("##nome", "es. Ricami Bianchi di Anna Bianchi", &f.nome);
        label("Indirizzo e contatti");
        ImGui::InputTextMultiline("##indirizzo", &f.indirizzo, ImVec2(pt(kFieldPt), multiline_height(3)));
        {
            FontScope body(Size::Body);
            // Replaces the window's 500 point wrap limit with the field's width. The text is drawn
            // with its own `wrap` off, since that would push yet another limit over this one.
            ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + pt(kFieldPt));
            text_coloured("Una riga per ogni riga stampata: via, CAP e città, telefono, sito.", GREY);
            ImGui::PopTextWrapPos();
        }
        label("Partita IVA");
        ImGui::SetNextItemWidth(pt(160.f));
        ImGui::InputTextWithHint("##piva", "11 cifre", &f.partita_iva);
        label("Logo");
        const char* choose = "Scegli il logo...";
        // Measured in the font the button is drawn with, so path field, gap and button together
        // are as wide as the fields above: with a button of 130 pixels and a gap of 10, the field
        // gets 412.5 - 140 = 272.5.
        const float button = ImGui::CalcTextSize(choose).x + 2.f * ImGui::GetStyle().FramePadding.x;
        ImGui::SetNextItemWidth(pt(kFieldPt) - button - ImGui::GetStyle().ItemSpacing.x);
        // A typed path is taken up on Enter, so a half-written one isn't tried at each key.
        if (ImGui::InputTextWithHint("##logo", "percorso del file (facoltativo)", &f.logo_path,
                                     ImGuiInputTextFlags_EnterReturnsTrue))
            pick = true;
        ImGui::SameLine();
        if (ImGui::Button(choose)) browse = true;
        {
            FontScope body(Size::Body);
            ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + pt(kFieldPt));
            text_coloured("PNG o JPEG: sceglilo con il pulsante, scrivi dov'è e premi Invio, oppure trascina il file "
                          "su questa finestra.",
                          GREY);
            ImGui::PopTextWrapPos();
        }
        // The remove button exists only beside a logo, so `drop` can't be set without one.
        if (f.logo) {
            logo_picture(s, *f.logo, kFieldPt - 130.f, 60.f);
            drop = button_beside_picture("Togli il logo");
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();

    space(10.f);
    bool save = false, later = false;
    {
        FontScope font15(Size::S15);
        // A name of blanks alone counts as empty. This scope lies inside the one for the open
        // browser and can't re-enable the button while that one holds.
        ImGui::BeginDisabled(trim(f.nome).empty());
        save = ImGui::Button("Salva", ImVec2(pt(90.f), 0.f));
        ImGui::EndDisabled();
        ImGui::SameLine();
        later = ImGui::Button("Più tardi", ImVec2(pt(90.f), 0.f));
    }
    space(4.f);
    // Wrapped at the window's width, pushed above.
    text_coloured("Con \"Più tardi\" i documenti escono senza intestazione finché i dati della ditta non ci sono.",
                  GREY);
    // Closes the wrap limit pushed at the top; like the disabled scope, it must be undone before
    // End.
    ImGui::PopTextWrapPos();
    ImGui::EndDisabled();
    ImGui::End();
    // After the window: either answer closes it.
    if (pick) pick_welcome_logo(s);
    if (browse) open_logo_picker(s);
    if (drop) drop_welcome_logo(s);
    // At most one of the two answers runs in a frame, and `f` is not touched after it.
    if (save)
        save_welcome(s);
    else if (later)
        postpone_welcome(s);
}

}  // namespace tavolinex::gui
