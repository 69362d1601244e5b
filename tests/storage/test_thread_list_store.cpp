// fili.json on a data folder shared by the shop's computers: threads added at the same moment
// by two of them are all kept, a damaged file is put aside, a file that cannot be written
// changes nothing.

#include "storage/thread_list_store.hpp"

#include <gtest/gtest.h>

#include "threads/print.hpp"

#include <thread>

#include <fmt/format.h>

#include "support/child.hpp"
#include "support/temp_dir.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Threads from here differ only in brand and code, so a test that needs a replacement changes the
// name itself.
ShopThread numbered(const std::string& marca, int code) {
    return ShopThread{marca, std::to_string(code), "Filo", {1, 2, 3}};
}

// Each addition has to read the list, merge its thread and write the list back as one step. If the
// two computers interleaved, one would write back a list without the other's thread and the final
// count would fall below 60.
TEST(ThreadListStore, TwoComputersAddingThreadsAtOnceKeepBoth) {
    TempDir dir;
    constexpr int kEach = 30;
    // Each thread counts refusals in its own variable, and the two are added only after the joins,
    // so nothing is shared between them but the folder.
    const auto computer = [&](const std::string& brand, int& refused) {
        for (int i = 0; i < kEach; ++i) {
            const ShopThread one[] = {numbered(brand, i)};
            if (!add_to_thread_list(dir.path(), one, storage::LockTimes{std::chrono::seconds(20)})) ++refused;
        }
    };
    int refused_a = 0, refused_b = 0;
    std::thread a(computer, "Madeira", std::ref(refused_a));
    std::thread b(computer, "Gunold", std::ref(refused_b));
    a.join();
    b.join();
    EXPECT_EQ(refused_a + refused_b, 0);
    const ThreadListFile on_disk = read_thread_list(dir.path());
    EXPECT_EQ(on_disk.problem, "");
    EXPECT_EQ(on_disk.threads.size(), 2u * kEach);
}

// The function is given only the folder, so the Gunold thread can survive the last addition only
// if the file is read again at that moment.
TEST(ThreadListStore, AnAdditionReadsTheFileAgainAndTellsWhatItAddedAndReplaced) {
    TempDir dir;
    EXPECT_EQ(read_thread_list(dir.path()).threads, std::vector<ShopThread>{}) << "no file: an empty list";
    const ShopThread first[] = {numbered("Madeira", 1), numbered("Madeira", 2)};
    ASSERT_TRUE(add_to_thread_list(dir.path(), first));
    // Another computer's write, which this one never read.
    ASSERT_TRUE(add_to_thread_list(dir.path(), std::vector<ShopThread>{numbered("Gunold", 7)}));
    ShopThread changed = numbered("Madeira", 2);
    changed.nome = "Rosso";
    // One thread already in the list under a new name and one that is new, so both counters must
    // end at 1.
    const ShopThread second[] = {changed, numbered("Madeira", 3)};
    const auto added = add_to_thread_list(dir.path(), second);
    ASSERT_TRUE(added) << added.error();
    EXPECT_EQ(added->added, 1u);
    EXPECT_EQ(added->replaced, 1u);
    EXPECT_EQ(added->note, "");
    // Gunold 7 comes first although it was added after the Madeira threads: the list is kept in
    // order, not in the sequence of the additions.
    const std::vector<ShopThread> expected{numbered("Gunold", 7), numbered("Madeira", 1), changed,
                                           numbered("Madeira", 3)};
    EXPECT_EQ(added->threads, expected);
    EXPECT_EQ(read_thread_list(dir.path()).threads, expected);
    EXPECT_FALSE(fs::exists(dir / "fili.lock"));
}

// Reading only reports the damage and gives an empty list; the addition is what moves the file
// aside and says so in its note.
TEST(ThreadListStore, ADamagedFileIsPutAsideNotLost) {
    TempDir dir;
    write_file(dir / kThreadListFile, "[{\"marca\": \"Madeira\", scritto a mano");
    const ThreadListFile read = read_thread_list(dir.path());
    EXPECT_EQ(read.threads, std::vector<ShopThread>{});
    EXPECT_NE(read.problem.find("danneggiato"), std::string::npos) << read.problem;

    const auto added = add_to_thread_list(dir.path(), std::vector<ShopThread>{numbered("Madeira", 1)});
    ASSERT_TRUE(added) << added.error();
    EXPECT_EQ(added->note, "Il vecchio elenco dei fili era danneggiato: è stato messo da parte come fili_danneggiato.json.");
    EXPECT_EQ(read_file(dir / "fili_danneggiato.json"), "[{\"marca\": \"Madeira\", scritto a mano");
    // Nothing is recovered from the damaged text: the new list holds just the thread added now.
    EXPECT_EQ(read_thread_list(dir.path()).threads, std::vector<ShopThread>{numbered("Madeira", 1)});
}

// Three obstacles in turn: a folder in the file's place, a file in the data folder's place, and a
// write that is cut short.
TEST(ThreadListStore, AFileThatCannotBeReadOrWrittenIsLeftAsItIs) {
    TempDir dir;
    const std::vector<ShopThread> one{numbered("Madeira", 1)};
    // A folder where the file should be: not readable as a list, and not replaced.
    fs::create_directories(dir / "dati" / kThreadListFile);
    EXPECT_NE(read_thread_list(dir / "dati").problem, "");
    EXPECT_FALSE(add_to_thread_list(dir / "dati", one));
    EXPECT_TRUE(fs::is_directory(dir / "dati" / kThreadListFile));

    // A data folder that is a file.
    write_file(dir / "un_file", "non una cartella");
    const auto refused = add_to_thread_list(dir / "un_file", one);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("fili"), std::string::npos) << refused.error();

    // A disk that is full: the list on disk stays whole.
    ASSERT_TRUE(add_to_thread_list(dir.path(), one));
    // Taken while the list holds one thread, to be compared byte for byte after the failed write.
    const std::string before = read_file(dir / kThreadListFile);
    std::vector<ShopThread> many;
    // Brand and name alone take 10 characters per thread, so 2000 threads need over 20,000 bytes,
    // far past the 4096 allowed below.
    for (int i = 0; i < 2000; ++i) many.push_back(numbered("Gunold", i));
    // The limit is set in a child process, so this process and the later tests keep theirs. The
    // result travels back as text, because a failed check inside the child would not count here.
    const std::string outcome = testing_support::in_child(
        [] {
            // A write past this limit raises SIGXFSZ, which would end the child. With the signal
            // ignored the write returns an error instead, and add_to_thread_list can report it.
            const rlimit small{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &small);
            ::signal(SIGXFSZ, SIG_IGN);
        },
        [&] {
            const auto r = add_to_thread_list(dir.path(), many);
            return r ? std::string("scritto") : r.error();
        });
    // Also fails on "scritto" or "child failed", so neither a successful write nor a crash passes
    // for a refusal.
    EXPECT_NE(outcome.find("non riesco a salvare"), std::string::npos) << outcome;
    // Writing straight over the list would leave it cut off at the limit, so this holds only if
    // the old file stays in place until the new one is complete.
    EXPECT_EQ(read_file(dir / kThreadListFile), before);
}

}  // namespace
}  // namespace tavolinex
