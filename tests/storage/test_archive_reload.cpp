// The archive reload that parses only changed files must give exactly what a complete
// reading of the folder gives, whatever other programs do to the files between reloads.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "storage/archivio.hpp"
#include "storage/storage_support.hpp"
#include "support/temp_dir.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using storage_support::quote;
using storage_support::rewrite_keeping_time;
using storage_support::start_in;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// What the folder holds, read from scratch.
std::vector<Preventivo> complete_reading(const fs::path& data_folder) {
    DataStore fresh;
    fresh.data_folder = data_folder;
    reload_archive(fresh);
    return fresh.quotes;
}

// One random history of changes from outside and from the program, checked step by step.
class History {
public:
    History(unsigned seed, ArchiveTimes times)
        : rng_(seed), times_(times), store_(start_in(tmp_)), folder_(store_.data_folder / "preventivi") {}

    void run(int steps) {
        for (int step = 0; step < steps; ++step) {
            const std::string what = act();
            if (!program_reloaded_) reload_archive(store_, times_);
            const auto expected = complete_reading(store_.data_folder);
            ASSERT_EQ(store_.quotes, expected) << "after step " << step << ": " << what;
            listed_ += store_.quotes.size();
            parsed_ += store_.archive_index.parsed_last;
        }
    }
    std::size_t reused() const { return listed_ > parsed_ ? listed_ - parsed_ : 0; }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    Preventivo random_quote(std::string numero) {
        static const char* kDates[] = {"2026-12-01", "2026-12-02", "2026-11-30"};
        Preventivo q = quote(std::move(numero), kDates[pick(3)], fmt::format("Cliente {}", pick(5)),
                             std::string(static_cast<std::size_t>(1 + pick(12)), static_cast<char>('a' + pick(26))));
        // Some quotes come from the program's old data folder; whether their document still
        // exists there decides how the archive shows the path.
        if (pick(3) == 0) q.pdf = (tmp_ / fmt::format("QUARNEVO_DATI/doc{}.pdf", pick(3))).string();
        return q;
    }
    std::string random_number() { return fmt::format("P{:03}", 1 + pick(12)); }

    std::vector<fs::path> quote_files() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(folder_)) out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string act() {
        program_reloaded_ = false;
        const auto files = quote_files();
        const fs::path some = files.empty() ? folder_ / "P001.json"
                                            : files[static_cast<std::size_t>(pick(static_cast<int>(files.size())))];
        // Writing weighs more than removing, so the archive grows while it changes.
        std::discrete_distribution<int> kind({4, 3, 1, 1, 1, 1, 1, 1, 1, 3, 2});
        switch (kind(rng_)) {
            case 0: {
                const auto q = random_quote(random_number());
                write_file(quote_file_path(store_, q.numero), preventivo_to_json(q).value());
                return "write " + q.numero;
            }
            case 1: {  // same size, same time: only the content differs
                if (!fs::exists(some)) return "nothing";
                std::string text = read_file(some);
                const auto at = text.find("\"oggetto\": \"");
                if (at == std::string::npos) return "nothing";
                for (auto i = at + 12; i < text.size() && text[i] != '"'; ++i)
                    text[i] = static_cast<char>('a' + (text[i] - 'a' + 1) % 26);
                rewrite_keeping_time(some, text);
                return "same-size rewrite of " + some.filename().string();
            }
            case 2: {
                const fs::path to = folder_ / (random_number() + (pick(4) == 0 ? ".bak" : ".json"));
                if (!fs::exists(some)) return "nothing";
                fs::rename(some, to);
                return "rename " + some.filename().string() + " to " + to.filename().string();
            }
            case 3:
                fs::remove(some);
                return "remove " + some.filename().string();
            case 4: {
                if (!fs::exists(some)) return "nothing";
                std::string text = read_file(some);
                if (pick(2) == 0) {
                    text.resize(text.size() / 2);
                    write_file(some, text);
                } else {
                    rewrite_keeping_time(some, std::string(text.size(), '#'));
                }
                return "damage " + some.filename().string();
            }
            case 5: {  // a file written long ago and copied in with its time kept
                if (!fs::exists(some)) return "nothing";
                const struct timespec times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
                ::utimensat(AT_FDCWD, some.c_str(), times, 0);
                return "old time on " + some.filename().string();
            }
            case 6: {
                const fs::path doc = tmp_ / fmt::format("QUARNEVO_DATI/doc{}.pdf", pick(3));
                if (fs::exists(doc)) {
                    fs::remove(doc);
                    return "remove " + doc.string();
                }
                fs::create_directories(doc.parent_path());
                write_file(doc, "%PDF");
                return "create " + doc.string();
            }
            case 7: {
                Preventivo q = random_quote(pick(2) == 0 ? "" : random_number());
                program_reloaded_ = save_quote(store_, q).has_value();
                return "save_quote " + q.numero;
            }
            case 8: {
                if (store_.quotes.empty()) return "nothing";
                const std::string numero =
                    store_.quotes[static_cast<std::size_t>(pick(static_cast<int>(store_.quotes.size())))].numero;
                program_reloaded_ = delete_quote(store_, numero).has_value();
                return "delete_quote " + numero;
            }
            case 9: {  // replaced by a new file of the same name, as a safe save elsewhere does
                const auto q = random_quote(random_number());
                const fs::path target = quote_file_path(store_, q.numero);
                write_file(folder_ / "altro.tmp", preventivo_to_json(q).value());
                fs::rename(folder_ / "altro.tmp", target);
                return "replace " + target.filename().string();
            }
            default:
                // Let the clock move on, so that unchanged files are trusted and kept.
                std::this_thread::sleep_for(times_.margin + 5ms);
                return "wait";
        }
    }

    std::mt19937 rng_;
    ArchiveTimes times_;
    TempDir tmp_;
    DataStore store_;
    fs::path folder_;
    bool program_reloaded_ = false;
    std::size_t listed_ = 0;
    std::size_t parsed_ = 0;
};

