// The fiscal data's decisions, on a real state and data folder: reading an address and a VAT
// number out of what the shop typed elsewhere, the shop's section (filled once from the
// company header, refused with the messages, saved into fatturazione.json, unsaved work of the
// settings screen) and the customer card's part (saved with the card into clienti_fiscali.json
// by the customer's id, never losing what was typed).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "storage/invoicing/invoice_store.hpp"
#include "ui/screens/customers_screen.hpp"
#include "ui/screens/fiscal_data.hpp"
#include "ui/screens/shell.hpp"
#include "ui/state/unsaved_work.hpp"
#include "ui/ui_support.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using invoicing::Sede;
using invoicing::TipoCliente;
using testing_support::read_file;
using ui_support::Shop;

// The last of the eleven digits is a check digit. Digits in odd places add up as they are,
// 0+2+4+6+8 = 20; those in even places are doubled, less 9 when above 9, so 1, 3, 5, 7, 9 give
// 2+6+1+5+9 = 23. The total is 43, and 7 brings it to the next ten. Change any digit here and the
// tests that expect a save to succeed are refused.
constexpr const char* kGoodVat = "01234567897";
// The final letter is computed from the fifteen characters before it: here their weights add up to
// 122, and 122 mod 26 = 18, which is S counting from A = 0. The refused case further down swaps
// only this letter for X.
constexpr const char* kGoodCf = "RSSMRA85T10A562S";

