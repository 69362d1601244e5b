// The quote archive: numbering, file names, reload order, saving, deleting and filtering.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "costing/calcolo.hpp"
#include "storage/archivio.hpp"
#include "storage/storage_support.hpp"
#include "support/temp_dir.hpp"
#include "util/alnum.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using storage_support::names_in;
using storage_support::put_quote;
using storage_support::quote;
using storage_support::start_in;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Exercises the quote archive from both sides, the files in the "preventivi" folder and the list
// held in the store. Tests that touch files start a store in a fresh temporary folder, write files
// behind its back with put_quote, and see them in store.quotes only after reload_archive or a
// successful save or delete. Tests of numbering, lookup, repeat orders and filtering fill a bare
// DataStore in memory instead. numbers_of reduces a list to its numbers in list order, so one
// comparison checks both which quotes are present and how they are sorted.
std::vector<std::string> numbers_of(const std::vector<Preventivo>& quotes) {
    std::vector<std::string> out;
    for (const auto& q : quotes) out.push_back(q.numero);
    return out;
}

TEST(ArchiveNumbering, NextNumberCountsWholeNumbersAfterThePrefix) {
    struct Case {
        std::string prefix;
        std::vector<std::string> archived;
        std::string next;
    };
    // The next number is one above the largest counted value, padded to three digits: {"007",
    // "12"} gives 12 + 1, written 013. One sign is accepted, so "+4" beats "-3" and gives 005,
    // while "P-5" leaves the start at P001. 4294967295 still counts and its successor needs more
    // than 32 bits; 4294967296 is ignored, leaving P7 to give P008. Leading zeros do not count as
    // overflow: the long 41 gives P042.
    const Case cases[] = {
        {"P", {}, "P001"},
        {"P", {"P009", "P010", "X999", "P01a"}, "P011"},
        {"", {"007", "12"}, "013"},
        {"", {"-3", "+4"}, "005"},
        {"P", {"P+5"}, "P006"},
        {"P", {"P-5", "P+", "P-", "P", "P++5", "P+-5", "P 5", "P5 ", "p9", "P５"}, "P001"},
        {"P", {"P4294967296", "P99999999999999999999", "P7"}, "P008"},
        {"P", {"P4294967295"}, "P4294967296"},
        {"P", {"P0000000000000000000041"}, "P042"},
        {"P", {"P1234"}, "P1235"},
        {"PR-", {"PR-7", "P8"}, "PR-008"},
    };
    for (const auto& c : cases) {
        DataStore store;
        store.settings.prefisso = c.prefix;
        // The quotes go straight into the list with no folder behind them, so the result can
        // depend only on the prefix and these numbers.
        for (const auto& n : c.archived) store.quotes.push_back(quote(n));
        EXPECT_EQ(next_quote_number(store), c.next) << c.prefix << " " << ::testing::PrintToString(c.archived);
    }
}

TEST(ArchiveNumbering, BlankNumberIsNumberedAndTotalRecomputed) {
    // Spaces and tabs alone count as no number. Each round has its own folder, so P001 is free
    // both times.
    for (const char* blank : {"", " \t "}) {
        TempDir tmp;
        DataStore store = start_in(tmp);
        Preventivo q = quote(blank);
        q.righe.push_back(Riga{});
        q.totale = 1.0;  // stale

        ASSERT_TRUE(save_quote(store, q).has_value());
        EXPECT_EQ(q.numero, "P001");
        // The first check ties the stored total to the calculator, and the second fixes the amount
        // for one default line, so a changed default or price rule shows up here even if both
        // sides move together.
        EXPECT_DOUBLE_EQ(q.totale, compute_quote(q.righe, q.listino, q.avvio_ordine).total);
        EXPECT_DOUBLE_EQ(q.totale, 73.2);
        const fs::path folder = store.data_folder / "preventivi";
        EXPECT_EQ(names_in(folder), std::set<std::string>{"P001.json"});
        // The file must equal the quote as it stands after the save, so the number and the total
        // have to be set before the JSON is written.
        EXPECT_EQ(read_file(folder / "P001.json"), preventivo_to_json(q).value());
        ASSERT_EQ(store.quotes.size(), 1u);
        EXPECT_EQ(store.quotes[0], q);
    }
}

