// The records on a real PostgreSQL server (tests/support/postgres_cluster.hpp): the schema and
// an older program, two clients at once, notifications, a connection lost in the middle, and
// the failures of connecting, each with its Italian message.

#include "server/server_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "support/postgres_cluster.hpp"

namespace tavolinex::server {
namespace {

using testing_support::PostgresCluster;

// Runs ServerStore against a live server, with one fresh database per test that the Server fixture
// makes before the test and drops after it. The clients a test opens share nothing in memory, so
// numbers, version conflicts and change notices have to pass through the database, as they would
// between two computers. The admin() helper works beside the clients, to raise the schema version,
// end a session or count rows. Most operations give back a value or an error text, and
// last_failure() tells the kind of failure. The last test leaves ServerStore aside and calls
// connect() directly with altered network settings.
bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

class Server : public ::testing::Test {
protected:
    // A machine with no usable server skips the test, while a server that is there but reports a
    // problem fails it. In both cases the test body does not run and database_ stays empty.
    void SetUp() override {
        PostgresCluster& c = cluster();
        if (!c.available()) GTEST_SKIP() << c.problem();
        ASSERT_EQ(c.problem(), "");
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // PostgreSQL folds unquoted names to lower case. The unsigned char parameter matters
        // because tolower is undefined for negative values.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
        // Forty characters stay well under PostgreSQL's usual limit of 63 bytes for a name.
        auto db = c.fresh_database(name.substr(0, 40));
        ASSERT_TRUE(db.has_value()) << db.error();
        database_ = *db;
    }
    // GoogleTest calls this after a skipped or failed SetUp too, hence the check for a database
    // that was never made.
    void TearDown() override {
        if (!database_.empty()) cluster().drop_database(database_);
    }
    static PostgresCluster& cluster() { return PostgresCluster::shared(); }
    // Each call gives a separate store, so two of them stand for two computers. Some tests call
    // connect() first and others go straight to an operation, which must then manage without it.
    ServerStore client() const { return ServerStore(cluster().over_socket(database_)); }
    // Runs SQL in the test's database outside the clients under test. Callers compare the result
    // with an empty string, so an SQL error shows up as the text that differs.
    std::string admin(const std::string& sql) const { return cluster().admin(sql, database_); }
    std::string database_;
};

// Puts the number into the body too, so a test can check that the stored text belongs to its key:
// 80 gives a body with "numero": 80. The doubled braces are fmt's way of writing single ones.
NewRecord record(std::string key, std::uint64_t n) {
    return NewRecord{key, fmt::format("{{\n  \"numero\": {}\n}}\n", n), ListColumns{}};
}

TEST_F(Server, MakesItsSchemaOnceAndAnOlderProgramMeetingANewerOneOnlyReads) {
    ServerStore first = client();
    ASSERT_TRUE(first.connect().has_value());
    EXPECT_EQ(first.schema().version, kSchemaVersion);
    // The last argument is the row version the writer started from; 0 stands for a record it
    // believes to be new.
    ASSERT_TRUE(first.save_record(Kind::Quote, "P001", "{}\n", {}, 0).has_value());
    // A text with a NUL inside is refused whole, never stored cut short.
    EXPECT_FALSE(first.save_record(Kind::Quote, "P009", std::string("{\"a\": 1}\0tail", 13), {}, 0).has_value());
    ServerStore second = client();  // finds it made: changes nothing, loses nothing
    ASSERT_TRUE(second.connect().has_value());
    // One record means that P001 survived the second connect and that the refused P009 left no
    // row. P009's explicit length of 13 counts eight characters of JSON, the NUL and the four of
    // "tail"; without it the string would end at the NUL.
    EXPECT_EQ(second.list_records(Kind::Quote)->size(), 1u);

    // Raising the stored version by one makes this same program the older one for the next client
    // that connects.
    ASSERT_EQ(admin("UPDATE schema_version SET version = version + 1, written_by = '9.0'"), "");
    ServerStore older = client();
    // Meeting a newer schema is not a failure to connect: the connection stands and the reason for
    // reading only is kept in schema().
    ASSERT_TRUE(older.connect().has_value());
    EXPECT_TRUE(has(older.schema().read_only_reason, "versione più nuova di TAVOLINEX (9.0")) << older.schema().read_only_reason;
    auto refused = older.save_record(Kind::Quote, "P002", "{}\n", {}, 0);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), older.schema().read_only_reason);
    EXPECT_EQ(older.last_failure(), Failure::ReadOnly);
    // Taking a number moves a counter, so it counts as a write and is refused as well.
    EXPECT_FALSE(older.take_quote_number("P").has_value());
    auto read = older.list_records(Kind::Quote);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->size(), 1u);
}

