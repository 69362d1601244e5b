// The paths a shop uses most, walked through the window's real input: a design picked in the
// browser, an incoming design that cannot be read, every control within reach at the smallest
// window, Escape, a screen drawn whole after each action, commands that stay in place, a
// document no program can open, a damaged design's size on its quote and incoming cards, a new
// folder shown from its top, the settings' pace without machines.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "gui/driver.hpp"
#include "logo/shop_logo.hpp"
#include "support/pictures.hpp"
#include "ui/commands/confirm.hpp"
#include "ui/commands/design_import.hpp"
#include "ui/commands/quote_file.hpp"
#include "ui/gui/pacer.hpp"
#include "ui/gui/shell.hpp"
#include "ui/screens/customers_screen.hpp"
#include "ui/screens/line_card.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/screens/shell.hpp"
#include "ui/sfoglia/sfoglia.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/unsaved_work.hpp"
#include "ui/ui_support.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using gui_driver::Driver;
using gui_driver::Item;
using gui_driver::kEscape;
using gui_support::FakeTextures;
using testing_support::write_file;
using ui_support::dst_design;
using ui_support::ScopedEnv;
using ui_support::Shop;

const ImVec2 kSmallest(1000.f, 650.f);
constexpr ImU32 kOrange = IM_COL32(238, 123, 30, 255);

class UserPathTest : public ::testing::Test {
protected:
    UserPathTest() : home_("HOME", (shop.tmp / "casa").string()) { fs::create_directories(shop.tmp / "casa"); }

    fs::path design(const std::string& name, std::uint32_t stitches = 600, std::uint32_t changes = 1) {
        const fs::path p = shop.tmp / "ricami" / name;
        write_file(p, dst_design(stitches, changes));
        return p;
    }

    Shop shop;
    FakeTextures textures;

private:
    ScopedEnv home_;
};

// ---- The design browser ---------------------------------------------------------------------

TEST_F(UserPathTest, ADesignPickedInTheBrowserComesIn) {
    const fs::path first = design("Aquila.dst");
    const fs::path flower = design("Fiore_grande_schiena.dst", 900, 2);
    AppState s = shop.start();
    s.browser_folder = first.parent_path().string();
    Driver ui(s, ImVec2(1440.f, 920.f), textures.services());
    ui.settle();

    // "Apri un ricamo...", then a double click on the second design.
    ui.click_on("Apri un ricamo...");
    ASSERT_TRUE(s.browser);
    ui.settle();
    ui.double_click(ui.item("[1]>>##voce", "voci").centre());
    ui.settle();
    EXPECT_FALSE(s.browser);
    ASSERT_EQ(s.open_quote.righe.size(), 1u) << (s.status ? s.status->text : "");
    EXPECT_EQ(s.open_quote.righe[0].file, flower.string());
    ASSERT_TRUE(s.status);
    EXPECT_EQ(s.status->text.rfind("Letto Fiore_grande_schiena.dst:", 0), 0u) << s.status->text;

    // "Cambia file...": one click on the first design, then "Apri questo ricamo".
    ui.click_on("Cambia file...");
    ASSERT_TRUE(s.browser);
    ui.settle();
    ui.click_on("[0]>>##voce", "voci");
    ui.click_on("Apri questo ricamo");
    ui.settle();
    EXPECT_FALSE(s.browser);
    ASSERT_EQ(s.open_quote.righe.size(), 1u);
    EXPECT_EQ(s.open_quote.righe[0].file, first.string());

    // "Leggi da file..." on a line made by hand.
    ui.click_on("Aggiungi ricamo a mano");
    ui.settle();
    ui.click_on("Leggi da file...");
    ASSERT_TRUE(s.browser);
    ui.settle();
    ui.double_click(ui.item("[1]>>##voce", "voci").centre());
    ui.settle();
    ASSERT_EQ(s.open_quote.righe.size(), 2u);
    EXPECT_EQ(s.open_quote.righe[1].file, flower.string());
    EXPECT_EQ(s.open_quote.righe[1].nome, "Ricamo 2");
}

TEST_F(UserPathTest, AnotherFolderOfTheBrowserStartsAtItsTop) {
    for (int i = 0; i < 30; ++i) design(fmt::format("ricamo_{:02}.dst", i), 100);
    const fs::path other = shop.tmp / "ricami" / "altri";
    for (int i = 0; i < 30; ++i) write_file(other / fmt::format("altro_{:02}.dst", i), dst_design(100));
    AppState s = shop.start();
    s.browser_folder = (shop.tmp / "ricami").string();
    Driver ui(s, ImVec2(1440.f, 920.f), textures.services());
    ui.click_on("Apri un ricamo...");
    ui.settle();
    // Down to the last designs of the folder.
    const Item list = ui.item("[0]>>##voce", "voci");
    for (int i = 0; i < 30; ++i) ui.wheel(list.centre(), -2.f);
    ui.settle();
    EXPECT_FALSE(ui.find("[0]>>##voce", "voci")) << "the list did not scroll";

    // The folder entry "altri" is the first one; going there by the path field.
    ui.type_into("##percorso", "/altri", "Apri un ricamo", 0);
    ui.key(gui_driver::kEnter);
    ui.settle();
    ASSERT_EQ(s.browser->state.folder, other);
    const auto top = ui.find("[0]>>##voce", "voci");
    ASSERT_TRUE(top) << "the new folder is shown where the old one was scrolled to";
    EXPECT_TRUE(top->visible);
    EXPECT_GE(top->rect.Min.y, top->clip.Min.y);
}

