// invii.json: read leniently, written safely, and shared by several computers.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include <fmt/format.h>

#include "storage/invii.hpp"
#include "support/temp_dir.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// The first check compares whole structs after a round trip; the table then gives damaged texts
// with the memory that must survive each.
TEST(SendMemory, ReadsWhatItWritesAndSkipsOnlyTheBadValues) {
    SendMemory m;
    m.giorni_sollecito = 12;
    m.stampa["BANCO"] = {"HP_Laser", 3};
    m.inviati["P001"] = "2026-12-01";
    // A quote and a newline inside the key make the round trip fail unless the writer escapes
    // keys.
    m.inviati["P\"02\n"] = "2026-12-02";
    EXPECT_EQ(parse_send_memory(send_memory_text(m)), m);

    struct Case {
        const char* text;
        SendMemory expected;
    };
    SendMemory kept;
    kept.inviati["P001"] = "2026-12-01";
    // Damage to the text as a whole (empty, not JSON, an array at the root, a repeated key) gives
    // the starting values. Damage to one value costs only that value: days of 0, -4 or 1.5 fall
    // back, "ieri" and 5 are dropped as dates, and P001 beside them is kept.
    const Case cases[] = {
        {"", SendMemory{}},
        {"non è json", SendMemory{}},
        {"[1,2]", SendMemory{}},
        {R"({"giorni_sollecito": 7, "giorni_sollecito": 9})", SendMemory{}},  // a key given twice
        {R"({"giorni_sollecito": 0, "inviati": {"P001": "2026-12-01", "P002": "ieri", "P003": 5}})", kept},
        {R"({"giorni_sollecito": -4, "stampa": [1], "inviati": {"P001": "2026-12-01"}})", kept},
        {R"({"giorni_sollecito": 1.5, "stampa": {"X": 3}, "inviati": {"P001": "2026-12-01"}, "nuovo": 1})", kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_send_memory(c.text), c.expected);
    }
    // Inside a printer entry each value falls back alone: name 7 becomes "", 500 copies become 1,
    // and the entry PC itself stays.
    SendMemory printer;
    printer.stampa["PC"] = {"", 1};
    EXPECT_EQ(parse_send_memory(R"({"stampa": {"PC": {"stampante": 7, "copie": 500}}})"), printer);
}

TEST(SendMemory, AChangeIsAppliedToTheFileAsItIsOnDisk) {
    TempDir dir;
    const fs::path file = send_memory_file(dir.path());
    // Another computer wrote its day and a key of a newer version since this one last read.
    write_file(file, R"({"inviati": {"P001": "2026-11-30"}, "chiave_nuova": {"a": 1}})");
    // The callback adds only P002, so P001 can reach the result only by being read from disk
    // within this call.
    auto written = update_send_memory(dir.path(), [](SendMemory& m) { m.inviati["P002"] = "2026-12-01"; });
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(written->inviati.size(), 2u);
    const std::string text = read_file(file);
    EXPECT_NE(text.find("\"P001\": \"2026-11-30\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"P002\": \"2026-12-01\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"chiave_nuova\""), std::string::npos) << text;
    // Nothing is left beside it.
    int files = 0;
    // A lock or temporary left behind would be a second regular file and raise the count above 1.
    for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST(SendMemory, AFileChangedWhileWritingIsReadAgainAndNotOverwritten) {
    TempDir dir;
    const fs::path file = send_memory_file(dir.path());
    int calls = 0;
    // The callback can run more than once per update, so it must be repeatable; setting a date
    // under a fixed key is. The file is written only on the first call, or every retry would find
    // it changed again.
    auto written = update_send_memory(dir.path(), [&](SendMemory& m) {
        // The other computer writes just while this one prepares its own change.
        if (calls++ == 0) write_file(file, R"({"inviati": {"P007": "2026-10-10"}, "giorni_sollecito": 3})");
        m.inviati["P008"] = "2026-12-24";
    });
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(calls, 2) << "the change was made again on the file as the other computer left it";
    const SendMemory on_disk = parse_send_memory(read_file(file));
    EXPECT_EQ(on_disk.inviati.at("P007"), "2026-10-10");
    EXPECT_EQ(on_disk.inviati.at("P008"), "2026-12-24");
    EXPECT_EQ(on_disk.giorni_sollecito, 3u);
}

// The two threads use distinct keys, A00 to A59 and B00 to B59, so one update overwriting another
// shows as fewer than 120 marks.
TEST(SendMemory, TwoComputersMarkingAtTheSameTimeLoseNoMark) {
    TempDir dir;
    constexpr int kEach = 60;
    const auto computer = [&](char name, int& refused) {
        for (int i = 0; i < kEach; ++i)
            if (!update_send_memory(dir.path(), [&](SendMemory& m) { m.inviati[fmt::format("{}{:02}", name, i)] = "2027-01-02"; }))
                ++refused;
    };
    int refused_a = 0, refused_b = 0;
    // Each thread counts refusals in its own variable, read only after the joins, so the counters
    // need no locking.
    std::thread a(computer, 'A', std::ref(refused_a));
    std::thread b(computer, 'B', std::ref(refused_b));
    a.join();
    b.join();
    EXPECT_EQ(refused_a + refused_b, 0);
    EXPECT_EQ(read_send_memory(dir.path()).inviati.size(), 2u * kEach);
}

TEST(SendMemory, AFolderThatCannotBeWrittenGivesTheSaveMessage) {
    TempDir dir;
    // A plain file stands where the folder should be, so reading and writing both fail whatever
    // the user's permissions.
    write_file(dir / "non_cartella", "x");
    const fs::path data = dir / "non_cartella";
    auto written = update_send_memory(data, [](SendMemory& m) { m.giorni_sollecito = 9; });
    ASSERT_FALSE(written);
    // Searching back from position 0 can match only at the start, so this tests a prefix and
    // leaves the system's reason open.
    EXPECT_EQ(written.error().rfind("non riesco a salvare " + send_memory_file(data).string() + " (", 0), 0u)
        << written.error();
    // Unreadable: the starting values.
    EXPECT_EQ(read_send_memory(data), SendMemory{});
}

}  // namespace
}  // namespace tavolinex
