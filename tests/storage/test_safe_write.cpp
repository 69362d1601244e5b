// Safe replacement and claiming of data files, with real faults: a file where a folder
// should be, a folder nobody may write into, and a file-size limit in a child process.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "storage/archivio.hpp"
#include "storage/safe_write.hpp"
#include "storage/storage_support.hpp"
#include "support/child.hpp"
#include "support/temp_dir.hpp"
#include "util/files.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using storage_support::names_in;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Comparing against this whole message makes a test check both the file named and the exact system
// error.
std::string save_message(const fs::path& target, int err) {
    return "non riesco a salvare " + target.string() + " (" + os_error_text(err) + ")";
}

TEST(SafeWrite, ReplacesTheWholeFileAndLeavesNoTemporary) {
    TempDir tmp;
    const fs::path target = tmp / "clienti.json";
    ASSERT_TRUE(replace_file_safely(target, "[]").has_value());
    EXPECT_EQ(read_file(target), "[]");
    // An old temporary must neither block the next save nor outlive it: the final listing allows
    // clienti.json alone.
    write_file(tmp / "clienti.tmp", "left over by a crash");
    // Going from 100000 bytes down to 2 would leave a tail of x if the new text were laid over the
    // old without cutting it.
    const std::string bigger(100000, 'x');
    ASSERT_TRUE(replace_file_safely(target, bigger).has_value());
    ASSERT_TRUE(replace_file_safely(target, "{}").has_value());
    EXPECT_EQ(read_file(target), "{}");
    EXPECT_EQ(names_in(tmp.path()), std::set<std::string>{"clienti.json"});
}

TEST(SafeWrite, FailureLeavesTheTargetAndNamesIt) {
    TempDir tmp;
    write_file(tmp / "file", "plain");
    fs::create_directories(tmp / "dir.json" / "inside");
    struct Case {
        fs::path target;
        int error;
    };
    // The first two targets have no usable parent folder. The third has one, but its own name is
    // taken by a folder that is not empty and must keep its contents.
    std::vector<Case> cases = {
        {tmp / "file" / "impostazioni.json", ENOTDIR},
        {tmp / "missing" / "impostazioni.json", ENOENT},
        {tmp / "dir.json", EISDIR},  // the rename over a folder fails
    };
    // This folder refuses new files even to root, for whom ordinary permission bits would not
    // cause a failure. It is added only where the system has it.
    if (fs::exists("/sys/kernel")) cases.push_back({"/sys/kernel/impostazioni.json", EACCES});
    for (const auto& c : cases) {
        auto r = replace_file_safely(c.target, "{}");
        ASSERT_FALSE(r.has_value()) << c.target;
        EXPECT_EQ(r.error(), save_message(c.target, c.error));
    }
    EXPECT_EQ(read_file(tmp / "file"), "plain");
    EXPECT_TRUE(fs::is_directory(tmp / "dir.json" / "inside"));
    // The listing also shows that the failed saves left no temporary here and did not create the
    // folder "missing".
    EXPECT_EQ(names_in(tmp.path()), (std::set<std::string>{"dir.json", "file"}));
}

