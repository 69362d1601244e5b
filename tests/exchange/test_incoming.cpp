// Designs waiting in DA_PREVENTIVARE: the listing, the sidecar's lines and the move into
// PREVENTIVATI with the companion files.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "designs/colori.hpp"
#include "exchange/exchange_support.hpp"
#include "exchange/scambio.hpp"
#include "support/temp_dir.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using exchange_support::names_in;
using exchange_support::store_in;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;
using Names = std::set<std::string>;

TEST(IncomingScan, ListsOnlyDesignFilesInPathOrder) {
    TempDir tmp;
    const DataStore store = store_in(tmp);
    const fs::path in = incoming_folder(store);
    for (const char* name : {"logo.pes", "logo.txt", "logo_colori.txt", "b.jef", "a.gt", "LOGO2.DST", "a b.pes",
                             "a-b.pes", "senza_estensione", ".pes", "note.pdf", "PREVENTIVATI/vecchio.pes"})
        write_file(in / name, "x");
    fs::create_directories(in / "cartella.pes");
    fs::create_symlink(in / "manca.dst", in / "rotto.dst");

    std::vector<fs::path> expected;
    // The order is by bytes, not by dictionary: capitals come before small letters, so LOGO2.DST
    // leads, and blank (0x20), hyphen (0x2D) and dot (0x2E) put "a b.pes" before "a-b.pes" before
    // "a.gt".
    for (const char* name : {"LOGO2.DST", "a b.pes", "a-b.pes", "a.gt", "b.jef", "logo.pes"})
        expected.push_back(in / name);
    // Comparing the whole vector checks the order and the absence of extra entries in one go.
    EXPECT_EQ(scan_incoming(store), expected);
}

// A folder that cannot be listed gives an empty result, the same as an empty folder, so callers of
// scan_incoming cannot tell the two apart.
TEST(IncomingScan, UnreadableFolderListsNothing) {
    TempDir tmp;
    const DataStore store = store_in(tmp);
    EXPECT_TRUE(scan_incoming(store).empty());  // not created yet
    // A regular file now has the folder's name, so the path exists but cannot be iterated.
    write_file(incoming_folder(store), "un file al posto della cartella");
    EXPECT_TRUE(scan_incoming(store).empty());
}

// The values a sidecar should yield. An empty optional means the key never appeared, while an
// empty string means it appeared with nothing after the equals sign; the table needs both. The
// default initializers let a row name only the fields it cares about.
struct Expected {
    std::optional<std::string> cliente{}, oggetto{}, ricamo{}, quantita{}, posizioni{};
    std::vector<std::string> notes{};
};

// Values are compared as raw text: "+24" and "12a" come back unchanged, so parse_sidecar judges no
// numbers and leaves that to whoever uses the value.
TEST(SidecarParsing, KeyLinesAndColourNotes) {
    struct Case {
        const char* what;
        std::string text;
        Expected want;
    };
    // A line with an equals sign and a non-empty key without a blank is a key line: the key is
    // matched after lower-casing, the value is trimmed, and an unknown key disappears. Other lines
    // become notes exactly as written, so the line of two blanks and a tab is kept as it is.
    // "RICAMO = Logo = petto " splits at the first equals sign and gives "Logo = petto".
    const std::vector<Case> cases = {
        {"the four-line example",
         "Cliente = Bianchi\nQUANTITA=+24\nposizioni=0\n1: Madeira 1000 nero",
         {.cliente = "Bianchi", .quantita = "+24", .posizioni = "0", .notes = {"1: Madeira 1000 nero"}}},
        {"a space inside the key makes a note, an unknown key is dropped",
         "colore 1=rosso\ncolore=rosso",
         {.notes = {"colore 1=rosso"}}},
        {"only the first line of a key counts, valid or not",
         "quantita=12a\nquantita=5\nQuantita=7",
         {.quantita = "12a"}},
        {"empty keys and lines without equals sign are notes; the value keeps later equals signs",
         "=solo valore\nsenza uguale\n\n  \t\nRICAMO = Logo = petto ",
         {.ricamo = "Logo = petto", .notes = {"=solo valore", "senza uguale", "", "  \t"}}},
        {"carriage returns before line feeds are dropped",
         "oggetto=Polo\r\n2: rosso\r\ncliente=Rossi",
         {.cliente = "Rossi", .oggetto = "Polo", .notes = {"2: rosso"}}},
        {"white space other than the blank may sit inside a key", "colore\t1=rosso\ncolore\u00A01=blu", {}},
        {"full Unicode lower-casing: the dotted capital I is no plain i",
         "QUANTİTA=3\nPOSIZIONI=2",
         {.posizioni = "2"}},
        {"an empty value is still a value", "cliente=\ncliente=Rossi", {.cliente = ""}},
        {"nothing at all", "", {}},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, since the expectations below are shared by all rows.
        SCOPED_TRACE(c.what);
        const Sidecar got = parse_sidecar(c.text);
        EXPECT_EQ(got.cliente, c.want.cliente);
        EXPECT_EQ(got.oggetto, c.want.oggetto);
        EXPECT_EQ(got.ricamo, c.want.ricamo);
        EXPECT_EQ(got.quantita, c.want.quantita);
        EXPECT_EQ(got.posizioni, c.want.posizioni);
        // Notes are compared as a list, so their order in the text must be kept and empty lines in
        // between must not be lost.
        EXPECT_EQ(got.colour_notes, c.want.notes);
    }
}