// The browser opened again while it is open ("Apri un ricamo...", "Cambia file..."): the
// thumbnails' textures of the browser it replaces are deleted, and so are the last ones when
// it closes.
TEST_F(UserPathTest, ABrowserOpenedAgainLetsGoOfItsThumbnailTextures) {
    for (int i = 0; i < 5; ++i) design(fmt::format("ricamo_{}.dst", i), 300);
    AppState s = shop.start();
    s.browser_folder = (shop.tmp / "ricami").string();
    Driver ui(s, ImVec2(2560.f, 1440.f), textures.services());
    ui.settle();
    const std::size_t logo = textures.live.size();  // the logo's texture, when there is one
    // Frames until the listing's five thumbnails have their textures.
    const auto thumbnails_ready = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const auto ready = [&] {
            std::size_t n = 0;
            for (const auto& [path, slot] : s.browser->state.previews)
                n += std::holds_alternative<PreviewReady>(slot);
            return n;
        };
        while (ready() < 5 && std::chrono::steady_clock::now() < deadline) {
            ui.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ui.settle();
        return ready() == 5;
    };

    ui.click_on("Apri un ricamo...");
    ASSERT_TRUE(s.browser);
    ASSERT_TRUE(thumbnails_ready());
    EXPECT_EQ(textures.live.size(), logo + 5);

    // Opened again over the open browser: a new one, and only its own five textures remain.
    const auto first = s.browser->state.generation_counter;
    ui.click_on("Apri un ricamo...");
    ASSERT_TRUE(s.browser);
    ASSERT_NE(s.browser->state.generation_counter, first) << "the browser was not opened again";
    ASSERT_TRUE(thumbnails_ready());
    EXPECT_EQ(textures.live.size(), logo + 5);

    // The same from a line's "Cambia file..." while the browser is open.
    ui.double_click(ui.item("[0]>>##voce", "voci").centre());
    ui.settle();
    ASSERT_FALSE(s.browser);
    ASSERT_EQ(s.open_quote.righe.size(), 1u);
    EXPECT_EQ(textures.live.size(), logo);
    ui.click_on("Cambia file...");
    ASSERT_TRUE(thumbnails_ready());
    const auto second = s.browser->state.generation_counter;
    // The browser covers the line's button: it is dragged aside by its title bar first.
    const ImGuiWindow* browser = gui_support::window_named("Apri un ricamo");
    ASSERT_NE(browser, nullptr);
    const ImVec2 title(browser->Pos.x + 200.f, browser->Pos.y + browser->TitleBarHeight() / 2.f);
    ui.move(title);
    ui.press();
    for (int step = 1; step <= 10; ++step) ui.move(ImVec2(title.x - 120.f * step, title.y));
    ui.release();
    ui.settle();
    ASSERT_LT(browser->Pos.x + browser->Size.x, ui.item("Cambia file...").rect.Min.x)
        << "the browser still covers the button";
    ui.click_on("Cambia file...");
    ASSERT_NE(s.browser->state.generation_counter, second) << "the browser was not opened again";
    ASSERT_TRUE(thumbnails_ready());
    EXPECT_EQ(textures.live.size(), logo + 5);

    ui.click_on("Annulla", "Apri un ricamo");
    ui.settle();
    EXPECT_FALSE(s.browser);
    EXPECT_EQ(textures.live.size(), logo);
}

// ---- Incoming designs -----------------------------------------------------------------------

TEST_F(UserPathTest, AnIncomingDesignThatCannotBeReadStaysWhereItIs) {
    DataStore store = shop.store();
    store.settings.usa_scambio = true;
    ASSERT_TRUE(save_settings(store));
    const fs::path broken = shop.incoming() / "rotto.dst";
    write_file(broken, "non è un ricamo");
    for (const char* button : {"Usa in un nuovo preventivo", "Aggiungi al preventivo aperto"}) {
        SCOPED_TRACE(button);
        AppState s = shop.start();
        Driver ui(s, ImVec2(1440.f, 920.f), textures.services());
        ui.click_on(tab_label(s, Screen::Incoming), "barra");
        ui.settle();
        ASSERT_EQ(s.incoming.size(), 1u);
        ui.click_on(button);
        ui.settle();
        EXPECT_TRUE(fs::exists(broken));
        EXPECT_FALSE(fs::exists(shop.incoming() / "PREVENTIVATI" / "rotto.dst"));
        EXPECT_EQ(s.incoming.size(), 1u) << "the design vanished from the list";
        EXPECT_TRUE(s.open_quote.righe.empty());
        EXPECT_FALSE(quote_is_modified(s));
        ASSERT_TRUE(s.status);
        EXPECT_TRUE(s.status->is_error);
        EXPECT_EQ(s.status->text.rfind(broken.string() + ": ", 0), 0u) << s.status->text;
    }
}

// ---- Reach, Escape and settling -------------------------------------------------------------

