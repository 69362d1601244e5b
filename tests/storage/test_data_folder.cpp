// Start-up of the data folder: first start, the earlier version's folder, damaged files.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <string>
#include <string_view>

#include "storage/archivio.hpp"
#include "storage/storage_support.hpp"
#include "support/child.hpp"
#include "support/temp_dir.hpp"
#include "util/text.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using storage_support::start_in;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Prepares a program folder in a temporary directory, starts the store on it and compares the
// settings, customers and quotes in memory, and often the files on disk, with what the start
// should give. The folder ranges from empty, through one left by the earlier version, to one whose
// files are damaged, are folders or are pipes. defaults_for builds the settings expected when
// nothing usable is stored, with both paths worked out from the temporary directory. The last two
// tests check the functions that turn an empty folder setting into a real path.
Impostazioni defaults_for(const TempDir& tmp) {
    Impostazioni s;
    s.cartella_pdf = (tmp / "prog" / "TAVOLINEX_DATI" / "PDF").string();
    s.cartella_scambio = (tmp.path() / "SCAMBIO_RICAMI").string();
    return s;
}

TEST(DataStoreStartup, FirstStartLeavesACompleteSettingsFile) {
    TempDir tmp;
    const DataStore store = start_in(tmp);
    const fs::path data = tmp / "prog" / "TAVOLINEX_DATI";

    EXPECT_EQ(store.data_folder, data);
    EXPECT_TRUE(fs::is_directory(data / "preventivi"));
    // The start writes the settings but no empty book, so a missing clienti.json is a normal state
    // and not an error.
    EXPECT_FALSE(fs::exists(data / "clienti.json"));
    EXPECT_FALSE(fs::exists(data / "PDF"));  // only named; the PDF writer makes it
    EXPECT_EQ(store.settings, defaults_for(tmp));
    // Comparing the whole text, not just the parsed values, shows that the file holds the complete
    // settings in the form the program writes.
    EXPECT_EQ(read_file(data / "impostazioni.json"), impostazioni_to_json(defaults_for(tmp)).value());
    // The exact set of names also catches a temporary or lock file left behind by the first save.
    EXPECT_EQ(storage_support::names_in(data), (std::set<std::string>{"impostazioni.json", "preventivi"}));
    EXPECT_TRUE(store.customers.empty());
    EXPECT_TRUE(store.quotes.empty());
}

TEST(DataStoreStartup, ExchangeFolderSitsBesideTheProgramFolder) {
    TempDir tmp;
    // A trailing separator names the same program folder.
    const DataStore store = load_data_store((tmp / "prog").string() + "/");
    // The parent of "prog/" in std::filesystem is "prog" itself, so taking it without dropping the
    // separator would put the exchange folder inside the program folder.
    EXPECT_EQ(store.settings.cartella_scambio, (tmp.path() / "SCAMBIO_RICAMI").string());
}

TEST(DataStoreStartup, EarlierVersionsFolderIsMovedOnceWithEverything) {
    TempDir tmp;
    const fs::path old_data = tmp / "prog" / "QUARNEVO_DATI";
    Impostazioni old_settings;
    old_settings.prefisso = "Q";
    // Two paths in one setting, parted by a semicolon, both inside the old folder. Changing only
    // the start of the text would leave the second one pointing at a folder that is gone after the
    // move.
    old_settings.cartella_pdf = (old_data / "PDF").string() + ";" + (old_data / "x").string();
    write_file(old_data / "impostazioni.json", impostazioni_to_json(old_settings).value());
    Cliente anna;
    anna.id = 3;
    anna.nome = "Anna";
    write_file(old_data / "clienti.json", clienti_to_json({anna}).value());
    write_file(old_data / "preventivi" / "Q001.json", preventivo_to_json(storage_support::quote("Q001")).value());

    const DataStore store = start_in(tmp);
    const fs::path data = tmp / "prog" / "TAVOLINEX_DATI";
    EXPECT_FALSE(fs::exists(old_data));
    const std::string rewritten = (data / "PDF").string() + ";" + (data / "x").string();
    EXPECT_EQ(store.settings.cartella_pdf, rewritten);
    EXPECT_EQ(store.settings.prefisso, "Q");
    // The file is read again on its own, because new paths held only in memory would be lost at
    // the next start.
    auto on_disk = impostazioni_from_json(read_file(data / "impostazioni.json"));
    ASSERT_TRUE(on_disk.has_value());
    EXPECT_EQ(on_disk->cartella_pdf, rewritten);
    ASSERT_EQ(store.customers.size(), 1u);
    EXPECT_EQ(store.customers[0], anna);
    ASSERT_EQ(store.quotes.size(), 1u);
    EXPECT_EQ(store.quotes[0].numero, "Q001");
}

