// The customer book: ids, order, deletion and a save that fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/archivio.hpp"
#include "storage/storage_support.hpp"
#include "support/temp_dir.hpp"
#include "util/files.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;

// Calls upsert_customer and delete_customer on a store in a temporary folder, then compares the
// returned value, the order of ids in store.customers and the text of clienti.json with what is
// expected. Customers are built from an id and a name, where id 0 asks for a new id. The failure
// tests give the store a folder that cannot be written, or block the name of the temporary file,
// and expect the book in memory to stay as it was before the call.
Cliente customer(std::uint64_t id, std::string nome) {
    Cliente c;
    c.id = id;
    c.nome = std::move(nome);
    return c;
}

// Keeps the order of the book and any repeated id, so one comparison checks both who is in it and
// where.
std::vector<std::uint64_t> ids_of(const std::vector<Cliente>& book) {
    std::vector<std::uint64_t> ids;
    for (const auto& c : book) ids.push_back(c.id);
    return ids;
}

// The book on disk must always be the one in memory.
void expect_saved(const DataStore& store) {
    // Both sides are vectors, so the order on disk counts too. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    auto on_disk = clienti_from_json(read_file(store.data_folder / "clienti.json"));
    ASSERT_TRUE(on_disk.has_value());
    EXPECT_EQ(*on_disk, store.customers);
}

TEST(Customers, IdsAreHandedOutAboveTheLargest) {
    struct Case {
        std::vector<std::uint64_t> book;
        std::uint64_t incoming;
        std::uint64_t returned;
        std::vector<std::uint64_t> after;  // the names sort by id here
    };
    // With {1, 4, 2} the largest id is 4, so a new customer gets 5, and the unsorted book comes
    // out sorted. In the last case the largest id plus one would wrap round to 0, so the lowest
    // free id, 2, is expected.
    const Case cases[] = {
        {{}, 0, 1, {1}},
        {{1, 4, 2}, 0, 5, {1, 2, 4, 5}},
        {{1, 4, 2}, 7, 7, {1, 2, 4, 7}},                                    // an unknown id is kept as it is
        {{1, 4, 2}, 4, 4, {1, 2, 4}},                                       // a known id replaces that customer
        {{0xFFFFFFFFFFFFFFFFull, 1}, 0, 2, {1, 0xFFFFFFFFFFFFFFFFull, 2}},  // never 0, never a taken id
    };
    for (const auto& c : cases) {
        TempDir tmp;
        DataStore store = storage_support::start_in(tmp);
        // The last two digits keep the names in the wanted order: 0xFFFFFFFFFFFFFFFF ends in 15,
        // and "c15" sorts between "c1" and "c2".
        for (auto id : c.book) store.customers.push_back(customer(id, "c" + std::to_string(id % 100)));
        Cliente incoming = customer(c.incoming, "c" + std::to_string(c.returned % 100));
        // Only the incoming customer has a phone number, so finding it under the returned id shows
        // that a known customer was really overwritten.
        incoming.telefono = "0461 123456";

        auto id = upsert_customer(store, incoming);
        ASSERT_TRUE(id.has_value()) << id.error();
        EXPECT_EQ(*id, c.returned);
        EXPECT_EQ(ids_of(store.customers), c.after);
        const auto stored = std::find_if(store.customers.begin(), store.customers.end(),
                                         [&](const Cliente& x) { return x.id == c.returned; });
        EXPECT_EQ(stored->telefono, "0461 123456");
        expect_saved(store);
    }
}

TEST(Customers, BookSortsByLowerCasedNameAndKeepsTiesInPlace) {
    TempDir tmp;
    DataStore store = storage_support::start_in(tmp);
    struct Step {
        Cliente c;
        std::vector<std::uint64_t> order;
    };
    // The steps share one store, so each order builds on the steps before it. New customers get
    // ids 1 to 9 as they arrive: "anna" is 3 and goes after its equal "Anna", 2. In the last step
    // customer 3 becomes "zzz" and moves between "zoe", 6, and "Élise", 5.
    const Step steps[] = {
        {customer(0, "bruno"), {1}},
        {customer(0, "Anna"), {2, 1}},
        {customer(0, "anna"), {2, 3, 1}},
        {customer(0, "ANNA"), {2, 3, 4, 1}},
        {customer(0, "Élise"), {2, 3, 4, 1, 5}},  // é sorts after every ASCII letter
        {customer(0, "zoe"), {2, 3, 4, 1, 6, 5}},
        {customer(0, "élise"), {2, 3, 4, 1, 6, 5, 7}},
        {customer(0, "Ann"), {8, 2, 3, 4, 1, 6, 5, 7}},  // a shorter common prefix first
        {customer(0, "ΣΟΦΙΑ"), {8, 2, 3, 4, 1, 6, 5, 7, 9}},
        // Replacing a customer whose name only changes case keeps ties where they were.
        {customer(4, "anna"), {8, 2, 3, 4, 1, 6, 5, 7, 9}},
        {customer(2, "aNNA"), {8, 2, 3, 4, 1, 6, 5, 7, 9}},
        {customer(3, "zzz"), {8, 2, 4, 1, 6, 3, 5, 7, 9}},
    };
    for (const auto& s : steps) {
        ASSERT_TRUE(upsert_customer(store, s.c).has_value());
        EXPECT_EQ(ids_of(store.customers), s.order) << s.c.nome;
    }
    expect_saved(store);
}

