// The shop's data on a PostgreSQL server against the data folder, in the same run, on a
// server of the benchmark's own (tests/support/postgres_cluster.hpp: a cluster in a temporary
// folder, fsync off, so that both sides measure the program and the protocol rather than the
// disk's flushes; the folder's saves do flush, as they must).
// - a save round trip: one realistic quote replaced with its row version, over the local
//   socket and over TLS on the loopback port, against saving the same quote to a data folder;
// - the archive at start: 10,000 quotes listed from the server (the JSON texts only, then
//   parsed into quotes as a start does), against reading and parsing the same 10,000 files
//   from a folder (a cold reload, as BM_ReloadArchive);
// - how long one client's save takes to reach another client's poll;
// - "Copia la cartella dati sul server": a folder of 1,000 quotes with their design files
//   imported into an empty database, and imported again over itself (nothing to write),
//   against reading the same folder once as a start does (settings, customers, every quote).
// items_per_second counts quotes.

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "realistic_quotes.hpp"
#include "server/folder_copy.hpp"
#include "server/server_store.hpp"
#include "storage/archivio.hpp"
#include "support/postgres_cluster.hpp"

namespace {

using namespace tavolinex;
using tavolinex::bench::realistic_quote;
namespace fs = std::filesystem;

constexpr int kQuotes = 10000;

server::ListColumns columns_of(const Preventivo& q) {
    return {static_cast<std::int64_t>(q.cliente.id), std::string(to_text(q.stato)), q.data, q.cliente.nome};
}

struct Fixture {
    testing_support::PostgresCluster& cluster = testing_support::PostgresCluster::shared();
    std::string database;
    testing_support::TempDir folder;
    DataStore store;
    std::string problem;

