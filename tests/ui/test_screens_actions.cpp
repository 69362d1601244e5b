// The decisions of the customers, archive, settings and incoming screens on real application
// states: searching and counting customers, the customer card, the filtered archive and its
// rows, the settings' Changed rule and save, the band and item lists, and the incoming rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>

#include "exchange/scambio.hpp"
#include "ui/commands/confirm.hpp"
#include "ui/commands/design_import.hpp"
#include "ui/commands/start.hpp"
#include "ui/screens/archive_screen.hpp"
#include "ui/screens/customers_screen.hpp"
#include "ui/screens/incoming_screen.hpp"
#include "ui/screens/settings_screen.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/unsaved_work.hpp"
#include "ui/ui_support.hpp"
#include "util/text.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::write_file;
using ui_support::dst_design;
using ui_support::Shop;

// A NaN compares unequal even to itself. The settings tests use this value both as an edit that
// must count as a change and as input that a save must refuse.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// GoogleTest builds a new fixture for each test, so every test starts with its own shop and
// application state, and nothing saved or archived in one test is seen by another.
class ScreensTest : public ::testing::Test {
protected:
    // Stores a customer under its name alone; the id 0 marks it as new, and the book assigns the
    // real one. The result refers to the entry inside s.store.customers, so a test that adds more
    // customers afterwards takes a copy first.
    const Cliente& add_customer(const std::string& nome) {
        const auto id = upsert_customer(s.store, Cliente{0, nome, "", "", "", "", ""});
        EXPECT_TRUE(id) << id.error();
        // The upsert gives back only an id, and the book is kept in name order, so the new entry
        // need not be the last one and is looked up by its id.
        for (const Cliente& c : s.store.customers)
            if (c.id == *id) return c;
        // A reference must refer to something, so a missing entry ends the test with an exception
        // instead of returning.
        throw std::logic_error("customer not stored");
    }
    // An archived quote in memory, as the archive screen sees it after a reload.
    Preventivo& archived(const std::string& numero, const Cliente& c, QuoteState stato, double totale,
                         const std::string& data = "2024-03-05") {
        // Starting from new_quote gives the quote the saved price list and a date; only the fields
        // that the archive and customer screens show are then replaced.
        Preventivo q = new_quote(s.store.settings.listino, data);
        q.numero = numero;
        q.cliente = c;
        q.stato = stato;
        q.totale = totale;
        // The quote goes straight into the list in memory and no file is written. The tests add
        // higher numbers first, so that the newest quote comes first. The returned reference is
        // used before another quote is appended.
        return s.store.quotes.emplace_back(std::move(q));
    }
    // Reads the list afresh from the state on each call, so a changed search or a new quote shows
    // up in the next call.
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const CustomerRow& r : customer_list(s)) out.push_back(r.label);
        return out;
    }
    // The order of these two members matters: members are initialised as declared, and the state
    // is created by the shop. They are destroyed in reverse, so the state goes before the shop it
    // came from.
    Shop shop;
    AppState s = shop.start();
};

// ---- Customers ------------------------------------------------------------------------------

TEST_F(ScreensTest, CustomerSearchIsInLowerCaseOnBothSides) {
    // The names are added out of order and in mixed case, so the expected lists also prove the
    // sorting. "rosso sport" comes before "rosticceria centrale" because s sorts before t, and
    // "élite sposi" comes last because the first UTF-8 byte of é is greater than any ASCII letter.
    for (const char* name : {"Rosticceria Centrale", "Bar Rosa", "ROSSO SPORT", "Pizzeria Da Mario", "ÉLITE Sposi"})
        add_customer(name);
    struct Case {
        const char* search;
        std::vector<std::string> want;  // in book order (lower-cased bytes)
    };
    // "ROS" must find the same rows as "ros", and "élite" must find "ÉLITE Sposi", so the
    // lower-casing has to cover accented letters too. "ros " finds nothing, since no name has a
    // space right after those three letters.
    const Case cases[] = {
        {"ros", {"Bar Rosa", "ROSSO SPORT", "Rosticceria Centrale"}},
        {"ROS", {"Bar Rosa", "ROSSO SPORT", "Rosticceria Centrale"}},
        {"élite", {"ÉLITE Sposi"}},
        {"", {"Bar Rosa", "Pizzeria Da Mario", "ROSSO SPORT", "Rosticceria Centrale", "ÉLITE Sposi"}},
        {"ros ", {}},  // the search is not trimmed
    };
    for (const auto& c : cases) {
        s.customer_search = c.search;
        EXPECT_EQ(labels(), c.want) << c.search;
    }
}

TEST_F(ScreensTest, CustomerLabelsCountTheirArchivedQuotes) {
    // Copies, not references: adding the next customer can move the entries of the book.
    const Cliente rosa = add_customer("Bar Rosa");
    const Cliente sport = add_customer("ROSSO SPORT");
    archived("P001", rosa, QuoteState::Bozza, 10);
    archived("P002", sport, QuoteState::Bozza, 10);
    archived("P003", rosa, QuoteState::Accettato, 10);
    // Same name but never stored in the book: counts for nobody.
    archived("P004", Cliente{0, "Bar Rosa", "", "", "", "", ""}, QuoteState::Bozza, 10);
    add_customer("Zeta");

    // Bar Rosa owns P001 and P003, hence 2; counting by name instead of id would also take P004
    // and give 3. A customer without quotes gets the bare name, with no "(0)".
    EXPECT_EQ(labels(), (std::vector<std::string>{"Bar Rosa  (2)", "ROSSO SPORT  (1)", "Zeta"}));

    // The row of the card's customer is selected, and clicking a row fills the card.
    select_customer(s, 1);
    // Index 1 is the second customer in book order, ROSSO SPORT.
    EXPECT_EQ(s.customer_form, sport);
    const auto rows = customer_list(s);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(rows[0].selected);
    EXPECT_TRUE(rows[1].selected);
    EXPECT_EQ(rows[1].index, 1u);
    // An index past the end of the book is ignored and the card keeps its customer.
    select_customer(s, 99);
    EXPECT_EQ(s.customer_form, sport);
}

