// The shell drawn headlessly: every screen under every floating window, the tab bar and the
// status line as painted, clicks on the tabs and on "Conferma", the "Credits" logo and the
// files dropped on the window.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>

#include <fmt/format.h>

#include "gui/driver.hpp"
#include "gui/gui_support.hpp"
#include "ui/commands/confirm.hpp"
#include "ui/commands/design_import.hpp"
#include "ui/commands/quote_file.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/screens/shell.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/status.hpp"
#include "ui/state/unsaved_work.hpp"
#include "ui/ui_support.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using gui_support::FakeTextures;
using gui_support::Headless;
using gui_support::painted_colours;
using gui_support::window_named;
using gui_support::window_shown;
using testing_support::write_file;
using ui_support::dst_design;
using ui_support::Shop;

// Several tests loop over this list or compare against it, so a new screen has to be added here by
// hand. Raising the size without adding the entry would compile and silently fill the gap with the
// screen whose value is zero.
constexpr std::array<Screen, 7> kScreens = {Screen::Quote,     Screen::Archive,   Screen::Customers, Screen::Incoming,
                                            Screen::PriceList, Screen::Production, Screen::Invoices};
// These must equal the painted colours to the bit, alpha included, since the tests look them up in
// the set that colours_of returns.
constexpr ImU32 kBlue = IM_COL32(26, 79, 138, 255);
constexpr ImU32 kRed = IM_COL32(198, 40, 40, 255);
constexpr ImU32 kOrange = IM_COL32(238, 123, 30, 255);

// The opaque colours painted inside one window in the last frame.
std::set<ImU32> colours_of(const char* window) {
    // A window that was not drawn gives an empty set, so a check that a colour is absent proves
    // something only beside one that finds it.
    std::set<ImU32> out;
    // ImGui softens edges with vertices whose alpha is 0; only full alpha is counted, so the set
    // holds the colours as they were asked for.
    if (const ImGuiWindow* w = window_named(window))
        for (const ImDrawVert& v : w->DrawList->VtxBuffer)
            if ((v.col & IM_COL32_A_MASK) == IM_COL32_A_MASK) out.insert(v.col);
    return out;
}

// GoogleTest builds a new fixture for each test, so the shop's folder, its clock and the texture
// counts never carry over from one test to the next.
class ShellTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so a missing font atlas is
    // reported once and not as a row of drawing errors.
    void SetUp() override { ASSERT_TRUE(ui.atlas_built()); }

    // An archive with one saved quote, a customer and a quote being edited.
    AppState busy_state() {
        AppState st = shop.start();
        // Checks in this function are non-fatal because it returns a value, which the ASSERT
        // macros do not allow.
        EXPECT_TRUE(upsert_customer(st.store, Cliente{0, "Mario Rossi", "Via Po 3", "", "", "", ""}));
        const fs::path design = shop.tmp / "ricami" / "logo.dst";
        write_file(design, dst_design(300, 2));
        import_design_file(st, design, LineTarget{});
        EXPECT_TRUE(save_open_quote(st));
        // Changed after the save on purpose: the quote now has unsaved work, which the "Conferma"
        // test needs, and this text shows later whether the quote was replaced.
        st.open_quote.oggetto = "Polo con logo";
        return st;
    }

    Shop shop;
    Headless ui;
    FakeTextures textures;
};