TEST(ArchiveSave, NumberedQuotesReplaceTheirFile) {
    TempDir tmp;
    DataStore store = start_in(tmp);
    Preventivo q = quote(" X1 ");  // a typed number stays exactly as typed
    ASSERT_TRUE(save_quote(store, q).has_value());
    EXPECT_EQ(q.numero, " X1 ");
    // Only the file name is altered: each space becomes an underscore, while the quote keeps its
    // spaces.
    EXPECT_TRUE(fs::exists(store.data_folder / "preventivi" / "_X1_.json"));

    q.oggetto = "cambiato";
    ASSERT_TRUE(save_quote(store, q).has_value());
    ASSERT_EQ(store.quotes.size(), 1u);
    EXPECT_EQ(store.quotes[0].oggetto, "cambiato");

    // A new number leaves the old file; another quote's number overwrites that quote.
    Preventivo other = quote("P006");
    ASSERT_TRUE(save_quote(store, other).has_value());
    // The save goes by the number the quote has now and knows nothing of its former one. It writes
    // P006.json over the other quote, and _X1_.json stays on disk as a separate archive entry.
    q.numero = "P006";
    ASSERT_TRUE(save_quote(store, q).has_value());
    // The dates are equal, so the larger number comes first, and 'P' is a larger byte than the
    // leading space.
    EXPECT_EQ(numbers_of(store.quotes), (std::vector<std::string>{"P006", " X1 "}));
    EXPECT_EQ(store.quotes[0].oggetto, "cambiato");
}

TEST(ArchiveSave, NewNumberNeverOverwritesAFileSavedMeanwhile) {
    TempDir tmp;
    DataStore store = start_in(tmp);
    // The list must still be empty here: the store would then propose P001 itself, the very number
    // the other copy is about to take on disk.
    ASSERT_TRUE(store.quotes.empty());
    // Another copy of the program on the shared folder saves P001 after our last reload.
    const fs::path theirs = put_quote(store, quote("P001", "2024-01-01", "Altro negozio"));
    const std::string their_bytes = read_file(theirs);

    Preventivo ours = quote("", "2024-03-05", "Nostro cliente");
    // The list alone suggests P001, so the save has to notice the existing file and move on to the
    // next free name.
    ASSERT_TRUE(save_quote(store, ours).has_value());
    EXPECT_EQ(ours.numero, "P002");
    EXPECT_EQ(read_file(theirs), their_bytes);
    // P001 appears although this store never loaded it before, because a successful save rereads
    // the folder. The later date, 2024-03-05, puts P002 first.
    EXPECT_EQ(numbers_of(store.quotes), (std::vector<std::string>{"P002", "P001"}));
    EXPECT_EQ(names_in(theirs.parent_path()), (std::set<std::string>{"P001.json", "P002.json"}));
}

TEST(ArchiveSave, DamagedFilesHoldingTheNextNumbersAreSkipped) {
    TempDir tmp;
    DataStore store = start_in(tmp);
    put_quote(store, quote("P001"));
    const fs::path folder = store.data_folder / "preventivi";
    // Three ways for a name to be taken without giving a quote: cut-off JSON, an empty file and a
    // directory. The reload lists none of them.
    write_file(folder / "P002.json", "{\"numero\": \"P002\",");
    write_file(folder / "P003.json", "");
    fs::create_directory(folder / "P004.json");
    reload_archive(store);
    // Numbering looks only at loaded quotes, so it proposes P002. It is the save that steps past
    // the occupied names P002, P003 and P004 to reach P005.
    ASSERT_EQ(next_quote_number(store), "P002");

    Preventivo q = quote("");
    ASSERT_TRUE(save_quote(store, q).has_value());
    EXPECT_EQ(q.numero, "P005");
    EXPECT_EQ(read_file(folder / "P002.json"), "{\"numero\": \"P002\",");
    EXPECT_EQ(read_file(folder / "P003.json"), "");
    EXPECT_EQ(names_in(folder),
              (std::set<std::string>{"P001.json", "P002.json", "P003.json", "P004.json", "P005.json"}));
}