TEST_F(ScreensTest, SavingANewCustomerMakesItACardOfTheBook) {
    EXPECT_EQ(customer_card_heading(s), "Nuovo cliente");
    EXPECT_FALSE(customer_card_is_stored(s));

    // A name of only blanks counts as empty: the save is refused with a message and nothing
    // reaches the book.
    s.customer_form.nome = " \t ";
    EXPECT_FALSE(save_customer_form(s));
    EXPECT_EQ(s.status->text, "Scrivi il nome del cliente.");
    EXPECT_TRUE(s.status->is_error);
    EXPECT_TRUE(s.store.customers.empty());

    // Anna takes id 1 first, so the id 2 expected below can only come from the book and not from a
    // fixed value.
    add_customer("Anna");
    s.customer_form = Cliente{0, "Bar Rosa", "Via Po 3", "IT0123", "", "", ""};
    ASSERT_TRUE(save_customer_form(s));
    // The save writes the new id back into the card. Without it the card would still count as new,
    // and the next save would add a second Bar Rosa.
    EXPECT_EQ(s.customer_form.id, 2u);
    EXPECT_EQ(s.status->text, "Cliente salvato.");
    EXPECT_FALSE(s.status->is_error);
    EXPECT_EQ(customer_card_heading(s), "Scheda cliente");
    EXPECT_TRUE(customer_card_is_stored(s));
    ASSERT_EQ(s.store.customers.size(), 2u);
    // Bar Rosa stands at position 1 because Anna sorts before it. The stored entry equals the card
    // in every compared field, the id included.
    EXPECT_EQ(s.store.customers[1], s.customer_form);

    // Saved again after an edit: replaced, not added.
    s.customer_form.telefono = "0461 1";
    ASSERT_TRUE(save_customer_form(s));
    EXPECT_EQ(s.customer_form.id, 2u);
    EXPECT_EQ(s.store.customers.size(), 2u);
    EXPECT_EQ(s.store.customers[1].telefono, "0461 1");

    new_customer_form(s);
    // The empty card also drops the id, so saving it later cannot overwrite the customer shown
    // before.
    EXPECT_EQ(s.customer_form, Cliente{});
    EXPECT_EQ(customer_card_heading(s), "Nuovo cliente");
}

TEST_F(ScreensTest, AFailedCustomerSaveKeepsTheCardNew) {
    // A folder with something in it stands where the file belongs, so the file cannot be written
    // there. Unlike a read-only file, this also stops a user with full rights.
    fs::create_directories(s.store.data_folder / "clienti.json" / "occupata");
    s.customer_form.nome = "Bar Rosa";
    EXPECT_FALSE(save_customer_form(s));
    EXPECT_TRUE(s.status->is_error);
    EXPECT_TRUE(s.status->text.starts_with("non riesco a salvare")) << s.status->text;
    // The id stays 0 after the failure, so a second try is still a save of a new customer, and the
    // typed name is not lost.
    EXPECT_EQ(s.customer_form.id, 0u);
    EXPECT_EQ(s.customer_form.nome, "Bar Rosa");
    EXPECT_EQ(customer_card_heading(s), "Nuovo cliente");
}

// Two application states on the same data folder play the two computers. Each keeps its own copy
// of the book in memory, and that copy goes stale when the other one saves.
TEST_F(ScreensTest, ACustomerEditedOnTwoComputersStaysInBothVersions) {
    s.customer_form = add_customer("Bar Rosa");
    // Created after the customer was stored, so both states start from the same version of Bar
    // Rosa.
    AppState other = create_app_state(shop.store(), shop.clock.fn());
    other.customer_form = other.store.customers.at(0);
    other.customer_form.telefono = "0461 111111";
    ASSERT_TRUE(save_customer_form(other));

    // This card still holds the version from before the other computer's save. Writing it over id
    // 1 would lose the number ending in 111111, so it is stored as a separate customer.
    s.customer_form.telefono = "0461 222222";
    ASSERT_TRUE(save_customer_form(s));
    EXPECT_FALSE(s.status->is_error);
    EXPECT_EQ(s.status->text,
              "Cliente salvato. Il cliente \"Bar Rosa\" era stato cambiato anche da un altro computer: nella rubrica "
              "restano tutte e due le versioni.");
    EXPECT_EQ(s.customer_form.id, 2u);  // the card now shows our version, under its new id
    ASSERT_EQ(s.store.customers.size(), 2u);
    EXPECT_EQ(s.store.customers[0].telefono, "0461 111111");
    EXPECT_EQ(s.store.customers[1].telefono, "0461 222222");

    // Deleting it here while the other computer edits it again keeps that edit.
    other.customer_form = other.store.customers.at(0);
    other.customer_form.email = "bar@example.it";
    ASSERT_TRUE(save_customer_form(other));
    // Performs the delete directly, without the question. This state last saw id 1 without the
    // e-mail address, so the entry on disk is no longer the one the user chose to delete.
    perform_action(s, pending::DeleteCustomer{1});
    EXPECT_TRUE(s.status->text.starts_with("Cliente eliminato (i preventivi gia' fatti restano). Il cliente \"Bar "
                                           "Rosa\" era stato cambiato"))
        << s.status->text;
    // Both entries are still there: id 1 with the other computer's new e-mail address, and this
    // computer's own version under id 2.
    ASSERT_EQ(s.store.customers.size(), 2u);
    // Both customers have the same name, so the entry is found by id and not by its position.
    const auto kept = std::find_if(s.store.customers.begin(), s.store.customers.end(),
                                   [](const Cliente& c) { return c.id == 1; });
    ASSERT_NE(kept, s.store.customers.end());
    EXPECT_EQ(kept->email, "bar@example.it");
}