TEST_F(ShellTest, EveryScreenDrawsUnderEveryFloatingWindow) {
    struct Case {
        const char* name;
        std::function<void(AppState&)> set;
        const char* window;  // the floating window that must be shown, if any
    };
    // The last case opens several windows together but can name only one; "Conferma" is still
    // covered there by the comparison with s.pending below.
    const Case cases[] = {
        {"nothing open", [](AppState&) {}, nullptr},
        {"status information", [](AppState& s) { set_info(s, "Preventivo P001 salvato."); }, nullptr},
        {"status error", [](AppState& s) { set_error(s, "non riesco a salvare"); }, nullptr},
        {"Conferma", [](AppState& s) { s.pending = pending::DeleteQuote{"P001"}; }, "Conferma"},
        {"Credits", [](AppState& s) { s.show_credits = true; }, "Credits"},
        {"browser", [](AppState& s) { open_browser(s, LineTarget{}); }, nullptr},
        {"all at once",
         [](AppState& s) {
             s.pending = pending::NewQuote{};
             s.show_credits = true;
             open_browser(s, LineTarget{0});
             set_error(s, "errore");
         },
         "Credits"},
    };
    for (const Case& c : cases) {
        // One state serves all seven screens of a case, so the floating windows also have to
        // survive the change of screen.
        AppState s = busy_state();
        c.set(s);
        for (Screen screen : kScreens) {
            s.screen = screen;
            // ImGui may keep a new window hidden while it measures it, so one frame would not be
            // enough to find it shown.
            ui.frames(s, 3, textures.services());
            SCOPED_TRACE(testing::Message() << c.name << ", screen " << static_cast<int>(screen));
            EXPECT_TRUE(window_shown("barra"));
            EXPECT_TRUE(window_shown("stato"));
            EXPECT_TRUE(window_shown("centrale"));
            if (c.window != nullptr) {
                EXPECT_TRUE(window_shown(c.window));
            }
            // Compared both ways: the window must be there when asked for and gone otherwise, also
            // after an earlier case had it open in the same ImGui context.
            EXPECT_EQ(window_shown("Conferma"), s.pending.has_value());
            EXPECT_EQ(window_shown("Credits"), s.show_credits);
            EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);
        }
    }
}

TEST_F(ShellTest, ClicksAlongTheTabBarReachEveryScreenAndToggleCredits) {
    AppState s = busy_state();
    // The bar has no position or size until it has been drawn once.
    ui.frame(s);
    const ImGuiWindow* bar = window_named("barra");
    ASSERT_NE(bar, nullptr);
    const float y = bar->Pos.y + bar->Size.y / 2.f;
    s.screen = Screen::PriceList;  // the last tab: the sweep then changes the screen at each tab
    std::set<Screen> reached;
    int credits_toggles = 0;
    // Steps of 6 starting at 2 land at least once on anything wider than 6, without the test
    // knowing where the tabs are.
    for (float x = 2.f; x < bar->Size.x; x += 6.f) {
        const Screen before = s.screen;
        const bool credits_before = s.show_credits;
        ui.click(s, ImVec2(x, y));
        // Only a change counts, so the starting screen is not reached for free: the sweep has to
        // leave it and come back.
        if (s.screen != before) reached.insert(s.screen);
        if (s.show_credits != credits_before) ++credits_toggles;
    }
    EXPECT_EQ(reached, std::set<Screen>(kScreens.begin(), kScreens.end()));
    // Several steps can fall on "Credits", each opening or closing it, so the exact number depends
    // on its width.
    EXPECT_GE(credits_toggles, 1);
    // Whatever was clicked, nothing was answered for the user.
    EXPECT_EQ(s.open_quote.oggetto, "Polo con logo");
}