// Every widget of the last frame can be reached: inside the main window, either in view or in
// a window that scrolls to it, and not under another widget of its window.
void expect_every_control_in_reach(const Driver& ui, ImVec2 size, const std::string& where) {
    const ImRect screen(ImVec2(0.f, 0.f), size);
    int checked = 0;
    for (const Item& it : ui.items()) {
        if (it.window.starts_with("Debug##Default")) continue;  // ImGui's own, never shown
        if (!it.visible && it.scroll_max_y <= 0.f) {
            ADD_FAILURE() << where << ": a widget of " << it.window << " is out of view and cannot be scrolled to";
            continue;
        }
        if (!it.visible) continue;  // reached by scrolling its window
        ++checked;
        // A selectable's highlight reaches half the item spacing past its window's edge.
        const bool across = it.rect.Min.x >= it.clip.Min.x - 6.f && it.rect.Max.x <= it.clip.Max.x + 6.f;
        EXPECT_TRUE(across || it.scroll_max_x > 0.f)
            << where << ": a widget of " << it.window << " is cut off at x " << it.rect.Min.x << ".." << it.rect.Max.x
            << " (its window shows " << it.clip.Min.x << ".." << it.clip.Max.x << ")";
        EXPECT_TRUE(screen.Contains(it.clip.Min) && screen.Contains(ImVec2(it.clip.Max.x - 1.f, it.clip.Max.y - 1.f)))
            << where << ": " << it.window << " lies outside the main window";
    }
    EXPECT_GT(checked, 3) << where;
    // A click on one of two widgets lying over each other may reach the other.
    const auto& items = ui.items();
    for (std::size_t i = 0; i < items.size(); ++i)
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            const Item &a = items[i], &b = items[j];
            if (!a.visible || !b.visible || a.window != b.window || a.id == b.id) continue;
            ImRect x = a.rect;
            x.ClipWithFull(b.rect);
            if (x.GetWidth() > 1.f && x.GetHeight() > 1.f)
                ADD_FAILURE() << where << ": two widgets of " << a.window << " lie over each other at x " << x.Min.x
                              << ".." << x.Max.x << ", y " << x.Min.y << ".." << x.Max.y;
        }
}

TEST_F(UserPathTest, EveryControlIsInReachAtTheSmallestWindow) {
    // Everything a quote screen can show: two designs, garments, digitizing with samples,
    // an accepted quote with its document and the exchange on, a changed price list.
    const fs::path a = design("logo.dst", 1500, 2), b = design("scritta.dst", 800);
    AppState s = shop.start();
    ASSERT_TRUE(upsert_customer(s.store, Cliente{0, "Bar Rosa", "Via Po 3", "", "", "", ""}));
    s.store.settings.usa_scambio = true;
    // Counts in the tabs: "Archivio (12)", "Ricami in arrivo (3)".
    for (int i = 0; i < 3; ++i) write_file(shop.incoming() / fmt::format("in_arrivo_{}.dst", i), dst_design(300));
    import_design_file(s, a, LineTarget{});
    import_design_file(s, b, LineTarget{});
    s.open_quote.cliente.nome = "Bar Rosa";
    for (Riga& r : s.open_quote.righe) {
        r.capi_forniti = true;
        r.punt_modo = DigitizingMode::Manuale;
        r.note_colori = "1: rosso";
    }
    ASSERT_TRUE(save_open_quote(s));
    s.open_quote.stato = QuoteState::Accettato;
    write_file(shop.tmp / "P001.pdf", "%PDF-1.4\n");
    s.open_quote.pdf = (shop.tmp / "P001.pdf").string();
    s.store.settings.listino.tariffa_1000 = 2.5;
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(upsert_customer(s.store, Cliente{0, fmt::format("Cliente {}", i), "", "", "", "", ""}));
    s.customer_form = s.store.customers.front();
    for (int i = 0; i < 11; ++i) {
        Preventivo q = s.open_quote;
        q.numero.clear();
        q.oggetto = "Polo con logo ricamato sul petto e scritta sulla schiena per la squadra";
        ASSERT_TRUE(save_quote(s.store, q));
    }

    // The shop's logo on the settings screen, with its picture and buttons.
    write_file(shop.tmp / "logo.png", testing_support::test_logo_png(1200, 600));
    ASSERT_TRUE(store_shop_logo(s.store.data_folder, *read_logo_picture(shop.tmp / "logo.png")));

    Driver ui(s, kSmallest, textures.services());
    const auto look = [&](const std::string& where) {
        ui.settle();
        expect_every_control_in_reach(ui, kSmallest, where);
    };
    look("quote screen");
    // Down the quote body: the cards' controls too.
    for (int i = 0; i < 12; ++i) {
        ui.wheel(ImVec2(300.f, 400.f), -3.f);
        look(fmt::format("quote screen scrolled {}", i));
    }
    for (Screen screen : {Screen::Archive, Screen::Customers, Screen::Incoming, Screen::PriceList}) {
        ui.click_on(tab_label(s, screen), "barra");
        look(tab_label(s, screen));
        if (screen == Screen::PriceList) {
            // The company header's fields keep a useful width in the narrow column: the shop's
            // name is not cut in its field.
            for (const char* field : {"##ditta", "##righe", "##piede", "##notefisse", "##cartellapdf"})
                EXPECT_GE(ui.item(field).rect.GetWidth(), 400.f) << field;
            EXPECT_GE(ui.item("##logo").rect.GetWidth(), 300.f) << "beside \"Scegli il logo...\"";
        }
        if (screen != Screen::Customers) continue;
        // The customer card's fields keep their right edge in view, with room to spare.
        int fields = 0;
        for (const Item& it : ui.items())
            if (it.root_window == "centrale" && it.visible && it.rect.GetWidth() > 100.f) {
                ++fields;
                EXPECT_LE(it.rect.Max.x, it.clip.Max.x - 4.f) << "a field of the customer card reaches the edge";
            }
        EXPECT_GE(fields, 6);
    }
    // Two machines for the production, with their rows of fields and "togli".
    ui.click_on("+ macchina");
    ui.click_on("+ macchina");
    ASSERT_EQ(s.production.machines_edit.size(), 2u);
    ui.wheel(ImVec2(500.f, 300.f), 60.f);
    for (int i = 0; i < 12; ++i) {
        ui.wheel(ImVec2(500.f, 300.f), -3.f);
        look(fmt::format("price list scrolled {}", i));
    }
    ui.click_on("Credits", "barra");
    look("Credits");
    ui.key(kEscape);
    s.browser_folder = a.parent_path().string();
    ui.click_on(tab_label(s, Screen::Quote), "barra");
    ui.click_on("Apri un ricamo...");
    look("design browser");
    ui.click_on("➕ Memorizza questa cartella");
    look("memorise form");
    ui.click_on("✏ Sistema…");
    look("folder editor");
    ui.key(kEscape);
    ui.key(kEscape);
    ui.key(kEscape);
    EXPECT_FALSE(s.browser);
    ui.click_on("Nuovo preventivo");
    look("Conferma");
}