TEST(DataStoreStartup, BothFoldersPresentMovesNothing) {
    TempDir tmp;
    Impostazioni current, old;
    // Different prefixes tell which of the two settings files was read.
    current.prefisso = "NEW";
    old.prefisso = "OLD";
    const fs::path old_file = tmp / "prog" / "QUARNEVO_DATI" / "impostazioni.json";
    write_file(tmp / "prog" / "TAVOLINEX_DATI" / "impostazioni.json", impostazioni_to_json(current).value());
    write_file(old_file, impostazioni_to_json(old).value());

    const DataStore store = start_in(tmp);
    EXPECT_EQ(store.settings.prefisso, "NEW");
    EXPECT_EQ(read_file(old_file), impostazioni_to_json(old).value());
}

// Hand-edited or broken files never stop the start: settings fall back to their starting
// values, the book to empty, the quote is skipped, and every file stays as it was.
TEST(DataStoreStartup, DamagedFilesFallBackAndAreLeftAlone) {
    // These are string_views because the binary entry starts with a zero byte: its length, 11,
    // must be given, or the text would end up empty. A repeated key must give the starting value,
    // neither "A" nor "B".
    const std::string_view contents[] = {
        "",
        "{",
        "{\"prefisso\": \"X\",",                                // truncated
        "[]",                                                   // wrong shape for settings and quotes
        "{}{}",                                                 // trailing garbage
        "{\"numero\": 5, \"prefisso\": 5}",                     // wrong types
        "{\"prefisso\": \"A\", \"prefisso\": \"B\"}",           // repeated key
        "[{\"id\": -1, \"nome\": \"x\"}]",                      // negative id
        "[{\"id\": 1, \"nome\": \"x\", \"nome\": \"y\"}]",      // repeated key in the book
        "{\"righe\": [{\"punti\": 2.5}], \"numero\": \"P1\"}",  // fractional count
        "{\"numero\": \"\xff\xfe\"}",                           // invalid UTF-8
        std::string_view("\x00\x01\x02\x89PNG\r\n\x1a\n", 11),  // binary junk
        "\xef\xbb\xbf",                                         // a lone byte-order mark
    };
    for (std::string_view bad : contents) {
        TempDir tmp;
        const fs::path data = tmp / "prog" / "TAVOLINEX_DATI";
        // Every text goes under all three names, so each reader also meets shapes meant for
        // another. "[]" is a valid book, but an empty one, so the same expectations hold for all
        // the entries.
        for (const char* name : {"impostazioni.json", "clienti.json", "preventivi/P001.json"})
            write_file(data / name, bad);

        const DataStore store = start_in(tmp);
        EXPECT_EQ(store.settings, defaults_for(tmp)) << bad;
        EXPECT_TRUE(store.customers.empty()) << bad;
        EXPECT_TRUE(store.quotes.empty()) << bad;
        // A start with no settings file writes one. Here it must not, or the damaged text, which
        // someone might still repair by hand, would be lost.
        for (const char* name : {"impostazioni.json", "clienti.json", "preventivi/P001.json"})
            EXPECT_EQ(read_file(data / name), bad) << name;
    }
}

// On Linux a folder can be opened for reading and fails only when it is read, so a successful open
// does not prove that there is a file to use.
TEST(DataStoreStartup, FoldersWhereFilesShouldBeAreSurvived) {
    TempDir tmp;
    const fs::path data = tmp / "prog" / "TAVOLINEX_DATI";
    for (const char* name : {"impostazioni.json", "clienti.json", "preventivi/P001.json"})
        fs::create_directories(data / name);
    const DataStore store = start_in(tmp);
    EXPECT_EQ(store.settings, defaults_for(tmp));
    EXPECT_TRUE(store.customers.empty());
    EXPECT_TRUE(store.quotes.empty());
}

TEST(DataStoreStartup, PipesWhereFilesShouldBeNeverStallTheStart) {
    // A pipe without a writer would hold the start for ever; it is passed over like a folder.
    TempDir tmp;
    const fs::path data = tmp / "prog" / "TAVOLINEX_DATI";
    fs::create_directories(data);
    for (const char* name : {"impostazioni.json", "clienti.json"}) ASSERT_EQ(::mkfifo((data / name).c_str(), 0644), 0);
    // The start runs in a child process under a time limit, so a stall becomes a failed comparison
    // instead of hanging the whole test run. The outcome comes back as text, since the parent
    // cannot see a store that lives in the child.
    const std::string seen = testing_support::in_child_within(20, [&] {
        const DataStore store = start_in(tmp);
        return std::string(store.settings == defaults_for(tmp) ? "defaults" : "other") +
               (store.customers.empty() ? ", no customers" : ", customers");
    });
    EXPECT_EQ(seen, "defaults, no customers");
    // Still being pipes shows that the start did not put a regular settings file in their place.
    for (const char* name : {"impostazioni.json", "clienti.json"}) EXPECT_TRUE(fs::is_fifo(data / name));
}