TEST(ArchiveSave, FailedSaveChangesNothingInMemory) {
    // The blank number takes the path that searches for a free name, and P009 the path that writes
    // to a given name. Both must fail in the same way.
    for (const char* numero : {"", "P009"}) {
        TempDir tmp;
        DataStore store = start_in(tmp);
        put_quote(store, quote("P001"));
        reload_archive(store);
        const std::vector<Preventivo> before = store.quotes;
        // The archive folder turns into a file: nothing can be written inside it.
        const fs::path folder = store.data_folder / "preventivi";
        // With a plain file where the folder was, opening a path below it fails with "Not a
        // directory", which also holds when the tests run as root, unlike removed write
        // permission.
        fs::remove_all(folder);
        write_file(folder, "x");

        Preventivo q = quote(numero);
        q.righe.push_back(Riga{});
        // Copied after the line is added but before the save, so the comparison shows that neither
        // a new number nor a recomputed total is left in the caller's quote.
        const Preventivo unsaved = q;
        auto saved = save_quote(store, q);
        ASSERT_FALSE(saved.has_value());
        // P001 is still in the list from the reload, so the blank quote fails on P002.json; the
        // message names the file that was attempted.
        const std::string target = std::string(numero).empty() ? "P002.json" : "P009.json";
        EXPECT_EQ(saved.error(), "non riesco a salvare " + (folder / target).string() + " (Not a directory)");
        EXPECT_EQ(store.quotes, before);
        EXPECT_EQ(q, unsaved);
        EXPECT_EQ(read_file(folder), "x");
    }
}