TEST_F(Server, TwoClientsAtOnceTakeEveryNumberOnceWithoutAGapAndLoseNothing) {
    struct Taken {
        std::vector<std::string> quotes;
        std::vector<std::uint64_t> invoices, customers;
        std::string error;
    };
    // Each thread has its own store and its own Taken, so no lock is needed here. The loop ends at
    // the first error, which is kept as text and asserted on the main thread.
    auto work = [this](Taken& t) {
        ServerStore s = client();
        for (int i = 0; i < 40 && t.error.empty(); ++i) {
            auto q = s.take_quote_number("P");
            // The callback receives the number just taken and builds the record from it, so key,
            // body and number agree.
            auto f = s.issue_invoice(2027, [](std::uint64_t n) {
                return std::expected<NewRecord, std::string>(record(fmt::format("2027/{:05}", n), n));
            });
            auto c = s.create_numbered(Kind::Customer, "clienti", [](std::uint64_t n) {
                return std::expected<NewRecord, std::string>(record(std::to_string(n), n));
            });
            if (!q || !f || !c) {
                // All three operations have already run by now; the first that failed, in the
                // order they were called, gives the text.
                t.error = !q ? q.error() : !f ? f.error() : c.error();
                break;
            }
            t.quotes.push_back(*q);
            t.invoices.push_back(f->number);
            t.customers.push_back(c->number);
        }
    };
    Taken a, b;
    std::thread other([&] { work(b); });
    work(a);
    // The join comes before b is read and before an ASSERT can return, since destroying a thread
    // that is still joinable ends the program.
    other.join();
    ASSERT_EQ(a.error, "");
    ASSERT_EQ(b.error, "");

    // The sets drop repeats, so 80 entries from two lots of 40 mean that no number went to both
    // clients or twice to one.
    std::set<std::string> quotes(a.quotes.begin(), a.quotes.end());
    quotes.insert(b.quotes.begin(), b.quotes.end());
    std::set<std::uint64_t> invoices(a.invoices.begin(), a.invoices.end()), customers(a.customers.begin(), a.customers.end());
    invoices.insert(b.invoices.begin(), b.invoices.end());
    customers.insert(b.customers.begin(), b.customers.end());
    ASSERT_EQ(quotes.size(), 80u);
    EXPECT_EQ(*quotes.begin(), "P001");
    // Text order equals number order here because the numbers are padded to three digits.
    EXPECT_EQ(*quotes.rbegin(), "P080");
    ASSERT_EQ(invoices.size(), 80u);
    EXPECT_EQ(*invoices.rbegin(), 80u);  // 80 distinct from 1: no gap
    ASSERT_EQ(customers.size(), 80u);
    EXPECT_EQ(*customers.rbegin(), 80u);

    ServerStore reader = client();
    auto stored_invoices = reader.list_records(Kind::Invoice);
    auto stored_customers = reader.list_records(Kind::Customer);
    ASSERT_TRUE(stored_invoices && stored_customers);
    ASSERT_EQ(stored_invoices->size(), 80u);
    // Five padded digits make the order of the keys the order of the numbers, so the ends of the
    // list are invoices 1 and 80.
    EXPECT_EQ(stored_invoices->front().key, "2027/00001");
    EXPECT_EQ(stored_invoices->back().key, "2027/00080");
    EXPECT_EQ(stored_invoices->back().body, "{\n  \"numero\": 80\n}\n");
    EXPECT_EQ(stored_customers->size(), 80u);

    // An imported folder's numbers move the numbering on; a lower one never moves it back.
    ASSERT_TRUE(reader.raise_counter("preventivi/P", 200).has_value());
    ASSERT_TRUE(reader.raise_counter("preventivi/P", 5).has_value());
    // The counter stood at 80, was raised to 200 and ignored the 5, so the next number is 201. An
    // error would turn into an empty text and fail the comparison.
    EXPECT_EQ(reader.take_quote_number("P").value_or(""), "P201");
}

