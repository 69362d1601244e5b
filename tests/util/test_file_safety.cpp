// The file-safety module behind every write: names never replaced, links never followed,
// and the real cause of a write cut short by a file-size limit.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/child.hpp"
#include "support/temp_dir.hpp"
#include "util/file_safety.hpp"
#include "util/files.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;
using Names = std::set<std::string>;

// Lists one level only, dot files included, so a forgotten temporary shows up in a comparison. The
// set removes the dependence on directory order, which is unspecified.
Names names_in(const fs::path& folder) {
    Names names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// What stands under a name, told apart without following links.
std::string what_is(const fs::path& p) {
    // Plain status would follow a link and report its target, and a dangling link would look like
    // nothing at all. A missing name does not throw here; it falls through to the last return.
    const auto st = fs::symlink_status(p);
    if (fs::is_symlink(st)) return "link to " + fs::read_symlink(p).string();
    if (fs::is_directory(st)) return "folder";
    if (fs::is_regular_file(st)) return "file " + read_file(p);
    return "nothing";
}

// The kinds of entry another program may have left under a name we want.
struct Occupant {
    const char* what;
    // Creates the entry at the first path. The second path is used only by the links: one points
    // at it, the other at a name beside it that does not exist.
    std::function<void(const fs::path& at, const fs::path& elsewhere)> plant;
};
const std::vector<Occupant>& occupants() {
    static const std::vector<Occupant> all = {
        {"a file", [](const fs::path& at, const fs::path&) { write_file(at, "theirs"); }},
        {"a folder", [](const fs::path& at, const fs::path&) { fs::create_directories(at / "inside"); }},
        {"a link to a file", [](const fs::path& at, const fs::path& elsewhere) { fs::create_symlink(elsewhere, at); }},
        {"a dangling link",
         [](const fs::path& at, const fs::path& elsewhere) {
             fs::create_symlink(elsewhere.parent_path() / "missing", at);
         }},
    };
    return all;
}

TEST(FileSafety, RenameWithoutReplacingRefusesEveryTakenName) {
    using file_safety::NoReplace;
    // Each way is forced in turn, so all must give the same answer: EEXIST for a taken name, with
    // both sides left as they were.
    for (const NoReplace way : {NoReplace::Best, NoReplace::RenameFlag, NoReplace::Link, NoReplace::Placeholder}) {
        SCOPED_TRACE(static_cast<int>(way));
        for (const auto& occupant : occupants()) {
            SCOPED_TRACE(occupant.what);
            // A refused rename leaves the occupant in place, so each one gets a fresh folder.
            TempDir tmp;
            write_file(tmp / "elsewhere", "not to be touched");
            write_file(tmp / "ours", "ours");
            occupant.plant(tmp / "name", tmp / "elsewhere");
            // The text holds the kind of entry plus the link target or file content, so one
            // comparison later detects a replaced, retargeted or rewritten entry. For a folder it
            // shows only that it is still a folder.
            const std::string before = what_is(tmp / "name");

            const auto r = file_safety::rename_no_replace(tmp / "ours", tmp / "name", way);
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error(), EEXIST);
            EXPECT_EQ(what_is(tmp / "name"), before);
            EXPECT_EQ(read_file(tmp / "ours"), "ours");
            EXPECT_EQ(read_file(tmp / "elsewhere"), "not to be touched");
        }
        TempDir tmp;
        write_file(tmp / "ours", "ours");
        ASSERT_TRUE(file_safety::rename_no_replace(tmp / "ours", tmp / "name", way).has_value());
        // With a free name the folder must end with that single entry: the old name is gone and no
        // helper file remains.
        EXPECT_EQ(names_in(tmp.path()), Names{"name"});
        EXPECT_EQ(read_file(tmp / "name"), "ours");
    }
}