// The sibling programs know the ".tmp" name, so another user of a shared drive may leave a
// link there: the save must neither write through it nor turn the data file into a link.
TEST(SafeWrite, LinkAtTheTemporaryNameIsNotFollowed) {
    struct Case {
        const char* what;
        fs::path link_to;  // relative to the folder
    };
    // Following the link would damage an existing file in the first and third cases, and create
    // nuovo.json in the second.
    const Case cases[] = {
        {"a link to another file", "altrove.json"},
        {"a dangling link", "nuovo.json"},
        {"a link into another folder", "altro/clienti.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        write_file(tmp / "altrove.json", "non toccare");
        write_file(tmp / "altro" / "clienti.json", "nemmeno questo");
        DataStore store = storage_support::start_in(tmp);
        const fs::path target = store.data_folder / "clienti.json";
        write_file(target, "[]");
        // The link can be placed only after the store has started, since the store says where its
        // data folder is.
        fs::create_symlink(tmp.path() / c.link_to, store.data_folder / "clienti.tmp");

        Cliente anna;
        anna.nome = "Anna";
        ASSERT_TRUE(upsert_customer(store, anna).has_value());
        EXPECT_EQ(read_file(tmp / "altrove.json"), "non toccare");
        EXPECT_EQ(read_file(tmp / "altro" / "clienti.json"), "nemmeno questo");
        EXPECT_FALSE(fs::exists(tmp / "nuovo.json"));
        // The entry itself is examined, without following links; a plain check would also accept a
        // link that leads to a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
        EXPECT_NE(read_file(target).find("\"Anna\""), std::string::npos);
        // Here too the entry itself counts: a plain existence check says false for a dangling
        // link, so one left behind would go unnoticed.
        EXPECT_FALSE(fs::exists(fs::symlink_status(store.data_folder / "clienti.tmp")));
    }
}

// Runs `save` in a child whose files may not grow past a few kilobytes, as on a full disk,
// and returns its message ("" on success).
std::string save_with_size_limit(const std::function<Outcome()>& save) {
    // Only the returned text and the files on disk come back from the child; what the save changes
    // in memory stays there. The limit does not touch the test's own process either.
    return testing_support::with_file_size_limit(4096, [&] {
        const Outcome r = save();
        return r ? std::string() : r.error();
    });
}

TEST(SafeWrite, FileSizeLimitKeepsEveryOldFileIntact) {
    TempDir tmp;
    DataStore store = storage_support::start_in(tmp);
    // At 20000 bytes this text alone exceeds the 4096-byte limit, so whichever record carries it
    // cannot be written whole.
    const std::string big(20000, 'x');
    Cliente anna;
    anna.id = 1;
    anna.nome = "Anna";
    ASSERT_TRUE(upsert_customer(store, anna).has_value());
    Preventivo archived = storage_support::quote("P001");
    ASSERT_TRUE(save_quote(store, archived).has_value());
    const fs::path folder = store.data_folder / "preventivi";

    struct Case {
        fs::path target;  // the file the message must name
        std::function<Outcome()> save;
    };
    // Each save changes its own copy of the store, so the long text never enters `store` and the
    // last check can save its small settings under the same limit.
    const Case cases[] = {
        {store.data_folder / "impostazioni.json",
         [&] {
             DataStore s = store;
             s.settings.note_fisse = big;
             return save_settings(s);
         }},
        {store.data_folder / "clienti.json",
         [&] {
             DataStore s = store;
             s.customers[0].note = big;
             return save_customers(s);
         }},
        {folder / "P001.json",  // replacing the quote's own file
         [&] {
             DataStore s = store;
             Preventivo q = archived;
             q.note = big;
             return save_quote(s, q);
         }},
        {folder / "P002.json",  // claiming a new number
         [&] {
             // The quote has no number yet. P001 is taken, so the save tries P002, and the message
             // must name that file although the caller never mentioned it.
             DataStore s = store;
             Preventivo q = storage_support::quote("");
             q.note = big;
             return save_quote(s, q);
         }},
    };
    for (const auto& c : cases) {
        // A missing file and an empty one both read as "" here. Comparing the folder's names as
        // well tells them apart, so a failed claim that left an empty P002.json would be caught.
        const std::string before = fs::exists(c.target) ? read_file(c.target) : "";
        const auto files_before = names_in(c.target.parent_path());
        // The error must be the one for a file grown too large, which shows that the save failed
        // on the limit and not for some other reason.
        EXPECT_EQ(save_with_size_limit(c.save), save_message(c.target, EFBIG));
        EXPECT_EQ(fs::exists(c.target) ? read_file(c.target) : "", before) << c.target;
        EXPECT_EQ(names_in(c.target.parent_path()), files_before) << c.target;
    }
    // Below the limit the same child saves fine.
    EXPECT_EQ(save_with_size_limit([&] { return save_settings(store); }), "");
}

// A claim has three outcomes: true when the name was free and is now ours, false when it was
// taken, and an error when the file could not be made. Each listed method must give the same
// answers.
TEST(SafeWrite, ClaimingANameNeverReplacesAFile) {
    using storage::ClaimMethod;
    for (ClaimMethod method :
         {ClaimMethod::Best, ClaimMethod::Link, ClaimMethod::RenameNoReplace, ClaimMethod::CreateExclusive}) {
        TempDir tmp;
        const fs::path target = tmp / "P001.json";
        auto first = storage::claim_new_file(target, "ours", method);
        ASSERT_TRUE(first.has_value()) << first.error();
        EXPECT_TRUE(*first);
        auto second = storage::claim_new_file(target, "theirs", method);
        ASSERT_TRUE(second.has_value()) << second.error();
        // A taken name is an ordinary answer, not an error, and the first text must still be
        // there: "theirs" may not replace "ours".
        EXPECT_FALSE(*second);
        EXPECT_EQ(read_file(target), "ours");

        // A missing folder has to come back as an error. Answering false would tell the caller
        // that the name is in use, when no file could be made there at all.
        const fs::path nowhere = tmp / "missing" / "P001.json";
        auto failed = storage::claim_new_file(nowhere, "x", method);
        ASSERT_FALSE(failed.has_value());
        EXPECT_EQ(failed.error(), save_message(nowhere, ENOENT));
        // One name in the listing means that neither the refused claim nor the failed one left a
        // temporary. The number printed on failure tells which method was running.
        EXPECT_EQ(names_in(tmp.path()), std::set<std::string>{"P001.json"}) << static_cast<int>(method);
    }
}

}  // namespace
}  // namespace tavolinex