// At the smallest window, whatever the counts the tabs carry, every tab and "Credits" keep
// a place of their own: a click on the end of a tab selects that tab, never "Credits".
TEST_F(ShellTest, TheTabsKeepApartAtTheSmallestWindowWhateverTheirCounts) {
    struct Case {
        std::size_t quotes;
        int incoming;
    };
    for (const Case c : {Case{0, 0}, Case{12, 3}, Case{12345, 3}, Case{99999, 120}}) {
        SCOPED_TRACE(testing::Message() << c.quotes << " quotes, " << c.incoming << " incoming");
        // Each case has its own folders, so the designs waiting are exactly the ones written for
        // it.
        Shop fresh;
        AppState s = fresh.start();
        for (int i = 0; i < c.incoming; ++i)
            write_file(fresh.incoming() / ("arrivo_" + std::to_string(i) + ".dst"), dst_design(50));
        // Only the number of quotes matters for the label, so blank ones are added in memory and
        // none is saved.
        s.store.quotes.resize(c.quotes);
        // This driver hides the fixture's member of the same name until the end of the loop body.
        gui_driver::Driver ui(s, ImVec2(1000.f, 650.f));
        ui.settle();
        ASSERT_EQ(s.incoming.size(), static_cast<std::size_t>(c.incoming));
        const ImGuiWindow* bar = window_named("barra");
        ASSERT_NE(bar, nullptr);
        std::vector<gui_driver::Item> tabs;
        // The labels contain the counts, so they are asked for after the frames in which the
        // incoming designs were found.
        for (Screen screen : kScreens) tabs.push_back(ui.item(tab_label(s, screen), "barra"));
        tabs.push_back(ui.item("Credits", "barra"));
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            const gui_driver::Item& t = tabs[i];
            EXPECT_TRUE(t.visible);
            EXPECT_GE(t.rect.Min.x, bar->Pos.x) << i;
            EXPECT_LE(t.rect.Max.x, bar->Pos.x + bar->Size.x) << "tab " << i << " runs past the bar";
            // Starting at i + 1 compares each pair once. Edges that just touch are accepted; a
            // shared strip is not.
            for (std::size_t j = i + 1; j < tabs.size(); ++j)
                EXPECT_TRUE(t.rect.Max.x <= tabs[j].rect.Min.x || tabs[j].rect.Max.x <= t.rect.Min.x)
                    << "tab " << i << " runs under tab " << j;
        }
        // A click on the last letters of each tab.
        for (Screen screen : kScreens) {
            // The tab is looked up again for each click, as its place may have changed since the
            // last one.
            const gui_driver::Item t = ui.item(tab_label(s, screen), "barra");
            // Three units inside the right edge is where a neighbour lying over this tab would
            // take the click.
            ui.click(ImVec2(t.rect.Max.x - 3.f, t.centre().y));
            EXPECT_EQ(s.screen, screen) << tab_label(s, screen);
            EXPECT_FALSE(s.show_credits) << "a click on the end of " << tab_label(s, screen) << " opened Credits";
        }
        ui.click_on("Credits", "barra");
        EXPECT_TRUE(s.show_credits);
    }
}

TEST_F(ShellTest, TheIncomingTabTurnsOrangeWhileDesignsWait) {
    AppState s = shop.start();
    ASSERT_TRUE(s.store.settings.usa_scambio);
    ui.frame(s);
    // Without this first look, an orange that is always in the bar would pass the check at the
    // end.
    EXPECT_FALSE(colours_of("barra").contains(kOrange));

    write_file(shop.incoming() / "stemma.dst", dst_design(50));
    shop.clock.advance(6s);  // the folder is rescanned at most every 5 seconds
    ui.frame(s);
    // Stopping here separates the two causes: past this line the design was found, so a failure
    // below is about the painting.
    ASSERT_EQ(s.incoming.size(), 1u);
    EXPECT_TRUE(colours_of("barra").contains(kOrange));
}

TEST_F(ShellTest, TheStatusLineShowsItsMessageForTwelveSeconds) {
    struct Case {
        bool error;
        ImU32 colour;
    };
    // Each kind of message is looked for by its own colour: blue for information, red for an
    // error.
    for (const Case c : {Case{false, kBlue}, Case{true, kRed}}) {
        AppState s = shop.start();
        ui.frame(s);
        EXPECT_FALSE(colours_of("stato").contains(c.colour));
        if (c.error)
            set_error(s, "non riesco a leggere il file");
        else
            set_info(s, "Preventivo P001 salvato.");
        ui.frame(s);
        EXPECT_TRUE(colours_of("stato").contains(c.colour)) << c.error;
        // The shop's clock is moved by hand, so nothing really waits. At 11.9 seconds the message
        // is still there; 0.1 more makes exactly 12, and it must already be gone.
        shop.clock.advance(11900ms);
        ui.frame(s);
        EXPECT_TRUE(colours_of("stato").contains(c.colour)) << c.error;
        shop.clock.advance(100ms);
        ui.frame(s);
        EXPECT_FALSE(colours_of("stato").contains(c.colour)) << c.error;
    }
}

