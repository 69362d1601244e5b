// The invoicing files on one data folder: numbers never given twice nor skipped, also by
// two computers at once and after a failed write; the year's new series; damaged files
// kept as they are; payments, the register and the files written for the accountant.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "invoicing/invoice_xml.hpp"
#include "invoicing/invoicing_support.hpp"
#include "storage/invoicing/invoice_store.hpp"
#include "support/child.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace invoicing_support;
using testing_support::TempDir;

// Exercises the invoice store on a temporary folder per test, following an invoice from accepted
// quote to draft, to numbered file, to register and XML. Drafts take the seller from the store's
// shop data, so that is saved before the first draft. Several stores loaded on one folder act as
// several computers: each keeps its own copy in memory, and only the files join them. The tests
// therefore often load a fresh store to see what really reached the disk. The last test works on
// plain values, without a folder.
Fattura draft_for(const InvoiceStore& store, const char* numero = "P001") {
    const std::vector<Preventivo> quotes{accepted_quote(numero)};
    return draft_from_quotes(quotes, store.negozio, company()).value();
}

// Saves the shop's data at once, because drafts copy it from store.negozio. A caller may drop the
// returned store, as the saved file is enough for stores loaded later.
InvoiceStore store_with_shop(const TempDir& tmp) {
    InvoiceStore store = load_invoice_store(tmp.path());
    EXPECT_TRUE(save_shop_fiscal_data(store, shop()).has_value());
    return store;
}

