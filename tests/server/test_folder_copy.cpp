// A data folder copied onto a real PostgreSQL server and written back: the files come back
// byte for byte, a second import adds nothing, a changed file replaces its record, and what
// cannot be copied (a damaged quote, a design no longer on disk) is skipped and said why.

#include "server/folder_copy.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>

#include <fmt/format.h>

#include "costing/json/json_read.hpp"
#include "invoicing/invoicing_support.hpp"
#include "storage/archivio.hpp"
#include "storage/invii.hpp"
#include "storage/invoicing/invoice_store.hpp"
#include "storage/produzione_store.hpp"
#include "storage/thread_list_store.hpp"
#include "support/postgres_cluster.hpp"
#include "support/temp_dir.hpp"

namespace tavolinex::server {
namespace {

namespace fs = std::filesystem;
using testing_support::PostgresCluster;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Used where a message holds text that varies, such as a temporary path or a parser's reason, so
// that a test pins only the fixed words. An empty `part` is found in any text.
bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// A DST design of `stitches` stitches 0.1 mm apart after its 512-byte header.
std::string dst_design(std::uint32_t stitches) {
    // The header is blank, so two designs differ only in how many three-byte stitches follow: 10
    // stitches give 512 + 30 = 542 bytes. Equal counts give equal bytes, which is how shop_folder
    // makes two files with one content.
    std::string s(512, ' ');
    for (std::uint32_t i = 0; i < stitches; ++i) s.append({0x01, 0x00, 0x03});
    return s;
}

// quote() picks ids 1 to 30 through 1 + n % kCustomers and shop_folder writes just those
// customers, so no quote names a customer outside the book.
constexpr int kCustomers = 30;
// The jobs take every third number, P003 to P120, the ones quote() marks as accepted. A folder of
// 5 or 2 quotes still gets all 40, most of them for quotes it does not hold.
constexpr int kJobs = 40;

// A quote whose lines name two of the shop's design files.
Preventivo quote(int n, const fs::path& designs) {
    // Everything follows from n, so a test can work out the record it expects or build the same
    // quote again. For n = 10 that is P010, dated 2026-11-11 (1 + 10 % 12 and 1 + 10 % 28),
    // customer 1 + 10 % 30 = 11, and Inviato because 10 is not a multiple of 3.
    Preventivo q;
    q.numero = fmt::format("P{:03}", n);
    q.data = fmt::format("2026-{:02}-{:02}", 1 + n % 12, 1 + n % 28);
    q.cliente.id = static_cast<std::uint64_t>(1 + n % kCustomers);
    q.cliente.nome = fmt::format("Cliente {:02}", q.cliente.id);
    q.stato = n % 3 == 0 ? QuoteState::Accettato : QuoteState::Inviato;
    q.note = fmt::format("nota del preventivo {}", n);
    // The first design comes from logo_0 to logo_24 and the second from logo_25 to logo_31, so a
    // quote has two different files and two links on the server. P010 names logo_10 and logo_28
    // (25 + 10 % 7).
    for (int k : {n % 25, 25 + n % 7}) {
        Riga r;
        r.nome = fmt::format("Logo {}", k);
        r.file = (designs / fmt::format("logo_{}.dst", k)).string();
        r.punti = 1000 + static_cast<std::uint32_t>(k);
        q.righe.push_back(r);
    }
    return q;
}

// Every regular file under `root` by its relative path, with its bytes; lock files left out
// (they hold which computer last wrote, not the shop's data).
std::map<std::string, std::string> files_under(const fs::path& root) {
    // Names relative to `root` let two folders in different places be compared entry by entry.
    // Folders themselves are not listed, so an empty one would go unnoticed.
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().extension() != ".lock")
            out[fs::relative(e.path(), root).string()] = read_file(e.path());
    return out;
}

// Each test gets a fresh database on the shared cluster and a temporary folder of its own, so what
// one test imports cannot show up in another's counts. Without an available server the tests are
// skipped.
class FolderCopy : public ::testing::Test {
protected:
    void SetUp() override {
        PostgresCluster& c = PostgresCluster::shared();
        if (!c.available()) GTEST_SKIP() << c.problem();
        ASSERT_EQ(c.problem(), "");
        // PostgreSQL folds unquoted names to lower case and shortens those over 63 bytes; this
        // name is already within both limits. Two tests whose first 40 characters agree would pass
        // the same name. tolower is given an unsigned char because a negative value is undefined
        // behaviour.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
        auto db = c.fresh_database(name.substr(0, 40));
        ASSERT_TRUE(db.has_value()) << db.error();
        // Set only once the database exists: TearDown runs after a skipped or failed SetUp too,
        // and an empty name tells it there is nothing to drop.
        database_ = *db;
    }
    void TearDown() override {
        if (!database_.empty()) PostgresCluster::shared().drop_database(database_);
    }
    ServerStore client() const { return ServerStore(PostgresCluster::shared().over_socket(database_)); }