// A message longer than the status line is read whole under the pointer; a short one needs
// no hover text.
TEST_F(ShellTest, AMessageLongerThanTheStatusLineIsReadWholeUnderThePointer) {
    for (const bool long_text : {false, true}) {
        AppState s = shop.start();
        gui_driver::Driver ui(s, ImVec2(1000.f, 650.f));
        std::string text = "nota.pdf non è un file da ricamo.";
        if (long_text)
            for (int i = 0; i < 6; ++i)
                text += fmt::format(" /home/negozio/ricami/cartella_{}/disegno.dst: non si legge.", i);
        set_error(s, text);
        ui.settle();
        // The window is 650 high, so 630 lies 20 above its lower edge, on the status line.
        ui.move(ImVec2(200.f, 630.f));  // on the message, in the middle of the line
        ui.settle();
        // This is the name ImGui itself gives to its first tooltip window. Comparing with
        // long_text checks both that it appears and that it stays away.
        EXPECT_EQ(window_shown("##Tooltip_00"), long_text) << text;
    }
}

TEST_F(ShellTest, ConfermaAnswersWithItsTwoButtons) {
    AppState s = busy_state();
    // The question protects unsaved work, so the test would mean nothing on an unchanged quote.
    ASSERT_TRUE(quote_is_modified(s));
    request_quote_change(s, pending::NewQuote{});
    ASSERT_TRUE(s.pending);
    // The click points are worked out from the window's size, which is settled only after ImGui
    // has measured its contents in an earlier frame.
    ui.frames(s, 2);
    const ImGuiWindow* w = window_named("Conferma");
    ASSERT_NE(w, nullptr);
    // The buttons share the last row: "Sì" first, then "No", each 70 points wide.
    const float frame_h = ImGui::GetIO().FontDefault->FontSize + ImGui::GetStyle().FramePadding.y * 2.f;
    // Measured from the bottom up: the window's lower edge, less its padding, less half a button's
    // height.
    const float row_y = w->Pos.y + w->Size.y - w->WindowPadding.y - frame_h / 2.f;
    // At the interface scale of 1.25, 70 points are 87.5 pixels, so the centres of the two buttons
    // lie 87.5 plus the item spacing apart.
    const float button = 70.f * 1.25f;
    const ImVec2 yes(w->Pos.x + w->WindowPadding.x + button / 2.f, row_y);
    const ImVec2 no(yes.x + button + ImGui::GetStyle().ItemSpacing.x, row_y);

    // "No" comes first because "Sì" replaces the quote that the following checks still need.
    ui.click(s, no);
    EXPECT_FALSE(s.pending);
    EXPECT_EQ(s.open_quote.oggetto, "Polo con logo");
    ui.frame(s);
    EXPECT_FALSE(window_shown("Conferma"));

    // Clicks elsewhere (the program's name, the status line) leave the question standing.
    request_quote_change(s, pending::NewQuote{});
    ui.click(s, ImVec2(20.f, window_named("barra")->Size.y / 2.f));
    ui.click(s, ImVec2(200.f, 915.f));
    EXPECT_TRUE(s.pending);
    // The point measured at the first showing is used again, so the question has to open in the
    // same place and at the same size.
    ui.click(s, yes);
    EXPECT_FALSE(s.pending);
    EXPECT_TRUE(s.open_quote.oggetto.empty());
    EXPECT_TRUE(s.open_quote.righe.empty());
    // The new quote counts as unchanged, so nothing is left to ask about.
    EXPECT_FALSE(quote_is_modified(s));
}

TEST_F(ShellTest, CreditsMakesTheLogoTextureOnceAndClosesWithItsButton) {
    AppState s = shop.start();
    s.show_credits = true;
    ui.frames(s, 4, textures.services());
    EXPECT_EQ(textures.made, 1);
    ASSERT_TRUE(s.logo_texture);
    EXPECT_EQ(*s.logo_texture, 7001u);
    // The logo is drawn with its own texture.
    bool logo_drawn = false;
    // ImGui starts another draw command when the texture changes, so the logo may be in any of the
    // window's commands.
    for (const ImDrawCmd& cmd : window_named("Credits")->DrawList->CmdBuffer)
        logo_drawn |= cmd.TextureId == reinterpret_cast<ImTextureID>(std::uintptr_t{7001});
    EXPECT_TRUE(logo_drawn);

    // Closed with the window's own button and opened again: the same texture.
    const ImGuiWindow* w = window_named("Credits");
    const float font = ImGui::GetIO().FontDefault->FontSize;
    // ImGui puts the close button at the right end of the title bar; its centre is the frame
    // padding plus half the font size in from the edge.
    ui.click(s,
             ImVec2(w->Pos.x + w->Size.x - ImGui::GetStyle().FramePadding.x - font / 2.f,
                    w->Pos.y + w->TitleBarHeight() / 2.f),
             textures.services());
    EXPECT_FALSE(s.show_credits);
    ui.frame(s, textures.services());
    EXPECT_FALSE(window_shown("Credits"));
    s.show_credits = true;
    ui.frames(s, 2, textures.services());
    // The handle stays in the state while the window is closed, so opening it again makes no
    // second texture.
    EXPECT_EQ(textures.made, 1);
    EXPECT_TRUE(window_shown("Credits"));
}