TEST(ArchiveReload, OnlyReadableQuoteFilesAppear) {
    TempDir tmp;
    DataStore store = start_in(tmp);
    const fs::path folder = store.data_folder / "preventivi";
    put_quote(store, quote("P001"));
    // Each of these holds valid quote JSON, so only the name can keep it out. The extension is
    // matched with its case, and std::filesystem sees ".json" as a name without an extension.
    for (const char* name : {"P002.JSON", "P003.txt", "P004.json.bak", "P005.tmp", "P006.Json", ".json"})
        write_file(folder / name, preventivo_to_json(quote(name)).value());
    write_file(folder / "rotto.json", "\x89PNG\r\n\x1a\n");
    fs::create_directory(folder / "cartella.json");
    // A pipe or a device under a quote's name would block or never end.
    ASSERT_EQ(::mkfifo((folder / "tubo.json").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", folder / "zero.json");
    // The link's target does not exist; such an entry must be passed over without ending the
    // listing.
    fs::create_symlink(folder / "nessuno", folder / "rotto-link.json");

    reload_archive(store);
    EXPECT_EQ(numbers_of(store.quotes), std::vector<std::string>{"P001"});

    // A missing folder gives an empty archive, and the quotes loaded earlier must not linger in
    // the list.
    fs::remove_all(folder);
    reload_archive(store);
    EXPECT_TRUE(store.quotes.empty());
}

TEST(ArchiveReload, NewestFirstThenLargerNumber) {
    TempDir tmp;
    DataStore store = start_in(tmp);
    // "7 marzo" comes first because '7' is above '2', and "2024-3-5" beats "2024-03-05" because
    // '3' is above '0'. Among equal dates, "Pé" leads since the first byte of é is above any
    // digit, "P010" precedes its own prefix "P01", and P002 follows. The empty date sorts last.
    const std::pair<const char*, const char*> quotes[] = {
        {"P002", "2024-03-05"}, {"P010", "2024-03-05"}, {"P001", "2025-01-01"}, {"P003", "7 marzo"},
        {"P004", ""},           {"P01", "2024-03-05"},  {"Pé", "2024-03-05"},   {"P005", "2024-3-5"},
    };
    for (const auto& [numero, data] : quotes) put_quote(store, quote(numero, data));
    reload_archive(store);
    // Dates and numbers compare as bytes: unparsable dates still sort by their text.
    EXPECT_EQ(numbers_of(store.quotes),
              (std::vector<std::string>{"P003", "P001", "P005", "Pé", "P010", "P01", "P002", "P004"}));
}

TEST(ArchiveReload, EarlierVersionsPdfPathIsMendedInMemoryOnly) {
    TempDir tmp;
    DataStore store = start_in(tmp);
    // This document exists under the old name, so its path must survive the reload; the other two
    // stored paths point to nothing.
    const std::string kept = (tmp / "QUARNEVO_DATI.pdf").string();
    write_file(kept, "%PDF-1.4");
    struct Case {
        std::string numero, stored, loaded;
    };
    // In the first case the old name is replaced in both the folder and the file name. The match
    // respects case, so the lower-case path is left alone.
    const Case cases[] = {
        {"P001", "/casa/QUARNEVO_DATI/PDF/QUARNEVO_DATI_P001.pdf", "/casa/TAVOLINEX_DATI/PDF/TAVOLINEX_DATI_P001.pdf"},
        {"P002", kept, kept},  // the old path still holds the document
        {"P003", "/casa/quarnevo_dati/P003.pdf", "/casa/quarnevo_dati/P003.pdf"},
    };
    for (const auto& c : cases) {
        Preventivo q = quote(c.numero);
        q.pdf = c.stored;
        put_quote(store, q);
    }
    reload_archive(store);
    for (const auto& c : cases) {
        const Preventivo* q = find_quote(store, c.numero);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->pdf, c.loaded);
        // The file must still contain the path as it was stored, so the reload may change the
        // loaded quote but not write it back.
        EXPECT_NE(read_file(quote_file_path(store, c.numero)).find(c.stored), std::string::npos);
    }
}

TEST(ArchiveSafeName, EverythingButLettersDigitsAndHyphenBecomesUnderscore) {
    struct Case {
        std::string_view numero, safe;
    };
    // Replacement works by character, not by byte: the three bytes of "€" give one underscore, and
    // with the space "€ 5" becomes "__5". A byte that is not valid UTF-8 also gives one. An empty
    // number stays empty.
    const Case cases[] = {
        {"P001", "P001"},
        {"P 12/3", "P_12_3"},
        {"P.1", "P_1"},
        {"a-b_c", "a-b_c"},
        {"Pé-Ü", "Pé-Ü"},
        {"Ωμέγα7", "Ωμέγα7"},
        {"株式会社1", "株式会社1"},
        {"कि", "कि"},       // the vowel sign counts as a letter
        {"e\u0301", "e_"},  // a combining accent does not
        {"Ⅻ²½٣", "Ⅻ²½٣"},   // Roman numerals, superscripts, fractions, Arabic-Indic digits
        {"€ 5", "__5"},
        {"\xF0\x9F\x98\x80", "_"},
        {"\t..\\/:*?\"<>|", "____________"},
        {"\xff", "_"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(safe_file_name(c.numero), c.safe) << c.numero;

    // Checks the classifier directly where tables tend to slip: two neighbouring code points on
    // either side of a range's end, a surrogate, and 0x110000, which lies beyond Unicode and must
    // give false.
    const std::pair<char32_t, bool> code_points[] = {
        {U'0', true},           {U'/', false},     {U'\u00AA', true},     {U'\u00D7', false},
        {U'\u0345', true},      {U'\u3007', true}, {U'\U0003134A', true}, {U'\U0003134B', false},
        {U'\U0001F600', false}, {0xD800, false},   {0x10FFFF, false},     {0x110000, false},
    };
    for (const auto& [cp, expected] : code_points)
        EXPECT_EQ(is_alphanumeric(cp), expected) << std::hex << static_cast<unsigned>(cp);
}

TEST(ArchiveSafeName, NumbersDifferingOnlyInReplacedCharactersShareAFile) {
    TempDir tmp;
    DataStore store = start_in(tmp);
    // Both numbers lead to P_1.json, so the second save replaces the first file, and the list
    // reread from the folder shows only the number stored inside it.
    Preventivo first = quote("P 1"), second = quote("P_1");
    ASSERT_TRUE(save_quote(store, first).has_value());
    ASSERT_TRUE(save_quote(store, second).has_value());
    EXPECT_EQ(names_in(store.data_folder / "preventivi"), std::set<std::string>{"P_1.json"});
    EXPECT_EQ(numbers_of(store.quotes), std::vector<std::string>{"P_1"});
}

TEST(ArchiveDelete, RemovesTheFileOrReportsWithoutRereading) {
    TempDir tmp;
    DataStore store = start_in(tmp);
    put_quote(store, quote("P001"));
    put_quote(store, quote("P002"));
    reload_archive(store);

    ASSERT_TRUE(delete_quote(store, "P001").has_value());
    EXPECT_EQ(numbers_of(store.quotes), std::vector<std::string>{"P002"});
    EXPECT_FALSE(fs::exists(quote_file_path(store, "P001")));

    // P003 acts as a probe: if the failed deletion below reread the folder, it would turn up in
    // the list.
    put_quote(store, quote("P003"));  // appears only at the next reload
    auto missing = delete_quote(store, "P001");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), "non riesco a eliminare (No such file or directory)");
    EXPECT_EQ(numbers_of(store.quotes), std::vector<std::string>{"P002"});
}

TEST(ArchiveFind, MatchesTheNumberExactly) {
    DataStore store;
    store.quotes = {quote("P001"), quote("p001")};
    // Compares addresses, not contents: the result points into store.quotes itself, so it holds
    // only until that vector is changed or reloaded.
    EXPECT_EQ(find_quote(store, "P001"), &store.quotes[0]);
    EXPECT_EQ(find_quote(store, "p001"), &store.quotes[1]);
    EXPECT_EQ(find_quote(store, " P001"), nullptr);
    EXPECT_EQ(find_quote(store, "P00"), nullptr);
}

TEST(ArchiveRepeatOrder, ZeroDigitizingCurrentPricesAndANote) {
    DataStore store;
    // Makes the current price list differ from the one in the archived quote, so keeping the old
    // prices would fail the comparison.
    store.settings.listino.tariffa_1000 = 2.0;
    Preventivo archived = quote("P007", "2024-03-05", "Anna", "12 polo");
    archived.stato = QuoteState::Accettato;
    archived.pdf = "/dati/PDF/Preventivo_P007.pdf";
    archived.firma = false;
    archived.avvio_ordine = 15;
    archived.consegna = "10 giorni";
    Riga line;
    line.punt_modo = DigitizingMode::APunti;
    line.n_modifiche = 2;
    line.punt_terzi = 30;
    line.quantita = 12;
    // Two lines, so that resetting only the first would be noticed.
    archived.righe = {line, line};

    // The old date 2024-03-05 is written as 05/03/2024. A note of only white space adds nothing,
    // not even a trailing space after the full stop.
    const std::pair<std::string, std::string> notes[] = {
        {"urgente", "Riordino del preventivo P007 del 05/03/2024. urgente"},
        {" \n", "Riordino del preventivo P007 del 05/03/2024."},
    };
    for (const auto& [old_note, new_note] : notes) {
        archived.note = old_note;
        // Starting from a full copy means that whatever is not changed below must carry over, such
        // as the customer, the quantities, the order start cost, the delivery text and firma.
        Preventivo expected = archived;
        expected.numero.clear();
        expected.data = today_iso();
        expected.stato = QuoteState::Bozza;
        expected.pdf.clear();
        expected.listino = store.settings.listino;
        for (auto& r : expected.righe) {
            r.punt_modo = DigitizingMode::Nessuna;
            r.n_modifiche = 0;
            r.punt_terzi = 0;
        }
        expected.note = new_note;
        EXPECT_EQ(repeat_order(store, archived), expected);
    }
}

TEST(ArchiveFilter, StateAndLowerCasedSearchOverNumberCustomerAndSubject) {
    DataStore store;
    auto add = [&](const char* numero, QuoteState stato, const char* cliente, const char* oggetto, double totale) {
        Preventivo q = quote(numero, "2024-03-05", cliente, oggetto);
        q.stato = stato;
        q.totale = totale;
        q.note = "polo";  // notes are not searched
        // The quotes are added without sorting, so the expected lists below also show that
        // filtering keeps the store's order.
        store.quotes.push_back(q);
    };
    add("P001", QuoteState::Bozza, "Èlite Sport", "polo", 10);
    add("P002", QuoteState::Inviato, "Αθήνα Ricami", "cappellini", 20.5);
    add("Q003", QuoteState::Bozza, "Bar Roma", "GREMBIULI È", 100);
    add("P004", QuoteState::Accettato, "x", "y", 1);

    struct Case {
        StateFilter state;
        std::string search;
        std::vector<std::string> found;
        double total;
    };
    // State and search must both match: "polo" finds P001 by its subject, but nothing among the
    // Inviato quotes. Lower-casing covers accented and Greek letters, so "è" finds "Èlite" and
    // "GREMBIULI È", for a total of 10 + 100 = 110.
    const Case cases[] = {
        {std::nullopt, "", {"P001", "P002", "Q003", "P004"}, 131.5},
        {QuoteState::Bozza, "", {"P001", "Q003"}, 110},
        {std::nullopt, "è", {"P001", "Q003"}, 110},
        {std::nullopt, "ÈLITE", {"P001"}, 10},
        {std::nullopt, "ΑΘΉ", {"P002"}, 20.5},
        {std::nullopt, "p00", {"P001", "P002", "P004"}, 31.5},
        {std::nullopt, " p00", {}, 0},  // the search text is not trimmed
        {std::nullopt, "polo", {"P001"}, 10},
        {QuoteState::Inviato, "polo", {}, 0},
        {QuoteState::Rifiutato, "", {}, 0},
    };
    for (const auto& c : cases) {
        const ArchiveView view = filter_archive(store, c.state, c.search);
        std::vector<std::string> found;
        for (const Preventivo* q : view.quotes) found.push_back(q->numero);
        EXPECT_EQ(found, c.found) << c.search;
        // The count and the total must describe the filtered quotes, not the whole archive; with
        // no match both are zero.
        EXPECT_EQ(view.count, c.found.size()) << c.search;
        EXPECT_DOUBLE_EQ(view.total, c.total) << c.search;
    }
}

}  // namespace
}  // namespace tavolinex