TEST(InvoiceNumbering, TwoStoresIssuingAtOnceGetEightyNumbersWithoutGapOrRepeat) {
    TempDir tmp;
    store_with_shop(tmp);
    std::vector<pid_t> children;
    for (int c = 0; c < 2; ++c) {
        // Separate processes share no memory, so the folder and its lock are all that keeps the
        // two series apart.
        const pid_t pid = ::fork();
        if (pid == 0) {
            InvoiceStore store = load_invoice_store(tmp.path());
            // Each child may have to queue behind the other up to 40 times; the longer wait keeps
            // a busy lock from counting as a failure.
            store.lock_times.wait = std::chrono::seconds(20);
            // Failures are counted and passed on as the exit status, because a failed expectation
            // in a child would not reach the parent's results. The child leaves with _exit, which
            // skips the destructors; TempDir's belongs to the parent alone.
            int failures = 0;
            for (int i = 0; i < 40; ++i)
                if (!issue_invoice(store, draft_for(store), "2026-06-01")) ++failures;
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The exit status means something only after a normal exit, so a child killed by a signal
        // fails here as well.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const InvoiceStore after = load_invoice_store(tmp.path());
    EXPECT_TRUE(after.problemi.empty());
    ASSERT_EQ(after.fatture.size(), 80u);
    std::set<std::string> numbers, progressives;
    for (std::uint32_t i = 0; i < 80; ++i) {
        // Invoice i carrying sequence i + 1 for all 80 rules out a gap and a repeat together, and
        // shows that they are loaded in order.
        EXPECT_EQ(after.fatture[i].sequenza, i + 1);
        numbers.insert(after.fatture[i].numero);
        progressives.insert(after.fatture[i].progressivo_invio);
    }
    EXPECT_EQ(numbers.size(), 80u);
    EXPECT_EQ(progressives.size(), 80u);
    EXPECT_TRUE(numbers.contains("80/2026"));
}

TEST(InvoiceNumbering, AWriteThatFailsOnAFullDiskTakesNoNumber) {
    TempDir tmp;
    InvoiceStore store = store_with_shop(tmp);
    ASSERT_TRUE(issue_invoice(store, draft_for(store), "2026-06-01").has_value());
    // The lock file is small; the invoice is not.
    const std::string message = testing_support::with_file_size_limit(1500, [&] {
        InvoiceStore child = load_invoice_store(tmp.path());
        auto r = issue_invoice(child, draft_for(child), "2026-06-02");
        return r ? std::string("issued ") + r->numero : r.error();
    });
    EXPECT_NE(message.find("non riesco a salvare"), std::string::npos) << message;
    EXPECT_NE(message.find("00002.json"), std::string::npos) << message;
    // No half-written file may stay behind: the next load would find it unreadable, and its name
    // would keep number 2 taken.
    EXPECT_FALSE(std::filesystem::exists(invoice_file(tmp.path(), 2026, 2)));
    reload_invoice_store(store);
    const auto next = issue_invoice(store, draft_for(store), "2026-06-02");
    ASSERT_TRUE(next.has_value()) << next.error();
    // Number 2 is still free, as the failed attempt did not use it up.
    EXPECT_EQ(next->numero, "2/2026");
}

TEST(InvoiceNumbering, EachYearStartsItsOwnSeriesAndDatesFollowTheNumbers) {
    TempDir tmp;
    InvoiceStore store = store_with_shop(tmp);
    EXPECT_EQ(issue_invoice(store, draft_for(store), "2026-12-30")->numero, "1/2026");
    EXPECT_EQ(issue_invoice(store, draft_for(store), "2026-12-31")->numero, "2/2026");
    const auto first_of_year = issue_invoice(store, draft_for(store), "2027-01-02");
    ASSERT_TRUE(first_of_year.has_value());
    EXPECT_EQ(first_of_year->numero, "1/2027");
    // The sending code changes with the year, 0Q001 for the first of 2026 and 0R001 here. It is
    // part of the XML file's name, so without this the first invoices of two years would share one
    // name.
    EXPECT_EQ(first_of_year->progressivo_invio, "0R001");
    // A computer whose clock is behind cannot put an invoice before the last one.
    const auto earlier = issue_invoice(store, draft_for(store), "2027-01-01");
    ASSERT_FALSE(earlier.has_value());
    EXPECT_NE(earlier.error().find("L'ultima fattura, la 1/2027, è del 02/01/2027"), std::string::npos)
        << earlier.error();
    // Three and not four: the refused invoice left no file.
    EXPECT_EQ(load_invoice_store(tmp.path()).fatture.size(), 3u);
}

TEST(InvoiceNumbering, AnInvoiceThatFailsItsChecksTakesNoNumber) {
    TempDir tmp;
    InvoiceStore store = store_with_shop(tmp);
    Fattura bad = draft_for(store);
    bad.righe[0].aliquota = 0;  // 0 % without its Natura
    const auto r = issue_invoice(store, bad, "2026-06-01");
    ASSERT_FALSE(r.has_value());
    // rfind with position 0 looks only at the start of the text, so the message has to begin with
    // the line at fault.
    EXPECT_EQ(r.error().rfind("Riga 1: natura", 0), 0u) << r.error();
    // The checks come before the number is used up, so the first valid invoice is still number 1.
    EXPECT_EQ(issue_invoice(store, draft_for(store), "2026-06-01")->numero, "1/2026");
}

TEST(InvoiceFiles, ADamagedInvoiceNeverStopsTheStoreAndIsNeverWrittenOver) {
    TempDir tmp;
    InvoiceStore store = store_with_shop(tmp);
    ASSERT_TRUE(issue_invoice(store, draft_for(store), "2026-06-01").has_value());
    // A file cut short is put where invoice 2 would go, as if a write had been interrupted.
    const auto second = invoice_file(tmp.path(), 2026, 2);
    const std::string garbage = "{\"tipo\": \"TD01\", \"numero\": ";
    testing_support::write_file(second, garbage);
    // A hand-edited total is read, and refused when the XML is written.
    const auto first = invoice_file(tmp.path(), 2026, 1);
    std::string edited = testing_support::read_file(first);
    const std::size_t at = edited.find("\"totale_centesimi\": ");
    ASSERT_NE(at, std::string::npos);
    // Replaces up to the end of the line and puts back no comma, so the file stays valid JSON only
    // while the total is the last field of its object.
    edited.replace(at, edited.find('\n', at) - at, "\"totale_centesimi\": 1");
    testing_support::write_file(first, edited);

    store = load_invoice_store(tmp.path());
    // Only the cut file is a problem. The one with the altered total is still valid in form, so it
    // loads and its wrong sum comes to light when the XML is asked for.
    ASSERT_EQ(store.problemi.size(), 1u);
    EXPECT_NE(store.problemi[0].find("00002.json non si legge"), std::string::npos) << store.problemi[0];
    ASSERT_EQ(store.fatture.size(), 1u);
    const auto xml = write_invoice_xml(store, store.fatture[0]);
    ASSERT_FALSE(xml.has_value());
    EXPECT_EQ(xml.error().rfind("Totale documento", 0), 0u) << xml.error();
    // The total is checked before writing, so a refusal leaves no XML that could be sent by
    // mistake.
    EXPECT_FALSE(std::filesystem::exists(output_folder(store) / xml_file_name(store.fatture[0])));

    const auto third = issue_invoice(store, draft_for(store), "2026-06-02");
    ASSERT_TRUE(third.has_value()) << third.error();
    // The unreadable file still holds number 2, so the new invoice goes on to 3 and does not write
    // over it.
    EXPECT_EQ(third->numero, "3/2026");
    EXPECT_EQ(testing_support::read_file(second), garbage);
}

TEST(InvoiceFiles, DamagedSettingsCustomersAndPaymentsArePutAsideByTheirFirstSave) {
    TempDir tmp;
    // All three are well-formed JSON with wrong content: a partita_iva that is a number, two
    // customers with the same id, and a payment day that is not a date.
    const std::pair<const char*, std::string> files[] = {
        {kFatturazioneFile, "{\"negozio\": {\"partita_iva\": 12}}"},
        {kClientiFiscaliFile, "[{\"id\": 1}, {\"id\": 1}]"},
        {kIncassiFile, "{\"2026/00001\": \"ieri\"}"},
    };
    for (const auto& [name, text] : files) testing_support::write_file(tmp / name, text);
    InvoiceStore store = load_invoice_store(tmp.path());
    // One problem for each file; loading goes on past the first.
    EXPECT_EQ(store.problemi.size(), 3u);
    ASSERT_TRUE(save_shop_fiscal_data(store, shop()).has_value());
    ASSERT_TRUE(save_customer_fiscal_data(store, company()).has_value());
    ASSERT_TRUE(mark_paid(store, "2026/00001", "2026-07-01").has_value());
    // The user learns from nota where the damaged file went; after the last save it names the one
    // of the payments.
    EXPECT_NE(store.nota.find("incassi_danneggiato.json"), std::string::npos) << store.nota;
    for (const auto& [name, text] : files) {
        const std::filesystem::path p = tmp / name;
        // The stem gets a suffix in the same folder, as in incassi_danneggiato.json. The old
        // content must be there byte for byte, so that it can still be recovered by hand.
        const auto aside = p.parent_path() / (p.stem().string() + "_danneggiato.json");
        EXPECT_EQ(testing_support::read_file(aside), text) << name;
    }
    // A fresh load shows that the saves left readable files in place of the damaged ones.
    const InvoiceStore again = load_invoice_store(tmp.path());
    EXPECT_TRUE(again.problemi.empty());
    EXPECT_EQ(again.negozio, shop());
    ASSERT_NE(find_fiscal_customer(again, 1), nullptr);
    EXPECT_EQ(*find_fiscal_customer(again, 1), company());
    EXPECT_EQ(again.incassi.at("2026/00001"), "2026-07-01");
}

TEST(InvoiceFiles, SavingTheShopKeepsTheNumberingAndEachCustomerKeepsTheOthers) {
    TempDir tmp;
    InvoiceStore store = store_with_shop(tmp);
    ASSERT_TRUE(issue_invoice(store, draft_for(store), "2026-06-01").has_value());
    // A counter ahead of the files (an invoice removed by hand) is not given again.
    InvoiceStore other = load_invoice_store(tmp.path());
    // Now only the stored counter knows that number 1 was given.
    std::filesystem::remove(invoice_file(tmp.path(), 2026, 1));
    DatiNegozio changed = shop();
    changed.iban = "DE89370400440532013000";
    // The shop's data is saved from another store; that must not set the numbering back, or number
    // 1 would be given twice.
    ASSERT_TRUE(save_shop_fiscal_data(other, changed).has_value());
    // This store still has the old IBAN in memory and in its draft, so issuing has to read the
    // shop's data again from the folder.
    EXPECT_EQ(issue_invoice(store, draft_for(store), "2026-06-02")->numero, "2/2026");
    EXPECT_EQ(load_invoice_store(tmp.path()).fatture.back().cedente.iban, "DE89370400440532013000")
        << "the shop's data saved on another computer is the one issued";

    ASSERT_TRUE(save_customer_fiscal_data(store, company(1)).has_value());
    // This store was loaded before the first customer was saved, so writing out only what it has
    // in memory would lose that customer.
    ASSERT_TRUE(save_customer_fiscal_data(other, public_body()).has_value());
    EXPECT_EQ(load_invoice_store(tmp.path()).clienti.size(), 2u);
    EXPECT_FALSE(save_customer_fiscal_data(store, DatiCliente{}).has_value()) << "id 0 is no customer of the book";
}

TEST(InvoiceRegister, ShowsDueDatesPaymentsOverdueAndTotalsAndExportsForTheAccountant) {
    TempDir tmp;
    InvoiceStore store = store_with_shop(tmp);
    const Fattura a = issue_invoice(store, draft_for(store, "P001"), "2026-01-15").value();  // due 28/02
    const Fattura b = issue_invoice(store, draft_for(store, "P002"), "2026-02-10").value();  // due 31/03
    // The credit note takes number 3 in the same series and reverses a, not b.
    ASSERT_TRUE(issue_invoice(store, credit_note(a).value(), "2026-02-11").has_value());
    // Payments are kept under the invoice's id, written like 2026/00001, and not under the printed
    // number 1/2026.
    ASSERT_TRUE(mark_paid(store, invoice_id(b), "2026-03-05").has_value());

    // The date passed in serves as today. On 10 March a, due on 28 February and unpaid, is
    // overdue; b is not, being paid and due only on 31 March.
    const auto rows = register_rows(store.fatture, store.incassi, "2026-03-10");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].scadenza, "2026-02-28");
    EXPECT_TRUE(rows[0].scaduta);
    EXPECT_FALSE(rows[1].scaduta);
    EXPECT_EQ(rows[1].incassata_il, "2026-03-05");
    // Amounts are in cents and a credit note counts as negative: 563,00 plus 22 % tax of 123,86
    // makes 686,86.
    EXPECT_EQ(rows[2].totale, -68686);
    // With this filter only a remains: b is paid, and a credit note is nothing to collect.
    const auto open = register_rows(store.fatture, store.incassi, "2026-03-10", {2026, std::nullopt, true});
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].fattura->numero, "1/2026");

    const auto totals = register_totals(rows);
    ASSERT_EQ(totals.size(), 3u);  // January, February, the year
    EXPECT_EQ(totals[1].mese, 2u);
    EXPECT_EQ(totals[1].totale, 0) << "February: an invoice and the credit note of another";
    // Month 0 marks the row of the whole year: 68686 + 68686 - 68686 = 68686.
    EXPECT_EQ(totals[2].mese, 0u);
    EXPECT_EQ(totals[2].totale, 68686);

    const auto csv = write_register_csv(store, 2026);
    ASSERT_TRUE(csv.has_value()) << csv.error();
    const std::string text = testing_support::read_file(*csv);
    // The file opens with the UTF-8 byte order mark, by which spreadsheets recognise the encoding.
    // Semicolons part the fields because the comma is the decimal sign.
    EXPECT_EQ(text.rfind("\xEF\xBB\xBFNumero;Data;Tipo;Cliente;", 0), 0u);
    EXPECT_NE(text.find("\r\n1/2026;15/01/2026;Fattura;Bar Sport S.r.l.;12345678903;;22,00;;563,00;123,86;686,86;"
                        "28/02/2026;\r\n"),
              std::string::npos)
        << text;
    // Both last fields are empty: a credit note has neither a due date nor a payment day. In the
    // row of invoice 1 only the payment day is missing.
    EXPECT_NE(text.find("3/2026;11/02/2026;Nota di credito;Bar Sport S.r.l.;12345678903;;22,00;;-563,00;-123,86;-686,86;;"),
              std::string::npos)
        << text;
    const auto xml = write_invoice_xml(store, a);
    ASSERT_TRUE(xml.has_value()) << xml.error();
    // The name joins the country, the shop's tax number and the sending code, which makes it
    // different for each invoice.
    EXPECT_EQ(xml->filename(), "IT01234567897_0Q001.xml");
    EXPECT_EQ(xml->parent_path(), tmp / "FATTURE");
}

