// The threads of a design as a shop gives them, through the window's real input: "Fili..." on
// the card, a thread picked from the shop's list and one typed in, the saved quote, the quote
// document, the approval sheet and the work order that name them; the design read again; a
// CSV of threads imported.

#include <gtest/gtest.h>

#include "threads/print.hpp"

#include <regex>

#include <fmt/format.h>

#include "gui/driver.hpp"
#include "pdf/pdf_check.hpp"
#include "storage/thread_list_store.hpp"
#include "threads/needle_threads.hpp"
#include "ui/commands/design_import.hpp"
#include "ui/commands/quote_file.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/screens/thread_window.hpp"
#include "ui/state/app_state.hpp"
#include "ui/ui_support.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using gui_driver::Driver;
using testing_support::read_file;
using testing_support::write_file;
using ui_support::dst_design;
using ui_support::ScopedEnv;
using ui_support::Shop;

const ShopThread kRosso{"Madeira", "1147", "Rosso", {200, 30, 30}};
const ShopThread kNero{"Madeira", "1000", "Nero", {20, 20, 20}};

// Every "#RRGGBB" a document prints.
std::vector<std::string> colour_codes(const std::string& text) {
    std::vector<std::string> out;
    const std::regex code("#[0-9A-Fa-f]{6}");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), code); it != std::sregex_iterator(); ++it)
        out.push_back(it->str());
    return out;
}

class ThreadWindowTest : public ::testing::Test {
protected:
    ThreadWindowTest() {
        write_file(shop.tmp / "bin" / "xdg-open", "#!/bin/sh\nexit 0\n");
        fs::permissions(shop.tmp / "bin" / "xdg-open", fs::perms::owner_all);
    }

    // A quote with one line read from a three-colour DST, the shop's list holding two threads.
    AppState shop_with_design() {
        AppState s = shop.start();
        s.store.settings.usa_scambio = false;
        const ShopThread listed[] = {kRosso, kNero};
        EXPECT_TRUE(add_to_thread_list(s.store.data_folder, listed));
        write_file(design, dst_design(3000, 2));
        import_design_file(s, design, LineTarget{});
        s.open_quote.cliente.nome = "Bar Rosa";
        return s;
    }

    // Needle 1 from the list, needle 2 typed in, needle 3 left alone; then "Fatto".
    void give_threads(Driver& ui) {
        ui.click_on("Fili...");
        ui.settle();
        ASSERT_TRUE(ui.state().thread_window);
        EXPECT_EQ(ui.state().thread_window->threads.size(), 3u);
        ui.click_on("[1]>>Madeira 1147 Rosso", "elenco");  // the list is sorted: 1000 first
        ui.settle();
        EXPECT_EQ(ui.state().thread_window->needle, 1u) << "the next needle comes up";
        ui.type_into("##marca", "Gunold", "scelta", 0);
        ui.type_into("##codice", "61001", "scelta", 0);
        ui.type_into("##nome", "Bianco", "scelta", 0);
        ui.type_into("##colore", "244;244;240", "scelta", 0);
        ui.click_on("Usa questo filo", "scelta");
        ui.settle();
        EXPECT_FALSE(ui.state().thread_window->message_is_error) << ui.state().thread_window->message;
        ui.click_on("Fatto", "Fili del ricamo");
        ui.settle();
        EXPECT_FALSE(ui.state().thread_window);
    }

    Shop shop;
    // xdg-open does nothing here; qpdf and pdftotext are the system's.
    ScopedEnv path{"PATH", (shop.tmp / "bin").string() + ":" + std::getenv("PATH")};
    fs::path design = shop.tmp / "ricami" / "logo.dst";
};