// A save names the version it was made from and is accepted only if that is still the stored one,
// apart from a record deleted meanwhile, which the end of the test covers.
TEST_F(Server, TheSecondWriterOfOneRecordIsRefusedWithTheFoldersMessage) {
    ServerStore a = client(), b = client();
    ListColumns cols{42, "Inviato", "2027-01-04", "Rossi"};
    auto made = a.save_record(Kind::Quote, "P001", "{\"v\": 1}\n", cols, 0);
    ASSERT_TRUE(made.has_value()) << made.error();

    // Both read version 1, both save from it at the same moment, twenty times: one wins each time.
    std::int64_t version = made->row_version;
    for (int round = 0; round < 20; ++round) {
        // A meeting point for the two threads: each adds one and waits until it reads 2, so both
        // saves start as close together as possible. It is made anew in every round.
        std::atomic<int> ready{0};
        std::expected<Saved, std::string> ra, rb;
        auto save = [&](ServerStore& s, std::expected<Saved, std::string>& out, const char* body) {
            ++ready;
            while (ready < 2) std::this_thread::yield();
            out = s.save_record(Kind::Quote, "P001", body, cols, version);
        };
        std::thread tb([&] { save(b, rb, "{\"by\": \"b\"}\n"); });
        save(a, ra, "{\"by\": \"a\"}\n");
        tb.join();
        // The two results must differ: two successes would mean a lost change, two refusals that
        // nobody could save.
        ASSERT_NE(ra.has_value(), rb.has_value()) << "round " << round;
        const std::string& refusal = ra ? rb.error() : ra.error();
        EXPECT_TRUE(refusal.starts_with("Il preventivo P001 è stato cambiato su un altro computer il ")) << refusal;
        EXPECT_TRUE(has(refusal, ": non l'ho sovrascritto. Le tue modifiche restano qui, non salvate")) << refusal;
        EXPECT_EQ((ra ? b : a).last_failure(), Failure::Conflict);
        auto stored = a.get_record(Kind::Quote, "P001");
        ASSERT_TRUE(stored && *stored);
        // The stored body must be the winner's, which shows that the refused save left no trace.
        EXPECT_EQ((*stored)->body, ra ? "{\"by\": \"a\"}\n" : "{\"by\": \"b\"}\n");
        EXPECT_EQ((*stored)->columns, cols);
        // The next round starts from the winner's version; with the old one both saves would be
        // refused. Changing it is fine here because the other thread has been joined.
        version = (ra ? *ra : *rb).row_version;
    }

    // Version 0 claims a new record while P001 exists, which gets a different message from a save
    // made from an old version.
    auto second_new = b.save_record(Kind::Quote, "P001", "{}\n", cols, 0);
    ASSERT_FALSE(second_new.has_value());
    EXPECT_TRUE(second_new.error().starts_with("Il preventivo P001 è stato salvato su un altro computer")) << second_new.error();
    // A delete is held to the version as well: one behind the stored version is refused and the
    // record stays.
    auto stale_delete = b.delete_record(Kind::Quote, "P001", version - 1);
    ASSERT_FALSE(stale_delete.has_value());
    EXPECT_EQ(a.get_record(Kind::Quote, "P001")->value().row_version, version);
    // The same key under another kind is a separate record, so this does not clash with the quote
    // P001.
    auto job = b.save_record(Kind::Job, "P001", "{}\n", {}, 0);
    ASSERT_TRUE(job.has_value());
    auto job_conflict = a.save_record(Kind::Job, "P001", "{}\n", {}, job->row_version + 5);
    ASSERT_FALSE(job_conflict.has_value());
    EXPECT_EQ(job_conflict.error(),
              "Un altro computer ha appena cambiato il lavoro P001: ora vedi la sua versione. Rifai la modifica se serve.");

    // Deleted on one computer while open on the other: the save writes it again and says so.
    ASSERT_TRUE(a.delete_record(Kind::Quote, "P001", version).has_value());
    auto again = b.save_record(Kind::Quote, "P001", "{}\n", cols, version);
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_TRUE(has(again->note, "eliminato su un altro computer")) << again->note;
}