TEST_F(ScreensTest, UsingTheCustomerReplacesTheQuotesCustomerWithoutAsking) {
    s.customer_form = add_customer("Bar Rosa");
    s.customer_form.email = "bar@example.it";  // an unsaved edit of the card goes along too
    s.open_quote.cliente.nome = "Bianchi";
    // Makes the open quote count as saved, so the modified state checked at the end can only come
    // from the change of customer.
    s.saved_quote = s.open_quote;
    s.screen = Screen::Customers;

    use_customer_in_quote(s);
    // The whole card is copied into the quote, including the e-mail address that was never saved
    // to the book.
    EXPECT_EQ(s.open_quote.cliente, s.customer_form);
    EXPECT_EQ(s.screen, Screen::Quote);
    EXPECT_FALSE(s.pending);
    EXPECT_TRUE(quote_is_modified(s));
}

TEST_F(ScreensTest, DeletingTheCustomerAsksFirst) {
    s.customer_form = add_customer("Bar Rosa");
    // Asking only records the pending action. The customer stays in the book until the answer is
    // yes, as the size check before the answer shows.
    ask_delete_customer(s);
    ASSERT_TRUE(s.pending);
    EXPECT_EQ(confirmation_question(*s.pending), "Eliminare questo cliente dalla rubrica?");
    EXPECT_EQ(s.store.customers.size(), 1u);
    answer_confirmation(s, true);
    EXPECT_TRUE(s.store.customers.empty());
    // The card is emptied as well; otherwise it would go on showing a customer that is no longer
    // in the book.
    EXPECT_EQ(s.customer_form, Cliente{});
}

TEST_F(ScreensTest, TheCustomersQuotesAreLinksThatOpenThem) {
    const Cliente rosa = add_customer("Bar Rosa");
    const Cliente other = add_customer("Zeta");
    // P011 belongs to another customer and must not appear among the links. P010 has a date that
    // cannot be read as one and a total of zero, to show how both are written.
    archived("P012", rosa, QuoteState::Accettato, 1234.5, "2024-03-05");
    archived("P011", other, QuoteState::Bozza, 10);
    archived("P010", rosa, QuoteState::Rifiutato, 0, "non una data");
    EXPECT_TRUE(customer_quotes(s).empty());  // the card holds a new customer

    s.customer_form = rosa;
    const auto links = customer_quotes(s);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].numero, "P012");
    EXPECT_EQ(links[0].label, "P012 del 05/03/2024 - € 1.234,50 - Accettato");
    // A date that cannot be read is shown as it stands, and a zero total still gets its two
    // decimals.
    EXPECT_EQ(links[1].label, "P010 del non una data - € 0,00 - Rifiutato");

    // A click chooses; the choice is carried out after the list, asking first when the open
    // quote has unsaved changes.
    ChosenQuoteAction chosen = pending::OpenQuote{links[0].numero};
    // This edit makes the open quote differ from the saved one, so the choice below must end in a
    // question and leave the quote alone.
    s.open_quote.oggetto = "in corso";
    apply_chosen_quote_action(s, chosen);
    ASSERT_TRUE(s.pending);
    EXPECT_EQ(s.open_quote.oggetto, "in corso");
    s.pending.reset();

    // With the saved copy equal to the open quote there is nothing to lose, so the same choice is
    // now carried out at once and switches to the quote screen.
    s.saved_quote = s.open_quote;
    s.screen = Screen::Customers;
    apply_chosen_quote_action(s, chosen);
    EXPECT_FALSE(s.pending);
    EXPECT_EQ(s.open_quote.numero, "P012");
    EXPECT_EQ(s.screen, Screen::Quote);

    // No click in this frame means no choice, and the open quote stays as it is.
    apply_chosen_quote_action(s, std::nullopt);
    EXPECT_EQ(s.open_quote.numero, "P012");
}

// ---- Archive --------------------------------------------------------------------------------

TEST_F(ScreensTest, AnEmptyArchiveCountsNothing) {
    const ArchiveList list = archive_list(s);
    // Even with no quotes the line is complete, with a zero count and a formatted zero total.
    EXPECT_EQ(list.count_line, "0 preventivi · totale € 0,00");
    EXPECT_TRUE(list.quotes.empty());
}

TEST_F(ScreensTest, TheStateFilterAndSearchChooseTheQuotesAndTheirSum) {
    const Cliente rosa = add_customer("Bar Rosa");
    const Cliente sport = add_customer("ROSSO SPORT");
    archived("P005", rosa, QuoteState::Accettato, 1000.25);
    archived("P004", sport, QuoteState::Inviato, 77);
    archived("P003", sport, QuoteState::Accettato, 234.25);
    archived("P002", rosa, QuoteState::Bozza, 5);

    // All four quotes count: 1000.25 + 77 + 234.25 + 5 = 1316.50.
    EXPECT_EQ(archive_list(s).count_line, "4 preventivi · totale € 1.316,50");

    s.archive_filter = QuoteState::Accettato;
    ArchiveList list = archive_list(s);
    // Only P005 and P003 are accepted, and the sum follows the filter: 1000.25 + 234.25 = 1234.50.
    EXPECT_EQ(list.count_line, "2 preventivi · totale € 1.234,50");
    ASSERT_EQ(list.quotes.size(), 2u);
    EXPECT_EQ(list.quotes[0]->numero, "P005");
    EXPECT_EQ(list.quotes[1]->numero, "P003");

    // The search works together with the state filter. P004 and P003 both belong to ROSSO SPORT,
    // but P004 is only sent, so P003 remains alone with 234.25.
    s.archive_search = "SPORT";
    list = archive_list(s);
    EXPECT_EQ(list.count_line, "1 preventivi · totale € 234,25");

    s.archive_filter = QuoteState::Rifiutato;
    EXPECT_EQ(archive_list(s).count_line, "0 preventivi · totale € 0,00");
}