TEST_F(ThreadWindowTest, AThreadGivenOnTheCardReachesTheSavedQuoteTheDocumentsAndTheWorkOrder) {
    AppState s = shop_with_design();
    Driver ui(s);
    ui.settle();
    give_threads(ui);

    const Filo rosso{"1147 Rosso", "Madeira", {200, 30, 30}};
    const Filo bianco{"61001 Bianco", "Gunold", {244, 244, 240}};
    const std::vector<Filo> given{rosso, bianco, unknown_thread(2)};
    ASSERT_EQ(s.open_quote.righe.at(0).fili, given);
    EXPECT_TRUE(s.open_quote.righe[0].fili_da_scheda);
    // The typed thread joined the shop's list, on disk too.
    const ThreadListFile list = read_thread_list(s.store.data_folder);
    EXPECT_EQ(list.threads.size(), 3u);
    EXPECT_TRUE(is_listed(list.threads, bianco));

    // Saved: the quote file holds the threads.
    ui.click_on("Salva");
    ASSERT_EQ(s.open_quote.numero, "P001") << (s.status ? s.status->text : "");
    const auto stored = preventivo_from_json(read_file(quote_file_path(s.store, "P001")), "2027-01-01");
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(stored->righe.at(0).fili, given);

    // The quote document lists the named threads, and nothing for the needle left open.
    ui.click_on("Salva e crea il PDF");
    ASSERT_FALSE(s.open_quote.pdf.empty()) << (s.status ? s.status->text : "");
    const std::string document = pdf_check::checked_text(read_file(s.open_quote.pdf));
    EXPECT_NE(document.find("Fili: 1147 Rosso (Madeira), 61001 Bianco (Gunold)\n"), std::string::npos) << document;

    // The approval sheet names the threads and says which one is not known; no colour codes.
    ui.click_on("Crea il foglio di approvazione");
    const fs::path folder = s.store.settings.cartella_pdf;
    const std::string approval = pdf_check::checked_text(read_file(folder / "Approvazione_P001_Bar_Rosa.pdf"));
    for (const char* expected : {"1147 Rosso (Madeira)", "61001 Bianco (Gunold)", "non indicato",
                                 "Fili non indicati: nel disegno i loro colori sono solo di prova"})
        EXPECT_NE(approval.find(expected), std::string::npos) << expected << "\n" << approval;
    EXPECT_EQ(colour_codes(approval), std::vector<std::string>{}) << approval;

    // The work order of the accepted quote says the same at the machine.
    s.open_quote.stato = QuoteState::Accettato;
    ASSERT_TRUE(save_open_quote(s));
    ui.click_on("Produzione", "barra");
    ui.settle();
    ui.click_on("P001>>Foglio");
    const std::string order = pdf_check::checked_text(read_file(folder / "Lavoro_P001_Bar_Rosa.pdf"));
    for (const char* expected : {"1147 Rosso (Madeira)", "61001 Bianco (Gunold)", "non indicato"})
        EXPECT_NE(order.find(expected), std::string::npos) << expected << "\n" << order;
    EXPECT_EQ(colour_codes(order), std::vector<std::string>{}) << order;
}

TEST_F(ThreadWindowTest, ReadingTheDesignAgainKeepsTheShopsThreadsWhileItsColourCountStays) {
    AppState s = shop_with_design();
    s.browser_folder = design.parent_path().string();
    Driver ui(s);
    ui.settle();
    give_threads(ui);
    const std::vector<Filo> given = s.open_quote.righe.at(0).fili;
    ASSERT_EQ(given.size(), 3u);

    // The digitizer saves the design again, more stitches and the same three colours.
    const auto read_again = [&] {
        ui.click_on("Cambia file...");
        ui.settle();
        ASSERT_TRUE(s.browser);
        ui.click_on("[0]>>##voce", "voci");
        ui.click_on("Apri questo ricamo");
        ui.settle();
    };
    write_file(design, dst_design(4000, 2));
    read_again();
    EXPECT_EQ(s.open_quote.righe.at(0).punti, 4000u);
    EXPECT_EQ(s.open_quote.righe[0].fili, given);
    EXPECT_TRUE(s.open_quote.righe[0].fili_da_scheda);

    // Four colours now: the threads were given for another design, and go.
    write_file(design, dst_design(4000, 3));
    read_again();
    EXPECT_EQ(s.open_quote.righe.at(0).colori, 4u);
    EXPECT_EQ(s.open_quote.righe[0].fili, std::vector<Filo>{});
    EXPECT_FALSE(s.open_quote.righe[0].fili_da_scheda);
}

TEST_F(ThreadWindowTest, ACsvOfThreadsIsShownRowByRowAndThenAddedToTheList) {
    AppState s = shop_with_design();
    const fs::path csv = shop.tmp / "fili.csv";
    write_file(csv,
               "Marca;Codice;Nome;R;G;B\n"
               "Gunold;61001;Bianco;244;244;240\n"
               ";1234;Senza marca;1;2;3\n"
               "Isacord;2922;Giallo;300;200;0\n"
               "Madeira;1147;Rosso scuro;150;20;20\n");
    Driver ui(s, ImVec2(1000.f, 650.f));
    ui.settle();
    ui.click_on("Fili...");
    ui.settle();
    ui.click_on("Importa fili da CSV...");
    ui.settle();
    ui.type_into("##csv", csv.string(), "Fili del ricamo");
    ui.settle();
    ASSERT_TRUE(s.thread_window && s.thread_window->csv && s.thread_window->csv->read);
    const ThreadCsv& read = *s.thread_window->csv->read;
    EXPECT_EQ(read.taken.size(), 2u);
    ASSERT_EQ(read.refused.size(), 2u);
    EXPECT_EQ(refused_row_text(read.refused[0]), "riga 3: manca la marca (;1234;Senza marca;1;2;3)");
    EXPECT_EQ(refused_row_text(read.refused[1]),
              "riga 4: R = \"300\" non è un numero da 0 a 255 (Isacord;2922;Giallo;300;200;0)");
    EXPECT_EQ(s.thread_window->csv->message, "Nel file: 2 fili da aggiungere, 2 righe scartate.");
    EXPECT_EQ(read_thread_list(s.store.data_folder).threads.size(), 2u) << "nothing added before it is asked";

    ui.click_on("Aggiungi al mio elenco", "Fili del ricamo");
    ui.settle();
    EXPECT_EQ(s.thread_window->csv->message, "Fili nuovi nel tuo elenco: 1; aggiornati: 1; ora sono 3 in tutto.");
    const std::vector<ShopThread> on_disk = read_thread_list(s.store.data_folder).threads;
    const std::vector<ShopThread> expected{{"Gunold", "61001", "Bianco", {244, 244, 240}},
                                           kNero,
                                           {"Madeira", "1147", "Rosso scuro", {150, 20, 20}}};
    EXPECT_EQ(on_disk, expected);
    // Escape goes back to the needles, then closes the window without changing the line.
    ui.key(gui_driver::kEscape);
    ui.settle();
    ASSERT_TRUE(s.thread_window);
    EXPECT_FALSE(s.thread_window->csv);
    ui.key(gui_driver::kEscape);
    ui.settle();
    EXPECT_FALSE(s.thread_window);
    EXPECT_EQ(s.open_quote.righe.at(0).fili, std::vector<Filo>{});
}

