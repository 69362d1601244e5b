// The fiscal data typed as a shop types them: the settings screen's "Dati fiscali" refuse a
// wrong P.IVA with its message beside the field and write nothing, then save into
// fatturazione.json; the customer card's "Dati per la fattura" refuse a wrong codice fiscale
// and keep it on the card, then save it into clienti_fiscali.json while the customer book stays
// as it was. Both in the smallest window.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "gui/driver.hpp"
#include "storage/invoicing/invoice_store.hpp"
#include "ui/screens/shell.hpp"
#include "ui/state/unsaved_work.hpp"
#include "ui/ui_support.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using gui_driver::Driver;
using gui_driver::kTab;
using testing_support::read_file;
using ui_support::Shop;

const ImVec2 kSmallest(1000.f, 650.f);
// Compared two ways below: painted() needs the whole text exactly as a widget draws it, while the
// status line is only searched for it, since the message may sit inside a longer sentence there.
constexpr std::string_view kVatMessage =
    "La partita IVA non è valida: l'ultima cifra (di controllo) non torna. Controlla di averla scritta giusta.";
constexpr std::string_view kCfMessage =
    "Il codice fiscale non è valido: l'ultima lettera (di controllo) non torna. Controlla di averlo scritto giusto.";

// Everything in the field replaced by `text`, left with Tab.
void retype(Driver& ui, std::string_view field, std::string_view text) {
    // The click gives the field the keyboard; the keys that follow go to whatever widget is
    // active.
    ui.click_on(field, "centrale");
    // Ctrl+A selects the old content so that the typed text replaces it. Without it the new
    // characters would be added to the refused value still in the field.
    ui.key(gui_driver::kA, {.ctrl = true});
    ui.type(text);
    ui.key(kTab);
}

// shop is declared before s because s is built from it: members are initialised in declaration
// order. Each test gets a new fixture, so neither sees files the other wrote.
class FiscalDataGui : public ::testing::Test {
protected:
    fs::path file(const char* name) const { return s.store.data_folder / name; }
    Shop shop;
    AppState s = shop.start();
};

TEST_F(FiscalDataGui, TheShopsFiscalDataWithAWrongVatNumberAreRefusedThenSaved) {
    Driver ui(s, kSmallest);
    ui.click_on(tab_label(s, Screen::PriceList), "barra");
    ui.type_into("##denominazione", "Ricami Bianchi & C.", "centrale", kTab);
    // Only the check digit is wrong. For 0123456789 the digits in odd places add up to 20 and the
    // doubled ones in even places (less 9 when above 9) to 23; 43 needs 7 to reach a multiple of
    // ten, not 0.
    ui.type_into("##partita_iva", "01234567890", "centrale", kTab);
    ui.type_into("##via", "Via Verdi", "centrale", kTab);
    ui.type_into("##civico", "3", "centrale", kTab);
    ui.type_into("##cap", "20121", "centrale", kTab);
    ui.type_into("##comune", "Milano", "centrale", kTab);
    // Typed in lower case on purpose: the saved file is expected to hold "MI".
    ui.type_into("##provincia", "mi", "centrale", kTab);
    ui.settle();
    EXPECT_TRUE(ui.painted(kVatMessage, "centrale")) << "the message is beside the field as it is typed";
    EXPECT_TRUE(unsaved_work(s).settings) << "the close question knows";

    ui.click_on("Salva i dati fiscali", "centrale");
    // The refusal has to come before any write, so even the valid fields typed above leave no file
    // behind.
    EXPECT_FALSE(fs::exists(file(invoicing::kFatturazioneFile))) << "nothing is saved";
    ASSERT_TRUE(s.status);
    EXPECT_TRUE(s.status->is_error);
    EXPECT_NE(s.status->text.find(kVatMessage), std::string::npos) << s.status->text;

    retype(ui, "##partita_iva", "01234567897");
    ui.settle();
    EXPECT_FALSE(ui.painted(kVatMessage, "centrale"));
    ui.click_on("Salva i dati fiscali", "centrale");
    ASSERT_TRUE(fs::exists(file(invoicing::kFatturazioneFile))) << s.status->text;
    EXPECT_EQ(s.status->text, "Dati fiscali salvati. Valgono per le nuove fatture.");
    // Read back from disk rather than from s, so the checks cover what was really written.
    const auto saved = invoicing::load_invoice_store(s.store.data_folder).negozio;
    EXPECT_EQ(saved.denominazione, "Ricami Bianchi & C.");
    EXPECT_EQ(saved.partita_iva, "01234567897");
    EXPECT_EQ(saved.sede.provincia, "MI");
    // Neither this value nor the number format is typed in the test; both must be saved along with
    // the typed fields.
    EXPECT_EQ(saved.regime_fiscale, "RF01");
    EXPECT_EQ(saved.formato_numero, "{numero}/{anno}");
    EXPECT_FALSE(unsaved_work(s).any());
}