TEST_F(Server, AChangeOnOneClientReachesTheOtherWithinASecond) {
    ServerStore a = client(), b = client();
    ASSERT_TRUE(a.connect().has_value());
    ASSERT_TRUE(b.connect().has_value());
    // Starting from an empty list makes sure that what is collected below comes from the two saves
    // that follow.
    ASSERT_TRUE(b.poll_changes()->empty());
    ASSERT_TRUE(a.save_record(Kind::Customer, "7", "{}\n", {}, 0).has_value());
    ASSERT_TRUE(a.save_record(Kind::SentMark, "P001", "\"2027-01-04\"", {}, 0).has_value());

    // The brief's "within a second" is the limit given to the notice, not a measure of speed.
    std::vector<Change> seen;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    // The two notices may arrive in separate polls, so they are gathered until both are there or
    // the second is over.
    while (seen.size() < 2 && std::chrono::steady_clock::now() < until) {
        auto got = b.poll_changes();
        ASSERT_TRUE(got.has_value()) << got.error();
        seen.insert(seen.end(), got->begin(), got->end());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(seen, (std::vector<Change>{{Kind::Customer, "7", false}, {Kind::SentMark, "P001", false}}));
    // A client is told of its own changes too; from_here lets it tell them from those of others.
    auto own = a.poll_changes();
    ASSERT_TRUE(own.has_value());
    ASSERT_EQ(own->size(), 2u);
    EXPECT_TRUE(own->front().from_here);
}

TEST_F(Server, AConnectionCutInTheMiddleOfASaveLeavesNothingAndTheNextOperationReconnects) {
    ServerStore a = client();
    ASSERT_TRUE(a.connect().has_value());
    // The session is ended after the number was taken and before the invoice is written.
    auto cut = a.issue_invoice(2027, [&](std::uint64_t n) {
        // Runs inside a's open transaction, but through admin(), because a session must be ended
        // from outside while a is busy in this callback.
        EXPECT_EQ(admin(fmt::format("SELECT pg_terminate_backend({})", a.backend_pid())), "");
        return std::expected<NewRecord, std::string>(record(fmt::format("2027/{:05}", n), n));
    });
    ASSERT_FALSE(cut.has_value());
    EXPECT_TRUE(cut.error().starts_with("Il collegamento con il server PostgreSQL ")) << cut.error();
    EXPECT_TRUE(has(cut.error(), "si è interrotto")) << cut.error();
    EXPECT_EQ(a.last_failure(), Failure::Lost);
    EXPECT_FALSE(a.connected());

    ServerStore b = client();
    EXPECT_TRUE(b.list_records(Kind::Invoice)->empty());
    // No connect() in between: the operation itself has to notice the lost session and open a new
    // one.
    auto next = a.issue_invoice(2027, [](std::uint64_t n) {
        return std::expected<NewRecord, std::string>(record(fmt::format("2027/{:05}", n), n));
    });
    ASSERT_TRUE(next.has_value()) << next.error();
    EXPECT_EQ(next->number, 1u);  // the number of the cut transaction was not taken
    EXPECT_EQ(a.reconnections(), 1u);

    // The server stopped and started again while the program runs.
    ASSERT_TRUE(cluster().stop());
    // With the server down a new connection cannot be made, so the message is about reaching the
    // server and not about an interrupted link.
    auto down = a.take_quote_number("P");
    ASSERT_FALSE(down.has_value());
    EXPECT_TRUE(down.error().starts_with("Non raggiungo il server PostgreSQL ")) << down.error();
    // The poll must give an error too, since an empty list would read as "nothing has changed".
    auto poll = a.poll_changes();
    EXPECT_FALSE(poll.has_value());
    ASSERT_TRUE(cluster().start()) << cluster().problem();
    auto back = a.take_quote_number("P");
    ASSERT_TRUE(back.has_value()) << back.error();
    // The attempt made while the server was down used up no number.
    EXPECT_EQ(*back, "P001");
}

TEST_F(Server, KeepsEachDesignFileOncePerContent) {
    ServerStore a = client();
    auto abc = a.put_design("abc");
    ASSERT_TRUE(abc.has_value()) << abc.error();
    // A design's key is the SHA-256 of its content in lower-case hex, here the well-known digest
    // of "abc".
    EXPECT_EQ(*abc, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The explicit length keeps the NULs, and 0x80 and 0xff are not valid UTF-8 here, so the
    // content has to travel as raw bytes and not as text.
    const std::string bytes("\x80\x00\xff\n#PES0001\x00", 14);
    auto first = a.put_design(bytes), second = a.put_design(bytes);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    auto back = a.get_design(*first);
    // Two layers to check: the outer one says whether the query worked, the inner one whether the
    // design exists.
    ASSERT_TRUE(back && *back);
    EXPECT_EQ(**back, bytes);
    EXPECT_FALSE(a.get_design(std::string(64, '0'))->has_value());
    // Three puts must leave two rows. A different count raises an SQL error, which admin() hands
    // back as text.
    EXPECT_EQ(admin("DO $$ BEGIN IF (SELECT count(*) FROM design_files) <> 2 THEN RAISE 'doubled'; END IF; END $$"), "");
}

// Connecting over the network as the shop's user with the password from a password file.
TEST_F(Server, EachFailureToConnectIsNamedInItalianWithTheServer) {
    const std::string shop_db = database_;
    const auto passfile = cluster().folder() / "pgpass";
    // One way of connecting: the password file's content, one change to settings that otherwise
    // work, and the expected outcome. Only the start of the message is compared.
    struct Case {
        const char* name;
        std::string password_line;
        std::function<void(ServerSettings&)> change;
        std::optional<ConnectFailure::Kind> kind;  // nothing: connects
        std::string message_start;
    };
    // The fields are host, port, database, user and password. The star accepts any database name,
    // so the case with a missing database gets past the password and fails on the name.
    const std::string good = fmt::format("localhost:{}:*:{}:{}\n", cluster().port(), PostgresCluster::kShopUser,
                                         PostgresCluster::kShopPassword);
    const std::string wrong = fmt::format("localhost:{}:*:{}:sbagliata\n", cluster().port(), PostgresCluster::kShopUser);
    // Binding to port 0 lets the system choose a free port, getsockname reads which one, and
    // closing the socket leaves it without a listener.
    const std::uint16_t nobody_listens = [] {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(s);
        return ntohs(a.sin_port);
    }();
    const Case cases[] = {
        {"the right password", good, [](ServerSettings&) {}, std::nullopt, ""},
        {"a wrong password", wrong, [](ServerSettings&) {}, ConnectFailure::Kind::Authentication,
         fmt::format("Il server PostgreSQL localhost:{} ha rifiutato l'accesso dell'utente negozio", cluster().port())},
        {"no password at all", "", [](ServerSettings&) {}, ConnectFailure::Kind::Authentication,
         "Il server PostgreSQL localhost:"},
        {"no such database", good, [](ServerSettings& s) { s.database = "non_esiste"; },
         ConnectFailure::Kind::NoDatabase, "Sul server PostgreSQL localhost:"},
        {"nobody listening", good, [&](ServerSettings& s) { s.port = nobody_listens; },
         ConnectFailure::Kind::Unreachable, fmt::format("Non raggiungo il server PostgreSQL localhost:{}", nobody_listens)},
        {"no such computer", good, [](ServerSettings& s) { s.host = "non-esiste.invalid"; },
         ConnectFailure::Kind::Unreachable, "Non raggiungo il server PostgreSQL non-esiste.invalid:"},
        {"a certificate of another authority", good,
         [](ServerSettings& s) { s.sslrootcert = cluster().other_authority().string(); },
         ConnectFailure::Kind::Certificate, "Il certificato del server PostgreSQL localhost:"},
        {"a certificate for another name", good, [](ServerSettings& s) { s.host = "127.0.0.1"; },
         ConnectFailure::Kind::Certificate, "Il certificato del server PostgreSQL 127.0.0.1:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again for each case. libpq ignores a password file that others may read, hence
        // the mode 0600 set next.
        testing_support::write_file(passfile, c.password_line);
        ::chmod(passfile.c_str(), 0600);
        ::setenv("PGPASSFILE", passfile.c_str(), 1);
        ServerSettings s = cluster().over_network(shop_db);
        c.change(s);
        // libpq reads PGPASSFILE while connecting, so the variable is removed straight afterwards,
        // before an assertion can leave the test with it still set.
        auto got = connect(s);
        ::unsetenv("PGPASSFILE");
        if (!c.kind) {
            EXPECT_TRUE(got.has_value()) << got.error().message;
            continue;
        }
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().kind, *c.kind) << got.error().message;
        EXPECT_TRUE(got.error().message.starts_with(c.message_start)) << got.error().message;
        // The message is shown to the shop's staff, so neither the password nor the name of a
        // libpq parameter may appear in it.
        EXPECT_FALSE(has(got.error().message, PostgresCluster::kShopPassword));
        EXPECT_FALSE(has(got.error().message, "sslrootcert"));
    }
}

}  // namespace
}  // namespace tavolinex::server
