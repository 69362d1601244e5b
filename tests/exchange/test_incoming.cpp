// Designs waiting in DA_PREVENTIVARE: the listing, the sidecar's lines and the move into
// PREVENTIVATI with the companion files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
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
    for (const char* name : {"LOGO2.DST", "a b.pes", "a-b.pes", "a.gt", "b.jef", "logo.pes"}) expected.push_back(in / name);
    EXPECT_EQ(scan_incoming(store), expected);
}

TEST(IncomingScan, UnreadableFolderListsNothing) {
    TempDir tmp;
    const DataStore store = store_in(tmp);
    EXPECT_TRUE(scan_incoming(store).empty());  // not created yet
    write_file(incoming_folder(store), "un file al posto della cartella");
    EXPECT_TRUE(scan_incoming(store).empty());
}

struct Expected {
    std::optional<std::string> cliente{}, oggetto{}, ricamo{}, quantita{}, posizioni{};
    std::vector<std::string> notes{};
};

TEST(SidecarParsing, KeyLinesAndColourNotes) {
    struct Case {
        const char* what;
        std::string text;
        Expected want;
    };
    const std::vector<Case> cases = {
        {"the four-line example", "Cliente = Bianchi\nQUANTITA=+24\nposizioni=0\n1: Madeira 1000 nero",
         {.cliente = "Bianchi", .quantita = "+24", .posizioni = "0", .notes = {"1: Madeira 1000 nero"}}},
        {"a space inside the key makes a note, an unknown key is dropped", "colore 1=rosso\ncolore=rosso",
         {.notes = {"colore 1=rosso"}}},
        {"only the first line of a key counts, valid or not", "quantita=12a\nquantita=5\nQuantita=7",
         {.quantita = "12a"}},
        {"empty keys and lines without equals sign are notes; the value keeps later equals signs",
         "=solo valore\nsenza uguale\n\n  \t\nRICAMO = Logo = petto ",
         {.ricamo = "Logo = petto", .notes = {"=solo valore", "senza uguale", "", "  \t"}}},
        {"carriage returns before line feeds are dropped", "oggetto=Polo\r\n2: rosso\r\ncliente=Rossi",
         {.cliente = "Rossi", .oggetto = "Polo", .notes = {"2: rosso"}}},
        {"white space other than the blank may sit inside a key", "colore\t1=rosso\ncolore\u00A01=blu",
         {}},
        {"full Unicode lower-casing: the dotted capital I is no plain i", "QUANTİTA=3\nPOSIZIONI=2",
         {.posizioni = "2"}},
        {"an empty value is still a value", "cliente=\ncliente=Rossi", {.cliente = ""}},
        {"nothing at all", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Sidecar got = parse_sidecar(c.text);
        EXPECT_EQ(got.cliente, c.want.cliente);
        EXPECT_EQ(got.oggetto, c.want.oggetto);
        EXPECT_EQ(got.ricamo, c.want.ricamo);
        EXPECT_EQ(got.quantita, c.want.quantita);
        EXPECT_EQ(got.posizioni, c.want.posizioni);
        EXPECT_EQ(got.colour_notes, c.want.notes);
    }
}

TEST(IncomingTake, DesignAndCompanionsMoveUnderAFreeName) {
    struct Case {
        std::string design;
        std::vector<std::string> companions;  // beside the design
        std::vector<std::string> already_used;  // in PREVENTIVATI before
        std::vector<std::string> moved_as;  // design first, then the moved companions in order
        std::vector<std::string> left_behind;
    };
    const std::vector<Case> cases = {
        {"logo.pes", {"logo.txt", "logo_colori.txt"}, {"logo.pes", "logo_2.pes"},
         {"logo_3.pes", "logo_3.txt", "logo_3_colori.txt"}, {}},
        {"logo.dst", {"logo_colori_Filoventa.txt"}, {}, {"logo.dst", "logo_colori_Filoventa.txt"}, {}},
        // Only the first sheet moves, as only the first one is read.
        {"logo.pes", {"logo_colori.txt", "logo_colori_Filoventa.txt"}, {"logo.pes"},
         {"logo_2.pes", "logo_2_colori.txt"}, {"logo_colori_Filoventa.txt"}},
        // The stem is replaced where it first occurs in the sheet's name, and only there.
        {"colori.jef", {"colori.txt", "colori_colori.txt"}, {"colori.jef"},
         {"colori_2.jef", "colori_2.txt", "colori_2_colori.txt"}, {}},
        {"Logo.Fronte.PES", {"Logo.Fronte.txt"}, {"Logo.Fronte.PES"}, {"Logo.Fronte_2.PES", "Logo.Fronte_2.txt"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.design);
        TempDir tmp;
        const DataStore store = store_in(tmp);
        const fs::path in = incoming_folder(store), used = used_folder(store);
        write_file(in / c.design, "ricamo " + c.design);
        for (const auto& name : c.companions) write_file(in / name, "accanto " + name);
        for (const auto& name : c.already_used) write_file(used / name, "vecchio " + name);

        const auto taken = take_incoming(store, in / c.design);
        ASSERT_TRUE(taken.has_value()) << taken.error();
        EXPECT_EQ(*taken, used / c.moved_as[0]);
        EXPECT_EQ(read_file(used / c.moved_as[0]), "ricamo " + c.design);
        std::vector<std::string> sources{c.design};
        for (const auto& name : c.companions)
            if (std::find(c.left_behind.begin(), c.left_behind.end(), name) == c.left_behind.end())
                sources.push_back(name);
        ASSERT_EQ(sources.size(), c.moved_as.size());
        for (std::size_t i = 1; i < sources.size(); ++i)
            EXPECT_EQ(read_file(used / c.moved_as[i]), "accanto " + sources[i]) << c.moved_as[i];
        for (const auto& name : c.already_used) EXPECT_EQ(read_file(used / name), "vecchio " + name);

        Names want_used(c.already_used.begin(), c.already_used.end());
        want_used.insert(c.moved_as.begin(), c.moved_as.end());
        EXPECT_EQ(names_in(used), want_used);
        Names want_in(c.left_behind.begin(), c.left_behind.end());
        want_in.insert("PREVENTIVATI");
        EXPECT_EQ(names_in(in), want_in);
    }
}

// A PREVENTIVATI on another file system cannot be renamed into: the files are copied and
// the originals removed.
TEST(IncomingTake, AcrossFileSystemsTheFilesAreCopied) {
    TempDir tmp;
    std::string other_tmpl = "/dev/shm/tavolinex-test-XXXXXX";
    struct stat here {}, there {};
    if (!fs::is_directory("/dev/shm") || !mkdtemp(other_tmpl.data())) GTEST_SKIP() << "no /dev/shm";
    const fs::path other = other_tmpl;
    struct Cleanup {
        fs::path p;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    } cleanup{other};
    if (::stat(tmp.path().c_str(), &here) != 0 || ::stat(other.c_str(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "/dev/shm is on the same file system";

    const DataStore store = store_in(tmp);
    const fs::path in = incoming_folder(store);
    write_file(in / "logo.pes", "ricamo");
    write_file(in / "logo.txt", "cliente=Rossi");
    fs::create_symlink(other, used_folder(store));

    const auto taken = take_incoming(store, in / "logo.pes");
    ASSERT_TRUE(taken.has_value()) << taken.error();
    EXPECT_EQ(*taken, used_folder(store) / "logo.pes");
    EXPECT_EQ(read_file(other / "logo.pes"), "ricamo");
    EXPECT_EQ(read_file(other / "logo.txt"), "cliente=Rossi");
    EXPECT_EQ(names_in(in), Names{"PREVENTIVATI"});
}

TEST(IncomingTake, FailuresKeepEveryFile) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& in, const fs::path& used)> prepare;
        Names in_after, used_after;
    };
    const std::vector<Case> cases = {
        {"PREVENTIVATI cannot be created",
         [](const fs::path&, const fs::path& used) { write_file(used, "un file"); },
         {"logo.pes", "logo.txt", "logo_colori.txt", "PREVENTIVATI"}, {}},
        {"the design vanished", [](const fs::path& in, const fs::path&) { fs::remove(in / "logo.pes"); },
         {"logo.txt", "logo_colori.txt", "PREVENTIVATI"}, {}},
        // The design has moved; the sidecar and, after it, the sheet stay where they were.
        {"the sidecar's new name is taken by a folder",
         [](const fs::path&, const fs::path& used) { fs::create_directories(used / "logo.txt" / "dentro"); },
         {"logo.txt", "logo_colori.txt", "PREVENTIVATI"}, {"logo.pes", "logo.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const DataStore store = store_in(tmp);
        const fs::path in = incoming_folder(store), used = used_folder(store);
        write_file(in / "logo.pes", "ricamo");
        write_file(in / "logo.txt", "cliente=Rossi");
        write_file(in / "logo_colori.txt", "1\t#FF0000\tMadeira\t1147\tRosso");
        c.prepare(in, used);

        const auto taken = take_incoming(store, in / "logo.pes");
        ASSERT_FALSE(taken.has_value());
        EXPECT_FALSE(taken.error().empty());
        EXPECT_EQ(names_in(in), c.in_after);
        if (fs::is_directory(used)) {
            EXPECT_EQ(names_in(used), c.used_after);
        }
        for (const fs::path& folder : {in, used}) {
            if (fs::is_regular_file(folder / "logo.pes")) {
                EXPECT_EQ(read_file(folder / "logo.pes"), "ricamo");
            }
            if (fs::is_regular_file(folder / "logo.txt")) {
                EXPECT_EQ(read_file(folder / "logo.txt"), "cliente=Rossi");
            }
        }
        if (fs::is_directory(used / "logo.txt")) {
            EXPECT_EQ(names_in(used / "logo.txt"), Names{"dentro"});
        }
    }
}

TEST(IncomingTake, PathWithoutFileNameIsRefused) {
    TempDir tmp;
    const DataStore store = store_in(tmp);
    for (const fs::path& p : {fs::path(""), incoming_folder(store) / "..", fs::path(incoming_folder(store).string() + "/")}) {
        const auto taken = take_incoming(store, p);
        EXPECT_FALSE(taken.has_value()) << p;
    }
    EXPECT_TRUE(names_in(used_folder(store)).empty());
}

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