TEST(Customers, DeleteRemovesEveryCustomerWithTheId) {
    TempDir tmp;
    DataStore store = storage_support::start_in(tmp);
    // A hand-edited book may repeat an id.
    store.customers = {customer(3, "a"), customer(5, "b"), customer(3, "c"), customer(6, "d")};
    ASSERT_TRUE(delete_customer(store, 3).has_value());
    EXPECT_EQ(ids_of(store.customers), (std::vector<std::uint64_t>{5, 6}));
    expect_saved(store);
    // Deleting an id that nobody has counts as success and leaves the book alone.
    ASSERT_TRUE(delete_customer(store, 42).has_value());
    EXPECT_EQ(ids_of(store.customers), (std::vector<std::uint64_t>{5, 6}));
}

TEST(Customers, FailedSaveChangesNothingInMemory) {
    TempDir tmp;
    struct Case {
        fs::path data_folder;
        int error;
    };
    testing_support::write_file(tmp / "plain_file", "x");
    // A plain file used as a folder gives ENOTDIR. The missing folder gives ENOENT, which also
    // shows that a save does not create the data folder.
    std::vector<Case> cases = {{tmp / "plain_file", ENOTDIR}, {tmp / "missing" / "folder", ENOENT}};
    // sysfs refuses new files even to root: a folder nobody may write into.
    if (fs::exists("/sys/kernel")) cases.push_back({"/sys/kernel", EACCES});
    for (const auto& c : cases) {
        DataStore store;
        store.data_folder = c.data_folder;
        store.customers = {customer(1, "Anna")};
        const std::string expected = "non riesco a salvare " + (c.data_folder / "clienti.json").string() + " (" +
                                     os_error_text(c.error) + ")";
        auto id = upsert_customer(store, customer(0, "Bruno"));
        ASSERT_FALSE(id.has_value());
        EXPECT_EQ(id.error(), expected);
        auto removed = delete_customer(store, 1);
        ASSERT_FALSE(removed.has_value());
        EXPECT_EQ(removed.error(), expected);
        // One check covers both failed calls: Bruno was not kept and Anna was not lost.
        EXPECT_EQ(ids_of(store.customers), (std::vector<std::uint64_t>{1}));
        EXPECT_FALSE(fs::exists(c.data_folder / "clienti.tmp"));
        EXPECT_FALSE(fs::exists(c.data_folder / "clienti.lock"));
    }
}

TEST(Customers, ASaveThatFailsThenSucceedsStoresTheCustomerOnce) {
    TempDir tmp;
    DataStore store = storage_support::start_in(tmp);
    ASSERT_TRUE(upsert_customer(store, customer(0, "Anna")));
    // A folder where the temporary file goes makes every write fail until it is gone.
    const fs::path in_the_way = store.data_folder / "clienti.tmp";
    // The inner folder keeps clienti.tmp from being empty, so a plain remove cannot clear it out
    // of the way.
    fs::create_directories(in_the_way / "occupata");
    for (int attempt = 0; attempt < 2; ++attempt) {  // "Salva in rubrica", then "Salva cliente"
        ASSERT_FALSE(upsert_customer(store, customer(0, "Rossi")));
        EXPECT_EQ(ids_of(store.customers), (std::vector<std::uint64_t>{1}));
    }
    fs::remove_all(in_the_way);
    const auto id = upsert_customer(store, customer(0, "Rossi"));
    ASSERT_TRUE(id.has_value());
    // The failed attempts used up no id. Had they left their two customers in memory, this one
    // would get 4.
    EXPECT_EQ(*id, 2u);
    EXPECT_EQ(ids_of(store.customers), (std::vector<std::uint64_t>{1, 2}));
    expect_saved(store);
}

}  // namespace
}  // namespace tavolinex
