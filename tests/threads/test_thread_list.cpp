// The shop's thread list: a CSV from a spreadsheet row by row, the strict JSON of its file,
// colour notes that name a listed thread, colours and threads typed by hand, merging.

#include <gtest/gtest.h>

#include "threads/print.hpp"

#include <fmt/format.h>

#include "threads/thread_list.hpp"

namespace tavolinex {
namespace {

// Runs the reading, typing, matching and merging of shop threads on tables of short inputs and
// compares whole ShopThread values. The helper below builds a thread for an input list or an
// expected result. A refused CSV row is reported beside the rows taken, while a damaged JSON file
// or a badly typed thread gives an error in place of a value. The tests share no state, and the
// cases of a table do not depend on one another. Many messages are compared word for word, so
// rewording one means changing it here as well.
ShopThread thread(std::string marca, std::string codice, std::string nome, std::array<std::uint8_t, 3> rgb) {
    return ShopThread{std::move(marca), std::move(codice), std::move(nome), rgb};
}

// A row with content must turn up in taken or in refused, a heading or an empty row in neither.
// Both lists are compared whole, so a row dropped silently or reported twice fails its case.
TEST(ThreadCsv, GoodRowsAreTakenAndBadOnesRefusedWithTheirReason) {
    // A refusal holds the row number counted from 1, the text of the row and the reason.
    struct Case {
        const char* what;
        std::string text;
        std::vector<ShopThread> taken;
        std::vector<RefusedRow> refused;
    };
    // Shared by the cases that vary only how the row is written: 200;30;30 and #c81e1e are one
    // colour, since c8 is 200 and 1e is 30.
    const ShopThread rosso = thread("Madeira", "1147", "Rosso", {200, 30, 30});
    // Limits are tried one step past the edge: 256 for a channel, 121 characters for a name. There
    // the echoed row is cut too: 13 characters up to the name plus 67 of the name make 80, then
    // three dots. The lone byte E9 is not valid UTF-8 and must come out as C3 A9. The separator
    // follows the first row: tabs if it has them, commas if it has neither tabs nor semicolons.
    const std::vector<Case> cases = {
        {"a heading, then a thread", "Marca;Codice;Nome;R;G;B\nMadeira;1147;Rosso;200;30;30\n", {rosso}, {}},
        {"no heading, CR LF, blanks around fields, no last line end", " Madeira ; 1147 ;Rosso; 200 ;30;30\r\n", {rosso}, {}},
        {"rows ending in a lone CR", "Madeira;1147;Rosso;200;30;30\rGunold;61001;Bianco;244;244;240",
         {rosso, thread("Gunold", "61001", "Bianco", {244, 244, 240})}, {}},
        {"a byte order mark", "\xEF\xBB\xBFMadeira;1147;Rosso;200;30;30", {rosso}, {}},
        {"quoted fields: the separator and doubled quotes inside", "Madeira;1147;\"Rosso; \"\"fuoco\"\"\";200;30;30",
         {thread("Madeira", "1147", "Rosso; \"fuoco\"", {200, 30, 30})}, {}},
        {"tabs when the first row has them", "Madeira\t1147\tRosso\t200\t30\t30", {rosso}, {}},
        {"commas when the first row has neither", "Madeira,1147,Rosso,200,30,30", {rosso}, {}},
        {"a colour as #RRGGBB in the fourth field", "Madeira;1147;Rosso;#c81e1e", {thread("Madeira", "1147", "Rosso", {200, 30, 30})}, {}},
        {"a code or a name alone is enough", "Madeira;;Oro antico;180;150;40\nMadeira;1800;;10;10;10",
         {thread("Madeira", "", "Oro antico", {180, 150, 40}), thread("Madeira", "1800", "", {10, 10, 10})}, {}},
        {"a spreadsheet's own encoding", "Isacord;0015;Bianco \xE9lite;255;255;255",
         {thread("Isacord", "0015", "Bianco \xC3\xA9lite", {255, 255, 255})}, {}},
        {"empty rows, also made of separators, are skipped", "\n;;;;;\nMadeira;1147;Rosso;200;30;30\n\n", {rosso}, {}},
        {"extra fields are left", "Madeira;1147;Rosso;200;30;30;nota", {rosso}, {}},
        {"too few fields", "Madeira;1147;Rosso;200;30",
         {},
         {{1, "Madeira;1147;Rosso;200;30", "mancano dei campi: ne servono 6 (marca;codice;nome;R;G;B)"}}},
        {"no brand", ";1147;Rosso;200;30;30", {}, {{1, ";1147;Rosso;200;30;30", "manca la marca"}}},
        {"neither code nor name", "Madeira;;;200;30;30", {}, {{1, "Madeira;;;200;30;30", "mancano codice e nome"}}},
        {"a channel over 255", "Madeira;1147;Rosso;256;30;30",
         {}, {{1, "Madeira;1147;Rosso;256;30;30", "R = \"256\" non è un numero da 0 a 255"}}},
        {"a negative channel", "Madeira;1147;Rosso;200;-5;30",
         {}, {{1, "Madeira;1147;Rosso;200;-5;30", "G = \"-5\" non è un numero da 0 a 255"}}},
        {"a missing channel", "Madeira;1147;Rosso;200;30;",
         {}, {{1, "Madeira;1147;Rosso;200;30;", "manca B (un numero da 0 a 255)"}}},
        {"a #RRGGBB that is none", "Madeira;1147;Rosso;#c81e1",
         {}, {{1, "Madeira;1147;Rosso;#c81e1", "il colore \"#c81e1\" non si legge (si scrive #C81E1E)"}}},
        {"a quote left open", "Madeira;1147;\"Rosso;200;30;30", {}, {{1, "Madeira;1147;\"Rosso;200;30;30", "virgolette non chiuse"}}},
        {"a name too long", "Madeira;1147;" + std::string(121, 'x') + ";1;2;3",
         {}, {{1, "Madeira;1147;" + std::string(67, 'x') + "...", "testo troppo lungo (al massimo 120 caratteri)"}}},
        {"the same thread twice (brand and code, case aside): the first stays",
         "Madeira;1147;Rosso;200;30;30\nMADEIRA ; 1147;Rosso scuro;150;20;20",
         {rosso},
         {{2, "MADEIRA ; 1147;Rosso scuro;150;20;20", "lo stesso filo è già alla riga 1"}}},
        {"a heading only in the first row: later words are refused",
         "Madeira;1147;Rosso;200;30;30\nMarca;Codice;Nome;R;G;B",
         {rosso},
         {{2, "Marca;Codice;Nome;R;G;B", "R = \"R\" non è un numero da 0 a 255"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ThreadCsv read = read_thread_csv(c.text);
        EXPECT_EQ(read.taken, c.taken);
        EXPECT_EQ(read.refused, c.refused);
        // Each case refuses at most one row, so nothing may be left over that is counted but not
        // listed.
        EXPECT_EQ(read.more_refused, 0u);
    }
}

TEST(ThreadCsv, AHugeFileIsReadUpToItsLimitsAndSaysWhereItStopped) {
    std::string text;
    // Each row has its own code, so none is refused as a repeat and only the limit can stop the
    // reading. There is no heading, so row n holds thread n.
    for (std::size_t i = 0; i < kMostCsvThreads + 5; ++i) text += fmt::format("Madeira;{};Filo;1;2;3\n", i);
    // These rows would be refused if they were reached. The single refusal expected below shows
    // that reading ends at the first row past the limit.
    for (std::size_t i = 0; i < kMostListedRefusals + 10; ++i) text += "solo testo\n";
    const ThreadCsv read = read_thread_csv(text);
    EXPECT_EQ(read.taken.size(), kMostCsvThreads);
    ASSERT_EQ(read.refused.size(), 1u);
    EXPECT_EQ(read.refused[0].line, kMostCsvThreads + 1);
    // The figure is spelt out while the checks above use the constant, so a different limit in the
    // message needs a change here too.
    EXPECT_NE(read.refused[0].reason.find("al massimo 20.000"), std::string::npos) << read.refused[0].reason;

    // Refusals beyond the listed ones are counted, not kept.
    std::string bad;
    // The first of these rows must count as a refusal and not pass for a heading: otherwise the
    // surplus checked below would be 9 instead of 10.
    for (std::size_t i = 0; i < kMostListedRefusals + 10; ++i) bad += "solo testo\n";
    const ThreadCsv refused = read_thread_csv(bad);
    EXPECT_EQ(refused.refused.size(), kMostListedRefusals);
    EXPECT_EQ(refused.more_refused, 10u);
}

TEST(ThreadListJson, WritesAndReadsBackAndRefusesADamagedFileWhole) {
    // The quotes inside the name try the escaping on the way out and back, and the second thread
    // tries an empty code.
    const std::vector<ShopThread> list{thread("Madeira", "1147", "Rosso \"fuoco\"", {200, 30, 30}),
                                       thread("Gunold", "", "Bianco", {255, 255, 255})};
    const std::string text = thread_list_to_json(list);
    // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
    // test. It fixes the indentation and the order of the first keys.
    EXPECT_EQ(text.rfind("[\n  {\n    \"marca\": \"Madeira\",\n    \"codice\": \"1147\",", 0), 0u) << text;
    EXPECT_EQ(thread_list_from_json(text), list);
    // An empty list is a good result, not an error.
    EXPECT_EQ(thread_list_from_json("[]"), std::vector<ShopThread>{});
    // Unknown keys are no damage.
    EXPECT_EQ(thread_list_from_json(R"([{"marca":"M","codice":"1","nome":"","rgb":[1,2,3],"nota":"x"}])"),
              std::vector<ShopThread>{thread("M", "1", "", {1, 2, 3})});

    // Where a message speaks of one thread, it numbers it from 1, not from 0.
    struct Case {
        const char* text;
        const char* message;
    };
    // Nothing is converted or rounded: a code written as the number 1 is refused, and so is a
    // channel of 3.5. A key given twice is refused as well, so neither value silently wins.
    for (const Case& c : std::vector<Case>{
             {"{}", "il file non contiene un elenco di fili"},
             {"[{\"marca\":\"M\",\"codice\":\"1\",\"rgb\":[1,2,3]}]", "filo 1: manca il campo 'nome'"},
             {"[{\"marca\":\"M\",\"marca\":\"N\",\"codice\":\"1\",\"nome\":\"\",\"rgb\":[1,2,3]}]", "campo 'marca' ripetuto"},
             {"[{\"marca\":\"M\",\"codice\":1,\"nome\":\"\",\"rgb\":[1,2,3]}]", "filo 1: il campo 'codice' non è un testo"},
             {"[{\"marca\":\"M\",\"codice\":\"1\",\"nome\":\"\",\"rgb\":[1,2,256]}]",
              "filo 1: 'rgb' deve avere tre numeri da 0 a 255"},
             {"[{\"marca\":\"M\",\"codice\":\"1\",\"nome\":\"\",\"rgb\":[1,2]}]", "filo 1: 'rgb' deve avere tre numeri da 0 a 255"},
             {"[{\"marca\":\"M\",\"codice\":\"1\",\"nome\":\"\",\"rgb\":[1,2,3.5]}]",
              "filo 1: 'rgb' deve avere tre numeri da 0 a 255"},
             {"[1]", "filo 1: atteso un oggetto"},
             {"[{\"marca\": \"M\"", "JSON non valido"},
         }) {
        SCOPED_TRACE(c.text);
        const auto read = thread_list_from_json(c.text);
        // Must come before error(), which has a meaning only for a failed read.
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), c.message);
    }
}

TEST(ThreadList, AColourNoteNamesAListedThreadByBrandAndCode) {
    // The result is a position in this list, so reordering it changes the expected numbers. The
    // entries are chosen to be confused: code 1147 begins 11470, and the brand Madeira begins
    // Madeira Polyneon. The colours play no part and stay at zero.
    const std::vector<ShopThread> list{thread("Madeira", "1147", "Rosso", {}), thread("Madeira", "11470", "Rosa", {}),
                                       thread("Robison-Anton", "2225", "Blu", {}), thread("Madeira", "", "Oro", {}),
                                       thread("Madeira Polyneon", "1147", "Rosso", {})};
    // Position 0 is a match like the others, so "not found" needs the empty optional.
    struct Case {
        const char* note;
        std::optional<std::size_t> found;
    };
    // Brand first, then the code as a whole word: "Madeira 114" must not stop halfway through
    // 1147, and "1147 Madeira" has the two in the wrong order. A thread without a code is found by
    // its name, even with more words after it, so "Madeira oro antico" gives the entry named Oro.
    for (const Case& c : std::vector<Case>{
             {"Madeira 1147 rosso", 0},          // its name may be written differently
             {"  madeira\t1147", 0},             // case and spacing aside
             {"Madeira 11470 rosa", 1},          // not 1147
             {"Madeira 114", std::nullopt},      // not a whole code
             {"Madeira", std::nullopt},
             {"1147 Madeira", std::nullopt},
             {"Robison-Anton 2225 blu royal", 2},
             {"Madeira oro antico", 3},          // without a code, by its name
             {"Madeira Polyneon 1147", 4},       // the longest brand that fits
             {"rosso", std::nullopt},
         }) {
        SCOPED_TRACE(c.note);
        EXPECT_EQ(thread_in_note(list, c.note), c.found);
    }
}

TEST(ThreadList, ColoursAndThreadsTypedByHand) {
    using Rgb = std::array<std::uint8_t, 3>;
    struct Colour {
        const char* text;
        std::optional<Rgb> rgb;
    };
    // The # belongs to the hexadecimal form alone, so "#200;30;30" is refused although the same
    // numbers without it are read.
    for (const Colour& c : std::vector<Colour>{{"#C81E1E", Rgb{200, 30, 30}},
                                               {" c81e1e ", Rgb{200, 30, 30}},
                                               {"200;30;30", Rgb{200, 30, 30}},
                                               {"200, 30, 30", Rgb{200, 30, 30}},
                                               {"200 30 30", Rgb{200, 30, 30}},
                                               {"#C81E1", std::nullopt},
                                               {"#200;30;30", std::nullopt},
                                               {"256;0;0", std::nullopt},
                                               {"1;2", std::nullopt},
                                               {"rosso", std::nullopt},
                                               {"", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_colour_text(c.text), c.rgb);
    }

    // The blanks around typed fields are dropped before the thread is made.
    EXPECT_EQ(typed_thread(" Madeira ", "1147", " Rosso", "#C81E1E"), thread("Madeira", "1147", "Rosso", {200, 30, 30}));
    struct Refused {
        const char *marca, *codice, *nome, *colour, *why;
    };
    // A code made of one blank counts as missing. A colour left out and a colour that cannot be
    // read get different messages.
    for (const Refused& r : std::vector<Refused>{
             {"", "1147", "Rosso", "#C81E1E", "Scrivi la marca del filo (per esempio Madeira)."},
             {"Madeira", " ", "", "#C81E1E", "Scrivi il codice o il nome del filo."},
             {"Madeira", "1147", "", "", "Scrivi il colore del filo, per esempio #C81E1E, o sceglilo."},
             {"Madeira", "1147", "", "rosso", "Il colore si scrive come #C81E1E oppure come 200;30;30."},
         }) {
        SCOPED_TRACE(r.why);
        const auto t = typed_thread(r.marca, r.codice, r.nome, r.colour);
        ASSERT_FALSE(t);
        EXPECT_EQ(t.error(), r.why);
    }
    // One character over the 120 that the CSV refusal names; only the refusal is checked here, not
    // its text.
    EXPECT_FALSE(typed_thread("Madeira", std::string(121, 'x'), "", "#000000"));
    // A thread as a quote line keeps it: the code and the name, and the brand apart.
    EXPECT_EQ(to_filo(thread("Madeira", "1147", "Rosso", {1, 2, 3})), (Filo{"1147 Rosso", "Madeira", {1, 2, 3}}));
    // Without a code the name stands alone, with no blank left in front of it.
    EXPECT_EQ(to_filo(thread("Madeira", "", "Oro", {1, 2, 3})), (Filo{"Oro", "Madeira", {1, 2, 3}}));
}

TEST(ThreadList, MergingReplacesTheSameThreadAndKeepsTheListInOrder) {
    const std::vector<ShopThread> list{thread("Madeira", "1147", "Rosso", {200, 30, 30}),
                                       thread("Madeira", "2", "Nero", {0, 0, 0})};
    // The first matches Madeira 1147 despite the small letter and the trailing blank, so it
    // replaces that thread. The two after it are new. The last equals a thread already in the list
    // and counts neither as added nor as replaced.
    const ShopThread more[] = {thread("madeira", "1147 ", "Rosso scuro", {150, 20, 20}),
                               thread("Gunold", "61001", "Bianco", {255, 255, 255}),
                               thread("Madeira", "10", "Blu", {0, 0, 200}),
                               thread("Madeira", "2", "Nero", {0, 0, 0})};
    const ThreadListMerge merged = merge_threads(list, more);
    EXPECT_EQ(merged.added, 2u);
    EXPECT_EQ(merged.replaced, 1u);
    // Two threads and two added make four. The replacing thread keeps its own spelling, trailing
    // blank included. Codes sort as 2, 10, 1147; as text, 10 would come before 2.
    const std::vector<ShopThread> expected{thread("Gunold", "61001", "Bianco", {255, 255, 255}),
                                           thread("Madeira", "2", "Nero", {0, 0, 0}),
                                           thread("Madeira", "10", "Blu", {0, 0, 200}),  // codes by value
                                           thread("madeira", "1147 ", "Rosso scuro", {150, 20, 20})};
    EXPECT_EQ(merged.list, expected);
}

}  // namespace
}  // namespace tavolinex