// Across file systems a move becomes a copy; it must refuse a taken name just the same and
// leave nothing half-made behind.
TEST(FileSafety, MoveWithoutReplacingAlsoAcrossFileSystems) {
    TempDir tmp;
    std::vector<fs::path> destinations{tmp / "dest"};
    // mkdtemp replaces the X characters in place, so the template must be a writable string;
    // afterwards it holds the real path.
    std::string other_tmpl = "/dev/shm/tavolinex-test-XXXXXX";
    struct stat here {
    }, there{};
    std::optional<fs::path> other;
    if (fs::is_directory("/dev/shm") && mkdtemp(other_tmpl.data())) {
        other = other_tmpl;
        // Only differing device numbers prove that a plain rename cannot work between the two
        // folders. On equal numbers the second destination would just repeat the first case, so it
        // is left out.
        if (::stat(tmp.path().c_str(), &here) == 0 && ::stat(other->c_str(), &there) == 0 &&
            here.st_dev != there.st_dev)
            destinations.push_back(*other);
    }
    // Removes the extra folder even when an ASSERT returns early or the folder was not used as a
    // destination. The error_code overload keeps a failed removal from throwing out of the
    // destructor.
    struct Cleanup {
        std::optional<fs::path> p;
        ~Cleanup() {
            std::error_code ec;
            if (p) fs::remove_all(*p, ec);
        }
    } cleanup{other};
    if (destinations.size() == 1) std::cerr << "no second file system: only the rename is tried\n";

    for (const fs::path& dest : destinations) {
        SCOPED_TRACE(dest);
        for (const auto& occupant : occupants()) {
            SCOPED_TRACE(occupant.what);
            // Needed for the first destination, which does not exist yet; on later rounds it
            // changes nothing.
            fs::create_directories(dest);
            write_file(tmp / "elsewhere", "not to be touched");
            write_file(tmp / "ours", "ours");
            occupant.plant(dest / "name", tmp / "elsewhere");
            const std::string before = what_is(dest / "name");

            const auto r = file_safety::move_no_replace(tmp / "ours", dest / "name");
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error(), EEXIST);
            EXPECT_EQ(what_is(dest / "name"), before);
            EXPECT_EQ(read_file(tmp / "ours"), "ours");
            EXPECT_EQ(read_file(tmp / "elsewhere"), "not to be touched");
            // The destination is shared by all occupants, so the name must be free before the next
            // one is planted. On a link this removes the link itself, not its target.
            fs::remove_all(dest / "name");
        }
        const std::string big(300000, 'b');  // more than one buffer of the copy
        write_file(tmp / "ours", big);
        ASSERT_TRUE(file_safety::move_no_replace(tmp / "ours", dest / "moved").has_value());
        EXPECT_FALSE(fs::exists(tmp / "ours"));
        EXPECT_EQ(read_file(dest / "moved"), big);
        EXPECT_EQ(names_in(dest), Names{"moved"});

        // A missing source must give its own cause, ENOENT, and must not leave an empty file under
        // the destination name.
        const auto missing = file_safety::move_no_replace(tmp / "missing", dest / "other");
        ASSERT_FALSE(missing.has_value());
        EXPECT_EQ(missing.error(), ENOENT);
        EXPECT_EQ(names_in(dest), Names{"moved"});
        fs::remove(dest / "moved");
    }
}

// A new file is created, never opened through whatever stands under its name: a leftover is
// removed first when asked, else the create fails; a folder is never removed.
TEST(FileSafety, NewFilesAreNeverWrittenThroughALink) {
    // Four occupants in two modes make eight runs. Three succeed, those that remove a file or
    // either link first; the other five must fail with EEXIST and change nothing.
    for (const bool remove_leftover : {true, false}) {
        for (const auto& occupant : occupants()) {
            SCOPED_TRACE(occupant.what);
            SCOPED_TRACE(remove_leftover);
            TempDir tmp;
            write_file(tmp / "elsewhere", "not to be touched");
            occupant.plant(tmp / "name", tmp / "elsewhere");
            const std::string before = what_is(tmp / "name");
            const bool folder = before == "folder";

            const auto r = file_safety::write_new_file(tmp / "name", "new", remove_leftover);
            if (remove_leftover && !folder) {
                ASSERT_TRUE(r.has_value()) << os_error_text(r.error());
                // Writing through a link would leave "link to ..." here, so this text proves that
                // a regular file took the link's place.
                EXPECT_EQ(what_is(tmp / "name"), "file new");
            } else {
                ASSERT_FALSE(r.has_value());
                EXPECT_EQ(r.error(), EEXIST);
                EXPECT_EQ(what_is(tmp / "name"), before);
            }
            EXPECT_EQ(read_file(tmp / "elsewhere"), "not to be touched");
            // This is the dangling link's target. An ordinary create that followed the link would
            // bring it into being, even though the link itself looked untouched.
            EXPECT_FALSE(fs::exists(tmp / "missing"));
        }
    }
}