TEST_F(ScreensTest, TheFilterDropDownOffersEveryState) {
    std::vector<std::string> texts;
    // The first choice, "Tutti", is the one that filters nothing; the four states follow it.
    for (StateFilter f : archive_filter_choices()) texts.emplace_back(state_filter_text(f));
    EXPECT_EQ(texts, (std::vector<std::string>{"Tutti", "Bozza", "Inviato", "Accettato", "Rifiutato"}));
}

TEST_F(ScreensTest, ARowShowsCopiesOfTheQuotesTexts) {
    Preventivo& q = archived("P007", add_customer("Caffè Nerò"), QuoteState::Inviato, 1234.5, "2024-03-05");
    // 80 characters, accented letters straddling the cut at 50.
    q.oggetto = std::string(45, 'x') + "àèìòùé€" + std::string(28, 'y');
    const ArchiveRow row = archive_row(q);
    EXPECT_EQ(row.numero, "P007");
    EXPECT_EQ(row.data, "05/03/2024");
    EXPECT_EQ(row.cliente, "Caffè Nerò");
    EXPECT_EQ(row.oggetto, std::string(45, 'x') + "àèìòù");
    EXPECT_EQ(row.totale, "€ 1.234,50");
    EXPECT_EQ(row.stato, "Inviato");
    EXPECT_EQ(row.stato_colour, (Rgb{26, 79, 138}));
    // A quote with no PDF path gives an empty text, so the row has no document to offer.
    EXPECT_TRUE(row.pdf.empty());
}

