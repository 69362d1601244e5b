// Reading the quote archive back, as the program does at start, after every save and on
// "Aggiorna", with 1,000, 5,000 and 10,000 realistic quote files (3 to 8 lines each).
// Baselines in the same run: nlohmann::json::parse of the same texts already in memory,
// and the same parse including the file reads. items_per_second counts quote files,
// bytes_per_second their JSON text.
// A cold reload reads and parses every file; a reload after the start only stats the files
// and parses the ones that changed. Saving a quote is measured with 10,000 files present:
// the write plus that reload. The memory of the archive in use is reported as counters.
//
// Start-up (settings, customers and archive, as the window does before its first frame) is
// measured warm and with the files' data dropped from the page cache ("cold"), against the
// read-and-parse baseline in the same two conditions. An unchanged reload and a save are set
// against a bare loop that lists the quotes folder and stats every file, the floor of any
// reload that notices another computer's changes without a watcher.
//
// The files are written once into one temporary folder; the smaller archives are hard
// links to the same files, so the disk holds one copy. Everything is removed at exit.

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "storage/archivio.hpp"
#include "storage/data_files.hpp"
#include "util/files.hpp"
#include "realistic_quotes.hpp"

namespace {

using namespace tavolinex;
using tavolinex::bench::realistic_quote;
namespace fs = std::filesystem;

constexpr int kSizes[] = {1000, 5000, 10000};

// One archive folder per size; created on first use, removed when the program ends.
struct Archives {
    fs::path root;
    std::vector<DataStore> stores;   // one per entry of kSizes
    std::vector<std::string> texts;  // the 10,000 file texts, for the in-memory baseline
    std::vector<fs::path> paths;     // the 10,000 file paths

    std::int64_t bytes_of_first(std::int64_t n) const {
        std::int64_t sum = 0;
        for (std::int64_t i = 0; i < n; ++i)
            sum += static_cast<std::int64_t>(texts[static_cast<std::size_t>(i)].size());
        return sum;
    }

    // The files must be older than the time margin before a reload trusts their stamps.
    std::chrono::steady_clock::time_point written;
    void wait_until_settled() const {
        std::this_thread::sleep_until(written + ArchiveTimes{}.margin + std::chrono::milliseconds(200));
    }

