// "Crea fattura", the credit note, "Emetti" with its files, "Scarta la bozza" and the close
// question while an invoice is being prepared: called on a real AppState and data folder.

#include <gtest/gtest.h>

#include <functional>

#include "invoicing/invoice_xml.hpp"
#include "pdf/invoice_copy.hpp"
#include "support/temp_dir.hpp"
#include "ui/commands/confirm.hpp"
#include "ui/commands/invoice_drafts.hpp"
#include "ui/invoice_support.hpp"
#include "ui/screens/invoice_editor.hpp"
#include "ui/screens/shell.hpp"
#include "ui/state/status.hpp"
#include "ui/ui_support.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using invoice_support::InvoicingShop;
using invoice_support::quote_total;
using invoicing::Fattura;

// Runs the draft commands one after another on a fresh shop and checks the state they leave
// behind. A quote made by the shop goes through create_invoice into the single draft slot of the
// invoicing desk, and issue_draft moves it from there into the store's list of invoices, with its
// files on disk. Credit notes take the same path, starting from an issued invoice's id. The
// commands called here report through the one status of the AppState, so the two small readers
// below have to be used before the next command replaces it.
std::string status_text(const AppState& s) {
    return s.status ? s.status->text : std::string();
}
// False also when there is no status at all, so a passing EXPECT_FALSE on it does not show that a
// message was given; the tests compare the text for that.
bool status_is_error(const AppState& s) {
    return s.status && s.status->is_error;
}

TEST(CreateInvoice, AnAcceptedQuoteOpensADraftOnTheInvoicesTabWithTheQuotesTotal) {
    InvoicingShop t;
    const std::string n = t.quote(t.bar);
    // Starting from another screen makes the later check meaningful: only create_invoice can have
    // brought the Invoices tab up.
    t.s.screen = Screen::Archive;
    create_invoice(t.s, {n});
    ASSERT_TRUE(t.s.invoicing.desk.draft) << status_text(t.s);
    const Fattura& f = t.s.invoicing.desk.draft->fattura;
    EXPECT_EQ(t.s.screen, Screen::Invoices);
    EXPECT_FALSE(status_is_error(t.s));
    EXPECT_EQ(status_text(t.s), "Fattura in preparazione per Bar Sport S.r.l.: controlla le righe e premi \"Emetti\".");
    EXPECT_EQ(f.cessionario, invoicing_support::company(t.bar));
    EXPECT_EQ(f.cedente.partita_iva, "01234567897");
    EXPECT_EQ(invoicing::summary(f).totale, quote_total(t.s, n));
    EXPECT_TRUE(draft_customer(t.s).missing.empty());
    // front() on an empty list would be undefined, but gtest evaluates the streamed part only when
    // the expectation fails, that is when there is at least one problem to print.
    EXPECT_TRUE(draft_problems(f).empty()) << draft_problems(f).front();
}