// Writes and copies stopped by a file-size limit (as by a full disk) report that cause and
// leave neither the new name nor a temporary behind; a replaced file keeps its content.
TEST(FileSafety, FileSizeLimitIsReportedAsSuch) {
    TempDir tmp;
    const std::string big(20000, 'x');
    write_file(tmp / "source", big);
    write_file(tmp / "kept", "old content");
    struct Case {
        const char* what;
        // Wrapped in a function so that the write happens inside the size limit, not while the
        // table is being built.
        std::function<file_safety::Result()> run;
    };
    const std::vector<Case> cases = {
        {"write", [&] { return file_safety::write_new_file(tmp / "new", big, true); }},
        {"copy", [&] { return file_safety::copy_to_new_file(tmp / "source", tmp / "new", true); }},
        {"replace", [&] { return file_safety::replace_file(tmp / "kept", tmp / "kept.tmp", big); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The 20000 bytes exceed the limit of 4096, so each operation fails partway, after some
        // data may already be on disk. The outcome is turned into text inside the callback.
        const std::string msg = testing_support::with_file_size_limit(4096, [&] {
            const auto r = c.run();
            return r ? std::string("written") : os_error_text(r.error());
        });
        EXPECT_EQ(msg, "File too large");
        // Neither "new" nor "kept.tmp" may remain, which also leaves those names free for the
        // cases that follow.
        EXPECT_EQ(names_in(tmp.path()), (Names{"kept", "source"}));
        EXPECT_EQ(read_file(tmp / "kept"), "old content");
    }
    // The same copy passes once the limit of 30000 exceeds the 20000 bytes, so the failures above
    // came from the limit and not from the paths.
    EXPECT_EQ(
        testing_support::with_file_size_limit(
            30000, [&] { return file_safety::copy_to_new_file(tmp / "source", tmp / "new", true) ? "ok" : "no"; }),
        "ok");
    EXPECT_EQ(read_file(tmp / "new"), big);
}

TEST(FileSafety, CopiesAreMadeOnlyFromPlainFiles) {
    // A pipe in a design's place (no writer: a plain open waits forever) or a link to a
    // device that never ends: the copy is refused at once and leaves nothing.
    TempDir tmp;
    ASSERT_EQ(::mkfifo((tmp / "tubo.dst").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", tmp / "zero.dst");
    const std::string seen = testing_support::in_child_within(20, [&] {
        std::string out;
        for (const char* name : {"tubo.dst", "zero.dst"}) {
            const auto copied = file_safety::copy_to_new_file(tmp / name, tmp / "copia.dst", true);
            out += copied ? std::string("copied\n") : os_error_text(copied.error()) + "\n";
        }
        return out;
    });
    EXPECT_EQ(seen, os_error_text(EINVAL) + "\n" + os_error_text(EINVAL) + "\n");
    EXPECT_FALSE(fs::exists(tmp / "copia.dst"));
}

TEST(FileSafety, HiddenTemporaryStaysWithinTheNameLimit) {
    EXPECT_EQ(file_safety::hidden_temporary("/a/b/logo.pes"), fs::path("/a/b/.logo.pes.tmp"));
    EXPECT_EQ(file_safety::hidden_temporary("logo.pes"), fs::path(".logo.pes.tmp"));
    std::string long_name;
    // With the leading dot and ".tmp" the full name would take 259 bytes, over the usual limit of
    // 255, so it has to be shortened. At most 250 bytes of the original fit, which is 125 letters.
    for (int i = 0; i < 127; ++i) long_name += "é";  // 254 bytes
    const std::string temp = file_safety::hidden_temporary("/a/" + long_name).filename().string();
    EXPECT_LE(temp.size(), 255u);
    EXPECT_TRUE(temp.ends_with(".tmp"));
    // Cut between characters: what precedes ".tmp" is a dot and whole two-byte letters.
    EXPECT_EQ((temp.size() - 1 - 4) % 2, 0u);
    // Without the dot and the suffix, the rest must be an unaltered beginning of the original
    // name, so shortening may only drop letters from its end.
    EXPECT_EQ(temp.substr(1, temp.size() - 5), long_name.substr(0, temp.size() - 5));
}

}  // namespace
}  // namespace tavolinex
