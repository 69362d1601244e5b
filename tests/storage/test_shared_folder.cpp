// Two computers on one data folder: each runs its own copy of the program, started at its own
// moment, and saves the customer book, the settings and quotes into the same files.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/archivio.hpp"
#include "storage/safe_write.hpp"
#include "storage/storage_support.hpp"
#include "support/temp_dir.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using storage_support::rewrite_keeping_time;
using storage_support::start_in;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

Cliente customer(std::uint64_t id, std::string nome, std::string telefono = "") {
    Cliente c;
    c.id = id;
    c.nome = std::move(nome);
    c.telefono = std::move(telefono);
    return c;
}

std::vector<Cliente> book_on_disk(const DataStore& store) {
    return clienti_from_json(read_file(store.data_folder / "clienti.json")).value();
}

std::string names(const std::vector<Cliente>& book) {
    std::string out;
    for (const auto& c : book) out += (out.empty() ? "" : ", ") + c.nome + " " + std::to_string(c.id) + c.telefono;
    return out;
}

TEST(SharedFolder, TheBookMergesWhatEachComputerChanged) {
    struct Case {
        const char* what;
        std::vector<Cliente> before;  // the book both computers started with
        // What computer A saves first, then computer B, each on the book it had read.
        std::function<void(DataStore&)> a, b;
        std::string book;  // the file afterwards, which B also holds in memory
        bool note;         // B's save tells that an edit met another one
    };
    const auto save = [](Cliente c) {
        return [c](DataStore& s) { ASSERT_TRUE(upsert_customer(s, c)) << c.nome; };
    };
    const auto remove = [](std::uint64_t id) {
        return [id](DataStore& s) { ASSERT_TRUE(delete_customer(s, id)); };
    };
    const Case cases[] = {
        {"a new customer on each computer", {}, save(customer(0, "Rossi")), save(customer(0, "Bianchi")),
         "Bianchi 2, Rossi 1", false},
        {"edits of two customers", {customer(1, "Anna"), customer(2, "Bruno")}, save(customer(1, "Anna", "111")),
         save(customer(2, "Bruno", "222")), "Anna 1111, Bruno 2222", false},
        {"an edit of one customer on both", {customer(1, "Anna"), customer(2, "Bruno")},
         save(customer(1, "Anna", "111")), save(customer(1, "Anna", "999")), "Anna 1111, Anna 3999, Bruno 2", true},
        {"the same edit on both", {customer(1, "Anna")}, save(customer(1, "Anna", "111")),
         save(customer(1, "Anna", "111")), "Anna 1111", false},
        {"a removal there, a new customer here", {customer(1, "Anna"), customer(2, "Bruno")}, remove(1),
         save(customer(0, "Carla")), "Bruno 2, Carla 3", false},
        {"a removal of an edited customer", {customer(1, "Anna")}, save(customer(1, "Anna", "111")), remove(1),
         "Anna 1111", true},
        {"an edit of a removed customer", {customer(1, "Anna")}, remove(1), save(customer(1, "Anna", "111")),
         "Anna 1111", false},
        {"removals on both", {customer(1, "Anna"), customer(2, "Bruno")}, remove(1), remove(2), "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        {
            DataStore first = start_in(tmp);
            first.customers = c.before;
            ASSERT_TRUE(save_customers(first));
        }
        DataStore a = start_in(tmp);
        DataStore b = start_in(tmp);
        c.a(a);
        c.b(b);
        EXPECT_EQ(names(book_on_disk(b)), c.book);
        EXPECT_EQ(names(b.customers), c.book);
        EXPECT_EQ(!b.customers_note.empty(), c.note) << b.customers_note;
        // A's next save keeps everything B wrote.
        ASSERT_TRUE(save_customers(a));
        EXPECT_EQ(names(book_on_disk(a)), c.book);
        EXPECT_EQ(a.customers, b.customers);
    }
}

TEST(SharedFolder, AStoredQuoteCustomerNeverOverwritesAnotherComputersCustomer) {
    TempDir tmp;
    DataStore b = start_in(tmp);  // started earlier, its book still empty
    DataStore a = start_in(tmp);
    const auto rossi = upsert_customer(a, customer(0, "Rossi"));
    ASSERT_TRUE(rossi);
    EXPECT_EQ(*rossi, 1u);

    const auto bianchi = upsert_customer(b, customer(0, "Bianchi"));
    ASSERT_TRUE(bianchi);
    EXPECT_EQ(*bianchi, 2u);
    EXPECT_TRUE(b.customers_note.empty());
    // "Salva in rubrica" on Rossi's quote, on B: Rossi stays Rossi, Bianchi stays.
    ASSERT_TRUE(upsert_customer(b, customer(1, "Rossi")));
    EXPECT_EQ(names(book_on_disk(b)), "Bianchi 2, Rossi 1");

    // Our edit meeting theirs: both stay, ours under a new id, and the note names the customer.
    ASSERT_TRUE(upsert_customer(a, customer(1, "Rossi", "111")));
    const auto ours = upsert_customer(b, customer(1, "Rossi", "222"));
    ASSERT_TRUE(ours);
    EXPECT_EQ(*ours, 3u);
    EXPECT_EQ(names(book_on_disk(b)), "Bianchi 2, Rossi 1111, Rossi 3222");
    EXPECT_EQ(b.customers_note,
              "Il cliente \"Rossi\" era stato cambiato anche da un altro computer: nella rubrica restano tutte e due "
              "le versioni.");
    ASSERT_TRUE(upsert_customer(b, customer(0, "Verdi")));
    EXPECT_TRUE(b.customers_note.empty());
}

