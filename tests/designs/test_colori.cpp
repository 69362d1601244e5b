/*
 * Checks where thread colours come from: the fixed PEC palette, the text of a colour sheet, and
 * the sheet file found next to a design. Parsing is tested first line by line, then on a whole
 * text with mixed line ends and broken lines. The file tests reuse two one-line sheets with
 * different threads, so the result tells which candidate was read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "designs/colori.hpp"
#include "support/temp_dir.hpp"

using namespace tavolinex;
using testing_support::TempDir;
using testing_support::write_file;
namespace fs = std::filesystem;

TEST(PecPalette, LookupAndClamping) {
    struct Case {
        // An int, not a byte, so that a failure message prints a number instead of a character.
        int index;
        const char* name;
        std::array<std::uint8_t, 3> rgb;
    };
    // The name alone does not identify an entry: Flesh Pink and Orange both occur twice with
    // different colours. Indices above 64 give the entry of 64.
    const std::vector<Case> cases = {
        {0, "Sconosciuto", {0x00, 0x00, 0x00}},   {1, "Prussian Blue", {0x0E, 0x1F, 0x7C}},
        {12, "Orange", {0xFE, 0xBA, 0x35}},       {20, "Black", {0x00, 0x00, 0x00}},
        {29, "White", {0xF0, 0xF0, 0xF0}},        {42, "Flesh Pink", {0xFD, 0xD9, 0xDE}},
        {57, "Flesh Pink", {0xFF, 0xCC, 0xCC}},   {62, "Orange", {0xFF, 0x99, 0x00}},
        {63, "Cream Yellow", {0xFF, 0xF0, 0x8D}}, {64, "Applique", {0xFF, 0xC8, 0xC8}},
        {65, "Applique", {0xFF, 0xC8, 0xC8}},     {255, "Applique", {0xFF, 0xC8, 0xC8}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(palette_thread(static_cast<std::uint8_t>(c.index)), (Filo{c.name, "Brother", c.rgb})) << c.index;
    }
}

TEST(ColourSheetParsing, SingleLines) {
    struct Case {
        const char* name;
        std::string line;
        // Empty when the line must yield no thread at all.
        std::optional<Filo> thread;
    };
    // The first field decides the form. If it is all digits the line is a tab-separated one, and a
    // fault in it drops the line. Otherwise it is tried as a list line, where tabs are plain white
    // space, so "3. Rosso", a colour, 10, punti and Madeira still parse. In a list line the name
    // ends at the first colour followed by a number and "punti": in "6. a #FF0000 x #00FF00 6
    // punti" the word after #FF0000 is x, so that colour becomes part of the name.
    const std::vector<Case> cases = {
        // Tab-separated lines.
        {"brand and code joined", "1\t#FF0000\tMadeira\t1147\tRosso", Filo{"Rosso", "Madeira 1147", {0xFF, 0, 0}}},
        {"empty brand and code, lower-case hex", "2\t#00ff00\t\t\tVerde", Filo{"Verde", "", {0, 0xFF, 0}}},
        {"only the code", "2\t#00FF00\t\t1147\tVerde", Filo{"Verde", "1147", {0, 0xFF, 0}}},
        {"fields trimmed, extra fields ignored", " 7 \t #0000FF \t Isacord \t\t Blu scuro \textra",
         Filo{"Blu scuro", "Isacord", {0, 0, 0xFF}}},
        {"number too large for any integer", "123456789012345678901234567890\t#010203\ta\tb\tc",
         Filo{"c", "a b", {1, 2, 3}}},
        {"empty name is still a thread", "1\t#FF0000\ta\tb\t", Filo{"", "a b", {0xFF, 0, 0}}},
        {"not a number, no form B either", "x\t#FF0000\ta\tb\tc", std::nullopt},
        {"number with a sign", "+1\t#FF0000\ta\tb\tc", std::nullopt},
        {"number but no colour: not tried as a list line", "5\tred\ta\tb\tc", std::nullopt},
        {"colour too short", "1\t#FF000\ta\tb\tc", std::nullopt},
        {"colour too long", "1\t#FF00000\ta\tb\tc", std::nullopt},
        {"colour not hexadecimal", "1\t#GG0000\ta\tb\tc", std::nullopt},
        {"colour without number sign", "1\tFF00000\ta\tb\tc", std::nullopt},
        {"four fields only", "1\t#FF0000\ta\tb", std::nullopt},
        {"first field not a number falls back to the list form", "3. Rosso\t#FF0000\t10\tpunti\tMadeira",
         Filo{"Rosso", "Madeira", {0xFF, 0, 0}}},
        // Numbered list lines.
        {"name, colour, count, brand", "3. Blu notte (~1200 punti) #000080 1200 punti Madeira 1166",
         Filo{"Blu notte", "Madeira 1166", {0, 0, 0x80}}},
        {"no name before the colour", "4. #000080 500 punti", std::nullopt},
        {"a nameless first triple skips the line even if a later one has a name",
         "4. #000080 5 punti Rosso #FF0000 6 punti", std::nullopt},
        {"no brand", "12. Giallo #FFFF00 30 punti", Filo{"Giallo", "", {0xFF, 0xFF, 0}}},
        {"leading blanks and extra spacing", "  \t5.   Verde   prato  #00AA00  7  punti   Isacord  ",
         Filo{"Verde prato", "Isacord", {0, 0xAA, 0}}},
        {"words split at Unicode white space", "5. Rosso\u00A0scuro\u3000#800000 10 punti",
         Filo{"Rosso scuro", "", {0x80, 0, 0}}},
        {"control white space separates words",
         "5. Rosso\x0B"
         "scuro\fcupo\r#800000 10 punti",
         Filo{"Rosso scuro cupo", "", {0x80, 0, 0}}},
        {"first complete triple wins", "6. a #FF0000 x #00FF00 6 punti #0000FF 7 punti b",
         Filo{"a #FF0000 x", "#0000FF 7 punti b", {0, 0xFF, 0}}},
        {"name cut at (~ anywhere", "7. Blu (~x) notte #000080 5 punti", Filo{"Blu", "", {0, 0, 0x80}}},
        {"name made only of (~ becomes empty", "7. (~500 #000080 5 punti", Filo{"", "", {0, 0, 0x80}}},
        {"huge count still a number", "8. Nero #000000 99999999999999999999999 punti", Filo{"Nero", "", {0, 0, 0}}},
        {"punti is case-sensitive", "9. Nero #000000 10 PUNTI", std::nullopt},
        {"count with a sign", "9. Nero #000000 +10 punti", std::nullopt},
        {"count missing", "9. Nero #000000 punti", std::nullopt},
        {"no blank after the dot", "9.Nero #000000 10 punti", std::nullopt},
        {"letters before the dot", "a9. Nero #000000 10 punti", std::nullopt},
        {"nothing before the dot", ". Nero #000000 10 punti", std::nullopt},
        {"blank before the dot", "9 . Nero #000000 10 punti", std::nullopt},
        {"only the first dot-blank counts", "9. x. Nero #000000 10 punti", Filo{"x. Nero", "", {0, 0, 0}}},
        {"empty line", "", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto threads = parse_colour_sheet(c.line);
        if (c.thread) {
            ASSERT_EQ(threads.size(), 1u) << c.name;
            EXPECT_EQ(threads[0], *c.thread) << c.name;
        } else {
            EXPECT_TRUE(threads.empty()) << c.name;
        }
    }
}

TEST(ColourSheetParsing, WholeSheet) {
    // The literal is broken after \xFF because a hex escape takes in all hex digits that follow,
    // and "de" would be read as part of it.
    const std::string text =
        "Fili del ricamo\r\n"
        "1\t#FF0000\tMadeira\t1147\tRosso\r\n"
        "\r\n"
        "riga rovinata\n"
        "2. Ver\xFF"
        "de #00FF00 10 punti Isacord\r\n"
        "3\t#0000FF\t\t\tBlu";  // no line end after the last line
    // The heading, the blank line and the ruined line leave no entry, and the threads keep the
    // order of the sheet. The stray byte FF is not valid UTF-8 and turns into U+FFFD without
    // costing the line.
    const std::vector<Filo> expected = {
        {"Rosso", "Madeira 1147", {0xFF, 0, 0}},
        {"Ver\uFFFDde", "Isacord", {0, 0xFF, 0}},
        {"Blu", "", {0, 0, 0xFF}},
    };
    EXPECT_EQ(parse_colour_sheet(text), expected);
    EXPECT_TRUE(parse_colour_sheet("").empty());
    // A text of nothing but line ends gives an empty list, whichever kind of line end it uses.
    EXPECT_TRUE(parse_colour_sheet("\n\r\n\n").empty());
}

namespace {

// One sheet uses the tab-separated form and the other the list form, so the file tests pass
// through both.
const std::string RED_SHEET = "1\t#FF0000\tMadeira\t1147\tRosso\n";
const std::string GREEN_SHEET = "1. Verde #00FF00 10 punti\n";
const Filo RED{"Rosso", "Madeira 1147", {0xFF, 0, 0}};
const Filo GREEN{"Verde", "", {0, 0xFF, 0}};

}  // namespace

TEST(ColourSheetFile, FirstExistingCandidateDecides) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;  // a value of "/" makes a folder
        const char* design;
        // No value stands both for a missing sheet and for a sheet without one valid line.
        std::optional<std::vector<Filo>> threads;
    };
    // The first candidate that is a regular file settles the outcome: if it is empty or has no
    // valid line, the result is no value and the second name is not tried. A folder does not count
    // as a candidate. The sheet name comes from the design's stem, so a.b.dst looks for
    // a.b_colori.txt.
    const std::vector<Case> cases = {
        {"no sheet", {}, "logo.pes", std::nullopt},
        {"first name", {{"logo_colori.txt", RED_SHEET}}, "logo.pes", std::vector<Filo>{RED}},
        {"second name", {{"logo_colori_Filoventa.txt", GREEN_SHEET}}, "logo.pes", std::vector<Filo>{GREEN}},
        {"first name wins over the second",
         {{"logo_colori.txt", RED_SHEET}, {"logo_colori_Filoventa.txt", GREEN_SHEET}},
         "logo.pes",
         std::vector<Filo>{RED}},
        {"first without a valid line hides a valid second",
         {{"logo_colori.txt", "niente\n"}, {"logo_colori_Filoventa.txt", GREEN_SHEET}},
         "logo.pes",
         std::nullopt},
        {"empty first hides the second",
         {{"logo_colori.txt", ""}, {"logo_colori_Filoventa.txt", GREEN_SHEET}},
         "logo.pes",
         std::nullopt},
        {"a folder with the first name is not a sheet",
         {{"logo_colori.txt", "/"}, {"logo_colori_Filoventa.txt", GREEN_SHEET}},
         "logo.pes",
         std::vector<Filo>{GREEN}},
        {"stem keeps every dot but the last", {{"a.b_colori.txt", RED_SHEET}}, "a.b.dst", std::vector<Filo>{RED}},
        {"another design's sheet is not used", {{"logo_colori.txt", RED_SHEET}}, "logo2.pes", std::nullopt},
        {"design without extension", {{"logo_colori.txt", RED_SHEET}}, "logo", std::vector<Filo>{RED}},
    };
    for (const auto& c : cases) {
        // A new folder for each case keeps one case's sheets out of the next one's search.
        const TempDir dir;
        for (const auto& [name, text] : c.files) {
            if (text == "/")
                fs::create_directory(dir / name);
            else
                write_file(dir / name, text);
        }
        // The design file itself is not created: only its path is needed to find the sheet.
        EXPECT_EQ(read_colour_sheet(dir / c.design), c.threads) << c.name;
    }
}

TEST(ColourSheetFile, PathsWithoutFileName) {
    const TempDir dir;
    // These are the names that an empty stem and the stem \"..\" would lead to. With both sheets
    // in place, a missing result shows that the path was turned down, not merely that no file was
    // found.
    write_file(dir / "_colori.txt", RED_SHEET);
    write_file(dir / ".._colori.txt", RED_SHEET);
    EXPECT_EQ(read_colour_sheet(dir / ""), std::nullopt);
    EXPECT_EQ(read_colour_sheet(dir / ".."), std::nullopt);
    EXPECT_EQ(read_colour_sheet(fs::path()), std::nullopt);
}