TEST_F(ShellTest, CreditsWithoutATextureShowsItsTextAndTriesAgain) {
    AppState s = shop.start();
    s.show_credits = true;
    textures.refuse = true;
    ui.frames(s, 3, textures.services());
    // Refused requests are counted too: three frames, three tries, because a failure is not
    // remembered.
    EXPECT_EQ(textures.made, 3);
    EXPECT_FALSE(s.logo_texture);
    EXPECT_TRUE(window_shown("Credits"));
    EXPECT_GT(window_named("Credits")->DrawList->VtxBuffer.Size, 0);

    textures.refuse = false;
    ui.frame(s, textures.services());
    EXPECT_TRUE(s.logo_texture);

    // A window without a texture service at all.
    AppState bare = shop.start();
    // No texture service is passed to the frames below, so the text has to be drawn without one.
    bare.show_credits = true;
    ui.frames(bare, 2);
    EXPECT_FALSE(bare.logo_texture);
    EXPECT_TRUE(window_shown("Credits"));
}

TEST_F(ShellTest, DroppedFilesAreTakenInOrderAndTheLastMessageStays) {
    const std::string drop_error = "Si possono trascinare solo file da ricamo (PES, DST, JEF, EXP, HUS, VP3...).";
    const fs::path dst = shop.tmp / "ricami" / "stemma.dst";
    const fs::path pdf = shop.tmp / "ricami" / "listino.pdf";
    write_file(dst, dst_design(120, 1));
    write_file(pdf, "%PDF-1.4\n");
    struct Case {
        std::vector<std::string> dropped;
        std::size_t lines;
        bool error;
    };
    // A design followed by a PDF gives one line and an error, since the last message wins; the
    // reverse order ends without one. In the third case the empty path is skipped and the same
    // design dropped three times gives three lines.
    const Case cases[] = {
        {{pdf.string(), dst.string()}, 1, false},
        {{dst.string(), pdf.string()}, 1, true},
        {{dst.string(), "", dst.string(), dst.string()}, 3, false},
        {{pdf.string()}, 0, true},
        {{(shop.tmp / "manca.dst").string()}, 0, true},
    };
    for (const Case& c : cases) {
        AppState s = shop.start();
        s.screen = Screen::Archive;
        // The frame empties the list it is given, and c.dropped is still needed for the checks
        // below, so a copy is handed over.
        std::vector<std::string> dropped = c.dropped;
        ui.frame(s, dropped);
        EXPECT_TRUE(dropped.empty());
        EXPECT_EQ(s.open_quote.righe.size(), c.lines);
        ASSERT_TRUE(s.status);
        EXPECT_EQ(s.status->is_error, c.error) << s.status->text;
        if (c.dropped.back() == pdf.string()) {
            EXPECT_EQ(s.status->text, drop_error);
        }
        // One accepted design is enough to move to the quote, even when the last file was refused;
        // with none accepted the screen stays where it was.
        EXPECT_EQ(s.screen, c.lines > 0 ? Screen::Quote : Screen::Archive);
        for (const Riga& r : s.open_quote.righe) {
            EXPECT_EQ(r.file, dst.string());
            EXPECT_TRUE(s.preview_cache.contains(r.file));
        }
        // The next frames draw the new cards.
        ui.frames(s, 2);
        EXPECT_TRUE(dropped.empty());
    }
}

}  // namespace
}  // namespace tavolinex
