// Actions that replace the open quote or delete data, and the "Conferma" question that
// guards them.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "ui/commands/confirm.hpp"
#include "ui/commands/start.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/unsaved_work.hpp"
#include "ui/ui_support.hpp"
#include "util/dates.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using testing_support::write_file;
using ui_support::Shop;

// Each test builds an AppState on the temporary shop and drives it by one of two routes.
// request_quote_change and ask_confirmation can leave an action in `pending`, which
// answer_confirmation then performs or drops, while perform_action carries it out with no
// question. The outcome is read back from the open quote, the store, the screen and the status
// message.
class PendingTest : public ::testing::Test {
protected:
    // An archive with P001 (one line digitized per stitch) and P002.
    AppState with_archive() {
        // The quotes are saved without a number and the store assigns one, so the loop order makes
        // "Polo" P001 and "Cappellini" P002. The quote open in the editor is not touched.
        AppState s = shop.start();
        for (const char* oggetto : {"Polo", "Cappellini"}) {
            Preventivo q = new_quote(s.store.settings.listino, "2025-02-01");
            q.oggetto = oggetto;
            Riga r = new_manual_line(q);
            // Gives the repeat-order test a digitizing mode it can see being reset.
            r.punt_modo = DigitizingMode::APunti;
            r.n_modifiche = 2;
            q.righe.push_back(r);
            EXPECT_TRUE(save_quote(s.store, q).has_value());
        }
        return s;
    }
    Shop shop;
};

TEST_F(PendingTest, EachActionAsksItsOwnQuestion) {
    // The actions that would replace the open quote share one text. The other questions name what
    // is lost, and a quote's deletion includes its number.
    const std::string unsaved = "Il preventivo aperto ha modifiche non salvate. Vuoi lasciarle perdere?";
    const std::pair<PendingAction, std::string> cases[] = {
        {pending::NewQuote{}, unsaved},
        {pending::OpenQuote{"P001"}, unsaved},
        {pending::RepeatOrder{"P001"}, unsaved},
        {pending::DeleteQuote{"P003"}, "Eliminare DEFINITIVAMENTE il preventivo P003?"},
        {pending::DeleteCustomer{4}, "Eliminare questo cliente dalla rubrica?"},
        {pending::ResetPriceList{}, "Rimettere tutti i valori di partenza del listino?"},
    };
    for (const auto& [action, question] : cases) EXPECT_EQ(confirmation_question(action), question);
}

TEST_F(PendingTest, QuoteChangesAskOnlyWhenThereAreUnsavedEdits) {
    AppState s = with_archive();
    // Starting away from the quote screen makes the switch to it visible.
    s.screen = Screen::Archive;
    // Nothing has been edited yet, so the request is performed at once and leaves no question
    // behind.
    request_quote_change(s, pending::OpenQuote{"P001"});
    EXPECT_FALSE(s.pending);
    EXPECT_EQ(s.open_quote.numero, "P001");
    EXPECT_EQ(s.screen, Screen::Quote);
    EXPECT_FALSE(quote_is_modified(s));

    // An edit inside a line is enough to count as unsaved work, not just one in the quote's own
    // fields.
    s.open_quote.righe[0].note_colori = "1: nero";
    request_quote_change(s, pending::NewQuote{});
    ASSERT_TRUE(s.pending);
    EXPECT_TRUE(std::holds_alternative<pending::NewQuote>(*s.pending));
    answer_confirmation(s, false);
    EXPECT_FALSE(s.pending);
    EXPECT_EQ(s.open_quote.righe[0].note_colori, "1: nero");

    // Answering no dropped the action, so it has to be requested again before a yes can perform
    // it.
    request_quote_change(s, pending::NewQuote{});
    answer_confirmation(s, true);
    EXPECT_FALSE(s.pending);
    EXPECT_TRUE(s.open_quote.numero.empty());
    EXPECT_TRUE(s.open_quote.righe.empty());
    EXPECT_FALSE(quote_is_modified(s));
}