    Archives() {
        std::string tmpl = (fs::temp_directory_path() / "tavolinex-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        root = tmpl;
        for (int size : kSizes) {
            DataStore s = load_data_store(root / fmt::format("prog{}", size));
            stores.push_back(std::move(s));
        }
        DataStore& biggest = stores.back();
        for (int n = 0; n < kSizes[2]; ++n) {
            const Preventivo q = realistic_quote(n);
            const fs::path path = quote_file_path(biggest, q.numero);
            texts.push_back(preventivo_to_json(q).value());
            // Plain writes: flushing 10,000 files one by one would only slow the set-up.
            std::ofstream(path, std::ios::binary) << texts.back();
            paths.push_back(path);
            for (std::size_t k = 0; k + 1 < stores.size(); ++k)
                if (n < kSizes[k]) fs::create_hard_link(path, quote_file_path(stores[k], q.numero));
        }
        written = std::chrono::steady_clock::now();
    }
    ~Archives() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Archives& archives() {
    static Archives a;
    return a;
}

std::size_t index_of(std::int64_t size) {
    for (std::size_t k = 0; k < std::size(kSizes); ++k)
        if (kSizes[k] == size) return k;
    std::abort();
}

// Takes the quote files' data out of the page cache (written back first, so it can go).
void drop_from_cache(const std::vector<fs::path>& paths, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const int fd = ::open(paths[i].c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// Start-up as the window does it: data folder, settings, customers and the whole archive.
void start_up(benchmark::State& state, bool cold) {
    const fs::path program = archives().root / fmt::format("prog{}", state.range(0));
    // The hard links of the smaller archives share the files of the largest.
    const auto& paths = archives().paths;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            drop_from_cache(paths, static_cast<std::size_t>(state.range(0)));
            state.ResumeTiming();
        }
        DataStore store = load_data_store(program);
        benchmark::DoNotOptimize(store.quotes.data());
        if (store.quotes.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("archive incomplete");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * archives().bytes_of_first(state.range(0)));
}
void BM_StartUp(benchmark::State& state) {
    start_up(state, false);
}
void BM_StartUpCold(benchmark::State& state) {
    start_up(state, true);
}

// Cold: every file read and parsed, as at a start with nothing known.
void BM_ReloadArchive(benchmark::State& state) {
    DataStore& store = archives().stores[index_of(state.range(0))];
    for (auto _ : state) {
        store.archive_index = {};
        reload_archive(store);
        benchmark::DoNotOptimize(store.quotes.data());
    }
    if (store.quotes.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("archive incomplete");
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * archives().bytes_of_first(state.range(0)));
}

// Nothing changed since the last reload ("Aggiorna", or the reload after a save).
void BM_ReloadArchiveUnchanged(benchmark::State& state) {
    DataStore& store = archives().stores[index_of(state.range(0))];
    archives().wait_until_settled();
    reload_archive(store);
    reload_archive(store);
    for (auto _ : state) {
        reload_archive(store);
        benchmark::DoNotOptimize(store.quotes.data());
    }
    if (store.quotes.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("archive incomplete");
    if (store.archive_index.parsed_last != 0) state.SkipWithError("unchanged files parsed again");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Heap in use by an archive read into an empty store: the records and the file index.
void BM_ArchiveMemory(benchmark::State& state) {
    const DataStore& source = archives().stores[index_of(state.range(0))];
    double total = 0, index = 0;
    for (auto _ : state) {
        const auto before = ::mallinfo2().uordblks;
        DataStore store;
        store.data_folder = source.data_folder;
        reload_archive(store);
        const auto loaded = ::mallinfo2().uordblks;
        auto files = std::move(store.archive_index.files);
        const auto without_index = ::mallinfo2().uordblks;
        // Moving the map out keeps its memory; destroy it to see what it held.
        files = {};
        const auto after_drop = ::mallinfo2().uordblks;
        total = static_cast<double>(loaded - before);
        index = static_cast<double>(without_index - after_drop);
        benchmark::DoNotOptimize(store.quotes.data());
    }
    state.counters["archive_MiB"] = total / (1024.0 * 1024.0);
    state.counters["index_MiB"] = index / (1024.0 * 1024.0);
    state.counters["bytes_per_quote"] = total / static_cast<double>(state.range(0));
}

void BM_JsonParseInMemory(benchmark::State& state) {
    const auto& texts = archives().texts;
    const auto n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) {
            auto j = nlohmann::json::parse(texts[i]);
            benchmark::DoNotOptimize(j);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * archives().bytes_of_first(state.range(0)));
}

void json_read_and_parse(benchmark::State& state, bool cold) {
    const auto& paths = archives().paths;
    const auto n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            drop_from_cache(paths, n);
            state.ResumeTiming();
        }
        for (std::size_t i = 0; i < n; ++i) {
            auto text = read_outside_file(paths[i], QUOTE_FILE_LIMIT);
            auto j = nlohmann::json::parse(*text);
            benchmark::DoNotOptimize(j);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * archives().bytes_of_first(state.range(0)));
}

void BM_JsonReadAndParse(benchmark::State& state) {
    json_read_and_parse(state, false);
}
void BM_JsonReadAndParseCold(benchmark::State& state) {
    json_read_and_parse(state, true);
}

// The floor of noticing changes: list the quotes folder and stat every quote file.
// The floor of noticing changes without a watcher: list the quotes folder, stat every file.
std::size_t list_and_stat(const fs::path& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    const int fd = ::dirfd(dir);
    std::size_t seen = 0;
    while (const struct dirent* de = ::readdir(dir)) {
        const std::string_view name = de->d_name;
        if (!name.ends_with(".json")) continue;
        struct stat st {};
        if (::fstatat(fd, de->d_name, &st, 0) == 0) seen += static_cast<std::size_t>(st.st_size > 0);
    }
    ::closedir(dir);
    return seen;
}

void BM_ListAndStat(benchmark::State& state) {
    const fs::path folder = archives().stores[index_of(state.range(0))].data_folder / "preventivi";
    for (auto _ : state) {
        const std::size_t seen = list_and_stat(folder);
        if (seen == 0) state.SkipWithError("no folder");
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Saving a quote the archive already holds: safe replacement of its file, then the reload.
void BM_SaveQuoteOwnNumber(benchmark::State& state) {
    DataStore& store = archives().stores.back();
    archives().wait_until_settled();
    reload_archive(store);
    Preventivo q = realistic_quote(17);
    for (auto _ : state) {
        if (!save_quote(store, q)) state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations());
}

// Saving a new quote: claiming the next number, then the reload. The new file is removed
// outside the timing, so the archive keeps its size.
void BM_SaveQuoteNewNumber(benchmark::State& state) {
    DataStore& store = archives().stores.back();
    archives().wait_until_settled();
    reload_archive(store);
    const Preventivo fresh = [] {
        Preventivo q = realistic_quote(17);
        q.numero.clear();
        return q;
    }();
    for (auto _ : state) {
        Preventivo q = fresh;
        if (!save_quote(store, q)) state.SkipWithError("save failed");
        state.PauseTiming();
        ::unlink(quote_file_path(store, q.numero).c_str());
        state.ResumeTiming();
    }
    reload_archive(store);
    state.SetItemsProcessed(state.iterations());
}

// The bare loop, an unchanged reload and the two saves of 10,000 quotes taken in turns, each
// timed on its own: the ratios of their sums hold on a machine whose speed drifts from one
// benchmark to the next. Counters: milliseconds of each, and each against the bare loop.
void BM_ReloadAndSaveAgainstListAndStat(benchmark::State& state) {
    DataStore& store = archives().stores.back();
    archives().wait_until_settled();
    reload_archive(store);
    reload_archive(store);
    const fs::path folder = store.data_folder / "preventivi";
    Preventivo own = realistic_quote(17);
    if (!save_quote(store, own)) state.SkipWithError("save failed");
    using Clock = std::chrono::steady_clock;
    Clock::duration floor{}, reload{}, save_own{}, save_new{};
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(list_and_stat(folder));
        floor += Clock::now() - start;
        start = Clock::now();
        reload_archive(store);
        reload += Clock::now() - start;
        start = Clock::now();
        if (!save_quote(store, own)) state.SkipWithError("save failed");
        save_own += Clock::now() - start;
        Preventivo fresh = own;
        fresh.numero.clear();
        start = Clock::now();
        if (!save_quote(store, fresh)) state.SkipWithError("save failed");
        save_new += Clock::now() - start;
        state.PauseTiming();
        ::unlink(quote_file_path(store, fresh.numero).c_str());
        reload_archive(store);
        state.ResumeTiming();
    }
    const auto ms = [&](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() / static_cast<double>(state.iterations());
    };
    state.counters["list_stat_ms"] = ms(floor);
    state.counters["reload_ms"] = ms(reload);
    state.counters["reload_per_floor"] = ms(reload) / ms(floor);
    state.counters["save_own_per_floor"] = ms(save_own) / ms(floor);
    state.counters["save_new_per_floor"] = ms(save_new) / ms(floor);
}

BENCHMARK(BM_ReloadArchive)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadArchiveUnchanged)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveMemory)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonParseInMemory)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonReadAndParse)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUp)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonReadAndParseCold)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpCold)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListAndStat)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveQuoteOwnNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveQuoteNewNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadAndSaveAgainstListAndStat)->Unit(benchmark::kMillisecond);

}  // namespace