TEST(InvoiceRegister, QuotesStillToInvoiceAreTheAcceptedOnesNoInvoiceCarriesOldestFirst) {
    std::vector<Preventivo> quotes{accepted_quote("P003"), accepted_quote("P001"), accepted_quote("P002"),
                                   accepted_quote("P004")};
    // An earlier day than the other quotes have, so P003 must come before P002. Ordering by number
    // would give the opposite.
    quotes[0].data = "2026-01-05";
    // P004 is sent but not accepted, so it must not appear.
    quotes[3].stato = QuoteState::Inviato;
    Fattura f = draft_from_quotes(std::vector<Preventivo>{quotes[1]}, shop(), company()).value();
    // Numbers the invoice in memory, without a store. It carries P001, which takes that quote off
    // the list.
    stamp_issue(f, 1, "2026-03-10");
    const std::vector<Fattura> invoices{f};
    const std::vector<std::string> delivered{"P003"};
    const auto open = to_be_invoiced(quotes, delivered, invoices);
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].preventivo->numero, "P003");
    // Being delivered does not decide whether a quote is listed, it only marks it: P002 is
    // undelivered and appears all the same.
    EXPECT_TRUE(open[0].consegnato);
    EXPECT_EQ(open[0].totale, 68686);
    EXPECT_EQ(open[1].preventivo->numero, "P002");
    EXPECT_FALSE(open[1].consegnato);
}

}  // namespace