TEST_F(PendingTest, ANewQuestionReplacesThePendingOneWithoutPerformingIt) {
    AppState s = with_archive();
    // Without this edit the new quote would be made at once and there would be no question to
    // replace.
    s.open_quote.oggetto = "modificato";
    request_quote_change(s, pending::NewQuote{});
    // There is room for one pending action. The deletion takes the place of the new quote, so the
    // yes below deletes P002 and leaves the edited quote open.
    ask_confirmation(s, pending::DeleteQuote{"P002"});
    ASSERT_TRUE(s.pending);
    EXPECT_EQ(confirmation_question(*s.pending), "Eliminare DEFINITIVAMENTE il preventivo P002?");
    answer_confirmation(s, true);
    EXPECT_EQ(find_quote(s.store, "P002"), nullptr);
    EXPECT_EQ(s.open_quote.oggetto, "modificato");  // the new quote was never made
    EXPECT_FALSE(s.pending);
}

TEST_F(PendingTest, DeletingTheOpenQuoteResetsTheEditor) {
    struct Case {
        const char* open;
        const char* deleted;
        bool editor_reset;
    };
    for (const auto& c : {Case{"P002", "P002", true}, Case{"P001", "P002", false}}) {
        // Deleting changes the archive on disk, so every case starts from its own shop.
        Shop fresh;
        AppState s = create_app_state(fresh.store(), fresh.clock.fn());
        for (const char* numero : {"P001", "P002"}) {
            Preventivo q = new_quote(s.store.settings.listino, "2025-02-01");
            q.numero = numero;
            ASSERT_TRUE(save_quote(s.store, q).has_value());
        }
        perform_action(s, pending::OpenQuote{c.open});
        // The edit comes after opening, so the quote has unsaved changes when the deletion runs.
        // perform_action does not ask about them.
        s.open_quote.oggetto = "in corso";
        s.screen = Screen::Archive;
        perform_action(s, pending::DeleteQuote{c.deleted});
        EXPECT_EQ(find_quote(s.store, c.deleted), nullptr);
        EXPECT_FALSE(fs::exists(quote_file_path(s.store, c.deleted)));
        EXPECT_EQ(s.status->text, fmt::format("Preventivo {} eliminato.", c.deleted));
        // With P002 open and deleted, the number and subject become empty and the quote screen
        // comes up. With P001 open and P002 deleted, the editor keeps P001, "in corso" and the
        // archive screen.
        EXPECT_EQ(s.open_quote.numero, c.editor_reset ? "" : c.open) << c.open;
        EXPECT_EQ(s.open_quote.oggetto, c.editor_reset ? "" : "in corso");
        // After a reset the blank quote must not count as modified, or the next quote change would
        // raise a needless question.
        EXPECT_EQ(quote_is_modified(s), !c.editor_reset);
        EXPECT_EQ(s.screen, c.editor_reset ? Screen::Quote : Screen::Archive);
    }
}

TEST_F(PendingTest, DeletingAMissingQuoteReportsTheErrorAndKeepsTheEditor) {
    AppState s = with_archive();
    s.open_quote.oggetto = "in corso";
    // P009 is not in the archive. The failure must leave both the edited quote and the two
    // archived ones alone.
    perform_action(s, pending::DeleteQuote{"P009"});
    EXPECT_TRUE(s.status->is_error);
    EXPECT_TRUE(s.status->text.starts_with("non riesco a eliminare")) << s.status->text;
    EXPECT_EQ(s.open_quote.oggetto, "in corso");
    EXPECT_EQ(s.store.quotes.size(), 2u);
}

TEST_F(PendingTest, RepeatOrderCountsAsModifiedAtOnce) {
    AppState s = with_archive();
    // Changed after P001 was saved, so the repeated order must take its VAT from the current price
    // list, not from the copy P001 carries.
    s.store.settings.listino.iva = 4;
    s.screen = Screen::Archive;
    request_quote_change(s, pending::RepeatOrder{"P001"});
    EXPECT_FALSE(s.pending);
    EXPECT_EQ(s.screen, Screen::Quote);
    EXPECT_TRUE(quote_is_modified(s));
    EXPECT_TRUE(s.open_quote.numero.empty());
    EXPECT_EQ(s.open_quote.oggetto, "Polo");
    EXPECT_EQ(s.open_quote.listino.iva, 4);
    EXPECT_EQ(s.open_quote.righe[0].punt_modo, DigitizingMode::Nessuna);
    // The saved copy is still the blank quote from the start, not the repeated order. That
    // difference is what makes the order count as unsaved.
    EXPECT_EQ(s.saved_quote, new_quote(starting_listino(), today_iso()));
    EXPECT_EQ(s.status->text,
              "Riordino pronto: puntatura messa a zero e prezzi del listino attuale. Ricordati di salvarlo.");
    EXPECT_FALSE(s.status->is_error);
}