TEST_F(ScreensTest, ObjectsAreCutAtWholeCharacters) {
    struct Case {
        std::string text;
        std::size_t max;
        std::string want;
    };
    // The limit counts characters, not bytes: "a€b" cut to 2 keeps four bytes, because € takes
    // three. Broken UTF-8 must neither stop the cut nor read past the end of the text.
    const Case cases[] = {
        {"Polo con logo", 50, "Polo con logo"},
        {"àbc", 1, "à"},
        {"a€b", 2, "a€"},
        {"a\xF0\x9F\x98\x80z", 2, "a\xF0\x9F\x98\x80"},  // four-byte character
        {"\xFF\xC3(ab", 2, "\xFF\xC3"},                  // broken bytes count one each
        {"\xE2\x82", 1, "\xE2\x82"},                     // a cut-off sequence is one character
        {"abc", 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(first_characters(c.text, c.max), c.want) << c.text;
}

TEST_F(ScreensTest, StatesHaveTheirColours) {
    EXPECT_EQ(state_colour(QuoteState::Bozza), (Rgb{100, 106, 115}));
    EXPECT_EQ(state_colour(QuoteState::Inviato), (Rgb{26, 79, 138}));
    EXPECT_EQ(state_colour(QuoteState::Accettato), (Rgb{46, 125, 50}));
    EXPECT_EQ(state_colour(QuoteState::Rifiutato), (Rgb{198, 40, 40}));
}

TEST_F(ScreensTest, PdfIsOfferedOnlyWhileTheFileIsThere) {
    Preventivo& q = archived("P001", Cliente{}, QuoteState::Bozza, 0);
    const fs::path pdf = shop.tmp / "PDF" / "P001.pdf";
    write_file(pdf, "%PDF-1.4");
    q.pdf = pdf.string();
    // The row looks at the disk each time it is built. The path stored in the quote does not
    // change in the steps below; only what lies at that path does.
    EXPECT_EQ(archive_row(q).pdf, pdf.string());

    fs::rename(pdf, shop.tmp / "altrove.pdf");
    EXPECT_EQ(archive_row(q).pdf, "");

    fs::create_directories(pdf);  // a folder of that name is no document
    EXPECT_EQ(archive_row(q).pdf, "");
}

TEST_F(ScreensTest, RowActionsOpenRepeatAndDelete) {
    Preventivo q = new_quote(s.store.settings.listino, "2024-03-05");
    q.cliente.nome = "Bar Rosa";
    // The first save writes the number it assigns into q. That is why the second save replaces
    // P001 instead of creating another quote, and why the next new quote becomes P002.
    ASSERT_TRUE(save_quote(s.store, q));  // P001
    ASSERT_TRUE(save_quote(s.store, q));  // saved again under its number
    Preventivo other = new_quote(s.store.settings.listino, "2024-03-06");
    ASSERT_TRUE(save_quote(s.store, other));  // P002

    // "Riordino" with an untouched open quote: performed at once.
    apply_chosen_quote_action(s, pending::RepeatOrder{"P001"});
    // A repeat order copies the customer but not the number, so saving it would create a new quote
    // and leave P001 alone. It counts as modified from the start.
    EXPECT_EQ(s.open_quote.cliente.nome, "Bar Rosa");
    EXPECT_EQ(s.open_quote.numero, "");
    EXPECT_TRUE(quote_is_modified(s));

    // "Apri" now asks, since the repeat order is unsaved.
    apply_chosen_quote_action(s, pending::OpenQuote{"P002"});
    ASSERT_TRUE(s.pending);
    // Yes gives up the unsaved repeat order and opens P002.
    answer_confirmation(s, true);
    EXPECT_EQ(s.open_quote.numero, "P002");

    // Rows copied before the delete stay usable after the archive is read again.
    const ArchiveList list = archive_list(s);
    std::vector<ArchiveRow> rows;
    // The list holds pointers to the quotes in the store, and reading the archive again would
    // leave them dangling. The rows copy the texts, so they can outlive the delete.
    for (const Preventivo* p : list.quotes) rows.push_back(archive_row(*p));
    ASSERT_EQ(rows.size(), 2u);
    // P002 is listed first, so the second row is P001.
    ask_delete_quote(s, rows[1].numero);
    ASSERT_TRUE(s.pending);
    EXPECT_EQ(confirmation_question(*s.pending), "Eliminare DEFINITIVAMENTE il preventivo P001?");
    answer_confirmation(s, true);
    // The total reads "€ " followed by the amount. The euro sign takes three bytes and the space
    // one, so substr(4) leaves just the amount of the remaining quote, P002.
    EXPECT_EQ(archive_list(s).count_line, fmt::format("1 preventivi · totale € {}", rows[0].totale.substr(4)));
    EXPECT_EQ(rows[1].numero, "P001");
    EXPECT_EQ(s.status->text, "Preventivo P001 eliminato.");
}

TEST_F(ScreensTest, RefreshReadsTheArchiveFromDisk) {
    Preventivo q = new_quote(s.store.settings.listino, "2024-03-05");
    ASSERT_TRUE(save_quote(s.store, q));
    const fs::path file = quote_file_path(s.store, "P001");
    fs::copy_file(file, file.parent_path() / "P009.json");  // a copy made by hand
    // The copied file is not noticed by itself; the list in memory changes only when the archive
    // is read again.
    EXPECT_EQ(s.store.quotes.size(), 1u);
    refresh_archive(s);
    EXPECT_EQ(s.store.quotes.size(), 2u);
}

// ---- Price list and settings ----------------------------------------------------------------

TEST_F(ScreensTest, ChangedComparesByValueAndLeavesTheMarginSwitchOut) {
    // A fresh start has a working copy equal to the saved settings.
    EXPECT_FALSE(settings_changed(s));

    s.settings_edit.listino.iva = 10;
    EXPECT_TRUE(settings_changed(s));
    // Typing the old value back in clears the mark: the working copy is compared with the saved
    // settings, and no record is kept of which fields were touched.
    s.settings_edit.listino.iva = 22;
    EXPECT_FALSE(settings_changed(s));

    // The quote screen toggles the saved switch; the working copy's own never counts either.
    s.store.settings.mostra_margine = !s.store.settings.mostra_margine;
    EXPECT_FALSE(settings_changed(s));
    s.settings_edit.mostra_margine = !s.settings_edit.mostra_margine;
    EXPECT_FALSE(settings_changed(s));

    using Edit = void (*)(Impostazioni&);
    // One edit for each kind of field, made alone, so that a field left out of the comparison
    // shows up under its own name. Lists are covered by a changed value, a changed name and a
    // removed row.
    const std::pair<const char*, Edit> edits[] = {
        {"usa_scambio", [](Impostazioni& i) { i.usa_scambio = !i.usa_scambio; }},
        {"intestazione", [](Impostazioni& i) { i.intestazione = !i.intestazione; }},
        {"validita_giorni", [](Impostazioni& i) { i.validita_giorni = 31; }},
        {"a band's discount", [](Impostazioni& i) { i.listino.sconti[2].sconto = 15.5; }},
        {"an item's name", [](Impostazioni& i) { i.listino.forfait[0].nome = "Testo breve"; }},
        {"an item removed", [](Impostazioni& i) { i.listino.supplementi.pop_back(); }},
        {"punt_gratis_da", [](Impostazioni& i) { i.listino.punt_gratis_da = 50; }},
        {"ditta nome", [](Impostazioni& i) { i.ditta.nome += " "; }},
        {"ditta righe", [](Impostazioni& i) { i.ditta.righe.clear(); }},
        {"ditta piede", [](Impostazioni& i) { i.ditta.piede = "x"; }},
        {"prefisso", [](Impostazioni& i) { i.prefisso = "Q"; }},
        {"cartella_pdf", [](Impostazioni& i) { i.cartella_pdf += "/sub"; }},
        {"cartella_scambio", [](Impostazioni& i) { i.cartella_scambio += "/sub"; }},
        {"note_fisse", [](Impostazioni& i) { i.note_fisse = ""; }},
        {"a NaN never equals itself", [](Impostazioni& i) { i.listino.min_cambio = kNaN; }},
    };
    for (const auto& [what, edit] : edits) {
        // Puts the working copy back to the saved settings, so each edit is judged by itself and
        // not together with the earlier ones. It also clears away the NaN, which would otherwise
        // count as a change for good.
        discard_settings_edit(s);
        EXPECT_FALSE(settings_changed(s)) << what;
        edit(s.settings_edit);
        EXPECT_TRUE(settings_changed(s)) << what;
    }
}

TEST_F(ScreensTest, SavingKeepsTheSavedMarginSwitchAndWritesTheFile) {
    // The saved switch and the working copy's switch are set to differ, so the check after the
    // save shows which of them was kept.
    s.store.settings.mostra_margine = false;
    s.settings_edit.mostra_margine = true;
    s.settings_edit.listino.iva = 10;
    s.settings_edit.prefisso = "Q";
    ASSERT_TRUE(save_settings_edit(s));
    EXPECT_EQ(s.status->text, "Listino e impostazioni salvati. Valgono per i nuovi preventivi.");
    EXPECT_FALSE(s.status->is_error);
    EXPECT_EQ(s.store.settings.listino.iva, 10);
    EXPECT_FALSE(s.store.settings.mostra_margine);
    EXPECT_FALSE(settings_changed(s));

    const auto on_disk = impostazioni_from_json(read_file(s.store.data_folder / "impostazioni.json"));
    ASSERT_TRUE(on_disk) << on_disk.error();
    // Reading the file back and comparing all the settings shows that what was written and what is
    // in memory agree, including the margin switch of the saved settings.
    EXPECT_EQ(*on_disk, s.store.settings);
    // Prices saved now are for new quotes, also the open one that was never saved (it counts
    // as new, and following them is no edit of it).
    EXPECT_EQ(s.open_quote.listino.iva, 10);
    EXPECT_FALSE(quote_is_modified(s));
}

TEST_F(ScreensTest, SavingWithTheExchangeOnMakesItsFoldersAndRescans) {
    const fs::path exchange = shop.tmp / "altro" / "SCAMBIO";
    write_file(exchange / "DA_PREVENTIVARE" / "logo.dst", dst_design(12));
    s.settings_edit.cartella_scambio = exchange.string();
    // This scan uses the saved folder, not the one just typed in. It also makes the last scan a
    // recent one, so the save below has to scan again without waiting.
    refresh_incoming(s, true);
    EXPECT_TRUE(s.incoming.empty());  // still the old folder

    ASSERT_TRUE(save_settings_edit(s));
    // The test created only DA_PREVENTIVARE, for the design. The subfolder, PER_MACCHINA and the
    // text file come from the save.
    EXPECT_TRUE(fs::is_directory(exchange / "DA_PREVENTIVARE" / "PREVENTIVATI"));
    EXPECT_TRUE(fs::is_directory(exchange / "PER_MACCHINA"));
    EXPECT_TRUE(fs::exists(exchange / "LEGGIMI_SCAMBIO.txt"));
    // At once, although the last scan is less than five seconds old.
    ASSERT_EQ(s.incoming.size(), 1u);
    EXPECT_EQ(s.incoming[0].path.filename(), "logo.dst");

    // With the exchange off, saving touches no exchange folder.
    const fs::path unused = shop.tmp / "spento";
    s.settings_edit.usa_scambio = false;
    // The folder is changed in the same save that turns the exchange off, so if the save still
    // created folders they would appear here.
    s.settings_edit.cartella_scambio = unused.string();
    ASSERT_TRUE(save_settings_edit(s));
    EXPECT_FALSE(fs::exists(unused));
}

TEST_F(ScreensTest, SavingANonNumberIsRefusedNamingTheField) {
    struct Case {
        void (*edit)(Listino&);
        const char* field;
    };
    // Covers NaN and both infinities, in single fields and in rows of the three lists. For a list
    // the message names the list and not the row.
    const Case cases[] = {
        {[](Listino& l) { l.iva = kNaN; }, "IVA %"},
        {[](Listino& l) { l.tariffa_1000 = kInf; }, "Tariffa ogni 1.000 punti"},
        {[](Listino& l) { l.min_incornicio = -kInf; }, "Minuti di incornicio a posizione"},
        {[](Listino& l) { l.sconti[1].sconto = kNaN; }, "Sconti per quantità"},
        {[](Listino& l) { l.supplementi[5].prezzo = kNaN; }, "Supplementi per posizione"},
        {[](Listino& l) { l.forfait[0].prezzo = kInf; }, "Forfait"},
    };
    // The file and the saved settings are both kept from before, since a refused save may touch
    // neither of them.
    const std::string file_before = read_file(s.store.data_folder / "impostazioni.json");
    const Impostazioni saved_before = s.store.settings;
    for (const auto& c : cases) {
        // The refused number stays in the working copy, so without this step the next case would
        // still contain it and could be refused for the wrong field.
        discard_settings_edit(s);
        c.edit(s.settings_edit.listino);
        EXPECT_FALSE(save_settings_edit(s));
        EXPECT_TRUE(s.status->is_error);
        EXPECT_EQ(s.status->text, fmt::format("Il campo \"{}\" non contiene un numero valido: correggilo prima di "
                                              "salvare.",
                                              c.field));
        EXPECT_EQ(s.store.settings, saved_before);
        EXPECT_EQ(read_file(s.store.data_folder / "impostazioni.json"), file_before);
    }
}

TEST_F(ScreensTest, AFailedSaveKeepsTheEditsUnsavedUntilASaveSucceeds) {
    const fs::path file = s.store.data_folder / "impostazioni.json";
    fs::remove(file);
    // A folder that is not empty, under the name of the file, makes every attempt to write fail.
    fs::create_directories(file / "occupata");
    const Impostazioni saved_before = s.store.settings;
    s.settings_edit.listino.iva = 10;
    // The second attempt must fail just like the first. If the first one had already taken the
    // edits over as saved, the working copy would no longer count as changed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(save_settings_edit(s));
        EXPECT_TRUE(s.status->is_error);
        EXPECT_TRUE(s.status->text.starts_with("non riesco a salvare " + file.string() + " (")) << s.status->text;
        // New quotes keep the prices the next start would read; "Salva" stays enabled.
        EXPECT_EQ(s.store.settings, saved_before);
        EXPECT_EQ(s.settings_edit.listino.iva, 10);
        EXPECT_TRUE(settings_changed(s));
    }
    // With the obstacle gone the same edits are saved without being typed again.
    fs::remove_all(file);
    ASSERT_TRUE(save_settings_edit(s));
    EXPECT_EQ(s.store.settings.listino.iva, 10);
    EXPECT_FALSE(settings_changed(s));
    EXPECT_EQ(impostazioni_from_json(read_file(file))->listino.iva, 10);
}

TEST_F(ScreensTest, SettingsSavedOnAnotherComputerMeanwhileAreShownNotOverwritten) {
    const fs::path file = s.store.data_folder / "impostazioni.json";
    // Both states have read the same file, so the save of the other one makes this one's knowledge
    // of it out of date.
    AppState other = create_app_state(shop.store(), shop.clock.fn());
    other.settings_edit.listino.iva = 4;
    ASSERT_TRUE(save_settings_edit(other));
    const std::string theirs = read_file(file);

    s.store.settings.mostra_margine = true;  // the quote screen's switch stays this computer's
    s.settings_edit.listino.tariffa_1000 = 5;
    // The file no longer holds what this state last read, so the save is refused once and their
    // values are taken over as the saved ones.
    EXPECT_FALSE(save_settings_edit(s));
    EXPECT_TRUE(s.status->is_error);
    EXPECT_TRUE(s.status->text.starts_with("impostazioni.json e' stato cambiato da un altro computer"));
    EXPECT_EQ(read_file(file), theirs);
    EXPECT_EQ(s.store.settings.listino.iva, 4);  // new quotes get the prices the file holds
    EXPECT_TRUE(s.store.settings.mostra_margine);
    EXPECT_TRUE(settings_changed(s));  // the edits wait, "Salva" enabled

    // Saved again: ours replace theirs.
    ASSERT_TRUE(save_settings_edit(s));
    EXPECT_EQ(impostazioni_from_json(read_file(file))->listino.tariffa_1000, 5);
    EXPECT_EQ(impostazioni_from_json(read_file(file))->listino.iva, 22);
}

TEST_F(ScreensTest, NumberFieldsNeverHoldANaNOrAnInfinity) {
    struct Case {
        double value, want;
    };
    // Values outside the range move to the nearer end, 0 or 50. A NaN has no nearer end and
    // becomes the lowest value, which is 1000 for the stitches per hour below.
    const Case cases[] = {
        {kNaN, 0}, {kInf, 50}, {-kInf, 0}, {-1, 0}, {51, 50}, {22.5, 22.5},
    };
    for (const auto& c : cases) {
        const double got = sanitise_number(c.value, IVA_RANGE);
        EXPECT_TRUE(std::isfinite(got)) << c.value;
        EXPECT_EQ(got, c.want) << c.value;
    }
    EXPECT_EQ(sanitise_number(kNaN, PUNTI_ORA_RANGE), 1000);
    EXPECT_EQ(clamp_count(0, DA_PEZZI_RANGE), 1u);
    // The largest 32-bit number must end at the top of the range and not wrap round to a small
    // one.
    EXPECT_EQ(clamp_count(4294967295u, VALIDITA_RANGE), 365u);
}

TEST_F(ScreensTest, AddingABandDoublesTheLastOne) {
    struct Case {
        const char* what;
        std::vector<Fascia> bands;
        std::uint32_t want;
    };
    // The last starting band begins at 100 pieces, so the new one gets 200. Doubling 60000 gives
    // 120000, cut to 100000. Doubling 2147483648 in 32 bits would give 0 and end up as 1, so the
    // doubling must not wrap. Doubling 0 stays 0 and is raised to 1.
    const Case cases[] = {
        {"starting bands", starting_listino().sconti, 200},
        {"empty list", {}, 10},
        {"capped at the field's top", {{60000, 5}}, 100000},
        {"no wrap-around of the count", {{2147483648u, 5}}, 100000},
        {"kept inside the field's range", {{0, 5}}, 1},
    };
    for (const auto& c : cases) {
        std::vector<Fascia> bands = c.bands;
        add_band(bands);
        ASSERT_EQ(bands.size(), c.bands.size() + 1) << c.what;
        // Only the quantity follows from the last band; the discount starts at zero and is not
        // copied.
        EXPECT_EQ(bands.back(), (Fascia{c.want, 0.0})) << c.what;
    }

    std::vector<Voce> items;
    add_item(items);
    EXPECT_EQ(items, (std::vector<Voce>{{"Nuova voce", 0.0}}));
}

TEST_F(ScreensTest, RemovalsAreAppliedAfterTheRows) {
    Listino& l = s.settings_edit.listino;
    // The rows only note which index to remove, and the lists change afterwards, so no list
    // shrinks while it is being gone through.
    ListRemovals removals;
    removals.sconti = 1;
    removals.forfait = 3;
    removals.supplementi = 6;  // past the last row: nothing
    apply_list_removals(s, removals);
    // Index 1 is gone and the other three bands keep their order and discounts.
    EXPECT_EQ(l.sconti, (std::vector<Fascia>{{10, 5.0}, {50, 15.0}, {100, 20.0}}));
    EXPECT_EQ(l.forfait.size(), 3u);
    EXPECT_EQ(l.forfait.back().nome, "Logo complesso");
    EXPECT_EQ(l.supplementi, starting_listino().supplementi);
    EXPECT_TRUE(settings_changed(s));
    // With no removal noted, the lists stay as they are.
    apply_list_removals(s, ListRemovals{});
    EXPECT_EQ(l.sconti.size(), 3u);
}

TEST_F(ScreensTest, ResetThroughConfermaBringsBackTheStartingThreshold) {
    s.settings_edit.listino.costo_orario = 40;
    // The threshold is worked out from the working copy, so it follows the new hourly cost before
    // anything is saved.
    EXPECT_EQ(live_loss_threshold_text(s), "Soglia di perdita: € 2,10 ogni 1.000 punti");
    ASSERT_TRUE(save_settings_edit(s));
    EXPECT_FALSE(settings_changed(s));

    ask_reset_price_list(s);
    ASSERT_TRUE(s.pending);
    EXPECT_EQ(confirmation_question(*s.pending), "Rimettere tutti i valori di partenza del listino?");
    // Answering no leaves the working copy as it was.
    answer_confirmation(s, false);
    EXPECT_EQ(s.settings_edit.listino.costo_orario, 40);

    // An edit outside the price list, to show that the reset leaves the rest of the working copy
    // alone.
    s.settings_edit.prefisso = "Q";
    ask_reset_price_list(s);
    answer_confirmation(s, true);
    EXPECT_EQ(live_loss_threshold_text(s), "Soglia di perdita: € 1,10 ogni 1.000 punti");
    // The reset changes only the working copy. The saved settings still hold an hourly cost of 40,
    // so the user has to save before new quotes use the starting values.
    EXPECT_TRUE(settings_changed(s));
    EXPECT_EQ(s.settings_edit.prefisso, "Q");
    EXPECT_EQ(s.store.settings.listino.costo_orario, 40);  // nothing saved yet
    EXPECT_EQ(prefix_hint(s), "es. Q001");
}

TEST_F(ScreensTest, DataFolderLineNamesTheFolder) {
    EXPECT_EQ(data_folder_text(s), "Dati del programma: " + (shop.tmp / "prog" / "TAVOLINEX_DATI").string());
}

// ---- Incoming designs -----------------------------------------------------------------------

TEST_F(ScreensTest, IncomingRowsShowWhatWasRead) {
    // Two colour changes make three colours, while the design without any, further down, has one.
    // The width shown is 0.1 mm for each stitch after the first: 1234 stitches give 123.3 mm and
    // 12 give 1.1 mm.
    write_file(shop.incoming() / "a_logo.dst", dst_design(1234, 2));
    // The keys come in mixed case and with blanks around the equals sign, to show that they are
    // listed in lower case and trimmed, while a value such as "+24" stays as written. The last
    // line is a colour note and is not listed.
    write_file(shop.incoming() / "a_logo.txt", "Cliente = Bianchi\nQUANTITA=+24\ncolore=rosso\n1: Madeira 1000 nero");
    write_file(shop.incoming() / "b_rotto.dst", "niente punti");
    write_file(shop.incoming() / "b_rotto.txt", "cliente=Verdi");
    write_file(shop.incoming() / "c_colori.dst", dst_design(12));
    // "colore 2=rosso" has a number after the word and so counts as a colour note, unlike the
    // plain "colore=rosso" of the first design.
    write_file(shop.incoming() / "c_colori.txt", "1: Madeira 1000 nero\ncolore 2=rosso\n");
    refresh_incoming(s, true);

    const auto rows = incoming_rows(s);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "a_logo.dst");
    EXPECT_EQ(rows[0].path, shop.incoming() / "a_logo.dst");
    // The row points to the design held in s.incoming and does not copy it, so rows must not be
    // kept across a new scan.
    EXPECT_EQ(rows[0].design, &*s.incoming[0].design);
    EXPECT_EQ(rows[0].stats, "1.234 punti · 3 colori · 123.3 x 0.9 mm");
    EXPECT_EQ(rows[0].key_lines, (std::vector<std::string>{"cliente: Bianchi", "quantita: +24", "colore: rosso"}));

    EXPECT_EQ(rows[1].index, 1u);
    // A file that cannot be read as a design keeps its row, so the user sees that it is there, but
    // it has no statistics, and the lines of its text file are not shown.
    EXPECT_EQ(rows[1].design, nullptr);
    EXPECT_EQ(rows[1].stats, "");
    EXPECT_TRUE(rows[1].key_lines.empty());

    EXPECT_NE(rows[2].design, nullptr);
    EXPECT_EQ(rows[2].stats, "12 punti · 1 colore · 1.1 x 0.9 mm");
    EXPECT_TRUE(rows[2].key_lines.empty());  // colour notes only
    for (const IncomingRow& row : rows) EXPECT_FALSE(row.warning) << row.name;

    EXPECT_EQ(incoming_folder_text(s), "Cartella: " + shop.incoming().string());
}