// Filoventa's colour notes beside a DST ("1: Madeira 1147 rosso"): a note naming a thread of the
// shop's list gives it to its needle; a note naming another thread leaves the needle unknown,
// and the sheet says what the note says instead of painting a colour the note contradicts.
TEST_F(ThreadWindowTest, ColourNotesOfADroppedDesignNameItsThreadsOrAreShownBesideThem) {
    AppState s = shop_with_design();
    s.open_quote = new_quote(s.store.settings.listino, "2027-01-04");
    s.saved_quote = s.open_quote;
    const fs::path dropped = shop.tmp / "arrivo" / "stemma.dst";
    write_file(dropped, dst_design(2000, 1));
    write_file(shop.tmp / "arrivo" / "stemma.txt", "cliente=Bar Rosa\n1: Madeira 1147 rosso\n2: Madeira 1800 verde\n");
    Driver ui(s);
    ui.settle();
    ui.drop({dropped.string()});
    ui.settle();
    ASSERT_EQ(s.open_quote.righe.size(), 1u) << (s.status ? s.status->text : "");
    const Riga& line = s.open_quote.righe[0];
    EXPECT_EQ(line.fili, (std::vector<Filo>{to_filo(kRosso), unknown_thread(1)}));
    EXPECT_TRUE(line.fili_da_scheda);

    ui.click_on("Crea il foglio di approvazione");
    const fs::path sheet = fs::path(s.store.settings.cartella_pdf) / "Approvazione_P001_Bar_Rosa.pdf";
    const std::string pdf = read_file(sheet);
    const std::string text = pdf_check::checked_text(pdf);
    EXPECT_NE(text.find("1147 Rosso (Madeira)"), std::string::npos) << text;
    EXPECT_NE(text.find("non indicato - nelle note: Madeira 1800 verde"), std::string::npos) << text;
    EXPECT_EQ(colour_codes(text), std::vector<std::string>{}) << text;
    // Needle 2's stitches are drawn in a stand-in colour (C62828), but no chip is filled with it.
    bool stand_in_chip = false, chosen_chip = false;
    for (const std::string& packed : pdf_check::page_streams(pdf)) {
        const std::string page = pdf_check::inflate(packed);
        stand_in_chip = stand_in_chip || page.find("0.776 0.157 0.157 rg") != std::string::npos;
        chosen_chip = chosen_chip || page.find("0.784 0.118 0.118 rg") != std::string::npos;
    }
    EXPECT_FALSE(stand_in_chip);
    EXPECT_TRUE(chosen_chip) << "needle 1's chip in the thread's colour";
}

TEST_F(ThreadWindowTest, EveryControlOfTheWindowIsInReachAtTheSmallestWindow) {
    AppState s = shop_with_design();
    Driver ui(s, ImVec2(1000.f, 650.f));
    ui.settle();
    ui.click_on("Fili...");
    ui.settle();
    for (const char* control : {"Fatto", "Annulla", "Importa fili da CSV...", "Usa questo filo", "##colore",
                                "Nessun filo", "##cerca"}) {
        const auto it = ui.find(control, "Fili del ricamo");
        ASSERT_TRUE(it) << control;
        EXPECT_TRUE(it->visible) << control;
        EXPECT_GE(it->rect.Min.x, 0.f) << control;
        EXPECT_LE(it->rect.Max.x, 1000.f) << control;
        EXPECT_LE(it->rect.Max.y, 650.f) << control;
    }
}

}  // namespace
}  // namespace tavolinex