TEST_F(FiscalDataGui, ACustomersFiscalDataWithAWrongCodiceFiscaleAreRefusedThenSavedBesideTheBook) {
    Driver ui(s, kSmallest);
    ui.click_on(tab_label(s, Screen::Customers), "barra");
    ui.click_on("Nuovo cliente");
    ui.type_into("##nome", "Laura Bianchi", "centrale", kTab);
    ui.click_on("##indirizzo", "centrale");
    // One line holding street, postcode, town and province; the postcode and the town are checked
    // further down, though nobody types them separately.
    ui.type("Via Roma 1, 20121 Milano (MI)");
    ui.key(kTab);
    ui.click_on("Dati per la fattura", "centrale");
    ui.click_on("##tipo", "centrale");
    // No window name here: ImGui opens a combo's list in a popup window of its own, outside
    // "centrale".
    ui.click_on("Privato");
    // The first fifteen characters give 80 from the odd places and 42 from the even ones; 122
    // modulo 26 is 18, the letter S, so X is refused.
    ui.type_into("##codice_fiscale", "RSSMRA85T10A562X", "centrale", kTab);
    ui.settle();
    EXPECT_TRUE(ui.painted(kCfMessage, "centrale"));
    EXPECT_EQ(ui.text_in("##cap", "centrale"), "20121") << "the address went into its parts";

    ui.click_on("Salva cliente", "centrale");
    // The two parts are saved independently: a non-zero id shows the customer was stored although
    // the fiscal data were refused.
    EXPECT_NE(s.customer_form.id, 0u) << "the customer is in the book";
    EXPECT_FALSE(fs::exists(file(invoicing::kClientiFiscaliFile)));
    ASSERT_TRUE(s.status);
    EXPECT_NE(s.status->text.find(kCfMessage), std::string::npos) << s.status->text;
    EXPECT_TRUE(customer_card_modified(s)) << "the card shows \"Modifiche non salvate\"";
    EXPECT_EQ(ui.text_in("##codice_fiscale", "centrale"), "RSSMRA85T10A562X") << "what was typed stays";

    // Taken after the first save, so the later comparison covers the second save alone.
    const std::string book = read_file(file("clienti.json"));
    // Lower case again, now with the right last letter; the stored code is expected in capitals.
    retype(ui, "##codice_fiscale", "rssmra85t10a562s");
    ui.click_on("Salva cliente", "centrale");
    EXPECT_EQ(s.status->text, "Cliente salvato, con i dati per la fattura.");
    const auto fiscal = nlohmann::json::parse(read_file(file(invoicing::kClientiFiscaliFile)));
    EXPECT_NE(fiscal.dump().find("RSSMRA85T10A562S"), std::string::npos) << fiscal.dump();
    EXPECT_EQ(read_file(file("clienti.json")), book) << "the customer book is byte for byte as it was";
    const auto stored = invoicing::load_invoice_store(s.store.data_folder);
    // The id given by the customer book is what ties the fiscal record to its customer.
    const auto* kept = invoicing::find_fiscal_customer(stored, s.customer_form.id);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->tipo, invoicing::TipoCliente::Privato);
    EXPECT_EQ(kept->sede.comune, "Milano");
    EXPECT_FALSE(customer_card_modified(s));
}

}  // namespace
}  // namespace tavolinex