TEST(CreateInvoice, RefusesWhatCannotBeInvoicedAndKeepsWhatWasThere) {
    // One refused request: numbers prepares the shop it is given and returns the quotes to ask
    // for, and says is a fragment of the expected message, searched for anywhere in it.
    struct Case {
        const char* name;
        std::function<std::vector<std::string>(InvoicingShop&)> numbers;
        std::string says;
    };
    const Case cases[] = {
        {"not accepted", [](InvoicingShop& t) { return std::vector{t.quote(t.bar, QuoteState::Inviato)}; },
         "è \"Inviato\": si fattura solo un preventivo accettato."},
        {"two customers",
         [](InvoicingShop& t) {
             return std::vector{t.quote(t.bar), t.quote(t.comune)};
         },
         "sono di clienti diversi: una fattura è per un cliente solo."},
        {"not in the archive", [](InvoicingShop&) { return std::vector<std::string>{"P999"}; },
         "Il preventivo P999 non è nell'archivio"},
        {"none", [](InvoicingShop&) { return std::vector<std::string>{}; },
         "Scegli almeno un preventivo accettato da fatturare."},
        {"already invoiced",
         [](InvoicingShop& t) {
             const std::string n = t.quote(t.bar);
             create_invoice(t.s, {n});
             // Issuing empties the draft slot, so the refusal that follows comes from the invoice
             // already made and not from a draft in the way. EXPECT is used because a failing
             // ASSERT returns without a value, which this lambda cannot do.
             EXPECT_TRUE(issue_draft(t.s, "2027-01-05")) << status_text(t.s);
             return std::vector{n};
         },
         "è già nella fattura n. 1/2027 del 05/01/2027."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InvoicingShop t;
        const auto numbers = c.numbers(t);
        // Set after the callback, since the "already invoiced" case calls create_invoice itself
        // and that moves to the Invoices tab. Set earlier, the check that a refusal stays on the
        // Archive would fail.
        t.s.screen = Screen::Archive;
        create_invoice(t.s, numbers);
        EXPECT_FALSE(t.s.invoicing.desk.draft);
        EXPECT_TRUE(status_is_error(t.s));
        EXPECT_NE(status_text(t.s).find(c.says), std::string::npos) << status_text(t.s);
        EXPECT_EQ(t.s.screen, Screen::Archive);
    }
}

TEST(CreateInvoice, NeverReplacesTheDraftBeingPrepared) {
    InvoicingShop t;
    // Both quotes belong to the same customer, so a mix of customers cannot be the reason for the
    // refusal.
    const std::string first = t.quote(t.bar), second = t.quote(t.bar);
    create_invoice(t.s, {first});
    // A text no quote would produce serves as a marker: a draft rebuilt from either quote would
    // lose it.
    t.s.invoicing.desk.draft->fattura.causale = "scritta a mano";
    t.s.screen = Screen::Archive;
    create_invoice(t.s, {second});
    ASSERT_TRUE(t.s.invoicing.desk.draft);
    EXPECT_EQ(t.s.invoicing.desk.draft->fattura.causale, "scritta a mano");
    // Unlike the other refusals, this one does change the screen, to the tab with the draft that
    // has to be dealt with first.
    EXPECT_EQ(t.s.screen, Screen::Invoices);
    EXPECT_EQ(status_text(t.s),
              "C'è già la fattura in preparazione per Bar Sport S.r.l.: emettila o scartala prima "
              "di prepararne un'altra.");
    create_credit_note(t.s, "2027/00001");
    EXPECT_EQ(t.s.invoicing.desk.draft->fattura.causale, "scritta a mano");
}

TEST(CreateInvoice, SeveralQuotesOfOneCustomerAndADeliveredJobGoOnOneInvoice) {
    InvoicingShop t;
    // The second quote is still a Bozza, which alone is not accepted; the job below, delivered and
    // bearing the quote's number, is what makes it invoiceable.
    const std::string a = t.quote(t.bar), b = t.quote(t.bar, QuoteState::Bozza, 12);
    Lavoro job;
    job.numero = b;
    job.stato = JobState::Consegnato;
    t.s.production.store.current.lavori.push_back(job);
    EXPECT_TRUE(offers_create_invoice(t.s, *find_quote(t.s.store, b)));
    create_invoice(t.s, {a, b});
    ASSERT_TRUE(t.s.invoicing.desk.draft) << status_text(t.s);
    const Fattura& f = t.s.invoicing.desk.draft->fattura;
    // The quote numbers are kept in the order they were asked for, and the total must equal the
    // sum of both quotes to the cent.
    EXPECT_EQ(f.preventivi, (std::vector{a, b}));
    EXPECT_EQ(invoicing::summary(f).totale, quote_total(t.s, a) + quote_total(t.s, b));
}

TEST(CreateInvoice, FromTheQuoteScreenOnlyAsSaved) {
    InvoicingShop t;
    const std::string n = t.quote(t.bar);
    // Open and saved copies start out equal, which counts as nothing unsaved. Changing one
    // quantity to 31 makes them differ and blocks the command; copying the saved quote back lifts
    // the block.
    t.s.open_quote = *find_quote(t.s.store, n);
    t.s.saved_quote = t.s.open_quote;
    EXPECT_TRUE(offers_create_invoice_for_open_quote(t.s));
    t.s.open_quote.righe[0].quantita = 31;
    create_invoice_from_open_quote(t.s);
    EXPECT_FALSE(t.s.invoicing.desk.draft);
    EXPECT_EQ(status_text(t.s), "Il preventivo ha modifiche non salvate: salvalo prima di creare la fattura.");
    t.s.open_quote = t.s.saved_quote;
    create_invoice_from_open_quote(t.s);
    EXPECT_TRUE(t.s.invoicing.desk.draft);

    t.s.saved_quote.stato = QuoteState::Inviato;
    EXPECT_FALSE(offers_create_invoice_for_open_quote(t.s));
}

TEST(CreateInvoice, ACustomerWithoutFiscalDataGetsTheDraftWithWhatIsMissing) {
    InvoicingShop t;
    // Missing fiscal data does not prevent a draft, only its issue: the refused issue_draft below
    // must leave the draft in place and the store empty.
    create_invoice(t.s, {t.quote(t.comune)});
    ASSERT_TRUE(t.s.invoicing.desk.draft);
    EXPECT_EQ(draft_customer(t.s).missing, "Mancano i dati fiscali del cliente: completali nella scheda del cliente.");
    EXPECT_FALSE(draft_problems(t.s.invoicing.desk.draft->fattura).empty());
    EXPECT_FALSE(issue_draft(t.s, "2027-01-05"));
    EXPECT_TRUE(t.s.invoicing.desk.draft);
    EXPECT_TRUE(t.s.invoicing.store.fatture.empty());

    // Completed in the card meanwhile: the draft takes it on request.
    invoicing::DatiCliente body = invoicing_support::public_body();
    // The id ties the fiscal data to this customer; without it the draft would not find them under
    // its own customer.
    body.id = t.comune;
    ASSERT_TRUE(save_customer_fiscal_data(t.s.invoicing.store, body).has_value());
    // Saving the card is enough to clear the missing notice, but the draft still holds its earlier
    // copy. That gap is what can_refresh reports, and refresh_fiscal_data closes it.
    EXPECT_TRUE(draft_customer(t.s).missing.empty());
    EXPECT_TRUE(draft_customer(t.s).can_refresh);
    refresh_fiscal_data(t.s);
    EXPECT_FALSE(draft_customer(t.s).can_refresh);
    EXPECT_TRUE(draft_problems(t.s.invoicing.desk.draft->fattura).empty());
    EXPECT_TRUE(issue_draft(t.s, "2027-01-05")) << status_text(t.s);
}

TEST(IssueDraft, WritesTheInvoiceItsXmlAndItsPdfAndFreezesIt) {
    InvoicingShop t;
    const std::string n = t.quote(t.bar);
    create_invoice(t.s, {n});
    ASSERT_TRUE(issue_draft(t.s, "2027-01-05"));
    EXPECT_FALSE(t.s.invoicing.desk.draft);
    ASSERT_EQ(t.s.invoicing.store.fatture.size(), 1u);
    const Fattura& f = t.s.invoicing.store.fatture[0];
    EXPECT_EQ(f.numero, "1/2027");
    EXPECT_EQ(f.totale, quote_total(t.s, n));
    EXPECT_FALSE(status_is_error(t.s));
    EXPECT_EQ(status_text(t.s), "Fattura n. 1/2027 emessa: file IT01234567897_0R001.xml e PDF nella cartella FATTURE.");
    const fs::path out = output_folder(t.s.invoicing.store);
    EXPECT_TRUE(fs::exists(invoicing::invoice_file(t.s.store.data_folder, 2027, 1)));
    EXPECT_TRUE(fs::exists(out / "IT01234567897_0R001.xml"));
    // rfind with position 0 can match only at the start, so comparing with 0 is a "starts with"
    // test; it is used the same way on messages below.
    EXPECT_EQ(testing_support::read_file(out / invoice_pdf_file_name(f)).rfind("%PDF-1.4", 0), 0u);
    // The quote is invoiced now: no second invoice is offered.
    EXPECT_FALSE(offers_create_invoice(t.s, *find_quote(t.s.store, n)));
    EXPECT_EQ(invoiced_text(t.s, n), "Fatturato con la fattura n. 1/2027 del 05/01/2027.");
    // Nothing left to issue twice.
    EXPECT_FALSE(issue_draft(t.s, "2027-01-05"));
    EXPECT_EQ(t.s.invoicing.store.fatture.size(), 1u);
}

TEST(IssueDraft, TheXmlWrittenValidatesAgainstTheSchema) {
    SKIP_WITHOUT_SCHEMA();
    InvoicingShop t;
    create_invoice(t.s, {t.quote(t.bar)});
    ASSERT_TRUE(issue_draft(t.s, "2027-01-05"));
    const Fattura& f = t.s.invoicing.store.fatture[0];
    // The XML is read back from the output folder, so the check covers the bytes really written
    // and not a text built in memory.
    const std::string xml =
        testing_support::read_file(output_folder(t.s.invoicing.store) / invoicing::xml_file_name(f));
    EXPECT_TRUE(invoicing_support::valid_against_schema(xml));
}

TEST(IssueDraft, AFailedWriteKeepsTheDraftAndTakesNoNumber) {
    struct Case {
        const char* name;
        const char* blocked;  // a file where this folder of the data folder should be
    };
    for (const Case c : {Case{"the invoices' own folder", "fatture"}, Case{"the folder of the copies", "FATTURE"}}) {
        SCOPED_TRACE(c.name);
        InvoicingShop t;
        create_invoice(t.s, {t.quote(t.bar)});
        // A full copy, so that the comparison after the failure notices any field changed on the
        // way, such as a number or date already filled in.
        const Fattura before = t.s.invoicing.desk.draft->fattura;
        // A plain file under the folder's name makes both creating the folder and writing inside
        // it fail.
        testing_support::write_file(t.s.store.data_folder / c.blocked, "not a folder");
        EXPECT_FALSE(issue_draft(t.s, "2027-01-05"));
        ASSERT_TRUE(t.s.invoicing.desk.draft);
        EXPECT_EQ(t.s.invoicing.desk.draft->fattura, before);
        EXPECT_TRUE(status_is_error(t.s));
        EXPECT_EQ(status_text(t.s).rfind("Fattura non emessa", 0), 0u) << status_text(t.s);
        EXPECT_TRUE(t.s.invoicing.store.fatture.empty());

        // With the obstacle gone the same draft goes through, and getting 1/2027 proves that the
        // failed attempt used up no number.
        fs::remove(t.s.store.data_folder / c.blocked);
        ASSERT_TRUE(issue_draft(t.s, "2027-01-05")) << status_text(t.s);
        EXPECT_EQ(t.s.invoicing.store.fatture.at(0).numero, "1/2027");
    }
}

TEST(CreditNote, RefersToTheIssuedInvoiceAndIsIssuedTheSameWay) {
    InvoicingShop t;
    create_invoice(t.s, {t.quote(t.bar)});
    ASSERT_TRUE(issue_draft(t.s, "2027-01-05"));
    // Copied by value: issuing the credit note appends to the same vector, which may move its
    // elements, and the copy also serves to prove later that the invoice did not change.
    const Fattura issued = t.s.invoicing.store.fatture[0];
    // Ids put the year first and pad the number, unlike the printed 1/2027. This one matches no
    // invoice, so no draft may appear.
    create_credit_note(t.s, "2027/00404");
    EXPECT_FALSE(t.s.invoicing.desk.draft);
    EXPECT_TRUE(status_is_error(t.s));

    create_credit_note(t.s, invoice_id(issued));
    ASSERT_TRUE(t.s.invoicing.desk.draft) << status_text(t.s);
    // A reference into the draft, so it sees the quantity set below, but it must not be used once
    // issue_draft has emptied the slot.
    Fattura& note = t.s.invoicing.desk.draft->fattura;
    EXPECT_EQ(note.tipo, invoicing::TipoDocumento::NotaDiCredito);
    EXPECT_EQ(note.collegata_numero, "1/2027");
    EXPECT_EQ(draft_title(note), "Nota di credito in preparazione per Bar Sport S.r.l.");
    // Every line of a credit note may be cut down to the part corrected.
    ASSERT_TRUE(line_is_typed(note, 0));
    // On an ordinary invoice a line coming from a quote ignores this call; here it is accepted.
    set_line_quantity(t.s, 0, 3);
    ASSERT_TRUE(issue_draft(t.s, "2027-01-06")) << status_text(t.s);
    // Credit notes share the invoices' numbering: after 1/2027 the note becomes 2/2027, and the
    // file name moves on from 0R001 to 0R002.
    EXPECT_EQ(status_text(t.s).rfind("Nota di credito n. 2/2027 emessa: file IT01234567897_0R002.xml", 0), 0u)
        << status_text(t.s);
    ASSERT_EQ(t.s.invoicing.store.fatture.size(), 2u);
    EXPECT_EQ(t.s.invoicing.store.fatture[0], issued);
    EXPECT_EQ(t.s.invoicing.store.fatture[1].righe[0].quantita, 3);
    // A credit note does not make the invoice's quotes invoiceable again, nor is it an invoice
    // a credit note can correct.
    create_credit_note(t.s, invoice_id(t.s.invoicing.store.fatture[1]));
    EXPECT_FALSE(t.s.invoicing.desk.draft);
}

TEST(DraftAsUnsavedWork, TheCloseQuestionNamesItAndSavingKeepsTheWindowOnIt) {
    InvoicingShop t;
    create_invoice(t.s, {t.quote(t.bar)});
    t.s.screen = Screen::Quote;
    request_close(t.s);
    ASSERT_TRUE(t.s.unsaved_question);
    EXPECT_EQ(unsaved_question_texts(t.s, *t.s.unsaved_question).text,
              "Ci sono modifiche non salvate: la fattura in preparazione per Bar Sport S.r.l.\nChiudendo senza "
              "salvare andrebbero perse.");
    // Save cannot finish a draft, so instead of quitting it shows the draft with an error.
    // Quitting here would lose the lines the user asked to keep.
    answer_unsaved(t.s, UnsavedAnswer::Save);
    EXPECT_FALSE(t.s.quit);
    EXPECT_TRUE(t.s.invoicing.desk.draft);
    EXPECT_EQ(t.s.screen, Screen::Invoices);
    EXPECT_TRUE(status_is_error(t.s));

    request_close(t.s);
    answer_unsaved(t.s, UnsavedAnswer::Discard);
    EXPECT_TRUE(t.s.quit);
}

TEST(DraftAsUnsavedWork, ScartaLaBozzaAsksFirst) {
    InvoicingShop t;
    create_invoice(t.s, {t.quote(t.bar)});
    ask_discard_draft(t.s);
    ASSERT_TRUE(t.s.pending);
    EXPECT_EQ(confirmation_question(*t.s.pending),
              "Scartare la fattura in preparazione per Bar Sport S.r.l.? Le sue righe andrebbero perse.");
    // The pending question holds the action back: a no leaves the draft untouched, and only a yes
    // to a newly asked question drops it.
    answer_confirmation(t.s, false);
    EXPECT_TRUE(t.s.invoicing.desk.draft);
    ask_discard_draft(t.s);
    answer_confirmation(t.s, true);
    EXPECT_FALSE(t.s.invoicing.desk.draft);
    // A discarded draft must no longer count as unsaved work, or closing would still ask about it.
    EXPECT_FALSE(unsaved_work(t.s).any());
    EXPECT_TRUE(t.s.invoicing.store.fatture.empty());
}

}  // namespace
}  // namespace tavolinex