TEST_F(UserPathTest, EscapeClosesWhatIsInFrontButGivesAFieldItsTextBack) {
    AppState s = shop.start();
    s.browser_folder = design("logo.dst").parent_path().string();
    Driver ui(s, kSmallest, textures.services());

    ui.click_on("Apri un ricamo...");
    ASSERT_TRUE(s.browser);
    ui.click_on("✏ Sistema…");
    ASSERT_TRUE(s.browser->state.editor);
    ui.key(kEscape);
    ASSERT_TRUE(s.browser);
    EXPECT_FALSE(s.browser->state.editor);
    // Typing in the browser's path field: Escape gives the field its text back, the browser stays.
    const std::string path = s.browser->state.path_input;
    ui.click_on("##percorso", "Apri un ricamo");
    ui.type("xyz");
    ui.key(kEscape);
    ASSERT_TRUE(s.browser);
    EXPECT_EQ(s.browser->state.path_input, path);
    ui.key(kEscape);
    EXPECT_FALSE(s.browser);

    ui.click_on("Credits", "barra");
    EXPECT_TRUE(s.show_credits);
    ui.key(kEscape);
    EXPECT_FALSE(s.show_credits);

    add_manual_line(s);
    ui.click_on("Nuovo preventivo");
    ASSERT_TRUE(s.pending);
    ui.key(kEscape);
    EXPECT_FALSE(s.pending);
    EXPECT_EQ(s.open_quote.righe.size(), 1u) << "Escape is \"No\": the edited quote stays";
}

TEST(WindowSize, TheStartSizeFitsTheScreen) {
    struct Case {
        int work_w, work_h, w, h;
    };
    for (const Case& c : {Case{0, 0, 1440, 920}, Case{1920, 1040, 1440, 920}, Case{1366, 705, 1350, 657},
                          Case{1366, 740, 1350, 692}, Case{1024, 600, 1008, 650}}) {
        const gui::WindowSize size = gui::start_window_size(c.work_w, c.work_h);
        EXPECT_EQ(size.width, c.w) << c.work_w << " x " << c.work_h;
        EXPECT_EQ(size.height, c.h) << c.work_w << " x " << c.work_h;
    }
}

TEST_F(UserPathTest, TheScreenIsDrawnWholeOnceTheLoopSleeps) {
    AppState s = shop.start();
    for (int i = 0; i < 8; ++i) import_design_file(s, design(fmt::format("r{}.dst", i), 400), LineTarget{});
    ASSERT_TRUE(save_open_quote(s));
    Driver ui(s, ImVec2(1440.f, 920.f), textures.services());
    ui.settle();
    for (int i = 0; i < 40; ++i) ui.wheel(ImVec2(400.f, 500.f), -3.f);
    ui.settle();
    ASSERT_FALSE(ui.find("##cliente")) << "the quote did not scroll";

    // A click, and the frames the window's loop draws for it before it sleeps: the loop's own
    // pacer decides how many.
    const auto click_then_sleep = [&](const char* label) {
        ui.move(ui.item(label).centre());
        ui.press();
        ImGui::GetIO().MouseDown[0] = false;
        ui.settle();
    };
    click_then_sleep("Nuovo preventivo");
    EXPECT_TRUE(s.open_quote.righe.empty());
    const auto header = ui.find("##cliente");
    ASSERT_TRUE(header) << "the body was left blank";
    EXPECT_TRUE(header->visible);
    const auto open = ui.find("Apri un ricamo...");
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->visible);

    // A card made by hand shows its fields at once.
    click_then_sleep("Aggiungi ricamo a mano");
    ASSERT_EQ(s.open_quote.righe.size(), 1u);
    for (const char* field : {"##quantita>>##campo", "Togli", "Capi forniti da noi"}) {
        const auto it = ui.find(field);
        ASSERT_TRUE(it) << field;
        EXPECT_TRUE(it->visible && it->rect.Max.y <= it->clip.Max.y) << field << " is cut off";
    }
}

// ---- The summary ----------------------------------------------------------------------------

