// The shop's logo as a shop meets it: picked in the welcome window of the first start and on
// the first document; picked, refused, dropped and taken away on the settings screen; picked
// in the logo browser from both; and a logo file damaged later, which the documents leave out
// and say so, without stopping.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "gui/driver.hpp"
#include "logo/shop_logo.hpp"
#include "pdf/pdf_check.hpp"
#include "support/desktop_sandbox.hpp"
#include "support/pictures.hpp"
#include "ui/screens/customers_screen.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/screens/shell.hpp"
#include "ui/screens/welcome.hpp"
#include "ui/sfoglia/folder_memory.hpp"
#include "ui/sfoglia/sfoglia.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/unsaved_work.hpp"
#include "ui/ui_support.hpp"
#include "util/files.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using gui_driver::Driver;
using gui_driver::kTab;
using testing_support::DesktopSandbox;
using testing_support::read_file;
using testing_support::test_logo_png;
using testing_support::write_file;
using ui_support::Shop;

constexpr const char* kWelcome = "###benvenuto";
constexpr const char* kPicker = "Scegli il logo";
const ImVec2 kSmallest(1000.f, 650.f);

class ShopLogoGui : public ::testing::Test {
protected:
    fs::path data() const { return shop.tmp / "prog" / "TAVOLINEX_DATI"; }
    fs::path logo_file() const { return data() / "logo_ditta.png"; }

    // A picture the shop has somewhere on its disk.
    fs::path picture(const std::string& name, int w = 1200, int h = 600) {
        const fs::path p = shop.tmp / "Immagini" / name;
        write_file(p, test_logo_png(w, h));
        return p;
    }
    // A shop whose header is its own: no welcome window.
    AppState start_with_header() {
        write_file(data() / "impostazioni.json",
                   R"({"ditta": {"nome": "Ricami Bianchi", "righe": "Via Verdi 3", "piede": "Ricami Bianchi"}})");
        return shop.start();
    }
    // The open quote with one line, saved and written as a PDF by its button; the PDF's bytes.
    std::string first_pdf(AppState& s, Driver& ui) {
        s.open_quote.cliente.nome = "Bar Rosa";
        s.open_quote.righe.push_back(new_manual_line(s.open_quote));
        ui.click_on("Salva e crea il PDF");
        ui.settle();
        const Preventivo* q = find_quote(s.store, "P001");
        return q == nullptr ? std::string() : read_file(q->pdf);
    }

    // The home folder's pictures as a shop keeps them: a logo, a text file named as a picture,
    // a design and a folder of old logos.
    fs::path pictures_at_home() {
        const fs::path p = home_folder() / "Immagini";  // the desktop sandbox's home
        write_file(p / "logo.png", test_logo_png(1200, 600));
        write_file(p / "note.png", "il logo è quello blu");
        write_file(p / "ricamo.dst", ui_support::dst_design(300, 2));
        write_file(p / "Vecchi" / "logo 2019.PNG", test_logo_png(400, 400));
        return p;
    }
    // The names the logo browser lists, in order.
    static std::vector<std::string> listed(const AppState& s) {
        std::vector<std::string> out;
        if (s.browser)
            for (const FolderEntry& e : s.browser->state.entries) out.push_back(e.name);
        return out;
    }
    // Frames until the browser's selected picture is drawn (its thumbnail comes from a worker).
    static void until_selected_shown(Driver& ui, const AppState& s) {
        for (int i = 0; i < 2000 && s.browser && selected_design(s.browser->state).kind == SelectedKind::Pending; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ui.frame();
        }
        ui.settle();
    }

    DesktopSandbox desktop;  // the documents are handed to a viewer that only notes them
    Shop shop;
    gui_support::FakeTextures textures;
};