    // A shop's data folder written by the folder's own saves (the quotes' files as a save
    // writes them, without the flush of each), with `quotes` quotes and their designs.
    fs::path shop_folder(int quotes) {
        // The designs lie beside the shop's folder, not in it, so they take no part in the
        // comparison of exported files; the quotes reach them by path. The checks in this function
        // are EXPECT because ASSERT returns without a value, which does not compile where a path
        // is returned.
        const fs::path designs = tmp_.path() / "disegni";
        for (int k = 0; k < 32; ++k)  // logo_31 has logo_30's bytes: kept once
            write_file(designs / fmt::format("logo_{}.dst", k), dst_design(static_cast<std::uint32_t>(10 + std::min(k, 30))));
        DataStore store = load_data_store(tmp_.path() / "negozio");
        store.settings.prefisso = "P";
        EXPECT_TRUE(save_settings(store).has_value());
        for (int i = 1; i <= kCustomers; ++i)
            store.customers.push_back(Cliente{static_cast<std::uint64_t>(i), fmt::format("Cliente {:02}", i),
                                              "Via Roma 1", "", "0461 000000", "", ""});
        EXPECT_TRUE(save_customers(store).has_value());
        for (int n = 1; n <= quotes; ++n) {
            const Preventivo q = quote(n, designs);
            write_file(quote_file_path(store, q.numero), preventivo_to_json(q).value());
        }
        ProductionStore production = load_production(store.data_folder);
        // The machine goes in before the jobs, which name it by its id, 1.
        EXPECT_TRUE(change_production(production, change::Machines{}, [](Produzione& p) {
                        p.macchine.push_back(Macchina{.id = 1, .nome = "Tajima 6"});
                    }).has_value());
        for (int j = 1; j <= kJobs; ++j) {
            const std::string numero = fmt::format("P{:03}", 3 * j);
            EXPECT_TRUE(change_production(production, change::Job{numero}, [&](Produzione& p) {
                            p.lavori.push_back(Lavoro{numero, "2026-07-01", JobState::DaFare, 1, ""});
                        }).has_value());
        }
        // Marks for P001 to P050 are written whatever the number of quotes. The printer choice
        // shares this memory but is not counted in `invii`, which the first test expects to be
        // exactly 50.
        EXPECT_TRUE(update_send_memory(store.data_folder, [](SendMemory& m) {
                        for (int n = 1; n <= 50; ++n) m.inviati[fmt::format("P{:03}", n)] = "2026-05-02";
                        m.stampa["banco"] = PrinterChoice{"Ufficio", 2};
                    }).has_value());
        const std::array<ShopThread, 2> threads{ShopThread{"Madeira", "1147", "Rosso", {200, 0, 0}},
                                                ShopThread{"Madeira", "1000", "Nero", {0, 0, 0}}};
        EXPECT_TRUE(add_to_thread_list(store.data_folder, threads).has_value());
        invoicing::InvoiceStore invoices = invoicing::load_invoice_store(store.data_folder);
        // The shop's fiscal data comes first because the drafts below are made from
        // invoices.negozio.
        EXPECT_TRUE(save_shop_fiscal_data(invoices, invoicing_support::shop()).has_value());
        EXPECT_TRUE(save_customer_fiscal_data(invoices, invoicing_support::company(1)).has_value());
        // One invoice each for P003, P006, P009 and P012, all issued in 2026, so the next number
        // of that year is 5.
        for (int i = 0; i < 4; ++i) {
            const std::vector<Preventivo> accepted{invoicing_support::accepted_quote(fmt::format("P{:03}", 3 * (i + 1)))};
            auto draft = invoicing::draft_from_quotes(accepted, invoices.negozio, invoicing_support::company(1));
            EXPECT_TRUE(draft.has_value());
            // EXPECT does not stop the function, so the draft is tested before it is dereferenced;
            // in the same way front() below is reached only when there is an invoice.
            if (draft) {
                EXPECT_TRUE(invoicing::issue_invoice(invoices, *draft, "2026-06-01").has_value());
            }
        }
        if (!invoices.fatture.empty()) {
            EXPECT_TRUE(invoicing::mark_paid(invoices, invoicing::invoice_id(invoices.fatture.front()), "2026-06-20").has_value());
        }
        return store.data_folder;
    }

