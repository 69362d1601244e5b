// Typing into the window's fields as a person does: one click in the field, characters, then
// Enter, Tab, Escape or a click elsewhere; and after each of these the next click works.

#include <gtest/gtest.h>

#include <functional>

#include "gui/driver.hpp"
#include "ui/quote_editor.hpp"
#include "ui/ui_support.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using gui_driver::Driver;
using gui_driver::kEnter;
using gui_driver::kEscape;
using gui_driver::kTab;
using testing_support::write_file;
using ui_support::dst_design;
using ui_support::Shop;

// A quote with one line read from a design, its garments and digitizing typed by hand.
AppState quote_with_a_design(Shop& shop) {
    AppState s = shop.start();
    const fs::path design = shop.tmp / "ricami" / "logo.dst";
    write_file(design, dst_design(1200, 2));
    import_design_file(s, design, LineTarget{});
    Riga& r = s.open_quote.righe.at(0);
    r.capi_forniti = true;
    r.punt_modo = DigitizingMode::Manuale;
    return s;
}

struct FieldCase {
    const char* name;
    const char* path;  // the field's ID path
    const char* typed;
    std::function<double(const AppState&)> value;
    double expected;
};

const Riga& line0(const AppState& s) {
    return s.open_quote.righe.at(0);
}

class TypingTest : public ::testing::Test {
protected:
    Shop shop;
};

TEST_F(TypingTest, EveryNumberFieldOfTheQuoteTakesOneClickAndTyping) {
    const FieldCase cases[] = {
        {"order fee", "avvio>>##campo", "12,50", [](const AppState& s) { return s.open_quote.avvio_ordine; }, 12.5},
        {"order fee, euro sign and thousands", "avvio>>##campo", "€ 1.234,56",
         [](const AppState& s) { return s.open_quote.avvio_ordine; }, 1234.56},
        {"order fee, a point is a thousands separator", "avvio>>##campo", "12.5",
         [](const AppState& s) { return s.open_quote.avvio_ordine; }, 125},
        {"stitches", "##punti>>##campo", "15.000", [](const AppState& s) { return double(line0(s).punti); }, 15000},
        {"colours", "##colori>>##campo", "4", [](const AppState& s) { return double(line0(s).colori); }, 4},
        {"pieces", "##quantita>>##campo", "250", [](const AppState& s) { return double(line0(s).quantita); }, 250},
        {"positions", "##posizioni>>##campo", "2", [](const AppState& s) { return double(line0(s).posizioni); }, 2},
        {"width", "##larghezza>>##campo", "85,5", [](const AppState& s) { return line0(s).larghezza_mm; }, 85.5},
        {"height", "##altezza>>##campo", "60.25", [](const AppState& s) { return line0(s).altezza_mm; }, 60.3},
        {"manual digitizing", "manuale>>##campo", "35", [](const AppState& s) { return line0(s).punt_manuale; }, 35},
        {"samples", "##modifiche>>##campo", "3", [](const AppState& s) { return double(line0(s).n_modifiche); }, 3},
        {"paid to others", "terzi>>##campo", "18,9", [](const AppState& s) { return line0(s).punt_terzi; }, 18.9},
        {"garment price", "prezzo_capo>>##campo", "8,50", [](const AppState& s) { return line0(s).prezzo_capo; },
         8.5},
        {"garment cost", "costo_capo>>##campo", "2,219", [](const AppState& s) { return line0(s).costo_capo; },
         2.22},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        AppState s = quote_with_a_design(shop);
        Driver ui(s);
        ui.settle();
        ui.click_on(c.path);
        EXPECT_TRUE(ui.something_active()) << "one click puts the caret in the field";
        ui.type(c.typed);
        ui.key(kEnter);
        EXPECT_FALSE(ui.something_active()) << "Enter leaves the field";
        EXPECT_DOUBLE_EQ(c.value(s), c.expected);
        // The next click anywhere works.
        ui.click_on(tab_label(s, Screen::Archive), "barra");
        EXPECT_EQ(s.screen, Screen::Archive);
    }
}

}  // namespace
}  // namespace tavolinex