TEST_F(ShopLogoGui, TheWelcomeWindowsChooseButtonOpensTheLogoBrowserWhosePictureIsTaken) {
    const fs::path pictures = pictures_at_home();
    AppState s = shop.start();
    offer_welcome(s);
    Driver ui(s, kSmallest, textures.services());
    ui.settle();
    ui.type_into("##nome", "Ricami Bianchi", kWelcome, kTab);
    ui.click_on("Scegli il logo...", kWelcome);
    ui.settle();
    ASSERT_TRUE(s.browser) << "the button lets the shop pick the file: " << (s.status ? s.status->text : "");
    ASSERT_TRUE(ui.shown("Scegli questa immagine", kPicker));
    EXPECT_FALSE(ui.shown("Apri questo ricamo"));
    EXPECT_EQ(s.browser->state.folder, pictures) << "it opens on the home folder's pictures";
    EXPECT_EQ(listed(s), (std::vector<std::string>{"Vecchi", "logo.png", "note.png"})) << "pictures, not designs";
    // In front of the welcome window, which waits behind it.
    EXPECT_TRUE(ui.item("Più tardi", kWelcome).disabled);

    // Into the old logos and back up, then one click on the logo and its button.
    ui.click_on("[0]>>##voce", "voci");
    ui.settle();
    EXPECT_EQ(listed(s), (std::vector<std::string>{"logo 2019.PNG"}));
    ui.click_on("⬆", kPicker);
    ui.settle();
    ui.click_on("[1]>>##voce", "voci");
    until_selected_shown(ui, s);
    EXPECT_TRUE(ui.painted("PNG", kPicker)) << "the picked picture is shown with its format";
    ui.click_on("Scegli questa immagine", kPicker);
    ui.settle();
    EXPECT_FALSE(s.browser);
    ASSERT_TRUE(s.welcome && s.welcome->logo) << (s.status ? s.status->text : "");
    EXPECT_EQ(s.welcome->logo->image.width, 600);
    EXPECT_EQ(s.welcome->logo_path, (pictures / "logo.png").string()) << "the field shows the picked file";
    EXPECT_EQ(s.status->text, "Logo pronto: si tiene con \"Salva\".");
    EXPECT_EQ(textures.live.size(), 1u) << "the browser's thumbnails went with it; the logo is shown";
    EXPECT_FALSE(ui.item("Più tardi", kWelcome).disabled);

    ui.click_on("Salva", kWelcome);
    ui.settle();
    EXPECT_FALSE(s.welcome);
    EXPECT_TRUE(fs::is_regular_file(logo_file()));
    EXPECT_FALSE(fs::exists(folder_memory_file(data()))) << "the designs' folder memory is not the logo's";
}

TEST_F(ShopLogoGui, OnTheSettingsScreenTheLogoBrowserRefusesWhatIsNoPictureAndKeepsAPicture) {
    const fs::path pictures = pictures_at_home();
    AppState s = start_with_header();
    Driver ui(s, kSmallest, textures.services());
    ui.settle();
    ui.click_on(tab_label(s, Screen::PriceList), "barra");
    ui.settle();
    ui.click_on("Scegli il logo...");
    ui.settle();
    ASSERT_TRUE(s.browser);
    ASSERT_TRUE(ui.shown("Scegli questa immagine", kPicker));

    // A text file named as a picture, double-clicked: refused with the logo's own message.
    ui.double_click(ui.item("[2]>>##voce", "voci").centre());
    ui.settle();
    EXPECT_FALSE(s.browser);
    ASSERT_TRUE(s.status);
    EXPECT_TRUE(s.status->is_error);
    EXPECT_EQ(s.status->text, "note.png non è un'immagine PNG o JPEG.");
    EXPECT_FALSE(fs::exists(logo_file()));

    // Open again: back in that folder; elsewhere by the path field, and the picture there.
    ui.click_on("Scegli il logo...");
    ui.settle();
    ASSERT_TRUE(s.browser);
    EXPECT_EQ(s.browser->state.folder, pictures);
    ui.click_on("##percorso", kPicker);
    ui.key(gui_driver::kA, {.ctrl = true});
    ui.type((pictures / "Vecchi").string());
    ui.key(gui_driver::kEnter);
    ui.settle();
    ASSERT_EQ(listed(s), (std::vector<std::string>{"logo 2019.PNG"}));
    ui.double_click(ui.item("[0]>>##voce", "voci").centre());
    ui.settle();
    EXPECT_FALSE(s.browser);
    EXPECT_FALSE(s.status->is_error) << s.status->text;
    EXPECT_EQ(s.status->text.rfind("Logo salvato da logo 2019.PNG", 0), 0u) << s.status->text;
    const auto kept = read_shop_logo(data());
    ASSERT_TRUE(kept && *kept);
    EXPECT_EQ((*kept)->width, 300);
    EXPECT_TRUE(ui.shown("Togli il logo"));
    EXPECT_FALSE(settings_changed(s)) << "kept at once, as a dropped picture";
    EXPECT_FALSE(fs::exists(folder_memory_file(data()))) << "the designs' folder memory is not the logo's";
}