TEST_F(ScreensTest, UsingAnIncomingDesignWithUnsavedChanges) {
    write_file(shop.incoming() / "logo.dst", dst_design(12));
    refresh_incoming(s, true);
    s.open_quote.oggetto = "in corso";
    // A full copy, to prove that the refused choice changes nothing at all in the open quote.
    const Preventivo before = s.open_quote;

    // Chosen in the rows, carried out after them: a new quote is refused ...
    apply_incoming_choice(s, IncomingChoice{shop.incoming() / "logo.dst", true});
    EXPECT_TRUE(s.status->is_error);
    EXPECT_EQ(s.open_quote, before);
    EXPECT_TRUE(fs::exists(shop.incoming() / "logo.dst"));
    EXPECT_EQ(s.incoming.size(), 1u);

    // ... adding to the open quote is not.
    apply_incoming_choice(s, IncomingChoice{shop.incoming() / "logo.dst", false});
    ASSERT_EQ(s.open_quote.righe.size(), 1u);
    EXPECT_EQ(s.open_quote.oggetto, "in corso");
    // Once used, the design is moved to PREVENTIVATI and the list is scanned again, so the same
    // file cannot be picked twice by mistake.
    EXPECT_TRUE(fs::exists(shop.incoming() / "PREVENTIVATI" / "logo.dst"));
    EXPECT_TRUE(s.incoming.empty());

    // Without a choice no second line is added.
    apply_incoming_choice(s, std::nullopt);
    EXPECT_EQ(s.open_quote.righe.size(), 1u);
}

