// The first start as a shop meets it: the welcome window asks for the shop's own header, which
// "Salva" puts into impostazioni.json and on the first document; "Più tardi" puts the question
// off for good, and meanwhile no document, sheet or e-mail names the starting example's
// made-up company. A data folder with the shop's own header never shows the window.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "gui/driver.hpp"
#include "pdf/pdf_check.hpp"
#include "support/desktop_sandbox.hpp"
#include "ui/commands/desktop.hpp"
#include "ui/commands/email.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/screens/welcome.hpp"
#include "ui/ui_support.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using gui_driver::Driver;
using gui_driver::kEnter;
using gui_driver::kTab;
using testing_support::DesktopSandbox;
using testing_support::mailto_fields;
using testing_support::read_file;
using testing_support::recorded_args;
using testing_support::wait_for_file;
using testing_support::write_file;
using ui_support::Shop;

constexpr const char* kWelcome = "###benvenuto";
const ImVec2 kSmallest(1000.f, 650.f);

// Every piece of the starting example's header.
constexpr const char* kExample[] = {"Ricami Dolomiti", "Marta Zanella", "Via Roma 12", "Trento", "0461",
                                    "ricamidolomiti",  "01234567890"};

class Welcome : public ::testing::Test {
protected:
    fs::path data() const { return shop.tmp / "prog" / "TAVOLINEX_DATI"; }
    fs::path settings_file() const { return data() / "impostazioni.json"; }

    // The window's start: the state, then the question when it is wanted.
    AppState start() {
        AppState s = shop.start();
        offer_welcome(s);
        return s;
    }

    // impostazioni.json without its company header, in its own key order.
    std::string settings_without_header() const {
        auto j = nlohmann::ordered_json::parse(read_file(settings_file()));
        j.erase("ditta");
        return j.dump(2);
    }

    DesktopSandbox desktop;  // the documents are handed to a viewer that only notes them
    Shop shop;
};