TEST(DataStoreStartup, DataFolderThatIsAFileGivesDefaultsAndSaveMessages) {
    TempDir tmp;
    const fs::path data = tmp / "prog" / "TAVOLINEX_DATI";
    write_file(data, "not a folder");

    DataStore store = start_in(tmp);
    EXPECT_EQ(store.settings, defaults_for(tmp));
    EXPECT_TRUE(store.quotes.empty());
    EXPECT_EQ(read_file(data), "not a folder");
    // The start goes on with the defaults, so the explicit save is where the test expects the
    // reason. "Not a directory" is the system's text for ENOTDIR.
    auto saved = save_settings(store);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error(), "non riesco a salvare " + (data / "impostazioni.json").string() + " (Not a directory)");
}

TEST(DataStoreFolders, AnEmptySettingMeansItsDefaultAfterStartToo) {
    TempDir tmp;
    DataStore store = start_in(tmp);
    // The start has already filled in both paths, so they are cleared here to stand for a setting
    // emptied while the program runs.
    store.settings.cartella_pdf.clear();
    store.settings.cartella_scambio.clear();
    EXPECT_EQ(effective_pdf_folder(store), tmp / "prog" / "TAVOLINEX_DATI" / "PDF");
    EXPECT_EQ(effective_exchange_folder(store), tmp / "SCAMBIO_RICAMI");

    store.settings.cartella_pdf = "/srv/documenti";
    // A relative path comes back as it is written, not joined to the program or data folder.
    store.settings.cartella_scambio = "relativa";
    EXPECT_EQ(effective_pdf_folder(store), "/srv/documenti");
    EXPECT_EQ(effective_exchange_folder(store), "relativa");

    // A program folder at the root keeps the exchange folder beside its data.
    DataStore at_root;
    // The exchange folder normally sits two levels above the data folder. Here the first step up
    // reaches "/", whose parent is "/" again, so the result stays at the root.
    at_root.data_folder = "/TAVOLINEX_DATI";
    EXPECT_EQ(effective_exchange_folder(at_root), "/SCAMBIO_RICAMI");
}

TEST(DataStoreFolders, DefaultsWhosePathIsNotUtf8StayEmptyAndMeanTheRealFolders) {
    // The byte 0xF2 alone ("Però" from a Latin-1 system) cannot be written in JSON text.
    TempDir tmp;
    const fs::path shop = tmp / "Per\xf2";
    const fs::path program = shop / "negozio";
    const fs::path data = program / "TAVOLINEX_DATI";
    // An empty stored_pdf means that no settings file is written before the start; in_memory_pdf
    // is the value expected after loading.
    const struct {
        const char* what;
        std::string stored_pdf, in_memory_pdf;
    } cases[] = {
        {"first start", "", ""},
        // An earlier version stored the default with U+FFFD in place of the byte.
        {"twin of the default", utf8_repair((data / "PDF").native()), ""},
        {"a folder of the shop's choice", "/srv/documenti", "/srv/documenti"},
    };
    for (const auto& c : cases) {
        // The previous round saved its settings here, and they would be read in place of this
        // case's own.
        fs::remove_all(data);
        if (!c.stored_pdf.empty()) {
            Impostazioni stored;
            stored.cartella_pdf = c.stored_pdf;
            write_file(data / "impostazioni.json", impostazioni_to_json(stored).value());
        }
        DataStore store = load_data_store(program);
        // The repaired twin names a folder other than the real one, since U+FFFD is not the byte
        // 0xF2. The load must recognise it as the old default and empty it, while a folder the
        // shop chose is kept.
        EXPECT_EQ(store.settings.cartella_pdf, c.in_memory_pdf) << c.what;
        EXPECT_EQ(store.settings.cartella_scambio, "") << c.what;
        EXPECT_EQ(effective_exchange_folder(store), shop / "SCAMBIO_RICAMI") << c.what;
        if (c.in_memory_pdf.empty()) EXPECT_EQ(effective_pdf_folder(store), data / "PDF") << c.what;
        // Saved, it reads back the same, with no byte replaced.
        ASSERT_TRUE(save_settings(store)) << c.what;
        const std::string text = read_file(data / "impostazioni.json");
        // These three bytes are U+FFFD in UTF-8. Finding them would mean that a path was repaired
        // on its way to the file and no longer names the real folder.
        EXPECT_EQ(text.find("\xef\xbf\xbd"), std::string::npos) << c.what;
        EXPECT_EQ(load_data_store(program).settings, store.settings) << c.what;
    }
}

}  // namespace
}  // namespace tavolinex
