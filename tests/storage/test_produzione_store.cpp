// The production file on a data folder shared by two computers: each change is made to what
// is on disk, other records changed elsewhere are kept, the same record changed elsewhere is
// never overwritten and the second writer is told.

#include "storage/produzione_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include <fmt/format.h>

#include "support/temp_dir.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

ChangeResult set_state(ProductionStore& s, const std::string& numero, JobState state) {
    return change_production(s, change::Job{numero}, [&](Produzione& p) {
        Lavoro* l = find_job(p, numero);
        if (l == nullptr) {
            p.lavori.push_back(Lavoro{numero, "2027-01-10", JobState::DaFare, 0, ""});
            l = &p.lavori.back();
        }
        l->stato = state;
    });
}

JobState state_on_disk(const fs::path& folder, const std::string& numero) {
    const auto p = produzione_from_json(read_file(folder / kProductionFile));
    EXPECT_TRUE(p);
    const Lavoro* l = p ? find_job(*p, numero) : nullptr;
    EXPECT_NE(l, nullptr) << numero;
    return l ? l->stato : JobState::DaFare;
}

bool is_conflict(const ChangeResult& r) {
    return !r && std::holds_alternative<Conflict>(r.error());
}

TEST(ProductionStore, MissingFileIsAnEmptyProductionAndTheFirstChangeWritesIt) {
    TempDir dir;
    ProductionStore s = load_production(dir.path());
    EXPECT_EQ(s.current, Produzione{});
    EXPECT_TRUE(s.load_problem.empty());
    ASSERT_TRUE(set_state(s, "P001", JobState::InMacchina));
    EXPECT_EQ(state_on_disk(dir.path(), "P001"), JobState::InMacchina);
    EXPECT_EQ(load_production(dir.path()).current, s.current);
}

TEST(ProductionStore, TwoComputersChangingDifferentJobsLoseNothing) {
    TempDir dir;
    ProductionStore first = load_production(dir.path());
    ProductionStore second = load_production(dir.path());

    ASSERT_TRUE(set_state(first, "P001", JobState::InMacchina));
    // The second computer has not seen that write; its change of another job keeps it.
    ASSERT_TRUE(set_state(second, "P002", JobState::Pronto));
    EXPECT_EQ(state_on_disk(dir.path(), "P001"), JobState::InMacchina);
    EXPECT_EQ(state_on_disk(dir.path(), "P002"), JobState::Pronto);
    // ... and it now shows the first computer's change.
    ASSERT_NE(find_job(second.current, "P001"), nullptr);
    EXPECT_EQ(find_job(second.current, "P001")->stato, JobState::InMacchina);

    // The first computer sees the second's change when it looks again.
    EXPECT_TRUE(refresh_production(first));
    EXPECT_EQ(first.current, second.current);
    EXPECT_FALSE(refresh_production(first));  // nothing new since
}

TEST(ProductionStore, TheSameJobChangedOnTwoComputersIsNeverOverwrittenUnseen) {
    TempDir dir;
    ProductionStore first = load_production(dir.path());
    ASSERT_TRUE(set_state(first, "P001", JobState::DaFare));
    ProductionStore second = load_production(dir.path());

    ASSERT_TRUE(set_state(first, "P001", JobState::InMacchina));
    // The second computer still shows "Da fare" and asks for "Pronto": refused, and told.
    const ChangeResult refused = set_state(second, "P001", JobState::Pronto);
    ASSERT_TRUE(is_conflict(refused));
    EXPECT_NE(change_error_text(refused.error()).find("Un altro computer ha appena cambiato il lavoro P001"),
              std::string::npos);
    EXPECT_EQ(state_on_disk(dir.path(), "P001"), JobState::InMacchina);
    // It now shows the other's version, and a change made knowingly goes through.
    EXPECT_EQ(find_job(second.current, "P001")->stato, JobState::InMacchina);
    ASSERT_TRUE(set_state(second, "P001", JobState::Pronto));
    EXPECT_EQ(state_on_disk(dir.path(), "P001"), JobState::Pronto);

    // Machines and settings are records of their own in the same way.
    ProductionStore third = load_production(dir.path());
    ASSERT_TRUE(change_production(first, change::Machines{}, [](Produzione& p) { p.macchine = {Macchina{.id = 1}}; }));
    EXPECT_TRUE(is_conflict(
        change_production(third, change::Machines{}, [](Produzione& p) { p.macchine = {Macchina{.id = 7}}; })));
    ASSERT_TRUE(
        change_production(third, change::Settings{}, [](Produzione& p) { p.impostazioni.giorni_consegna = 3; }));
    const auto disk = produzione_from_json(read_file(dir / kProductionFile));
    ASSERT_TRUE(disk);
    EXPECT_EQ(disk->macchine.at(0).id, 1u);
    EXPECT_EQ(disk->impostazioni.giorni_consegna, 3u);
    EXPECT_EQ(disk->lavori.size(), 1u);
}

