// The shop's logo as a shop meets it: picked in the welcome window of the first start and on
// the first document; picked, refused, dropped and taken away on the settings screen; and a
// logo file damaged later, which the documents leave out and say so, without stopping.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gui/driver.hpp"
#include "logo/shop_logo.hpp"
#include "pdf/pdf_check.hpp"
#include "support/desktop_sandbox.hpp"
#include "support/pictures.hpp"
#include "ui/quote_editor.hpp"
#include "ui/screens_actions.hpp"
#include "ui/ui_support.hpp"
#include "ui/welcome.hpp"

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

    DesktopSandbox desktop;  // the documents are handed to a viewer that only notes them
    Shop shop;
    gui_support::FakeTextures textures;
};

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

    // A file that is no picture, typed and chosen with the button: refused, the logo kept.
    write_file(shop.tmp / "prezzi.jpg", "non sono una foto");
    ui.type_into("##logo", (shop.tmp / "prezzi.jpg").string(), {}, 0);
    ui.click_on("Scegli il logo...");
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