TEST_F(ShopLogoGui, TheLogoPickedInTheWelcomeWindowIsKeptWithItsSaveAndGoesOnTheFirstPdf) {
    AppState s = shop.start();
    offer_welcome(s);
    Driver ui(s, kSmallest, textures.services());
    ui.settle();
    ASSERT_TRUE(ui.shown("##logo", kWelcome));
    ui.type_into("##nome", "Ricami Bianchi di Anna Bianchi", kWelcome, kTab);
    ui.type_into("##logo", picture("logo ditta.png").string(), kWelcome);  // Enter takes it
    ui.settle();
    ASSERT_TRUE(s.welcome && s.welcome->logo) << (s.status ? s.status->text : "");
    EXPECT_EQ(s.welcome->logo->image.width, 600);
    EXPECT_EQ(textures.live.size(), 1u) << "the picked logo is shown";
    EXPECT_TRUE(ui.shown("Togli il logo", kWelcome));
    EXPECT_FALSE(fs::exists(logo_file())) << "nothing is kept before \"Salva\"";
    // The window, grown by the picture, still fits the smallest window.
    for (const auto& it : ui.items())
        if (it.root_window.find("benvenuto") != std::string::npos) {
            EXPECT_GE(it.rect.Min.y, 0.f);
            EXPECT_LE(it.rect.Max.y, kSmallest.y);
        }

    ui.click_on("Salva", kWelcome);
    ui.settle();
    EXPECT_FALSE(s.welcome);
    ASSERT_TRUE(s.status);
    EXPECT_FALSE(s.status->is_error) << s.status->text;
    EXPECT_NE(s.status->text.find("Dati della ditta e logo salvati"), std::string::npos) << s.status->text;
    ASSERT_TRUE(fs::is_regular_file(logo_file()));
    EXPECT_EQ(textures.live.size(), 0u) << "the window's picture is let go with the window";

    const std::string pdf = first_pdf(s, ui);
    ASSERT_FALSE(pdf.empty());
    EXPECT_FALSE(s.status->is_error) << s.status->text;
    const auto images = pdf_check::listed_images(pdf);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].type, "image");
    EXPECT_EQ(images[0].width, 600);
    EXPECT_EQ(images[0].height, 300);
    // The logo's blue square, at the middle of its box at the header's right end (70 points
    // high, 140 wide).
    const auto page = pdf_check::rendered_page(pdf);
    const auto px = page.at_point(545.0 - 70.0, 782.0 + 14.36 - 35.0);
    EXPECT_LT(px[0], 80);
    EXPECT_GT(px[2], 150);
}

TEST_F(ShopLogoGui, TheWelcomeWindowRefusesWhatIsNoPictureAndSaveTakesAPathNotYetEntered) {
    AppState s = shop.start();
    offer_welcome(s);
    const std::string settings_before = read_file(data() / "impostazioni.json");
    Driver ui(s, kSmallest, textures.services());
    ui.settle();
    ui.type_into("##nome", "Ricami Bianchi", kWelcome, kTab);
    write_file(shop.tmp / "note.txt", "il logo è quello blu");
    ui.type_into("##logo", (shop.tmp / "note.txt").string(), kWelcome);
    ui.settle();
    ASSERT_TRUE(s.status);
    EXPECT_TRUE(s.status->is_error);
    EXPECT_EQ(s.status->text, "note.txt non è un'immagine PNG o JPEG.");
    EXPECT_FALSE(s.welcome->logo);

    // "Salva" with that text still in the field refuses, and keeps nothing.
    ui.click_on("Salva", kWelcome);
    ui.settle();
    EXPECT_TRUE(s.welcome) << "the window stays";
    EXPECT_TRUE(s.status->is_error);
    EXPECT_EQ(read_file(data() / "impostazioni.json"), settings_before);
    EXPECT_FALSE(fs::exists(logo_file()));

    // A good path typed without Enter is taken by "Salva".
    ui.click_on("##logo", kWelcome);
    ui.key(gui_driver::kA, {.ctrl = true});
    ui.type(picture("logo.png").string());
    ui.click_on("Salva", kWelcome);
    ui.settle();
    EXPECT_FALSE(s.welcome);
    EXPECT_TRUE(fs::is_regular_file(logo_file()));
    EXPECT_FALSE(is_starting_ditta(s.store.settings.ditta));
}