TEST(SharedFolder, TheBookWaitsForAnotherComputersWriteAndTakesOverALeftLock) {
    TempDir tmp;
    DataStore store = start_in(tmp);
    const fs::path lock = store.data_folder / "clienti.lock";
    write_file(lock, "");
    // Held now by another computer: nothing is written and the message says why.
    const auto busy = upsert_customer(store, customer(0, "Anna"));
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error(), "non riesco a salvare " + (store.data_folder / "clienti.json").string() +
                                " (la rubrica e' in uso su un altro computer: riprova)");
    EXPECT_TRUE(store.customers.empty());
    EXPECT_FALSE(fs::exists(store.data_folder / "clienti.json"));

    // Left by a program that stopped long ago: taken over, and removed after the write.
    const struct timespec long_ago[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, lock.c_str(), long_ago, 0), 0);
    ASSERT_TRUE(upsert_customer(store, customer(0, "Anna")));
    EXPECT_EQ(names(book_on_disk(store)), "Anna 1");
    EXPECT_FALSE(fs::exists(lock));
    EXPECT_EQ(storage_support::names_in(store.data_folder),
              (std::set<std::string>{"clienti.json", "impostazioni.json", "preventivi"}));
}

TEST(SharedFolder, SettingsChangedElsewhereAreNotOverwrittenUnseen) {
    TempDir tmp;
    DataStore a = start_in(tmp);
    DataStore b = start_in(tmp);
    const fs::path file = a.data_folder / "impostazioni.json";
    a.settings.listino.iva = 10;
    ASSERT_TRUE(save_settings(a));
    const std::string theirs = read_file(file);

    b.settings.listino.tariffa_1000 = 5;
    const auto refused = save_settings(b);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("impostazioni.json e' stato cambiato da un altro computer"));
    EXPECT_EQ(read_file(file), theirs);
    EXPECT_EQ(b.settings, a.settings);  // what the file holds is what B now goes on with

    // Saved again, knowingly: the file becomes B's.
    b.settings.listino.tariffa_1000 = 5;
    ASSERT_TRUE(save_settings(b));
    EXPECT_EQ(impostazioni_from_json(read_file(file))->listino.tariffa_1000, 5);
    EXPECT_EQ(impostazioni_from_json(read_file(file))->listino.iva, 10);

    // The same settings written elsewhere, a damaged file, or no file: nothing to warn of.
    ASSERT_FALSE(save_settings(a));  // B's save is news to A
    ASSERT_TRUE(save_settings(a));
    DataStore c = start_in(tmp);
    ASSERT_TRUE(save_settings(c));
    write_file(file, "{ danneggiato");
    c.settings.prefisso = "Q";
    ASSERT_TRUE(save_settings(c));  // a damaged file holds nothing to take over: put aside
    EXPECT_EQ(c.settings.prefisso, "Q");
    EXPECT_EQ(read_file(c.data_folder / "impostazioni_danneggiato.json"), "{ danneggiato");
    EXPECT_NE(c.settings_note.find("impostazioni_danneggiato.json"), std::string::npos) << c.settings_note;
    fs::remove(file);
    ASSERT_TRUE(save_settings(c));
    EXPECT_EQ(impostazioni_from_json(read_file(file))->prefisso, "Q");
}

TEST(SharedFolder, ReloadTrustsTheFoldersClockNotThisComputers) {
    // This computer's clock 10 s ahead of the drive's (the drive 10 s behind), times kept to
    // two seconds: whatever the offset, a file written just now is read again next time.
    for (const auto offset : {10s, -10s, 0s, 3600s}) {
        SCOPED_TRACE(offset.count());
        TempDir tmp;
        DataStore store = start_in(tmp);
        const ArchiveTimes times{.granularity = 2s, .clock_offset = offset};
        Preventivo q = storage_support::quote("P001", "2024-03-05", "Rossi", "aaaa");
        const fs::path path = storage_support::put_quote(store, q);
        reload_archive(store, times);
        ASSERT_EQ(store.quotes.size(), 1u);

        q.oggetto = "bbbb";  // same size
        rewrite_keeping_time(path, preventivo_to_json(q).value());
        reload_archive(store, times);
        ASSERT_EQ(store.quotes.size(), 1u);
        EXPECT_EQ(store.quotes[0].oggetto, "bbbb");
        EXPECT_EQ(storage_support::names_in(path.parent_path()), std::set<std::string>{"P001.json"});
    }
}

TEST(SharedFolder, TheFoldersClockIsItsFilesTime) {
    TempDir tmp;
    const auto now = storage::folder_now_ns(tmp.path());
    ASSERT_TRUE(now);
    write_file(tmp / "file", "x");
    struct stat st {};
    ASSERT_EQ(::stat((tmp / "file").c_str(), &st), 0);
    const std::int64_t file_time = std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
    EXPECT_LE(*now, file_time);
    EXPECT_GT(*now, file_time - std::int64_t{5'000'000'000});
    EXPECT_TRUE(storage_support::names_in(tmp.path()) == std::set<std::string>{"file"});  // nothing left
    EXPECT_FALSE(storage::folder_now_ns(tmp / "missing"));
    EXPECT_FALSE(storage::folder_now_ns("/proc/self"));
}

}  // namespace
}  // namespace tavolinex