TEST(FiscalText, AnAddressTextIsReadIntoItsParts) {
    struct Case {
        const char* text;
        Sede read;
    };
    // The rows vary one thing at a time: comma or no comma before the house number, province in
    // brackets, bare or absent, phone and web text that must not leak into a part. Without a
    // postal code the town is left empty too, so "Bologna" is dropped rather than guessed, and a
    // phone number alone yields an empty Sede.
    const Case cases[] = {
        {"Via Roma 12, 38122 Trento (TN) - tel. 0461 123456\nwww.ricamidolomiti.it - info@ricamidolomiti.it",
         {"Via Roma", "12", "38122", "Trento", "TN"}},
        {"Piazza Duomo, 1\n20121 Milano MI", {"Piazza Duomo", "1", "20121", "Milano", "MI"}},
        {"Corso Italia 7/B\n00100 Roma", {"Corso Italia", "7/B", "00100", "Roma", ""}},
        {"Via Dante 2\nBologna", {"Via Dante", "2", "", "", ""}},
        {"tel. 333 1234567", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(sede_from_address(c.text), c.read) << c.text;
}

TEST(FiscalText, TheVatNumberIsFoundAfterItsName) {
    struct Case {
        const char* text;
        const char* vat;
    };
    // An "IT" prefix is dropped from the result. The run of digits must be exactly eleven long: a
    // longer one is rejected whole, not cut to its first eleven.
    const Case cases[] = {
        {"Ricami Bianchi - P.IVA 01234567897", kGoodVat},
        {"Partita IVA: IT01234567897", kGoodVat},
        {"p. iva 01234567897 - tel. 0461", kGoodVat},
        {"P.IVA 0123456789", ""},       // ten digits
        {"P.IVA 012345678970", ""},     // twelve
        {"tel. 01234567897", ""},       // a number, but not named
    };
    for (const Case& c : cases) EXPECT_EQ(partita_iva_in(c.text), c.vat) << c.text;
}

class FiscalData : public ::testing::Test {
protected:
    // The edit copy is set equal to the stored settings, so the settings flag of unsaved_work can
    // only come from the fiscal section. The VAT number sits in the third header text, after the
    // company name, and has to be searched for there.
    void SetUp() override {
        s = shop.start();
        s.store.settings.ditta = {"Ricami Bianchi", "Via Verdi 3, 20121 Milano (MI)", "Ricami Bianchi - P.IVA 01234567897"};
        s.settings_edit = s.store.settings;
    }
    fs::path file(const char* name) const { return s.store.data_folder / name; }
    // A shop's data that pass every check.
    void type_good_shop() {
        // Writes straight into the form and sets only these three fields, so an IBAN or any other
        // value typed earlier survives the call.
        auto& d = s.invoicing.forms.shop;
        d.denominazione = "Ricami Bianchi";
        d.partita_iva = kGoodVat;
        d.sede = {"Via Verdi", "3", "20121", "Milano", "MI"};
    }
    // Declared before the state, so it is destroyed after it.
    Shop shop;
    AppState s;
};

TEST_F(FiscalData, NeverSavedTheSectionStartsFromTheCompanyHeaderWithNothingUnsaved) {
    begin_shop_fiscal_edit(s);
    const auto& d = s.invoicing.forms.shop;
    EXPECT_EQ(d.denominazione, "Ricami Bianchi");
    EXPECT_EQ(d.partita_iva, kGoodVat);
    EXPECT_EQ(d.sede, (Sede{"Via Verdi", "3", "20121", "Milano", "MI"}));
    EXPECT_FALSE(unsaved_work(s).settings) << "what was filled in is not the user's edit";
    EXPECT_TRUE(shop_fiscal_can_save(s)) << "but it may be saved as it is";

    // The starting example's header is nobody's.
    s.store.settings.ditta = Ditta{};
    // Beginning again replaces the form: the name, number and address filled in by the first call
    // must be gone, not merged with an empty header.
    begin_shop_fiscal_edit(s);
    EXPECT_EQ(s.invoicing.forms.shop, invoicing::DatiNegozio{});

    // Saved data are shown as saved, never mixed with the header.
    s.store.settings.ditta.nome = "Altro nome";
    // Setting the stored name in memory is enough for the data to count as saved, without a file.
    // The header now says something else, and the number that was not stored stays empty.
    s.invoicing.store.negozio.denominazione = "Ricami Bianchi srl";
    begin_shop_fiscal_edit(s);
    EXPECT_EQ(s.invoicing.forms.shop.denominazione, "Ricami Bianchi srl");
    EXPECT_EQ(s.invoicing.forms.shop.partita_iva, "");
}

TEST_F(FiscalData, AWrongShopIsRefusedWithItsMessagesAndARightOneIsSaved) {
    begin_shop_fiscal_edit(s);
    s.invoicing.forms.shop = {};
    // The first ten digits are those of the good number, which needs a final 7, so the length is
    // right and only the check digit fails.
    s.invoicing.forms.shop.partita_iva = "01234567890";
    EXPECT_TRUE(unsaved_work(s).settings);
    // As typed: the wrong number says so; the empty fields wait for a save.
    auto notes = shop_fiscal_notes(s);
    // A null result means the field has no note, hence the ASSERT before the pointer is used.
    ASSERT_NE(note_for(notes, "P.IVA"), nullptr);
    EXPECT_NE(note_for(notes, "P.IVA")->find("cifra (di controllo)"), std::string::npos);
    EXPECT_EQ(note_for(notes, "CAP"), nullptr);

    // A refused save still changes the state: from here on the empty fields get notes as well,
    // which the lines below compare with the earlier reading.
    EXPECT_FALSE(save_shop_fiscal_edit(s));
    EXPECT_FALSE(fs::exists(file(invoicing::kFatturazioneFile)));
    ASSERT_TRUE(s.status);
    EXPECT_TRUE(s.status->is_error);
    EXPECT_TRUE(s.status->text.starts_with("Dati fiscali non salvati.")) << s.status->text;
    EXPECT_EQ(s.invoicing.forms.shop.partita_iva, "01234567890") << "what was typed stays";
    notes = shop_fiscal_notes(s);
    EXPECT_NE(note_for(notes, "CAP"), nullptr) << "after a save was tried, the empty fields say what they need";
    EXPECT_NE(note_for(notes, "Denominazione"), nullptr);

    // Typed loosely: blanks, small letters, an "IT" before the number.
    type_good_shop();
    auto& d = s.invoicing.forms.shop;
    d.partita_iva = " IT 012 345 678 97";
    d.sede.provincia = "mi";
    d.iban = "it60 x054 2811 1010 0000 0123 456";
    EXPECT_TRUE(save_shop_fiscal_edit(s)) << s.status->text;
    EXPECT_EQ(s.status->text, "Dati fiscali salvati. Valgono per le nuove fatture.");
    EXPECT_FALSE(unsaved_work(s).settings);
    EXPECT_FALSE(shop_fiscal_can_save(s));
    // Read back from disk, so the cleaned values are proven in the file and not just in memory.
    // The last comparison then requires the form to have been rewritten with them: " IT 012 345
    // 678 97" has become 01234567897 in both.
    const auto reread = invoicing::load_invoice_store(s.store.data_folder);
    EXPECT_EQ(reread.negozio.partita_iva, kGoodVat);
    EXPECT_EQ(reread.negozio.sede.provincia, "MI");
    EXPECT_EQ(reread.negozio.iban, "IT60X0542811101000000123456");
    EXPECT_EQ(reread.negozio, s.invoicing.forms.shop) << "the section shows what the file holds";
}

TEST_F(FiscalData, ClosingAsksForTheShopsFiscalDataAndSavesThemOrStays) {
    begin_shop_fiscal_edit(s);
    s.invoicing.forms.shop.partita_iva = "01234567890";
    request_close(s);
    ASSERT_TRUE(s.unsaved_question);
    EXPECT_NE(unsaved_question_texts(s, *s.unsaved_question).text.find("il listino e le impostazioni"),
              std::string::npos);
    // Save goes through the same checks as the section's own button. When they refuse, the window
    // stays open and closing has to be requested afresh, as done below once the data are right.
    answer_unsaved(s, UnsavedAnswer::Save);
    EXPECT_FALSE(s.quit) << "a refused save keeps the window open";
    EXPECT_FALSE(fs::exists(file(invoicing::kFatturazioneFile)));

    type_good_shop();
    s.invoicing.forms.shop.iban = "IT60X0542811101000000123456";
    request_close(s);
    answer_unsaved(s, UnsavedAnswer::Save);
    EXPECT_TRUE(s.quit);
    EXPECT_EQ(invoicing::load_invoice_store(s.store.data_folder).negozio.partita_iva, kGoodVat);
}

TEST(CustomerKind, EachKindSetsWhatGoesWithIt) {
    struct Case {
        TipoCliente from, to;
        bool split;
        const char* destinatario;
        const char* paese;
    };
    const Case cases[] = {
        {TipoCliente::Azienda, TipoCliente::PubblicaAmministrazione, true, "", "IT"},
        {TipoCliente::PubblicaAmministrazione, TipoCliente::Azienda, false, "", "IT"},
        {TipoCliente::Azienda, TipoCliente::Estero, false, "XXXXXXX", ""},
        {TipoCliente::Estero, TipoCliente::Privato, false, "", "IT"},
    };
    for (const Case& c : cases) {
        invoicing::DatiCliente d;
        // The first call leaves behind the values of the old kind, so the second must undo them as
        // well as set its own. From PubblicaAmministrazione to Azienda the split payment has to go
        // off again; from Estero to Privato the XXXXXXX must be emptied and IT put back.
        set_customer_kind(d, c.from);
        set_customer_kind(d, c.to);
        EXPECT_EQ(d.tipo, c.to);
        EXPECT_EQ(d.split_payment, c.split) << int(c.to);
        EXPECT_EQ(d.codice_destinatario, c.destinatario) << int(c.to);
        EXPECT_EQ(d.paese_iva, c.paese) << int(c.to);
    }
}

TEST_F(FiscalData, ACustomersPartFollowsTheCardUntilTouchedAndCountsOnlyWhenChanged) {
    new_customer_form(s);
    s.customer_form.nome = "Bar Rosa";
    s.customer_form.indirizzo = "Via Dante 2\n40121 Bologna (BO)";
    s.customer_form.piva_cf = "IT01234567897";
    follow_customer_card(s);
    const auto& d = s.invoicing.forms.customer;
    EXPECT_EQ(d.sede, (Sede{"Via Dante", "2", "40121", "Bologna", "BO"}));
    EXPECT_EQ(d.partita_iva, kGoodVat);
    // Values copied from the card become the baseline for comparison, so they do not count as a
    // change.
    EXPECT_FALSE(customer_fiscal_changed(s.invoicing.forms, 0));

    // Touched, the address stays the user's.
    s.invoicing.forms.customer.sede.numero_civico = "4";
    s.customer_form.indirizzo = "Via Mazzini 9\n40121 Bologna (BO)";
    // Only the house number was edited, yet the street stays too: one touched part protects the
    // address as a whole, otherwise number 4 would end up on Via Mazzini.
    follow_customer_card(s);
    EXPECT_EQ(d.sede.indirizzo, "Via Dante");
    EXPECT_EQ(d.sede.numero_civico, "4");
    EXPECT_TRUE(customer_card_modified(s));
}

TEST_F(FiscalData, TheCardSavesItsPartByTheCustomersIdAndAWrongOneKeepsWhatWasTyped) {
    new_customer_form(s);
    s.customer_form.nome = "Laura Bianchi";
    follow_customer_card(s);
    auto& f = s.invoicing.forms;
    set_customer_kind(f.customer, TipoCliente::Privato);
    f.customer.codice_fiscale = "RSSMRA85T10A562X";  // wrong check letter
    f.customer.sede = {"Via Roma", "1", "20121", "Milano", "MI"};

    // The save has two halves: the customer goes into the book first and receives an id, then the
    // fiscal part is checked and stored under it. A false result can therefore mean that the first
    // half is already on disk.
    EXPECT_FALSE(save_customer_form(s));
    const std::uint64_t id = s.customer_form.id;
    EXPECT_NE(id, 0u) << "the customer itself is in the book";
    EXPECT_EQ(f.customer.id, id) << "the part follows its customer's new id";
    EXPECT_EQ(f.customer.codice_fiscale, "RSSMRA85T10A562X");
    EXPECT_FALSE(fs::exists(file(invoicing::kClientiFiscaliFile)));
    EXPECT_TRUE(s.status->is_error);
    EXPECT_NE(s.status->text.find("l'ultima lettera (di controllo)"), std::string::npos) << s.status->text;
    EXPECT_TRUE(customer_card_modified(s)) << "the card still has unsaved edits";
    follow_customer_card(s);
    EXPECT_EQ(f.customer.codice_fiscale, "RSSMRA85T10A562X") << "drawing the card again loses nothing";

    // Taken after the refused save, which already wrote the customer, so the later comparison
    // shows that the second save alters nothing in the book.
    const std::string book = read_file(file("clienti.json"));
    f.customer.codice_fiscale = std::string(kGoodCf);
    EXPECT_TRUE(save_customer_form(s));
    EXPECT_EQ(s.status->text, "Cliente salvato, con i dati per la fattura.");
    EXPECT_FALSE(customer_card_modified(s));
    EXPECT_EQ(read_file(file("clienti.json")), book) << "the customer book is as it was";
    const auto stored = invoicing::load_invoice_store(s.store.data_folder);
    const auto* kept = invoicing::find_fiscal_customer(stored, id);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->codice_fiscale, kGoodCf);
    EXPECT_EQ(kept->tipo, TipoCliente::Privato);

    // Another customer, and back: the part shows what is stored.
    new_customer_form(s);
    EXPECT_EQ(f.customer.codice_fiscale, "");
    // The argument is a position in the list, not an id, since the saved customer's id was seen to
    // be non-zero.
    select_customer(s, 0);
    EXPECT_EQ(f.customer.codice_fiscale, kGoodCf);
}

TEST_F(FiscalData, ACardSavedWithItsPartUntouchedWritesNoFiscalFile) {
    new_customer_form(s);
    s.customer_form.nome = "Bar Rosa";
    s.customer_form.indirizzo = "Via Dante 2\n40121 Bologna (BO)";
    // This fills the fiscal address from the card, but without an edit by the user it is not
    // stored, and the status omits the words about the invoice data.
    follow_customer_card(s);
    EXPECT_TRUE(save_customer_form(s));
    EXPECT_EQ(s.status->text, "Cliente salvato.");
    EXPECT_FALSE(fs::exists(file(invoicing::kClientiFiscaliFile)));
}

}  // namespace
}  // namespace tavolinex