TEST(ArchiveReload, IncrementalReloadEqualsACompleteReading) {
    // This disk's own times, and times kept to 10 ms as a coarse network drive keeps them to
    // the second: there a same-size rewrite in the same tick leaves the stamp unchanged.
    const ArchiveTimes kDrives[] = {{.margin = 0ns, .granularity = 1ns}, {.margin = 10ms, .granularity = 10ms}};
    for (const ArchiveTimes& times : kDrives) {
        std::size_t reused = 0;
        for (unsigned seed = 1; seed <= 10; ++seed) {
            SCOPED_TRACE(fmt::format("seed {}, granularity {} ns", seed, times.granularity.count()));
            History h(seed, times);
            h.run(120);
            if (HasFatalFailure()) return;
            reused += h.reused();
        }
        // The histories do exercise the reuse of unchanged records.
        EXPECT_GT(reused, 2000u) << reused;
    }
}

TEST(ArchiveReload, TimesTooCloseToTheReloadAreNotTrusted) {
    TempDir tmp;
    DataStore store = start_in(tmp);
    for (int n = 1; n <= 5; ++n) storage_support::put_quote(store, quote(fmt::format("P{:03}", n)));

    // Files written a moment ago are read again by every reload inside the margin...
    reload_archive(store);
    reload_archive(store);
    EXPECT_EQ(store.archive_index.parsed_last, 5u);
    // ...and trusted once their times are safely older than the reload that read them.
    reload_archive(store, {.margin = 0ns});
    std::this_thread::sleep_for(20ms);
    reload_archive(store, {.margin = 0ns});
    std::this_thread::sleep_for(20ms);
    reload_archive(store, {.margin = 0ns});
    EXPECT_EQ(store.archive_index.parsed_last, 0u);
    EXPECT_EQ(store.quotes.size(), 5u);
}

TEST(ArchiveReload, RecordsChangedOutsideTheArchiveAreReadAgain) {
    TempDir tmp;
    DataStore store = start_in(tmp);
    storage_support::put_quote(store, quote("P001"));
    reload_archive(store, {.margin = 0ns});
    std::this_thread::sleep_for(20ms);
    reload_archive(store, {.margin = 0ns});

    // A caller that grew the list, or a copy of the store, cannot reuse the old positions.
    store.quotes.push_back(quote("X"));
    reload_archive(store, {.margin = 0ns});
    EXPECT_EQ(store.quotes, complete_reading(store.data_folder));
    DataStore copy = store;
    reload_archive(copy, {.margin = 0ns});
    EXPECT_EQ(copy.quotes, complete_reading(store.data_folder));
}

TEST(ArchiveReload, AQuoteWithoutDateIsReadAgainOnAnotherDay) {
    TempDir tmp;
    DataStore store = start_in(tmp);
    write_file(store.data_folder / "preventivi" / "P001.json", R"({"numero": "P001"})");
    std::this_thread::sleep_for(20ms);
    reload_archive(store, {.margin = 0ns});
    reload_archive(store, {.margin = 0ns});
    ASSERT_EQ(store.archive_index.parsed_last, 0u);
    ASSERT_EQ(store.quotes.at(0).data, today_iso());

    // As if the program had read the folder on an earlier day: the date it filled in then
    // must become today's, as a reading from scratch gives it.
    store.quotes[0].data = "2020-02-02";
    store.archive_index.today = "2020-02-02";
    reload_archive(store, {.margin = 0ns});
    EXPECT_EQ(store.quotes, complete_reading(store.data_folder));
}

}  // namespace
}  // namespace tavolinex