TEST(ProductionStore, ALockHeldElsewhereIsWaitedForAndAStaleOneTakenOver) {
    TempDir dir;
    ProductionStore s = load_production(dir.path());
    ASSERT_TRUE(set_state(s, "P001", JobState::DaFare));
    EXPECT_FALSE(fs::exists(dir / kProductionLock)) << "the lock goes with the change";
    const std::string before = read_file(dir / kProductionFile);

    // Another computer is between its reading and its writing.
    write_file(dir / kProductionLock, "4242\n");
    s.lock_wait = std::chrono::milliseconds(0);
    const ChangeResult busy = set_state(s, "P001", JobState::Pronto);
    ASSERT_FALSE(busy);
    EXPECT_FALSE(is_conflict(busy));
    EXPECT_NE(change_error_text(busy.error()).find("un altro computer lo sta scrivendo"), std::string::npos);
    EXPECT_EQ(read_file(dir / kProductionFile), before);
    EXPECT_TRUE(fs::exists(dir / kProductionLock)) << "someone else's lock is left alone";

    // A lock left by a computer that stopped halfway is taken over.
    fs::last_write_time(dir / kProductionLock, fs::file_time_type::clock::now() - std::chrono::minutes(5));
    ASSERT_TRUE(set_state(s, "P001", JobState::Pronto));
    EXPECT_EQ(state_on_disk(dir.path(), "P001"), JobState::Pronto);
    EXPECT_FALSE(fs::exists(dir / kProductionLock));
}

TEST(ProductionStore, TwoComputersWritingAtTheSameTimeLoseNoChange) {
    TempDir dir;
    constexpr int kEach = 40;
    const auto computer = [&](char name, int& refused) {
        ProductionStore s = load_production(dir.path());
        s.lock_wait = std::chrono::seconds(20);
        for (int i = 0; i < kEach; ++i)
            if (!set_state(s, fmt::format("{}{:02}", name, i), JobState::InMacchina)) ++refused;
    };
    int refused_a = 0, refused_b = 0;
    std::thread a(computer, 'A', std::ref(refused_a));
    std::thread b(computer, 'B', std::ref(refused_b));
    a.join();
    b.join();
    EXPECT_EQ(refused_a + refused_b, 0);
    const auto disk = produzione_from_json(read_file(dir / kProductionFile));
    ASSERT_TRUE(disk);
    EXPECT_EQ(disk->lavori.size(), 2u * kEach);
}

TEST(ProductionStore, ADamagedFileIsPutAsideNotLost) {
    TempDir dir;
    write_file(dir / kProductionFile, "{\"lavori\": [ scritto a mano");
    ProductionStore s = load_production(dir.path());
    EXPECT_NE(s.load_problem.find("danneggiato"), std::string::npos);
    ASSERT_TRUE(set_state(s, "P001", JobState::Pronto));
    EXPECT_EQ(read_file(dir / "produzione_danneggiato.json"), "{\"lavori\": [ scritto a mano");
    EXPECT_EQ(state_on_disk(dir.path(), "P001"), JobState::Pronto);
    EXPECT_TRUE(s.load_problem.empty());
}

TEST(ProductionStore, AFolderThatCannotBeWrittenReportsAndKeepsTheShownState) {
    TempDir dir;
    write_file(dir / "un_file", "non una cartella");
    ProductionStore s = load_production(dir / "un_file");
    const ChangeResult r = set_state(s, "P001", JobState::Pronto);
    ASSERT_FALSE(r);
    EXPECT_FALSE(is_conflict(r));
    EXPECT_NE(change_error_text(r.error()).find("produzione.json"), std::string::npos) << change_error_text(r.error());
    EXPECT_EQ(s.current, Produzione{});
    // A folder where the file should be is not replaced either.
    fs::create_directories(dir / "dati" / kProductionFile);
    ProductionStore t = load_production(dir / "dati");
    EXPECT_FALSE(set_state(t, "P001", JobState::Pronto));
    EXPECT_TRUE(fs::is_directory(dir / "dati" / kProductionFile));
}

}  // namespace
}  // namespace tavolinex
