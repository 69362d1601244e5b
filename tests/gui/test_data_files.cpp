// A damaged customer book and price list as a shop meets them in the window: the status line
// says so when the window opens and the screens say so until the first save, which puts the
// damaged file aside, says where, and writes the new one.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "gui/driver.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/screens/shell.hpp"
#include "ui/state/app_state.hpp"
#include "ui/ui_support.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using gui_driver::Driver;
using testing_support::read_file;
using testing_support::write_file;
using ui_support::Shop;

// Whether the last frame painted a text holding `part` in a window whose name holds `window`.
bool painted_part(const Driver& ui, std::string_view part, std::string_view window) {
    for (const auto& t : ui.texts())
        if (t.window.find(window) != std::string::npos && t.text.find(part) != std::string::npos) return true;
    return false;
}

TEST(DataFilesGui, ADamagedBookAndPriceListAreSaidAndPutAsideByTheFirstSave) {
    Shop shop;
    const fs::path data = shop.tmp / "prog" / "TAVOLINEX_DATI";
    // One byte gone wrong in each: the quotation mark before a key.
    const std::string book = R"([{"id": 1, "nome": "Bar Rosa", "indirizzo": "Via Po 3"}, {"id": 2, nome": "Zeta"}])";
    const std::string settings =
        R"({"listino": {"tariffa_1000": 2.25}, "ditta": {"nome": "Ricami Bianchi", righe": ""}})";
    write_file(data / "clienti.json", book);
    write_file(data / "impostazioni.json", settings);

    AppState s = shop.start();
    Driver ui(s);
    ui.settle();
    EXPECT_TRUE(painted_part(ui, "impostazioni.json è danneggiato", "stato"));
    EXPECT_TRUE(painted_part(ui, "clienti.json è danneggiato", "stato"));

    // The book: empty, and the card says why, until a customer is saved.
    ui.click_on(tab_label(s, Screen::Customers), "barra");
    ui.settle();
    EXPECT_TRUE(painted_part(ui, "la rubrica dei clienti parte vuota", "centrale"));
    ui.click_on("Nuovo cliente");
    ui.type_into("##nome", "Ferramenta Gialli");
    ui.click_on("Salva cliente");
    ui.settle();
    EXPECT_EQ(read_file(data / "clienti_danneggiato.json"), book);
    EXPECT_TRUE(
        painted_part(ui, "è stato messo da parte come " + (data / "clienti_danneggiato.json").string(), "stato"));
    EXPECT_FALSE(painted_part(ui, "la rubrica dei clienti parte vuota", "centrale"));
    ASSERT_EQ(clienti_from_json(read_file(data / "clienti.json")).value().size(), 1u);

    // The price list: starting values, and the screen says why, until it is saved.
    ui.click_on("Listino e impostazioni", "barra");
    ui.settle();
    EXPECT_TRUE(painted_part(ui, "valgono i valori di partenza del listino", "centrale"));
    ui.type_into("IVA %>>##campo", "10");
    ui.click_on("Salva", "salvalistino");
    ui.settle();
    EXPECT_EQ(read_file(data / "impostazioni_danneggiato.json"), settings);
    EXPECT_TRUE(
        painted_part(ui, "è stato messo da parte come " + (data / "impostazioni_danneggiato.json").string(), "stato"));
    EXPECT_FALSE(painted_part(ui, "valgono i valori di partenza del listino", "centrale"));
    EXPECT_EQ(impostazioni_from_json(read_file(data / "impostazioni.json")).value().listino.iva, 10);
}

}  // namespace
}  // namespace tavolinex