// A quick Enter, pressed and released while a frame is drawn (a busy computer, xdotool's
// "key Return"), takes the typed path: in the welcome window, then on the settings screen.
TEST_F(ShopLogoGui, AQuickEnterInTheLogoFieldTakesThePath) {
    AppState s = shop.start();
    offer_welcome(s);
    Driver ui(s, kSmallest, textures.services());
    ui.settle();
    ui.type_into("##nome", "Ricami Bianchi", kWelcome, kTab);
    ui.type_into("##logo", picture("logo.png").string(), kWelcome, 0);
    ui.tap(gui_driver::kEnter);
    ui.settle();
    ASSERT_TRUE(s.welcome);
    EXPECT_TRUE(s.welcome->logo) << "Enter took the path: " << (s.status ? s.status->text : "");
    EXPECT_FALSE(ui.something_active()) << "and left the field";
    ui.click_on("Salva", kWelcome);
    ui.settle();
    ASSERT_FALSE(s.welcome);
    ASSERT_TRUE(fs::is_regular_file(logo_file()));

    ui.click_on(tab_label(s, Screen::PriceList), "barra");
    ui.settle();
    ui.type_into("##logo", picture("nuovo.png", 300, 300).string(), {}, 0);
    ui.tap(gui_driver::kEnter);
    ui.settle();
    const auto kept = read_shop_logo(data());
    ASSERT_TRUE(kept && *kept);
    EXPECT_EQ((*kept)->width, 300) << (s.status ? s.status->text : "");
}

// Ctrl+O struck quickly (Ctrl let go together with O, after a frame saw Ctrl alone) still
// opens the design browser: the frame that sees O sees Ctrl too.
TEST_F(ShopLogoGui, AQuickCtrlOOpensTheDesignBrowser) {
    AppState s = start_with_header();
    Driver ui(s, kSmallest, textures.services());
    ui.settle();
    ui.tap(gui_driver::kO, {.ctrl = true});
    ui.settle();
    EXPECT_TRUE(s.browser) << "Ctrl+O was seen as O alone";
}