    Fixture() {
        if (!cluster.problem().empty()) {
            problem = cluster.problem();
            return;
        }
        auto made = cluster.fresh_database("bench");
        if (!made) {
            problem = made.error();
            return;
        }
        database = *made;
        server::ServerStore s(cluster.over_socket(database));
        store = load_data_store(folder.path() / "prog");
        for (int n = 0; n < kQuotes; ++n) {
            const Preventivo q = realistic_quote(n);
            const std::string text = preventivo_to_json(q).value();
            // Plain writes: flushing 10,000 files one by one would only slow the set-up.
            std::ofstream(quote_file_path(store, q.numero), std::ios::binary) << text;
            if (auto saved = s.save_record(server::Kind::Quote, q.numero, text, columns_of(q), 0); !saved) {
                problem = saved.error();
                return;
            }
        }
        const fs::path pass = folder.path() / "pgpass";
        testing_support::write_file(pass, fmt::format("localhost:{}:*:{}:{}\n", cluster.port(),
                                                      testing_support::PostgresCluster::kShopUser,
                                                      testing_support::PostgresCluster::kShopPassword));
        ::chmod(pass.c_str(), 0600);
        ::setenv("PGPASSFILE", pass.c_str(), 1);
        cluster.admin(fmt::format("GRANT ALL ON ALL TABLES IN SCHEMA public TO {}",
                                  testing_support::PostgresCluster::kShopUser),
                      database);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void save_round_trip(benchmark::State& state, const server::ServerSettings& where) {
    if (!fixture().problem.empty()) return state.SkipWithError(fixture().problem.c_str());
    server::ServerStore s(where);
    Preventivo q = realistic_quote(kQuotes);  // a quote of its own, so the listing keeps 10,000
    const std::string key = q.numero + where.host;
    // The benchmark library calls this more than once: a later call goes on from the stored version.
    auto stored = s.get_record(server::Kind::Quote, key);
    if (!stored) return state.SkipWithError(stored.error().c_str());
    std::int64_t version = *stored ? (*stored)->row_version : 0;
    for (auto _ : state) {
        q.note = fmt::format("giro {}", version);
        auto saved = s.save_record(server::Kind::Quote, key, preventivo_to_json(q).value(), columns_of(q), version);
        if (!saved) return state.SkipWithError(saved.error().c_str());
        version = saved->row_version;
    }
    state.SetItemsProcessed(state.iterations());
}
void BM_SaveRoundTrip_ServerSocket(benchmark::State& state) {
    save_round_trip(state, fixture().cluster.over_socket(fixture().database));
}
void BM_SaveRoundTrip_ServerTls(benchmark::State& state) {
    save_round_trip(state, fixture().cluster.over_network(fixture().database));
}

void BM_SaveRoundTrip_Folder(benchmark::State& state) {
    testing_support::TempDir folder;
    DataStore store = load_data_store(folder.path() / "prog");
    Preventivo q = realistic_quote(kQuotes);
    q.numero.clear();
    if (auto first = save_quote(store, q); !first) return state.SkipWithError(first.error().c_str());
    int round = 0;
    for (auto _ : state) {
        const Preventivo seen = q;
        q.note = fmt::format("giro {}", ++round);
        if (auto saved = save_quote(store, q, &seen); !saved) return state.SkipWithError(saved.error().c_str());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ListQuotes_Server(benchmark::State& state) {
    if (!fixture().problem.empty()) return state.SkipWithError(fixture().problem.c_str());
    server::ServerStore s(fixture().cluster.over_socket(fixture().database));
    for (auto _ : state) {
        auto all = s.list_records(server::Kind::Quote, state.range(0) != 0);
        if (!all || all->size() < kQuotes) return state.SkipWithError("listing incomplete");
        benchmark::DoNotOptimize(all->data());
    }
    state.SetItemsProcessed(state.iterations() * kQuotes);
}

// What a start needs: every quote as a record, from the server's texts.
void BM_StartUpQuotes_Server(benchmark::State& state) {
    if (!fixture().problem.empty()) return state.SkipWithError(fixture().problem.c_str());
    server::ServerStore s(fixture().cluster.over_socket(fixture().database));
    for (auto _ : state) {
        auto all = s.list_records(server::Kind::Quote);
        if (!all) return state.SkipWithError(all.error().c_str());
        std::vector<Preventivo> quotes;
        quotes.reserve(all->size());
        for (const auto& r : *all)
            if (auto q = preventivo_from_json(r.body, "2027-01-04")) quotes.push_back(std::move(*q));
        if (quotes.size() < kQuotes) return state.SkipWithError("quotes missing");
        benchmark::DoNotOptimize(quotes.data());
    }
    state.SetItemsProcessed(state.iterations() * kQuotes);
}

void BM_StartUpQuotes_Folder(benchmark::State& state) {
    if (!fixture().problem.empty()) return state.SkipWithError(fixture().problem.c_str());
    DataStore& store = fixture().store;
    for (auto _ : state) {
        store.archive_index = {};
        reload_archive(store);
        benchmark::DoNotOptimize(store.quotes.data());
    }
    if (store.quotes.size() != kQuotes) state.SkipWithError("archive incomplete");
    state.SetItemsProcessed(state.iterations() * kQuotes);
}

// From one client's save until the other's poll (as the window's, every frame) sees it.
void BM_ChangeReachesOtherClient(benchmark::State& state) {
    if (!fixture().problem.empty()) return state.SkipWithError(fixture().problem.c_str());
    server::ServerStore a(fixture().cluster.over_socket(fixture().database));
    server::ServerStore b(fixture().cluster.over_socket(fixture().database));
    if (!a.connect() || !b.connect()) return state.SkipWithError("no connection");
    auto stored = a.get_record(server::Kind::SentMark, "P001");
    if (!stored) return state.SkipWithError(stored.error().c_str());
    std::int64_t version = *stored ? (*stored)->row_version : 0;
    for (auto _ : state) {
        auto saved = a.save_record(server::Kind::SentMark, "P001", "\"2027-01-04\"", {}, version);
        if (!saved) return state.SkipWithError(saved.error().c_str());
        version = saved->row_version;
        for (bool seen = false; !seen;) {
            auto got = b.poll_changes();
            if (!got) return state.SkipWithError(got.error().c_str());
            seen = !got->empty();
        }
    }
}

// A data folder of 1,000 realistic quotes, each line's design a small file of its own folder.
constexpr int kImportQuotes = 1000;
struct ImportFolder {
    testing_support::TempDir dir;
    fs::path data;
    ImportFolder() {
        DataStore store = load_data_store(dir.path() / "prog");
        data = store.data_folder;
        (void)save_settings(store);
        for (int n = 0; n < kImportQuotes; ++n) {
            Preventivo q = realistic_quote(n);
            for (std::size_t i = 0; i < q.righe.size(); ++i) {
                // A shop reuses its logos: 300 designs among the quotes' lines.
                const fs::path design = dir.path() / "disegni" / fmt::format("logo_{}_{}.dst", n % 100, i % 3);
                q.righe[i].file = design.string();
                if (!fs::exists(design)) testing_support::write_file(design, std::string(512 + 3 * (100 + n % 100), '\x01'));
            }
            std::ofstream(quote_file_path(store, q.numero), std::ios::binary) << preventivo_to_json(q).value();
        }
    }
};
ImportFolder& import_folder() {
    static ImportFolder f;
    return f;
}

void BM_ImportFolder_Empty(benchmark::State& state) {
    if (!fixture().problem.empty()) return state.SkipWithError(fixture().problem.c_str());
    const fs::path data = import_folder().data;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = fixture().cluster.fresh_database("import");
        if (!db) return state.SkipWithError(db.error().c_str());
        server::ServerStore s(fixture().cluster.over_socket(*db));
        if (auto c = s.connect(); !c) return state.SkipWithError(c.error().c_str());
        state.ResumeTiming();
        auto r = server::import_data_folder(s, data, "2027-01-04");
        if (!r || r->preventivi != kImportQuotes) return state.SkipWithError(r ? server::import_text(*r).c_str() : r.error().c_str());
        state.PauseTiming();
        fixture().cluster.drop_database(*db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kImportQuotes);
}

void BM_ImportFolder_Again(benchmark::State& state) {
    if (!fixture().problem.empty()) return state.SkipWithError(fixture().problem.c_str());
    const fs::path data = import_folder().data;
    auto db = fixture().cluster.fresh_database("again");
    if (!db) return state.SkipWithError(db.error().c_str());
    server::ServerStore s(fixture().cluster.over_socket(*db));
    if (auto first = server::import_data_folder(s, data, "2027-01-04"); !first) return state.SkipWithError(first.error().c_str());
    for (auto _ : state) {
        auto r = server::import_data_folder(s, data, "2027-01-04");
        if (!r || r->preventivi != 0) return state.SkipWithError("the second import wrote again");
    }
    fixture().cluster.drop_database(*db);
    state.SetItemsProcessed(state.iterations() * kImportQuotes);
}

void BM_ReadFolderOnce(benchmark::State& state) {
    const fs::path program = import_folder().data.parent_path();
    for (auto _ : state) {
        DataStore store = load_data_store(program);
        if (store.quotes.size() != kImportQuotes) return state.SkipWithError("archive incomplete");
        benchmark::DoNotOptimize(store.quotes.data());
    }
    state.SetItemsProcessed(state.iterations() * kImportQuotes);
}

BENCHMARK(BM_SaveRoundTrip_ServerSocket)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveRoundTrip_ServerTls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveRoundTrip_Folder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListQuotes_Server)->Arg(0)->Arg(1)->ArgName("bodies")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpQuotes_Server)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpQuotes_Folder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeReachesOtherClient)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ImportFolder_Empty)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportFolder_Again)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFolderOnce)->Unit(benchmark::kMillisecond);

}  // namespace