    TempDir tmp_;
    std::string database_;
};

// The order of the steps matters: the numbering checks add a customer and an invoice to the
// server, and these must be gone again before the export is compared with the folder.
TEST_F(FolderCopy, AFolderCopiedToTheServerAndWrittenBackGivesTheSameFilesAndASecondImportAddsNothing) {
    constexpr int kQuotes = 1000;
    const fs::path data = shop_folder(kQuotes);
    ServerStore s = client();
    auto first = import_data_folder(s, data, "2027-01-04");
    ASSERT_TRUE(first.has_value()) << first.error();
    EXPECT_TRUE(first->saltati.empty()) << import_text(*first);
    EXPECT_EQ(first->preventivi, std::size_t(kQuotes));
    EXPECT_EQ(first->clienti, std::size_t(kCustomers));
    EXPECT_EQ(first->lavori, std::size_t(kJobs));
    EXPECT_EQ(first->fatture, 4u);
    EXPECT_EQ(first->disegni, 31u);  // 32 paths, two with the same bytes
    EXPECT_EQ(first->invii, 50u);
    EXPECT_TRUE(has(import_text(*first), "Copiati 1000 preventivi, 30 clienti, 40 lavori, 4 fatture, 31 disegni"))
        << import_text(*first);

    // The quote lists need no parsing; the design of a line is there for another computer.
    auto p010 = s.get_record(Kind::Quote, "P010");
    ASSERT_TRUE(p010.has_value() && p010->has_value());
    EXPECT_EQ((*p010)->columns, (ListColumns{11, "Inviato", "2026-11-11", "Cliente 11"}));
    auto links = s.list_quote_designs();
    ASSERT_TRUE(links.has_value()) << links.error();
    // Two lines per quote, each naming a file that exists, give 2000 links to only 31 stored
    // designs.
    EXPECT_EQ(links->size(), std::size_t(2 * kQuotes));
    const auto link = std::find_if(links->begin(), links->end(), [](const QuoteDesign& d) { return d.quote == "P010"; });
    ASSERT_NE(link, links->end());
    EXPECT_EQ(s.get_design(link->sha256).value(), read_file(link->path));
    // Each customer and job is a record of its own, in the file's JSON form.
    auto c07 = s.get_record(Kind::Customer, "7");
    ASSERT_TRUE(c07.has_value() && c07->has_value());
    EXPECT_EQ((*c07)->columns, (ListColumns{7, "", "", "Cliente 07"}));
    EXPECT_EQ(cliente_from_json((*c07)->body).value().telefono, "0461 000000");
    auto job = s.get_record(Kind::Job, "P030");
    ASSERT_TRUE(job.has_value() && job->has_value());
    EXPECT_EQ((*job)->columns, (ListColumns{std::nullopt, "Da fare", "2026-07-01", ""}));
    EXPECT_EQ(s.list_records(Kind::SentMark, false)->size(), 50u);
    // The body is JSON text, so the date keeps its quotation marks.
    EXPECT_EQ(s.get_record(Kind::SentMark, "P007").value()->body, "\"2026-05-02\"");
    // Numbers go on after the folder's.
    EXPECT_EQ(s.take_quote_number("P").value(), "P1001");
    auto customer = s.create_numbered(Kind::Customer, "clienti", [](std::uint64_t n) {
        return std::expected<NewRecord, std::string>(NewRecord{std::to_string(n), "{}", {}});
    });
    ASSERT_TRUE(customer.has_value()) << customer.error();
    EXPECT_EQ(customer->number, std::uint64_t(kCustomers + 1));
    // Deleted with the key and version the creation returned. Left in place, a 31st customer would
    // end up in the exported clienti.json, and the trial invoice below would make five invoices
    // where four are expected.
    ASSERT_TRUE(s.delete_record(Kind::Customer, customer->key, customer->row_version).has_value());
    auto invoice = s.issue_invoice(2026, [](std::uint64_t n) {
        return std::expected<NewRecord, std::string>(NewRecord{fmt::format("prova/{}", n), "{}", {}});
    });
    ASSERT_TRUE(invoice.has_value()) << invoice.error();
    EXPECT_EQ(invoice->number, 5u);
    ASSERT_TRUE(s.delete_record(Kind::Invoice, invoice->key, invoice->row_version).has_value());

    auto again = import_data_folder(s, data, "2027-01-04");
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_TRUE(has(import_text(*again), "Copiati 0 preventivi, 0 clienti, 0 lavori, 0 fatture, 0 disegni; già uguali sul "
                                         "server: 1136; nessuno saltato."))
        << import_text(*again);
    EXPECT_EQ(s.list_records(Kind::Quote, false)->size(), std::size_t(kQuotes));
    EXPECT_EQ(s.list_quote_designs()->size(), std::size_t(2 * kQuotes));

    const fs::path back = tmp_.path() / "ritorno" / "TAVOLINEX_DATI";
    auto written = export_data_folder(s, back);
    ASSERT_TRUE(written.has_value()) << written.error();
    EXPECT_EQ(export_text(*written, back), fmt::format("Esportati 1000 preventivi, 4 fatture e 8 altri file in {}.", back.string()));
    // Each source file must be in the export with the same bytes, and the equal counts after the
    // loop then rule out extra files. The bytes are compared inside EXPECT_TRUE so that a failure
    // prints the file's name and not its whole content.
    const auto before = files_under(data), after = files_under(back);
    for (const auto& [name, bytes] : before) {
        const auto it = after.find(name);
        ASSERT_NE(it, after.end()) << name << " missing from the export";
        EXPECT_TRUE(it->second == bytes) << name << " differs";
    }
    EXPECT_EQ(before.size(), after.size());
    // And the folder mode reads it as its own.
    const DataStore reread = load_data_store(back.parent_path());
    EXPECT_EQ(reread.data_folder, back);
    EXPECT_EQ(reread.settings_problem, "");
    EXPECT_EQ(reread.customers.size(), std::size_t(kCustomers));
    EXPECT_EQ(reread.quotes.size(), std::size_t(kQuotes));
    EXPECT_EQ(invoicing::load_invoice_store(back).fatture.size(), 4u);

    // A second export never writes over a data folder.
    auto refused = export_data_folder(s, back);
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(has(refused.error(), "contiene già una cartella dati")) << refused.error();
}

TEST_F(FolderCopy, ADamagedQuoteAndAMissingDesignAreSkippedWithTheirReasonAndAChangedFileReplacesItsRecord) {
    const fs::path data = shop_folder(5);
    write_file(data / "preventivi" / "P002.json", "{ \"numero\": \"P002\", rotto");
    fs::remove(tmp_.path() / "disegni" / "logo_3.dst");  // named by P003
    ServerStore s = client();
    auto first = import_data_folder(s, data, "2027-01-04");
    ASSERT_TRUE(first.has_value()) << first.error();
    const std::string text = import_text(*first);
    // Four of the five quotes: P002 cannot be read, while P003 is copied although one of its
    // designs is gone. Only P003 names logo_3 (3 % 25), so that file gives a single entry and the
    // total skipped is two.
    EXPECT_EQ(first->preventivi, 4u);
    ASSERT_EQ(first->saltati.size(), 2u) << text;
    EXPECT_TRUE(has(text, "saltati 2: P002.json danneggiato (")) << text;
    EXPECT_TRUE(has(text, fmt::format("il disegno {} del preventivo P003 non c'è", (tmp_.path() / "disegni" / "logo_3.dst").string())))
        << text;
    EXPECT_FALSE(s.get_record(Kind::Quote, "P002")->has_value());
    EXPECT_TRUE(s.get_record(Kind::Quote, "P003")->has_value());  // its other design is linked

    // The quote mended and another changed: both are taken, nothing else.
    Preventivo p002 = quote(2, tmp_.path() / "disegni"), p004 = quote(4, tmp_.path() / "disegni");
    // Only the note changes, so P004's designs, logo_4 and logo_29, are on the server already and
    // add nothing to the count of designs below.
    p004.note = "cambiata";
    write_file(data / "preventivi" / "P002.json", preventivo_to_json(p002).value());
    write_file(data / "preventivi" / "P004.json", preventivo_to_json(p004).value());
    auto again = import_data_folder(s, data, "2027-01-04");
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_EQ(again->preventivi, 2u) << import_text(*again);
    EXPECT_EQ(again->disegni, 2u) << import_text(*again);  // P002's, first linked now
    EXPECT_EQ(again->clienti + again->lavori + again->fatture, 0u) << import_text(*again);
    EXPECT_EQ(s.get_record(Kind::Quote, "P004").value()->body, preventivo_to_json(p004).value());
    // P001 to P005 once each: the changed P004 took the place of its record and did not add a
    // second one.
    EXPECT_EQ(s.list_records(Kind::Quote, false)->size(), 5u);
}

TEST_F(FolderCopy, ABookThatRepeatsAnIdIsKeptWholeAndACustomerMadeOnTheServerIsExportedInTheBook) {
    const fs::path data = shop_folder(2);
    ServerStore s = client();
    ASSERT_TRUE(import_data_folder(s, data, "2027-01-04").has_value());
    // A customer another computer made on the server goes into the exported book after the
    // folder's, as the folder's own save would write the book.
    std::vector<Cliente> book = clienti_from_json(read_file(data / "clienti.json")).value();
    const Cliente added{31, "Zeta Nuova", "Via Verdi 2", "", "", "zeta@example.it", ""};
    // The book's own writer is run on a list of one and the single element is taken out, indented
    // by 2, so the body has the fields the book would give this customer.
    const std::string body = jsonio::OJson::parse(clienti_to_json({added}).value())[0].dump(2);
    ASSERT_TRUE(s.save_record(Kind::Customer, "31", body, {31, "", "", added.nome}, 0).has_value());
    book.push_back(added);
    const fs::path back = tmp_.path() / "ritorno";
    // The export writes straight into the folder it is given, with no data folder added below it:
    // the files are read from `back` itself.
    ASSERT_TRUE(export_data_folder(s, back).has_value());
    EXPECT_EQ(read_file(back / "clienti.json"), clienti_to_json(book).value());
    EXPECT_EQ(read_file(back / "produzione.json"), read_file(data / "produzione.json"));

    // A hand-edited book with one id twice: cut into records one would be lost, so it is
    // kept whole and comes back as it was.
    const std::vector<Cliente> twice{{3, "Bar Sport", "", "", "", "", ""}, {3, "Bar Centrale", "", "", "", "", ""}};
    write_file(data / "clienti.json", clienti_to_json(twice).value());
    ServerStore other = ServerStore(PostgresCluster::shared().over_socket(database_));
    // An empty answer means the statement succeeded. With the customers table emptied, the 31
    // customers of the first half cannot mix with the hand-edited book; the quotes and jobs stay.
    ASSERT_TRUE(PostgresCluster::shared().admin("TRUNCATE settings, customers", database_).empty());
    auto r = import_data_folder(other, data, "2027-01-04");
    ASSERT_TRUE(r.has_value()) << r.error();
    // The book is not cut into records, so it counts as no customers at all, yet the export below
    // must still return both entries with id 3.
    EXPECT_EQ(r->clienti, 0u) << import_text(*r);
    const fs::path again = tmp_.path() / "ritorno2";
    ASSERT_TRUE(export_data_folder(other, again).has_value());
    EXPECT_EQ(read_file(again / "clienti.json"), clienti_to_json(twice).value());
}

// shop_folder is not called, so the temporary folder exists but is empty: the refusal is about its
// content, not about a wrong path.
TEST_F(FolderCopy, AFolderWithoutTheProgramsFilesIsNotImported) {
    ServerStore s = client();
    auto r = import_data_folder(s, tmp_.path(), "2027-01-04");
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(has(r.error(), "non trovo una cartella dati di TAVOLINEX")) << r.error();
}

}  // namespace
}  // namespace tavolinex::server