TEST_F(ShopLogoGui, OnTheSettingsScreenALogoIsDroppedOrTypedKeptAtOnceAndTakenAway) {
    AppState s = start_with_header();
    Driver ui(s, kSmallest, textures.services());
    ui.settle();
    ui.click_on(tab_label(s, Screen::PriceList), "barra");
    ui.settle();
    EXPECT_FALSE(ui.shown("Togli il logo"));

    // A picture dropped on the screen is the logo, kept without "Salva".
    ui.drop({picture("logo.png").string()});
    ui.settle();
    ASSERT_TRUE(s.status);
    EXPECT_FALSE(s.status->is_error) << s.status->text;
    ASSERT_TRUE(fs::is_regular_file(logo_file()));
    EXPECT_TRUE(s.open_quote.righe.empty()) << "not taken for a design";
    EXPECT_FALSE(settings_changed(s)) << "nothing waits for \"Salva\"";
    ASSERT_TRUE(ui.shown("Togli il logo"));
    EXPECT_EQ(textures.live.size(), 1u);
    const std::string kept = read_file(logo_file());

    // A file that is no picture, typed, then chosen in the browser the button opens on it:
    // refused, the logo kept.
    write_file(shop.tmp / "prezzi.jpg", "non sono una foto");
    ui.type_into("##logo", (shop.tmp / "prezzi.jpg").string(), {}, 0);
    ui.click_on("Scegli il logo...");
    ui.settle();
    ASSERT_TRUE(s.browser);
    EXPECT_EQ(s.browser->state.selected, shop.tmp / "prezzi.jpg") << "the browser opens on the typed file";
    ui.click_on("Scegli questa immagine", kPicker);
    ui.settle();
    EXPECT_TRUE(s.status->is_error);
    EXPECT_EQ(s.status->text, "prezzi.jpg non è un'immagine PNG o JPEG.");
    EXPECT_EQ(read_file(logo_file()), kept);
    EXPECT_TRUE(ui.shown("Togli il logo"));

    // Another picture, typed and taken with Enter, replaces it.
    ui.click_on("##logo");
    ui.key(gui_driver::kA, {.ctrl = true});
    ui.type(picture("nuovo.png", 300, 300).string());
    ui.key(gui_driver::kEnter);
    ui.settle();
    EXPECT_FALSE(s.status->is_error) << s.status->text;
    const auto now = read_shop_logo(data());
    ASSERT_TRUE(now && *now);
    EXPECT_EQ((*now)->width, 300);
    EXPECT_EQ(textures.live.size(), 1u) << "the old picture's texture was let go";

    ui.click_on("Togli il logo");
    ui.settle();
    EXPECT_FALSE(fs::exists(logo_file()));
    EXPECT_FALSE(ui.shown("Togli il logo"));
    EXPECT_EQ(textures.live.size(), 0u);
    EXPECT_EQ(s.status->text, "Logo tolto: i documenti escono senza.");

    // Away from the settings screen a dropped picture is no design, as before.
    ui.click_on(tab_label(s, Screen::Quote), "barra");
    ui.drop({picture("logo.png").string()});
    ui.settle();
    EXPECT_FALSE(fs::exists(logo_file()));
    EXPECT_TRUE(s.status->is_error);
    EXPECT_NE(s.status->text.find("solo file da ricamo"), std::string::npos) << s.status->text;
}

TEST_F(ShopLogoGui, ALogoFileDamagedLaterIsLeftOffTheDocumentsWithANote) {
    AppState s = start_with_header();
    const auto logo = read_logo_picture(picture("logo.png"));
    ASSERT_TRUE(logo);
    ASSERT_TRUE(store_shop_logo(data(), *logo));
    std::string bytes = read_file(logo_file());
    bytes[bytes.size() / 2] ^= 0x55;
    write_file(logo_file(), bytes);

    Driver ui(s, kSmallest, textures.services());
    ui.settle();
    const std::string pdf = first_pdf(s, ui);
    ASSERT_FALSE(pdf.empty()) << "the document is written all the same";
    EXPECT_TRUE(pdf_check::listed_images(pdf).empty());
    EXPECT_NE(pdf_check::checked_text(pdf).find("Ricami Bianchi"), std::string::npos);
    ASSERT_TRUE(s.status);
    EXPECT_FALSE(s.status->is_error);
    EXPECT_EQ(s.status->text.rfind("Senza logo: L'immagine logo_ditta.png è danneggiata. PDF creato: ", 0), 0u)
        << s.status->text;

    // The settings screen says so where the logo would be.
    ui.click_on(tab_label(s, Screen::PriceList), "barra");
    ui.settle();
    EXPECT_EQ(s.shop_logo.problem, "L'immagine logo_ditta.png è danneggiata.");
    EXPECT_FALSE(ui.shown("Togli il logo"));

    // A logo that reads again is back on the next document, and the note goes.
    ASSERT_TRUE(store_shop_logo(data(), *logo));
    ui.click_on(tab_label(s, Screen::Quote), "barra");
    ui.click_on("Salva e crea il PDF");
    ui.settle();
    EXPECT_EQ(s.status->text.rfind("PDF creato: ", 0), 0u) << s.status->text;
    EXPECT_EQ(pdf_check::listed_images(read_file(find_quote(s.store, "P001")->pdf)).size(), 2u);
}

}  // namespace
}  // namespace tavolinex