TEST_F(PendingTest, AQuoteNoLongerArchivedChangesNothing) {
    for (const PendingAction& action :
         {PendingAction{pending::OpenQuote{"P404"}}, PendingAction{pending::RepeatOrder{"P404"}}}) {
        AppState s = with_archive();
        s.screen = Screen::Customers;
        // Nothing was edited, so this one copy serves to check both the open quote and its saved
        // counterpart.
        const Preventivo before = s.open_quote;
        perform_action(s, action);
        EXPECT_EQ(s.open_quote, before);
        EXPECT_EQ(s.saved_quote, before);
        EXPECT_EQ(s.screen, Screen::Customers);
        EXPECT_FALSE(s.status);
    }
}

TEST_F(PendingTest, DeletingACustomerEmptiesTheCard) {
    AppState s = shop.start();
    // An id of 0 adds a customer, and the call returns the id it was given.
    const auto id = upsert_customer(s.store, Cliente{0, "Bianchi", "", "", "", "", ""});
    ASSERT_TRUE(id);
    s.customer_form = s.store.customers[0];
    ask_confirmation(s, pending::DeleteCustomer{*id});
    answer_confirmation(s, true);
    EXPECT_EQ(s.customer_form, Cliente{});
    EXPECT_TRUE(s.store.customers.empty());
    EXPECT_EQ(s.status->text, "Cliente eliminato (i preventivi gia' fatti restano).");

    // The book cannot be written: the error is shown and the card keeps the customer.
    ASSERT_TRUE(upsert_customer(s.store, Cliente{0, "Verdi", "", "", "", "", ""}));
    s.customer_form = s.store.customers[0];
    fs::remove(s.store.data_folder / "clienti.json");
    // A folder with something in it stands where the file should be, so the book can be neither
    // written nor replaced. Unlike removing permissions, this also works when the tests run as
    // root.
    fs::create_directories(s.store.data_folder / "clienti.json" / "occupata");
    perform_action(s, pending::DeleteCustomer{s.customer_form.id});
    EXPECT_TRUE(s.status->is_error);
    EXPECT_TRUE(s.status->text.starts_with("non riesco a salvare")) << s.status->text;
    // The card is emptied only once the deletion has been saved. Doing it earlier would lose the
    // customer from view after a failure.
    EXPECT_EQ(s.customer_form.nome, "Verdi");
}

TEST_F(PendingTest, ResettingThePriceListTouchesOnlyTheWorkingCopy) {
    AppState s = shop.start();
    s.store.settings.listino.tariffa_1000 = 2;
    // The rate is 2 in the stored settings and in the open quote, and 3 in the copy being edited.
    // Only that last one may go back to the starting value, and the stored settings wait for
    // "Salva".
    s.settings_edit.listino.tariffa_1000 = 3;
    // The prefix sits in the same working copy but outside the price list, so the reset must leave
    // it.
    s.settings_edit.prefisso = "Q";
    s.open_quote.listino.tariffa_1000 = 2;
    s.saved_quote = s.open_quote;
    ask_confirmation(s, pending::ResetPriceList{});
    answer_confirmation(s, true);
    EXPECT_EQ(s.settings_edit.listino, starting_listino());
    EXPECT_EQ(s.settings_edit.prefisso, "Q");
    EXPECT_EQ(s.store.settings.listino.tariffa_1000, 2);
    EXPECT_EQ(s.open_quote.listino.tariffa_1000, 2);
    EXPECT_EQ(s.status->text, "Valori di partenza rimessi. Premi \"Salva\" per tenerli.");
}

}  // namespace
}  // namespace tavolinex