TEST_F(UserPathTest, TheSummarysCommandsKeepTheirPlaces) {
    // The document is "opened" by a stand-in that does nothing.
    const fs::path bin = shop.tmp / "bin";
    write_file(bin / "xdg-open", "#!/bin/sh\nexit 0\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    ScopedEnv path("PATH", bin.string());
    const fs::path logo = design("logo.dst", 300);
    AppState s = shop.start();
    s.store.settings.usa_scambio = true;
    import_design_file(s, logo, LineTarget{});
    Driver ui(s, ImVec2(1440.f, 920.f), textures.services());
    ui.settle();
    const auto place = [&](const char* label) {
        const auto it = ui.find(label, "riepilogo");
        EXPECT_TRUE(it) << label;
        return it ? it->rect : ImRect();
    };
    const char* commands[] = {"Salva", "Salva e crea il PDF", "Crea il foglio di approvazione", "Nuovo preventivo"};
    std::vector<ImRect> places;
    for (const char* c : commands) places.push_back(place(c));
    const auto same_places = [&](const std::string& after) {
        ui.settle();
        for (std::size_t i = 0; i < std::size(commands); ++i) {
            const ImRect now = place(commands[i]);
            EXPECT_TRUE(now.Min.x == places[i].Min.x && now.Min.y == places[i].Min.y)
                << commands[i] << " moved after " << after << ": " << places[i].Min.y << " -> " << now.Min.y;
        }
    };
    // A small order: "Integrazione minimo" comes, and goes with a larger quantity.
    ui.type_into("##quantita>>##campo", "2");
    same_places("a small quantity");
    ui.type_into("##quantita>>##campo", "500");
    same_places("a large quantity");
    ui.type_into("avvio>>##campo", "15");
    same_places("an order fee");
    ui.click_on("Salva", "riepilogo");
    EXPECT_FALSE(quote_is_modified(s));
    same_places("saving");
    ui.click_on("##stato");
    ui.click_on("Accettato");
    same_places("accepting");
    ui.click_on("Salva e crea il PDF", "riepilogo");
    ASSERT_TRUE(can_open_last_pdf(s)) << (s.status ? s.status->text : "");
    EXPECT_TRUE(ui.find("Apri l'ultimo PDF", "riepilogo"));
    EXPECT_TRUE(ui.find("Manda a Guidatela (cartella PER_MACCHINA)", "riepilogo"));
    same_places("the document");

    // Right after a save, "Nuovo preventivo" is where it was.
    ui.click(places[3].GetCenter());
    EXPECT_TRUE(s.open_quote.righe.empty());
    EXPECT_TRUE(s.open_quote.numero.empty());
}

TEST_F(UserPathTest, APriceListSavedReachesTheNewQuoteThatWasNeverSaved) {
    AppState s = shop.start();
    Driver ui(s);
    ui.settle();
    const auto save_vat = [&](const char* vat) {
        ui.click_on("Listino e impostazioni", "barra");
        ui.settle();
        ui.type_into("IVA %>>##campo", vat);
        ui.click_on("Salva", "salvalistino");
        ui.click_on("Preventivo", "barra");
        ui.settle();
    };

    // Untouched: it takes the new prices, and that is no change of it.
    save_vat("10");
    EXPECT_EQ(s.open_quote.listino.iva, 10);
    EXPECT_EQ(s.open_quote.listino, s.store.settings.listino);
    EXPECT_FALSE(quote_is_modified(s));
    EXPECT_FALSE(ui.shown("Usa il listino attuale"));
    request_close(s);
    EXPECT_TRUE(s.quit) << "asked about a quote nobody touched";
    s.quit = false;

    // With a line added: the prices follow all the same, and undoing the line leaves them.
    ui.click_on("Aggiungi ricamo a mano");
    ui.settle();
    save_vat("4");
    EXPECT_EQ(s.open_quote.listino.iva, 4);
    EXPECT_TRUE(quote_is_modified(s));
    ui.click_on("###annulla");
    ui.settle();
    EXPECT_TRUE(s.open_quote.righe.empty());
    EXPECT_EQ(s.open_quote.listino.iva, 4);
    EXPECT_FALSE(quote_is_modified(s));

    // Saved, a quote keeps the prices it was made with.
    ui.click_on("Aggiungi ricamo a mano");
    ui.click_on("Salva", "riepilogo");
    ASSERT_EQ(s.open_quote.numero, "P001");
    save_vat("22");
    EXPECT_EQ(s.open_quote.listino.iva, 4);
    EXPECT_FALSE(quote_is_modified(s));
    EXPECT_TRUE(ui.shown("Usa il listino attuale"));
}

TEST_F(UserPathTest, ADocumentNoProgramCanOpenIsReported) {
    const fs::path bin = shop.tmp / "bin";
    write_file(bin / "xdg-open", "#!/bin/sh\nexit 3\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    ScopedEnv path("PATH", bin.string());
    AppState s = shop.start();
    import_design_file(s, design("logo.dst"), LineTarget{});
    ASSERT_TRUE(save_open_quote(s));
    const fs::path pdf = shop.tmp / "PDF" / "Preventivo_P001.pdf";
    write_file(pdf, "%PDF-1.4\n");
    s.open_quote.pdf = pdf.string();
    ASSERT_TRUE(save_open_quote(s));

    Driver ui(s, ImVec2(1440.f, 920.f), textures.services());
    ui.settle();
    ui.click_on("Apri l'ultimo PDF", "riepilogo");
    for (int i = 0; i < 500 && !(s.status && s.status->is_error); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ui.frame();
    }
    ASSERT_TRUE(s.status);
    EXPECT_TRUE(s.status->is_error);
    EXPECT_NE(s.status->text.find(pdf.string()), std::string::npos) << s.status->text;

    // The archive's "PDF" button too.
    s.status.reset();
    ui.click_on(tab_label(s, Screen::Archive), "barra");
    ui.click_on("[0]>>PDF", "centrale");
    for (int i = 0; i < 500 && !(s.status && s.status->is_error); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ui.frame();
    }
    ASSERT_TRUE(s.status);
    EXPECT_NE(s.status->text.find(pdf.string()), std::string::npos) << s.status->text;
}

// ---- The quote body -------------------------------------------------------------------------

// Whether the card of line `line` was drawn whole inside the quote body's view, or, taller than
// the view, from its top.
bool card_in_view(const Driver& ui, int line) {
    // The cards are frames of their own under the line's number, in the body's window.
    const Item open = ui.item("Apri un ricamo...");
    const ImGuiID key = ImHashStr("riga", 0, ImHashData(&line, sizeof(line), open.stack.back()));
    const ImGuiWindow* card = gui_support::window_named(fmt::format("{}/{:08X}", open.window, key).c_str());
    if (card == nullptr || !card->Active || card->ParentWindow == nullptr) return false;
    const ImRect view = card->ParentWindow->InnerClipRect;
    const float top = card->Pos.y, bottom = card->Pos.y + card->Size.y;
    if (top < view.Min.y - 1.f) return false;
    return bottom <= view.Max.y + 1.f || (bottom - top > view.GetHeight() && top <= view.Min.y + 20.f);
}

// A design taken in as a new line (dropped on the window, by "Apri un ricamo...", from the
// incoming designs) shows its card whole: the body scrolls to it when it lands out of view.
TEST_F(UserPathTest, ANewLinesCardIsScrolledIntoView) {
    const fs::path flower = design("fiore.dst", 900, 2);
    for (const ImVec2 size : {kSmallest, ImVec2(1440.f, 920.f)}) {
        SCOPED_TRACE(size.x);
        AppState s = shop.start();
        for (int i = 0; i < 3; ++i) import_design_file(s, design(fmt::format("r{}.dst", i), 400), LineTarget{});
        ASSERT_TRUE(save_open_quote(s));
        s.browser_folder = flower.parent_path().string();
        Driver ui(s, size, textures.services());
        ui.settle();
        ASSERT_TRUE(ui.item("##cliente").visible);
        ASSERT_FALSE(card_in_view(ui, 2));

        // Dropped while the header is in view.
        ui.drop({flower.string()});
        ui.settle();
        ASSERT_EQ(s.open_quote.righe.size(), 4u);
        EXPECT_TRUE(card_in_view(ui, 3)) << "the dropped design's card is out of view";

        // "Apri un ricamo..." at the foot of the body, then a double click on the design.
        ui.click_on("Apri un ricamo...");
        ASSERT_TRUE(s.browser);
        ui.settle();
        ui.double_click(ui.item("[0]>>##voce", "voci").centre());
        ui.settle();
        ASSERT_FALSE(s.browser);
        ASSERT_EQ(s.open_quote.righe.size(), 5u);
        EXPECT_TRUE(card_in_view(ui, 4)) << "the opened design's card is out of view";

        // An incoming design added to the quote, which was left at its top.
        write_file(shop.incoming() / "stemma.dst", dst_design(500, 1));
        ui.wheel(ImVec2(300.f, 300.f), 60.f);
        ui.click_on(tab_label(s, Screen::Incoming), "barra");
        ui.click_on("Aggiungi al preventivo aperto");
        ui.settle();
        ASSERT_EQ(s.open_quote.righe.size(), 6u);
        EXPECT_TRUE(card_in_view(ui, 5)) << "the incoming design's card is out of view";
    }
}

// Scrolling down the quote moves it by the scroll only: the header, once out of sight, keeps
// its height, so the cards below do not jump up by it.
TEST_F(UserPathTest, ScrollingPastTheHeaderMovesNothingElse) {
    AppState s = shop.start();
    for (int i = 0; i < 4; ++i) import_design_file(s, design(fmt::format("r{}.dst", i), 400), LineTarget{});
    Driver ui(s, kSmallest, textures.services());
    ui.settle();
    const auto body_height = [&] {
        const ImGuiWindow* body = gui_support::window_named(ui.item("Apri un ricamo...").window.c_str());
        return body == nullptr ? 0.f : body->ContentSize.y;
    };
    const float height = body_height();
    for (int i = 0; i < 12; ++i) {
        ui.wheel(ImVec2(300.f, 400.f), -1.f);
        ui.settle();
        EXPECT_NEAR(body_height(), height, 20.f) << "after " << i + 1 << " steps of the wheel";
    }
}

// A quote opened from the archive starts at its top, wherever the quote before was scrolled.
TEST_F(UserPathTest, AQuoteOpenedFromTheArchiveStartsAtItsTop) {
    AppState s = shop.start();
    for (int q = 0; q < 2; ++q) {
        for (int i = 0; i < 4; ++i) import_design_file(s, design(fmt::format("q{}_{}.dst", q, i), 400), LineTarget{});
        ASSERT_TRUE(save_open_quote(s));
        if (q == 0) perform_action(s, pending::NewQuote{});
    }
    Driver ui(s, kSmallest, textures.services());
    ui.settle();
    for (int i = 0; i < 20; ++i) ui.wheel(ImVec2(300.f, 400.f), -3.f);
    ui.settle();
    const auto header_shown = [&] {
        const auto field = ui.find("##cliente");
        return field && field->visible;
    };
    ASSERT_FALSE(header_shown()) << "the quote did not scroll";
    ui.click_on(tab_label(s, Screen::Archive), "barra");
    ui.click_on("[1]>>Apri", "tabarch");  // the older quote, P001
    ui.settle();
    ASSERT_EQ(s.open_quote.numero, "P001");
    EXPECT_TRUE(header_shown()) << "the quote opened where the one before was scrolled to";
}

// After "Togli" the next card's "Togli" comes where the pointer is: a second click there,
// without moving, takes away nothing more; once the pointer has left the place, or after a
// moment, the button is the next card's own again.
TEST_F(UserPathTest, ASecondClickAfterTogliDoesNotTakeAwayTheNextLine) {
    AppState s = shop.start();
    for (int i = 0; i < 4; ++i) import_design_file(s, design(fmt::format("r{}.dst", i), 400), LineTarget{});
    ASSERT_TRUE(save_open_quote(s));
    Driver ui(s, ImVec2(1440.f, 920.f), textures.services());
    ui.settle();
    const ImVec2 at = ui.item("Togli").centre();
    ui.click(at);
    ui.settle();
    ASSERT_EQ(s.open_quote.righe.size(), 3u);
    ASSERT_EQ(s.open_quote.righe[0].nome, "r1");
    ASSERT_NEAR(ui.item("Togli").centre().y, at.y, 1.f) << "the next card's button is not under the pointer";
    // The hand clicks again, as after a double click.
    ui.press();
    ui.release();
    ui.settle();
    EXPECT_EQ(s.open_quote.righe.size(), 3u) << "the second click took away the next line too";

    // Away and back: the button takes its click.
    ui.move(ImVec2(at.x - 300.f, at.y));
    ui.click(at);
    ui.settle();
    ASSERT_EQ(s.open_quote.righe.size(), 2u);
    EXPECT_EQ(s.open_quote.righe[0].nome, "r2");
    // A moment later, without moving, too.
    shop.clock.advance(std::chrono::seconds(2));
    ui.settle();
    ui.press();
    ui.release();
    ui.settle();
    ASSERT_EQ(s.open_quote.righe.size(), 1u);
    EXPECT_EQ(s.open_quote.righe[0].nome, "r3");
}

// ---- The customer card ----------------------------------------------------------------------

// Whether the window drew anything in this colour in the last frame.
bool painted_in(const char* window, ImU32 colour) {
    const ImGuiWindow* w = gui_support::window_named(window);
    if (w == nullptr || !w->Active) return false;
    for (const ImDrawVert& v : w->DrawList->VtxBuffer)
        if (v.col == colour) return true;
    return false;
}

// The card says "Modifiche non salvate" while it holds edits, as the quote and the settings do.
TEST_F(UserPathTest, TheCustomerCardSaysWhenItHasUnsavedEdits) {
    AppState s = shop.start();
    ASSERT_TRUE(upsert_customer(s.store, Cliente{0, "Bar Rosa", "Via Po 3", "", "", "", ""}));
    for (const ImVec2 size : {kSmallest, ImVec2(1440.f, 920.f)}) {
        SCOPED_TRACE(size.x);
        Driver ui(s, size, textures.services());
        ui.click_on(tab_label(s, Screen::Customers), "barra");
        ui.click_on("Bar Rosa", "elencoclienti");
        ui.settle();
        EXPECT_FALSE(painted_in("centrale", kOrange)) << "an untouched card says it has edits";
        ui.type_into("##telefono", "0461 123456");
        ui.settle();
        EXPECT_TRUE(painted_in("centrale", kOrange)) << "an edited card does not say so";
        ui.click_on("Salva cliente");
        ui.settle();
        EXPECT_FALSE(painted_in("centrale", kOrange)) << "a saved card still says it has edits";
        // A new customer being written.
        ui.click_on("Nuovo cliente");
        ui.type_into("##nome", "Ferramenta Gialli");
        ui.settle();
        EXPECT_TRUE(painted_in("centrale", kOrange)) << "a new customer's card does not say it is unsaved";
        ui.click_on("Salva cliente");
        ui.settle();
        EXPECT_FALSE(painted_in("centrale", kOrange));
    }
}

// ---- The archive ----------------------------------------------------------------------------

// A row without "PDF" leaves its place empty: every other button stays in its column, so the
// pointer finds "Elimina" of each row in the same place; and each is whole in view.
TEST_F(UserPathTest, TheArchivesRowButtonsKeepTheirColumns) {
    AppState s = shop.start();
    // More rows than the smallest window shows: the list scrolls.
    for (int i = 0; i < 16; ++i) {
        Preventivo q = s.open_quote;
        q.oggetto = fmt::format("Ordine {}", i);
        if (i == 14) {
            write_file(shop.tmp / "P015.pdf", "%PDF-1.4\n");
            q.pdf = (shop.tmp / "P015.pdf").string();
        }
        ASSERT_TRUE(save_quote(s.store, q));
    }
    for (const ImVec2 size : {kSmallest, ImVec2(1440.f, 920.f)}) {
        SCOPED_TRACE(size.x);
        Driver ui(s, size, textures.services());
        ui.click_on(tab_label(s, Screen::Archive), "barra");
        ui.settle();
        int with_pdf = 0;
        for (int row = 0; row < 3; ++row) with_pdf += ui.find(fmt::format("[{}]>>PDF", row), "tabarch").has_value();
        ASSERT_EQ(with_pdf, 1) << "one quote has its document";
        for (const char* button : {"Apri", "Riordino", "Invia per e-mail", "Elimina"}) {
            const Item first = ui.item(fmt::format("[0]>>{}", button), "tabarch");
            EXPECT_LE(first.rect.Max.x, first.clip.Max.x) << "\"" << button << "\" is cut off at the right";
            for (int row = 1; row < 3; ++row)
                EXPECT_EQ(ui.item(fmt::format("[{}]>>{}", row, button), "tabarch").rect.Min.x, first.rect.Min.x)
                    << "\"" << button << "\" of row " << row << " is not under the one above";
        }
    }
}

// ---- A damaged design -----------------------------------------------------------------------

TEST_F(UserPathTest, ADesignOverAMetreShowsItsSizeAndAWarning) {
    AppState s = shop.start();
    // 2662 x 1442 mm: a file that is most likely damaged, read as it is.
    Riga r = new_line(s.open_quote.listino);
    r.nome = "danneggiato";
    r.larghezza_mm = 2662;
    r.altezza_mm = 1442;
    r.punti = 3'000'000;  // beyond the stitches field's range too
    s.open_quote.righe.push_back(r);
    s.saved_quote = s.open_quote;
    Driver ui(s, ImVec2(1440.f, 920.f), textures.services());
    ui.settle();
    EXPECT_EQ(s.open_quote.righe[0].larghezza_mm, 2662.0) << "the card shows the field's range, not the file";
    EXPECT_EQ(s.open_quote.righe[0].altezza_mm, 1442.0);
    EXPECT_EQ(s.open_quote.righe[0].punti, 3'000'000u);
    EXPECT_FALSE(quote_is_modified(s)) << "looking at a card changed the quote";
    EXPECT_TRUE(gui_support::painted_colours(*ImGui::GetDrawData()).contains(kOrange)) << "no warning on the card";
    ASSERT_TRUE(size_warning(s.open_quote.righe[0]));
    EXPECT_EQ(*size_warning(s.open_quote.righe[0]),
              "Attenzione: 2662.0 x 1442.0 mm è più di un metro: il file potrebbe essere danneggiato, controlla punti "
              "e misure prima di dare il prezzo.");
    Riga fine = r;
    fine.larghezza_mm = fine.altezza_mm = 1000;
    EXPECT_FALSE(size_warning(fine));
}

// A DST read out of step (a copy that lost bytes on the way): its stitches walk 1210 mm. Its
// incoming card warns as its quote card does; a sound design's card shows its colour count.
TEST_F(UserPathTest, AnIncomingDesignOverAMetreWarnsAsItsQuoteCardDoes) {
    DataStore store = shop.store();
    store.settings.usa_scambio = true;
    ASSERT_TRUE(save_settings(store));
    std::string damaged(512, ' ');
    for (int i = 0; i < 100; ++i) damaged += "\x05\x05\x07";  // a stitch of 12.1 mm to the right
    const std::string warning =
        "Attenzione: 1210.0 x 0.0 mm è più di un metro: il file potrebbe essere danneggiato, controlla punti e "
        "misure prima di dare il prezzo.";
    const auto warnings = [&](const Driver& ui) {
        return std::count_if(ui.texts().begin(), ui.texts().end(),
                             [&](const gui_driver::PaintedText& p) { return p.text == warning; });
    };

    for (const ImVec2 size : {kSmallest, ImVec2(1440.f, 920.f)}) {
        SCOPED_TRACE(size.x);
        write_file(shop.incoming() / "a_rovinato.dst", damaged);
        write_file(shop.incoming() / "b_uno.dst", dst_design(12));
        AppState s = shop.start();
        Driver ui(s, size, textures.services());
        ui.click_on(tab_label(s, Screen::Incoming), "barra");
        ui.settle();
        ASSERT_EQ(s.incoming.size(), 2u);
        EXPECT_TRUE(ui.painted("100 punti · 1 colore · 1210.0 x 0.0 mm", "arrivi"));
        EXPECT_TRUE(ui.painted("12 punti · 1 colore · 1.1 x 0.9 mm", "arrivi"));
        EXPECT_EQ(warnings(ui), 1) << "the damaged design's card alone warns";

        ui.click_on("Aggiungi al preventivo aperto");
        ui.settle();
        ASSERT_EQ(s.open_quote.righe.size(), 1u);
        EXPECT_EQ(s.screen, Screen::Quote);
        EXPECT_EQ(warnings(ui), 1) << "the quote card says the same";
    }
}

// With no machine of its own the production plans with the price list's pace, said as a shop
// says it.
TEST_F(UserPathTest, TheSettingsSayThePriceListsPaceSensibly) {
    struct Case {
        double punti_ora;
        const char* text;
    };
    const Case cases[] = {
        {20000, "Nessuna macchina: la produzione usa una macchina a una testa con i tempi del listino (333,3 punti "
                "al minuto)."},
        {45000, "Nessuna macchina: la produzione usa una macchina a una testa con i tempi del listino (750 punti al "
                "minuto)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.punti_ora);
        AppState s = shop.start();
        s.store.settings.listino.punti_ora = c.punti_ora;
        Driver ui(s, kSmallest, textures.services());
        ui.click_on("Listino e impostazioni", "barra");
        ui.settle();
        ASSERT_TRUE(s.production.machines_edit.empty());
        // Down to the machines, at the end of the screen.
        const ImVec2 over = ui.item("+ macchina").scroll_area.GetCenter();
        for (int i = 0; i < 100 && !ui.painted(c.text, "centrale"); ++i) ui.wheel(over, -1.f);
        EXPECT_TRUE(ui.painted(c.text, "centrale")) << "not on the screen";
    }
}

}  // namespace
}  // namespace tavolinex