TEST_F(ScreensTest, UsingAnIncomingDesignInANewQuote) {
    write_file(shop.incoming() / "logo.dst", dst_design(12));
    refresh_incoming(s, true);
    s.screen = Screen::Incoming;
    // The open quote has not been touched, so a new quote can replace it without being refused,
    // and the screen changes to show it.
    apply_incoming_choice(s, IncomingChoice{shop.incoming() / "logo.dst", true});
    ASSERT_EQ(s.open_quote.righe.size(), 1u);
    EXPECT_EQ(s.screen, Screen::Quote);
    EXPECT_FALSE(s.status->is_error) << s.status->text;
    EXPECT_TRUE(s.incoming.empty());
}

TEST_F(ScreensTest, OpeningTheIncomingFolderMakesTheTree) {
    // Removes the whole exchange tree, so the folder found at the end must have been made by the
    // call.
    fs::remove_all(shop.tmp / "SCAMBIO_RICAMI");
    // The variable lives until the end of the test, so PATH leads to a folder that does not exist
    // during the whole call, and no file manager opens on the machine that runs the tests.
    ui_support::ScopedEnv path("PATH", (shop.tmp / "senza_programmi").string());  // no xdg-open to start
    open_incoming_folder(s);
    EXPECT_TRUE(fs::is_directory(shop.incoming() / "PREVENTIVATI"));
}

}  // namespace
}  // namespace tavolinex
