// The logo's decisions without a window: the path a shop types or pastes, and the logo each
// document is drawn with (or why not).

#include "ui/commands/shop_logo.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "logo/shop_logo.hpp"
#include "pdf/pdf.hpp"
#include "support/pictures.hpp"
#include "ui/ui_support.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using testing_support::write_file;

// Feeds raw path strings through typed_logo_path, then walks one shop through a missing, a good, a
// corrupt and an unreadable logo file. In the second test document_logo makes the decision and
// with_logo_note words the message from what the latest document_logo call left in the app state,
// so each pair must run in that order.
TEST(LogoChoice, ATypedOrPastedPathIsTheFileItNames) {
    // Pinning HOME makes the "~/" case expand to /home/anna on whatever machine runs the test.
    const ui_support::ScopedEnv home("HOME", "/home/anna");
    const ui_support::ScopedEnv profile("USERPROFILE", std::nullopt);
    const struct {
        const char* typed;
        const char* path;
    } cases[] = {
        {"/home/anna/logo.png", "/home/anna/logo.png"},
        {"  /home/anna/logo.png \t", "/home/anna/logo.png"},
        {"\"/home/anna/Immagini/logo ditta.png\"", "/home/anna/Immagini/logo ditta.png"},
        {"'/home/anna/logo.png'", "/home/anna/logo.png"},
        {"file:///home/anna/Immagini/logo%20ditta%C3%A0.png", "/home/anna/Immagini/logo dittaà.png"},
        {"file:///home/anna/100%.png", "/home/anna/100%.png"},
        {"~/Immagini/logo.png", "/home/anna/Immagini/logo.png"},
        {"   ", ""},
        {"\"\"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(typed_logo_path(c.typed).string(), c.path) << c.typed;
}

TEST(LogoChoice, TheDocumentsTakeTheKeptLogoOnlyUnderAHeaderAndSayWhyNot) {
    ui_support::Shop shop;
    AppState s = shop.start();
    Impostazioni header = s.store.settings;
    header.intestazione = true;
    Impostazioni plain = header;
    plain.intestazione = false;
    const fs::path file = s.store.data_folder / "logo_ditta.png";

    EXPECT_EQ(document_logo(s, header), nullptr) << "no file, no logo";
    EXPECT_EQ(with_logo_note(s, "PDF creato: x"), "PDF creato: x");

    write_file(shop.tmp / "logo.png", testing_support::test_logo_png(1200, 600));
    const auto picked = read_logo_picture(shop.tmp / "logo.png");
    // The && keeps an empty picked from being dereferenced.
    ASSERT_TRUE(picked && store_shop_logo(s.store.data_folder, *picked));
    const DocumentLogo logo = document_logo(s, header);
    ASSERT_NE(logo, nullptr);
    // The 1200x600 picture comes back at half size, 600x300, with its proportions kept.
    EXPECT_EQ(logo->width, 600);
    EXPECT_EQ(logo->height, 300);
    EXPECT_FALSE(logo->alpha.empty());
    EXPECT_EQ(document_logo(s, plain), nullptr) << "a plain sheet has no header to carry it";

    write_file(file, "rovinato");
    EXPECT_EQ(document_logo(s, plain), nullptr);
    // The same corrupt file yields a note only after the header call below.
    EXPECT_EQ(with_logo_note(s, "PDF creato: x"), "PDF creato: x") << "a plain sheet misses nothing";
    EXPECT_EQ(document_logo(s, header), nullptr);
    EXPECT_EQ(with_logo_note(s, "PDF creato: x"),
              "Senza logo: logo_ditta.png non è un'immagine PNG o JPEG. PDF creato: x");
    // The file must go first, since a directory cannot be created over it; the directory then
    // exists under the logo's name but cannot be read as a picture.
    fs::remove(file);
    fs::create_directories(file);
    EXPECT_EQ(document_logo(s, header), nullptr);
    EXPECT_EQ(with_logo_note(s, "").rfind("Senza logo: Non riesco a leggere ", 0), 0u) << with_logo_note(s, "");
}

}  // namespace
}  // namespace tavolinex