// The free name is chosen for the whole family, not for the design alone: a number is skipped if
// the design, its sidecar or one of its colour sheets would meet an existing file. With
// logo_colori.txt and logo_2.txt already there, logo.pes therefore becomes logo_3.pes although
// logo.pes and logo_2.pes are both free.
TEST(IncomingTake, DesignAndCompanionsMoveUnderAFreeName) {
    struct Case {
        std::string design;
        std::vector<std::string> companions;    // beside the design
        std::vector<std::string> already_used;  // in PREVENTIVATI before
        // Must line up with the design followed by the companions that are not in left_behind,
        // because the loop below pairs the two lists by index.
        std::vector<std::string> moved_as;      // design first, then the moved companions in order
        std::vector<std::string> left_behind;
    };
    const std::vector<Case> cases = {
        {"logo.pes",
         {"logo.txt", "logo_colori.txt"},
         {"logo.pes", "logo_2.pes"},
         {"logo_3.pes", "logo_3.txt", "logo_3_colori.txt"},
         {}},
        {"logo.dst", {"logo_colori_Filoventa.txt"}, {}, {"logo.dst", "logo_colori_Filoventa.txt"}, {}},
        // Only the first sheet moves, as only the first one is read.
        {"logo.pes",
         {"logo_colori.txt", "logo_colori_Filoventa.txt"},
         {"logo.pes"},
         {"logo_2.pes", "logo_2_colori.txt"},
         {"logo_colori_Filoventa.txt"}},
        // The stem is replaced where it first occurs in the sheet's name, and only there.
        {"colori.jef",
         {"colori.txt", "colori_colori.txt"},
         {"colori.jef"},
         {"colori_2.jef", "colori_2.txt", "colori_2_colori.txt"},
         {}},
        {"Logo.Fronte.PES", {"Logo.Fronte.txt"}, {"Logo.Fronte.PES"}, {"Logo.Fronte_2.PES", "Logo.Fronte_2.txt"}, {}},
        // Another job's design of the same stem: its companions keep their names and this
        // job's companions follow the new stem.
        {"logo.dst",
         {"logo.txt", "logo_colori.txt"},
         {"logo.pes", "logo.txt", "logo_colori.txt"},
         {"logo_2.dst", "logo_2.txt", "logo_2_colori.txt"},
         {}},
        // A companion of another job alone is enough: the design must not land beside it.
        {"logo.dst", {}, {"logo.txt"}, {"logo_2.dst"}, {}},
        {"logo.dst", {"logo.txt"}, {"logo_colori_Filoventa.txt"}, {"logo_2.dst", "logo_2.txt"}, {}},
        {"logo.pes", {"logo.txt"}, {"logo_colori.txt", "logo_2.txt"}, {"logo_3.pes", "logo_3.txt"}, {}},
        // Only the family's names count; a name that merely starts like it does not.
        {"logo.pes", {"logo.txt"}, {"logo_2.pes", "logo.jpg", "logo_note.txt"}, {"logo.pes", "logo.txt"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.design);
        TempDir tmp;
        const DataStore store = store_in(tmp);
        const fs::path in = incoming_folder(store), used = used_folder(store);
        // Every file's content holds its original name and a word for its origin, so a file that
        // lands under the wrong name or overwrites another one is noticed by its content.
        write_file(in / c.design, "ricamo " + c.design);
        for (const auto& name : c.companions) write_file(in / name, "accanto " + name);
        for (const auto& name : c.already_used) write_file(used / name, "vecchio " + name);

        const auto taken = take_incoming(store, in / c.design);
        ASSERT_TRUE(taken.has_value()) << taken.error();
        EXPECT_EQ(*taken, used / c.moved_as[0]);
        EXPECT_EQ(read_file(used / c.moved_as[0]), "ricamo " + c.design);
        // Rebuilds the list of files that should move, in the order of moved_as. For the row with
        // two sheets it is logo.pes and logo_colori.txt, which pair with logo_2.pes and
        // logo_2_colori.txt.
        std::vector<std::string> sources{c.design};
        for (const auto& name : c.companions)
            if (std::find(c.left_behind.begin(), c.left_behind.end(), name) == c.left_behind.end())
                sources.push_back(name);
        // Guards the indexing below: a row whose lists do not match stops here instead of reading
        // past the end of moved_as.
        ASSERT_EQ(sources.size(), c.moved_as.size());
        for (std::size_t i = 1; i < sources.size(); ++i)
            EXPECT_EQ(read_file(used / c.moved_as[i]), "accanto " + sources[i]) << c.moved_as[i];
        // Files that were in PREVENTIVATI before must keep their content; a rename on POSIX would
        // replace an existing target without any error.
        for (const auto& name : c.already_used) EXPECT_EQ(read_file(used / name), "vecchio " + name);

        // The expected folder is the old files plus the moved ones, compared as a complete set, so
        // a stray temporary file or a duplicate also fails the test.
        Names want_used(c.already_used.begin(), c.already_used.end());
        want_used.insert(c.moved_as.begin(), c.moved_as.end());
        EXPECT_EQ(names_in(used), want_used);
        Names want_in(c.left_behind.begin(), c.left_behind.end());
        // PREVENTIVATI lies inside the incoming folder, so it shows up in this listing even when
        // every design has left.
        want_in.insert("PREVENTIVATI");
        EXPECT_EQ(names_in(in), want_in);
    }
}

// A PREVENTIVATI on another file system cannot be renamed into: the files are copied and
// the originals removed.
TEST(IncomingTake, AcrossFileSystemsTheFilesAreCopied) {
    TempDir tmp;
    // mkdtemp replaces the six X characters in place, which is why the template is a modifiable
    // string and is read back as the folder's path afterwards.
    std::string other_tmpl = "/dev/shm/tavolinex-test-XXXXXX";
    struct stat here {
    }, there{};
    if (!fs::is_directory("/dev/shm") || !mkdtemp(other_tmpl.data())) GTEST_SKIP() << "no /dev/shm";
    const fs::path other = other_tmpl;
    // Removes the folder however the test ends. It is set up straight after mkdtemp so that the
    // skip below and a failed ASSERT, which both return early, also clean up.
    struct Cleanup {
        fs::path p;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    } cleanup{other};
    // With equal device numbers a plain rename would succeed and the copying would not be
    // exercised, so the test is skipped rather than passed for nothing.
    if (::stat(tmp.path().c_str(), &here) != 0 || ::stat(other.c_str(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "/dev/shm is on the same file system";

    const DataStore store = store_in(tmp);
    const fs::path in = incoming_folder(store);
    write_file(in / "logo.pes", "ricamo");
    write_file(in / "logo.txt", "cliente=Rossi");
    // The link makes PREVENTIVATI a folder on the other file system. It has to come after the
    // write_file calls, because create_symlink does not create the incoming folder it is placed
    // in.
    fs::create_symlink(other, used_folder(store));

    const auto taken = take_incoming(store, in / "logo.pes");
    ASSERT_TRUE(taken.has_value()) << taken.error();
    // The result is the path through PREVENTIVATI, not the resolved target of the link; the next
    // lines read the files at their real place.
    EXPECT_EQ(*taken, used_folder(store) / "logo.pes");
    EXPECT_EQ(read_file(other / "logo.pes"), "ricamo");
    EXPECT_EQ(read_file(other / "logo.txt"), "cliente=Rossi");
    // The originals must be gone, and the link itself must still be there and not have been
    // replaced by a folder.
    EXPECT_EQ(names_in(in), Names{"PREVENTIVATI"});
}

// When the design itself cannot be moved, take_incoming reports an error and leaves the companions
// beside where the design was. They must not go ahead of it.
TEST(IncomingTake, FailuresKeepEveryFile) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& in, const fs::path& used)> prepare;
        // Listings expected after the failed call. PREVENTIVATI appears in in_after in both rows,
        // once as the file put in its way and once as a real folder that stays empty.
        Names in_after, used_after;
    };
    const std::vector<Case> cases = {
        {"PREVENTIVATI cannot be created",
         [](const fs::path&, const fs::path& used) { write_file(used, "un file"); },
         {"logo.pes", "logo.txt", "logo_colori.txt", "PREVENTIVATI"},
         {}},
        {"the design vanished",
         [](const fs::path& in, const fs::path&) { fs::remove(in / "logo.pes"); },
         {"logo.txt", "logo_colori.txt", "PREVENTIVATI"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const DataStore store = store_in(tmp);
        const fs::path in = incoming_folder(store), used = used_folder(store);
        write_file(in / "logo.pes", "ricamo");
        write_file(in / "logo.txt", "cliente=Rossi");
        write_file(in / "logo_colori.txt", "1\t#FF0000\tMadeira\t1147\tRosso");
        // Runs after the three files are written, so a row can take one away again or block the
        // target.
        c.prepare(in, used);

        const auto taken = take_incoming(store, in / "logo.pes");
        ASSERT_FALSE(taken.has_value());
        // The error has to carry some text; its wording is left open here.
        EXPECT_FALSE(taken.error().empty());
        EXPECT_EQ(names_in(in), c.in_after);
        // In the first row PREVENTIVATI is a file and there is nothing to list, so used_after is
        // compared only when it is a folder.
        if (fs::is_directory(used)) {
            EXPECT_EQ(names_in(used), c.used_after);
        }
        // Looks for the files in both places, since the point is that the content survives
        // wherever it lies. With PREVENTIVATI being a file, is_regular_file on a path below it
        // simply answers false and does not throw.
        for (const fs::path& folder : {in, used}) {
            if (fs::is_regular_file(folder / "logo.pes")) {
                EXPECT_EQ(read_file(folder / "logo.pes"), "ricamo");
            }
            if (fs::is_regular_file(folder / "logo.txt")) {
                EXPECT_EQ(read_file(folder / "logo.txt"), "cliente=Rossi");
            }
        }
    }
}

// Two customers' designs named alike, taken one after the other: each keeps its own
// sidecar and colour sheet, and each reads with them from PREVENTIVATI.
TEST(IncomingTake, SameStemDesignsOfTwoFormatsKeepTheirOwnCompanions) {
    TempDir tmp;
    const DataStore store = store_in(tmp);
    const fs::path in = incoming_folder(store), used = used_folder(store);
    std::string dst(512, ' ');  // header, then four stitches 0.1 mm to the right
    // The length is passed explicitly because the second byte is zero; without it the append would
    // stop after one byte. Four records of three bytes bring the data to 512 + 12 = 524 bytes.
    for (int i = 0; i < 4; ++i) dst.append("\x01\x00\x03", 3);
    std::string exp;  // seven stitches 1 mm to the right
    for (int i = 0; i < 7; ++i) exp.append("\x0a\x00", 2);

    // One customer's design with its companions and what reading it back must give. Stitch counts
    // (7 and 4) and colours (red and blue) differ between the jobs, so swapped companions cannot
    // go unnoticed.
    struct Job {
        std::string design, bytes, sidecar, sheet;
        std::uint32_t stitches;
        std::array<std::uint8_t, 3> rgb;
    };
    const Job jobs[] = {
        {"logo.exp", exp, "cliente=Rossi", "1\t#FF0000\tMadeira\t1147\tRosso", 7, {0xFF, 0, 0}},
        {"logo.dst", dst, "cliente=Bianchi", "1\t#0000FF\tMadeira\t1076\tBlu", 4, {0, 0, 0xFF}},
    };
    std::vector<fs::path> taken;
    // The second round writes logo.txt and logo_colori.txt under the same names again. That works
    // without mixing the jobs only because the first take has already moved the earlier pair away.
    for (const auto& job : jobs) {
        write_file(in / job.design, job.bytes);
        write_file(in / "logo.txt", job.sidecar);
        write_file(in / "logo_colori.txt", job.sheet);
        const auto moved = take_incoming(store, in / job.design);
        ASSERT_TRUE(moved.has_value()) << moved.error();
        taken.push_back(*moved);
    }
    // logo.dst is free in PREVENTIVATI, yet the second design becomes logo_2.dst: logo.txt and
    // logo_colori.txt there belong to the first job and would otherwise be read as its own.
    EXPECT_EQ(taken, (std::vector<fs::path>{used / "logo.exp", used / "logo_2.dst"}));
    EXPECT_EQ(names_in(used),
              (Names{"logo.exp", "logo.txt", "logo_colori.txt", "logo_2.dst", "logo_2.txt", "logo_2_colori.txt"}));
    EXPECT_EQ(names_in(in), Names{"PREVENTIVATI"});
    for (std::size_t i = 0; i < taken.size(); ++i) {
        SCOPED_TRACE(jobs[i].design);
        // Only the design's path is passed on; the notes and the thread checked below come from
        // the companions next to it, so they prove that the names still fit together after the
        // move.
        const auto d = read_design(taken[i]);
        ASSERT_TRUE(d.has_value()) << d.error();
        EXPECT_EQ(d->stitches, jobs[i].stitches);
        EXPECT_EQ(d->notes, jobs[i].sidecar);
        ASSERT_EQ(d->threads.size(), 1u);
        EXPECT_EQ(d->threads[0].rgb, jobs[i].rgb);
    }
}

// A folder on another file system, removed with the test; `usable` is false when there is
// none on this machine.
struct OtherFileSystem {
    // Stays empty until mkdtemp has succeeded; the destructor relies on that to know whether there
    // is anything to remove.
    fs::path path;
    bool usable = false;
    // The path is stored before the device numbers are compared, so a folder that turns out to be
    // on the same file system is not usable but is still removed. Both stat calls must succeed
    // before their results are compared.
    explicit OtherFileSystem(const fs::path& here) {
        std::string tmpl = "/dev/shm/tavolinex-test-XXXXXX";
        if (!fs::is_directory("/dev/shm") || !mkdtemp(tmpl.data())) return;
        path = tmpl;
        struct stat a {
        }, b{};
        usable = ::stat(here.c_str(), &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev != b.st_dev;
    }
    // The error code overload keeps a failed removal from throwing out of the destructor. A copy
    // of this object would remove the folder too, which is why the cases take it by reference.
    ~OtherFileSystem() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// Once the design has moved, a companion that cannot follow stays where it is: the move is
// still a success, and the design is read from its new place with what did follow.
TEST(IncomingTake, CompanionThatCannotFollowStaysBehind) {
    // A name at the length limit: the colour sheet's name no longer fits once "_2" is added.
    const std::string stem(244, 'a');
    // The suffix _colori.txt has 11 characters, and 244 + 11 = 255, the usual limit for one file
    // name. With _2 added the sheet would need 257, while the design and the sidecar need only 250
    // and still fit.
    ASSERT_EQ((stem + "_colori.txt").size(), 255u);
    const std::string sheet_text = "1\t#FF0000\tMadeira\t1147\tRosso";
    struct Case {
        const char* what;
        std::string design;
        // Returns false when the case cannot be set up on this machine.
        std::function<bool(const fs::path& in, const fs::path& used, OtherFileSystem& other)> prepare;
        std::string moved_as;
        Names used_after, in_after;
        // Whether read_design should find its threads in a colour sheet beside the moved design.
        bool sheet_followed;
    };
    const std::vector<Case> cases = {
        {"the sheet's new name is too long",
         stem + ".dst",
         [&](const fs::path& in, const fs::path& used, OtherFileSystem&) {
             write_file(in / (stem + "_colori.txt"), sheet_text);
             // Occupies the design's own name in PREVENTIVATI and so forces the _2 that makes the
             // sheet's name too long.
             write_file(used / (stem + ".dst"), "vecchio");
             return true;
         },
         stem + "_2.dst",
         {stem + ".dst", stem + "_2.dst", stem + "_2.txt"},
         {"PREVENTIVATI", stem + "_colori.txt"},
         false},
        // PREVENTIVATI on another file system: the sidecar, a folder by mistake, cannot be
        // copied there; the sheet after it still follows.
        {"a sidecar that cannot be copied",
         "logo.dst",
         [&](const fs::path& in, const fs::path& used, OtherFileSystem& other) {
             if (!other.usable) return false;
             // The loop has already written logo.txt as a regular file, so it must go before a
             // folder of that name can be created.
             fs::remove(in / "logo.txt");
             fs::create_directories(in / "logo.txt" / "dentro");
             write_file(in / "logo_colori.txt", sheet_text);
             fs::create_directories(used.parent_path());
             fs::create_symlink(other.path, used);
             return true;
         },
         "logo.dst",
         {"logo.dst", "logo_colori.txt"},
         {"PREVENTIVATI", "logo.txt"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        // Built anew for each case, as each fills the folder. Being declared after tmp, it is
        // destroyed before it.
        OtherFileSystem other(tmp.path());
        const DataStore store = store_in(tmp);
        const fs::path in = incoming_folder(store), used = used_folder(store);
        // A header and a single stitch make a design that read_design can open at the end;
        // placeholder text would not do here.
        std::string dst(512, ' ');
        dst.append("\x01\x00\x03", 3);
        write_file(in / c.design, dst);
        write_file(in / (fs::path(c.design).stem().string() + ".txt"), "cliente=Rossi");
        // Moves on to the next row instead of using GTEST_SKIP, which would leave the whole test
        // and drop the remaining cases.
        if (!c.prepare(in, used, other)) {
            std::cerr << "not possible here: " << c.what << "\n";
            continue;
        }

        const auto taken = take_incoming(store, in / c.design);
        ASSERT_TRUE(taken.has_value()) << taken.error();
        EXPECT_EQ(*taken, used / c.moved_as);
        EXPECT_EQ(names_in(used), c.used_after);
        EXPECT_EQ(names_in(in), c.in_after);
        const auto d = read_design(*taken);
        ASSERT_TRUE(d.has_value()) << d.error();
        // Shows that the design stays readable in both cases: without the sheet it still opens,
        // and only the source of its threads changes.
        EXPECT_EQ(d->threads_from_sheet, c.sheet_followed);
    }
}

// None of these paths ends in a usable file name: the empty path has none, the second ends in the
// parent folder, and the trailing slash leaves the last component empty.
TEST(IncomingTake, PathWithoutFileNameIsRefused) {
    TempDir tmp;
    const DataStore store = store_in(tmp);
    for (const fs::path& p :
         {fs::path(""), incoming_folder(store) / "..", fs::path(incoming_folder(store).string() + "/")}) {
        const auto taken = take_incoming(store, p);
        EXPECT_FALSE(taken.has_value()) << p;
    }
    // names_in also gives an empty set for a missing folder, so this says that nothing was moved,
    // not whether PREVENTIVATI was created.
    EXPECT_TRUE(names_in(used_folder(store)).empty());
}

// The candidates are tried in a fixed order, first the plain _colori.txt and then Filoventa's, and
// a folder with a candidate's name is passed over. The stem must match exactly, including case:
// neither logo2_colori.txt nor Logo_colori.txt belongs to logo.pes.
TEST(ExchangeColourSheet, FirstRegularCandidateIsTheSheet) {
    struct Case {
        const char* what;
        std::vector<std::string> files, folders;
        std::optional<std::string> sheet;
    };
    const std::vector<Case> cases = {
        {"none", {"logo.pes"}, {}, std::nullopt},
        {"the plain one first", {"logo_colori.txt", "logo_colori_Filoventa.txt"}, {}, "logo_colori.txt"},
        {"Filoventa's", {"logo_colori_Filoventa.txt"}, {}, "logo_colori_Filoventa.txt"},
        {"a folder is no sheet", {"logo_colori_Filoventa.txt"}, {"logo_colori.txt"}, "logo_colori_Filoventa.txt"},
        {"another design's sheet", {"logo2_colori.txt", "Logo_colori.txt"}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        for (const auto& f : c.files) write_file(tmp / f, "1\t#FF0000\tMadeira\t1147\tRosso");
        for (const auto& f : c.folders) fs::create_directories(tmp / f);
        // In most rows logo.pes does not exist; the search works from its name alone.
        const auto found = find_colour_sheet(tmp / "logo.pes");
        if (c.sheet) {
            EXPECT_EQ(found, tmp / *c.sheet);
        } else {
            EXPECT_EQ(found, std::nullopt);
        }
    }
}

}  // namespace
}  // namespace tavolinex