TEST_F(Welcome, TheShopsHeaderTypedAndSavedGoesIntoTheSettingsAndOnTheFirstPdf) {
    AppState s = start();
    Driver ui(s, kSmallest);
    ui.settle();
    ASSERT_TRUE(ui.shown("Più tardi", kWelcome)) << "a first start asks for the shop's header";
    EXPECT_TRUE(ui.item("Salva", kWelcome).disabled) << "nothing to save without a name";
    const std::string first_settings = read_file(settings_file());
    const std::string others = settings_without_header();

    ui.type_into("##nome", "Ricami Bianchi di Anna Bianchi", kWelcome, kTab);
    ui.type_into("##indirizzo", "Via Verdi 3", kWelcome, kEnter);
    ui.type("20121 Milano (MI) - tel. 02 123456");
    ui.type_into("##piva", "IT 00159560366", kWelcome, 0);
    ui.click_on("Salva", kWelcome);
    ui.settle();

    EXPECT_FALSE(ui.shown("Più tardi", kWelcome));
    ASSERT_TRUE(s.status);
    EXPECT_FALSE(s.status->is_error) << s.status->text;
    const auto saved = nlohmann::json::parse(read_file(settings_file()));
    EXPECT_EQ(saved["ditta"]["nome"], "Ricami Bianchi di Anna Bianchi");
    EXPECT_EQ(saved["ditta"]["righe"], "Via Verdi 3\n20121 Milano (MI) - tel. 02 123456");
    EXPECT_EQ(saved["ditta"]["piede"], "Ricami Bianchi di Anna Bianchi - P.IVA 00159560366");
    EXPECT_NE(read_file(settings_file()), first_settings);
    EXPECT_EQ(settings_without_header(), others) << "only the header changed";
    EXPECT_EQ(s.settings_edit.ditta, s.store.settings.ditta) << "the settings screen shows it, with nothing unsaved";
    EXPECT_FALSE(fs::exists(welcome_postponed_file(s.store)));

    s.open_quote.cliente.nome = "Bar Rosa";
    s.open_quote.righe.push_back(new_manual_line(s.open_quote));
    ui.click_on("Salva e crea il PDF");
    ui.settle();
    ASSERT_NE(find_quote(s.store, "P001"), nullptr);
    const std::string pdf = read_file(find_quote(s.store, "P001")->pdf);
    const std::string text = pdf_check::checked_text(pdf);
    for (const char* expected : {"Ricami Bianchi di Anna Bianchi", "Via Verdi 3", "20121 Milano (MI) - tel. 02 123456",
                                 "Ricami Bianchi di Anna Bianchi - P.IVA 00159560366 - Preventivo P001 - pag. 1"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    for (const char* example : kExample) EXPECT_EQ(text.find(example), std::string::npos) << example;
    EXPECT_EQ(s.status->text.find("Senza intestazione"), std::string::npos) << s.status->text;

    // The next start asks nothing.
    AppState again = start();
    EXPECT_FALSE(again.welcome);
}

TEST_F(Welcome, LaterClosesItForGoodAndTheDocumentsNameNoMadeUpCompany) {
    AppState s = start();
    s.open_quote.cliente.nome = "Bar Rosa";
    s.open_quote.cliente.email = "bar.rosa@example.it";
    Driver ui(s, kSmallest);
    ui.settle();
    const std::string first_settings = read_file(settings_file());
    ui.click_on("Più tardi", kWelcome);
    ui.settle();
    EXPECT_FALSE(ui.shown("Più tardi", kWelcome));
    EXPECT_TRUE(fs::is_regular_file(welcome_postponed_file(s.store)));
    EXPECT_EQ(read_file(settings_file()), first_settings) << "the settings file stays as the first start wrote it";

    write_file(shop.tmp / "logo.dst", ui_support::dst_design(300, 2));
    ui.drop({(shop.tmp / "logo.dst").string()});
    ui.settle();
    ASSERT_EQ(s.open_quote.righe.size(), 1u);

    ui.click_on("Salva e crea il PDF");
    ui.settle();
    ASSERT_TRUE(s.status);
    EXPECT_NE(s.status->text.find("Senza intestazione"), std::string::npos) << s.status->text;
    const fs::path quote_pdf = find_quote(s.store, "P001")->pdf;
    ui.click_on("Crea il foglio di approvazione");
    ui.settle();
    EXPECT_NE(s.status->text.find("Senza intestazione"), std::string::npos) << s.status->text;
    const fs::path sheet = fs::path(s.store.settings.cartella_pdf) / "Approvazione_P001_Bar_Rosa.pdf";
    for (const fs::path& document : {quote_pdf, sheet}) {
        SCOPED_TRACE(document.filename().string());
        const std::string text = pdf_check::checked_text(read_file(document));
        EXPECT_NE(text.find("P001 - pag. 1"), std::string::npos) << text;
        for (const char* example : kExample)
            EXPECT_EQ(text.find(example), std::string::npos) << example << "\n" << text;
    }

    // The e-mail is not signed with it either.
    ui.click_on("Invia per e-mail");
    ui.settle();
    ui.click_on("Il preventivo");
    ASSERT_TRUE(wait_for_runs(s, 20s));
    ui.settle();
    ASSERT_TRUE(wait_for_file(desktop.mail_args));
    auto fields = mailto_fields(recorded_args(desktop.mail_args).at(0));
    EXPECT_EQ(fields["subject"], "Preventivo P001");
    for (const char* example : kExample) EXPECT_EQ(fields["body"].find(example), std::string::npos) << fields["body"];

    // Put off for good: the next start asks nothing, although the header is still the example.
    AppState again = start();
    EXPECT_FALSE(again.welcome);
    EXPECT_TRUE(is_starting_ditta(again.store.settings.ditta));
}

TEST_F(Welcome, ADataFolderWithTheShopsOwnHeaderShowsNoWindow) {
    write_file(settings_file(),
               R"({"ditta": {"nome": "Ricami Bianchi", "righe": "Via Verdi 3", "piede": "Ricami Bianchi"}})");
    AppState s = start();
    Driver ui(s, kSmallest);
    ui.settle();
    EXPECT_FALSE(ui.shown("Più tardi", kWelcome));
    EXPECT_FALSE(ui.shown("##nome", kWelcome));
    // The quote screen in front takes the clicks, with no question waiting.
    ui.click_on("Aggiungi ricamo a mano");
    ui.settle();
    EXPECT_EQ(s.open_quote.righe.size(), 1u);
}

TEST_F(Welcome, AWrongVatNumberOrAFailedSaveKeepsTheWindowAndWritesNothing) {
    AppState s = start();
    Driver ui(s, kSmallest);
    ui.settle();
    const std::string first_settings = read_file(settings_file());
    ui.type_into("##nome", "Ricami Bianchi", kWelcome, kTab);
    ui.type_into("##piva", "01234567890", kWelcome, 0);
    ui.click_on("Salva", kWelcome);
    ui.settle();
    ASSERT_TRUE(s.status);
    EXPECT_TRUE(s.status->is_error);
    EXPECT_NE(s.status->text.find("La partita IVA 01234567890 non torna"), std::string::npos) << s.status->text;
    EXPECT_TRUE(ui.shown("Salva", kWelcome)) << "the window stays, with what was typed";
    EXPECT_EQ(s.welcome->nome, "Ricami Bianchi");
    EXPECT_EQ(read_file(settings_file()), first_settings);

    // A folder where impostazioni.json should be: the save fails, and the settings in memory
    // keep the header the file holds.
    fs::remove(settings_file());
    fs::create_directories(settings_file() / "x");
    ui.click_on("##piva", kWelcome);
    ui.key(gui_driver::kA, {.ctrl = true});
    ui.type("00159560366");
    ui.click_on("Salva", kWelcome);
    ui.settle();
    EXPECT_TRUE(s.status->is_error);
    EXPECT_NE(s.status->text.find("non riesco a salvare"), std::string::npos) << s.status->text;
    EXPECT_TRUE(ui.shown("Salva", kWelcome));
    EXPECT_TRUE(is_starting_ditta(s.store.settings.ditta));

    // "Più tardi" that cannot be remembered says so; the window comes back at the next start.
    fs::create_directories(data() / "benvenuto_rimandato.tmp" / "x");
    ui.click_on("Più tardi", kWelcome);
    ui.settle();
    EXPECT_FALSE(ui.shown("Più tardi", kWelcome));
    EXPECT_TRUE(s.status->is_error);
    EXPECT_NE(s.status->text.find("la domanda tornerà al prossimo avvio"), std::string::npos) << s.status->text;
    EXPECT_FALSE(fs::exists(welcome_postponed_file(s.store)));
}

}  // namespace
}  // namespace tavolinex
