/*
 * Checks the six readers whose records are signed byte pairs, with 0x80 in first place opening a
 * command. Case tables give the records and the expected result; make_file puts the header in
 * front, the reader decodes, and geometry turns the design into text so that blocks, runs and
 * points are compared in one string. Plain pairs are tried on all formats through decode_design,
 * commands on each reader directly. The last tests vary the file length and the record offset,
 * then feed random bytes rich in 0x80.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "designs/readers/readers.hpp"
#include "support/seeds.hpp"

using namespace tavolinex;

namespace {

using Data = std::vector<std::uint8_t>;

// Joins an extension to its reader and to the layout of the files built for it, so that one case
// table can serve several formats.
struct Format {
    const char* ext;
    const char* label;
    DesignResult (*read)(Bytes);
    std::size_t start;  // where the records begin in the files built here
};

// JEF and JPX name their start in the first four bytes; the files built here use 8.
const std::vector<Format> FORMATS = {
    {"jef", "JEF", read_jef, 8}, {"jpx", "JPX", read_jpx, 8},  {"sew", "SEW", read_sew, 7544},
    {"exp", "EXP", read_exp, 0}, {"emd", "EMD", read_emd, 48}, {"bro", "BRO", read_bro, 256},
};

// Finds the entry for an extension. The returned reference points into the constant table, so
// callers may keep it for the whole test.
const Format& format(std::string_view ext) {
    for (const auto& f : FORMATS)
        if (ext == f.ext) return f;
    // An extension missing from the table is a mistake in a test, so it fails loudly here instead
    // of picking some format.
    throw std::logic_error("unknown format");
}

// The header is filled with 0x01 bytes, so a reader that starts too early counts extra
// stitches and one that starts too late misses the first record.
Data make_file(const Format& f, const Data& records) {
    Data file(f.start, 0x01);
    // EXP has a start of 0 and may have no bytes at all here, so writing an offset would go out of
    // bounds or damage its records.
    if (f.start >= 4) {
        // For JEF and JPX this writes 08 00 00 00, the offset 8 with its low byte first. One byte
        // is enough for them; for SEW the cast keeps only 0x78 of 7544, which is no usable offset
        // but just header content.
        file[0] = static_cast<std::uint8_t>(f.start);
        file[1] = file[2] = file[3] = 0;
    }
    file.insert(file.end(), records.begin(), records.end());
    return file;
}

// Blocks as text in 0.1 mm: points "x,y" separated by blanks, runs by " | ", blocks by
// " / "; an empty block reads "-".
std::string geometry(const Design& d) {
    std::string out;
    for (std::size_t b = 0; b < d.blocks.size(); ++b) {
        if (b) out += " / ";
        // An empty block needs its own mark: after two colour changes in a row the middle block
        // would otherwise leave only two separators side by side.
        if (d.blocks[b].empty()) out += "-";
        for (std::size_t r = 0; r < d.blocks[b].size(); ++r) {
            if (r) out += " | ";
            for (std::size_t p = 0; p < d.blocks[b][r].size(); ++p) {
                const auto& pt = d.blocks[b][r][p];
                if (p) out += " ";
                // Rounding takes up the float error of storing tenths as millimetres; cutting off
                // the fraction could turn a value just below 3 into 2.
                out += std::to_string(std::lround(pt.x * 10.0f)) + "," + std::to_string(std::lround(pt.y * 10.0f));
            }
        }
    }
    return out;
}

// One input without its header and the expected result. The geometry text holds absolute
// positions, so it also shows whether a run starts where the previous movement ended.
struct Case {
    const char* ext;
    const char* name;
    Data records;
    std::uint32_t stitches, jumps, changes;
    const char* geometry;
};

// Runs the format's own reader rather than the dispatch, then compares the counts and the full
// geometry.
void check(const Case& c) {
    const Format& f = format(c.ext);
    const Data file = make_file(f, c.records);
    const std::string what = std::string(f.label) + ": " + c.name;
    const auto d = f.read(file);
    // What is streamed after the macro is evaluated only on failure, so error() is not called on a
    // good result. A failure returns from check and the calling loop goes on.
    ASSERT_TRUE(d) << what << ": " << d.error();
    EXPECT_EQ(d->format, f.label) << what;
    EXPECT_EQ(d->stitches, c.stitches) << what;
    EXPECT_EQ(d->jumps, c.jumps) << what;
    EXPECT_EQ(d->colour_changes, c.changes) << what;
    // This catches what the counts cannot, such as a cut in the wrong place or a lost sign.
    EXPECT_EQ(geometry(*d), c.geometry) << what;
    // None of the files built here may yield thread colours, whatever their header bytes are.
    EXPECT_TRUE(d->threads.empty()) << what;
    if (d->stitches > 0) testing_support::save_seed(f.ext, file);
}

}  // namespace

// Plain records mean the same in all six formats, and each extension reaches its reader.
TEST(EscapeReaders, PlainStitchesAreSignedPairsWithYNegated) {
    // Needs no extension, because each case is run through all the formats.
    struct Plain {
        const char* name;
        Data records;
        std::uint32_t stitches;
        const char* geometry;
    };
    // F6 is -10, so as y it becomes +10, and 80 as y becomes +128. The smallest x tried is 81
    // (-127), since 80 in first place would open a command instead of being a value. In second
    // place 80 is an ordinary number.
    const std::vector<Plain> cases = {
        {"y is negated", {0x0A, 0xF6}, 1, "0,0 10,10"},
        {"largest x, smallest y", {0x7F, 0x80}, 1, "0,0 127,128"},
        {"smallest plain x, largest y", {0x81, 0x7F}, 1, "0,0 -127,-127"},
        {"minus one both ways", {0xFF, 0x01}, 1, "0,0 -1,-1"},
        {"zero stitch still counts", {0x00, 0x00, 0x03, 0x00}, 2, "0,0 0,0 3,0"},
        {"a lone trailing byte is ignored", {0x05, 0x05, 0x07}, 1, "0,0 5,-5"},
    };
    for (const auto& f : FORMATS) {
        for (const auto& c : cases) {
            const Data file = make_file(f, c.records);
            const std::string what = std::string(f.label) + ": " + c.name;
            // Goes by extension, so a wrong entry in the dispatch shows up as a different label or
            // geometry.
            const auto d = decode_design(file, f.ext);
            ASSERT_TRUE(d) << what << ": " << d.error();
            EXPECT_EQ(d->format, f.label) << what;
            EXPECT_EQ(d->stitches, c.stitches) << what;
            // A header byte or a pair taken for a command would show up here or in the stitch
            // count.
            EXPECT_EQ(d->jumps, 0u) << what;
            EXPECT_EQ(geometry(*d), c.geometry) << what;
            testing_support::save_seed(f.ext, file);
        }
    }
}

// Every case starts with a stitch of (+5, 0) so that colour changes count.
TEST(EscapeReaders, JanomeCommands) {
    // The first stitch ends at (5, 0). For 80 02 0A F6 the jump adds (10, 10), and the zero stitch
    // then draws a run from (15, 10) to itself, making the target visible. The two bytes after a
    // command are plain values, so a second 80 there is -128: 5 - 128 = -123. In JPX, 80 01 also
    // jumps only if both values differ from zero. A change counts only with stitches on both
    // sides, so the one before the first stitch and those at the end disappear, though the jump
    // made with the early change still counts.
    const std::vector<Case> cases = {
        {"jef", "80 02 jumps", {0x05, 0x00, 0x80, 0x02, 0x0A, 0xF6, 0x00, 0x00}, 2, 1, 0, "0,0 5,0 | 15,10 15,10"},
        {"jef",
         "jump of the extreme bytes",
         {0x05, 0x00, 0x80, 0x02, 0x80, 0x7F, 0x00, 0x00},
         2,
         1,
         0,
         "0,0 5,0 | -123,-127 -123,-127"},
        {"jef",
         "80 01 changes colour and ignores c, d",
         {0x05, 0x00, 0x80, 0x01, 0x05, 0x05, 0x01, 0x00},
         2,
         0,
         1,
         "0,0 5,0 / 5,0 6,0"},
        {"jef",
         "two changes leave an empty block",
         {0x05, 0x00, 0x80, 0x01, 0, 0, 0x80, 0x01, 0, 0, 0x01, 0x00},
         2,
         0,
         2,
         "0,0 5,0 / - / 5,0 6,0"},
        {"jef",
         "trailing changes are not counted",
         {0x05, 0x00, 0x80, 0x01, 0, 0, 0x80, 0x01, 0, 0},
         1,
         0,
         0,
         "0,0 5,0"},
        {"jef", "80 03 ends the design", {0x05, 0x00, 0x80, 0x03, 0x00, 0x00, 0x05, 0x00}, 1, 0, 0, "0,0 5,0"},
        {"jef", "80 00 ends the design", {0x05, 0x00, 0x80, 0x00, 0x00, 0x00, 0x05, 0x00}, 1, 0, 0, "0,0 5,0"},
        {"jef", "80 10 ends the design", {0x05, 0x00, 0x80, 0x10, 0x02, 0xFE, 0x05, 0x00}, 1, 0, 0, "0,0 5,0"},
        {"jef", "jump cut short", {0x05, 0x00, 0x80, 0x02, 0x05}, 1, 0, 0, "0,0 5,0"},
        {"jef", "change with no bytes after it", {0x05, 0x00, 0x80, 0x01}, 1, 0, 0, "0,0 5,0"},
        {"jpx",
         "80 01 with both values jumps after the change",
         {0x05, 0x00, 0x80, 0x01, 0x05, 0x05, 0x01, 0x00},
         2,
         1,
         1,
         "0,0 5,0 / 10,-5 11,-5"},
        {"jpx",
         "80 01 with y zero is a change only",
         {0x05, 0x00, 0x80, 0x01, 0x05, 0x00, 0x01, 0x00},
         2,
         0,
         1,
         "0,0 5,0 / 5,0 6,0"},
        {"jpx",
         "80 01 with x zero is a change only",
         {0x05, 0x00, 0x80, 0x01, 0x00, 0x05, 0x01, 0x00},
         2,
         0,
         1,
         "0,0 5,0 / 5,0 6,0"},
        {"jpx",
         "80 01 with the smallest values",
         {0x05, 0x00, 0x80, 0x01, 0x80, 0x80, 0x01, 0x00},
         2,
         1,
         1,
         "0,0 5,0 / -123,128 -122,128"},
        {"jpx",
         "jump before the first stitch counts, its change does not",
         {0x80, 0x01, 0x05, 0x05, 0x01, 0x00},
         1,
         1,
         0,
         "5,-5 6,-5"},
        {"jpx", "80 02 jumps", {0x05, 0x00, 0x80, 0x02, 0x0A, 0xF6, 0x00, 0x00}, 2, 1, 0, "0,0 5,0 | 15,10 15,10"},
        {"jpx", "80 04 ends the design", {0x05, 0x00, 0x80, 0x04, 0x05, 0x05, 0x05, 0x00}, 1, 0, 0, "0,0 5,0"},
        {"jpx", "change cut short", {0x05, 0x00, 0x80, 0x01, 0x05}, 1, 0, 0, "0,0 5,0"},
    };
    // Each case is independent, so one failing entry does not hide the others.
    for (const auto& c : cases) check(c);
}

// Both formats use four-byte commands but read the second byte differently, so the same command
// can have another meaning: 80 02 jumps in SEW and sews in EXP.
TEST(EscapeReaders, SewAndExpCommands) {
    // SEW treats odd command bytes as colour changes, even FF, and sews on 10: from (5, 0) the
    // values 7F 80 lead to (132, 128) in the same run. EXP accepts 01, 02, 04 or 80, and 03, with
    // two bits set, ends the design. Its change also jumps when either value is non-zero, unlike
    // JPX, which needs both. The cut 80 80 skips its two values, so 7F 7F must leave the position
    // at (5, 0).
    const std::vector<Case> cases = {
        {"sew",
         "80 01 changes colour, c and d ignored",
         {0x05, 0x00, 0x80, 0x01, 0x7F, 0x7F, 0x01, 0x00},
         2,
         0,
         1,
         "0,0 5,0 / 5,0 6,0"},
        {"sew",
         "any odd command changes colour",
         {0x05, 0x00, 0x80, 0xFF, 0x00, 0x00, 0x01, 0x00},
         2,
         0,
         1,
         "0,0 5,0 / 5,0 6,0"},
        {"sew", "80 02 jumps", {0x05, 0x00, 0x80, 0x02, 0x0A, 0xF6, 0x00, 0x00}, 2, 1, 0, "0,0 5,0 | 15,10 15,10"},
        {"sew",
         "80 04 jumps",
         {0x05, 0x00, 0x80, 0x04, 0x80, 0x80, 0x00, 0x00},
         2,
         1,
         0,
         "0,0 5,0 | -123,128 -123,128"},
        {"sew", "80 10 stitches", {0x80, 0x10, 0x02, 0xFE}, 1, 0, 0, "0,0 2,2"},
        {"sew", "80 10 continues the run", {0x05, 0x00, 0x80, 0x10, 0x7F, 0x80}, 2, 0, 0, "0,0 5,0 132,128"},
        {"sew", "80 00 ends the design", {0x05, 0x00, 0x80, 0x00, 0x00, 0x00, 0x05, 0x00}, 1, 0, 0, "0,0 5,0"},
        {"sew", "80 06 ends the design", {0x05, 0x00, 0x80, 0x06, 0x00, 0x00, 0x05, 0x00}, 1, 0, 0, "0,0 5,0"},
        {"sew", "80 FE ends the design", {0x05, 0x00, 0x80, 0xFE, 0x00, 0x00, 0x05, 0x00}, 1, 0, 0, "0,0 5,0"},
        {"sew", "change cut short", {0x05, 0x00, 0x80, 0x01, 0x00}, 1, 0, 0, "0,0 5,0"},
        {"exp",
         "80 01 00 00 changes colour only",
         {0x05, 0x00, 0x80, 0x01, 0x00, 0x00, 0x01, 0x00},
         2,
         0,
         1,
         "0,0 5,0 / 5,0 6,0"},
        {"exp",
         "80 01 with x alone also jumps",
         {0x05, 0x00, 0x80, 0x01, 0x05, 0x00, 0x01, 0x00},
         2,
         1,
         1,
         "0,0 5,0 / 10,0 11,0"},
        {"exp",
         "80 01 with y alone also jumps",
         {0x05, 0x00, 0x80, 0x01, 0x00, 0x80, 0x01, 0x00},
         2,
         1,
         1,
         "0,0 5,0 / 5,128 6,128"},
        {"exp", "80 02 stitches", {0x05, 0x00, 0x80, 0x02, 0x80, 0x7F}, 2, 0, 0, "0,0 5,0 -123,-127"},
        {"exp", "80 04 jumps", {0x05, 0x00, 0x80, 0x04, 0x0A, 0xF6, 0x00, 0x00}, 2, 1, 0, "0,0 5,0 | 15,10 15,10"},
        {"exp",
         "80 80 cuts without moving",
         {0x05, 0x00, 0x80, 0x80, 0x7F, 0x7F, 0x05, 0x00},
         2,
         0,
         0,
         "0,0 5,0 | 5,0 10,0"},
        {"exp",
         "80 03 has two bits and ends the design",
         {0x05, 0x00, 0x80, 0x03, 0x00, 0x00, 0x05, 0x00},
         1,
         0,
         0,
         "0,0 5,0"},
        {"exp",
         "80 00 has no bit and ends the design",
         {0x05, 0x00, 0x80, 0x00, 0x00, 0x00, 0x05, 0x00},
         1,
         0,
         0,
         "0,0 5,0"},
        {"exp", "80 08 ends the design", {0x05, 0x00, 0x80, 0x08, 0x00, 0x00, 0x05, 0x00}, 1, 0, 0, "0,0 5,0"},
        {"exp", "80 40 ends the design", {0x05, 0x00, 0x80, 0x40, 0x00, 0x00, 0x05, 0x00}, 1, 0, 0, "0,0 5,0"},
        {"exp", "stitch command cut short", {0x05, 0x00, 0x80, 0x02, 0x05}, 1, 0, 0, "0,0 5,0"},
    };
    for (const auto& c : cases) check(c);
}

// Commands here differ in length, so these cases also check how far the reader advances: a wrong
// step would swallow the next stitch or read values as commands.
TEST(EscapeReaders, EmdAndBroCommands) {
    // In EMD only the jump 80 80 takes two more bytes; after 2A, 7D, 90 or AD the next pair is
    // already a stitch. In BRO the byte after 80 is ignored, the third is the command, and a jump
    // or change adds x and y as 16-bit values, low byte first: 10 00 F0 FF is (16, -16), which
    // from (5, 0) leads to (21, 16). The value 00 80 is -32768, so y becomes 32768 and no longer
    // fits in 16 signed bits. Command 00 takes just three bytes.
    const std::vector<Case> cases = {
        {"emd",
         "80 2A changes colour in two bytes",
         {0x05, 0x00, 0x80, 0x2A, 0x05, 0x00},
         2,
         0,
         1,
         "0,0 5,0 / 5,0 10,0"},
        {"emd", "80 7D does nothing", {0x05, 0x00, 0x80, 0x7D, 0x05, 0x00}, 2, 0, 0, "0,0 5,0 10,0"},
        {"emd", "80 80 jumps", {0x05, 0x00, 0x80, 0x80, 0x0A, 0xF6, 0x00, 0x00}, 2, 1, 0, "0,0 5,0 | 15,10 15,10"},
        {"emd", "80 90 cuts", {0x05, 0x00, 0x80, 0x90, 0x05, 0x00}, 2, 0, 0, "0,0 5,0 | 5,0 10,0"},
        {"emd", "80 AD cuts", {0x05, 0x00, 0x80, 0xAD, 0x05, 0x00}, 2, 0, 0, "0,0 5,0 | 5,0 10,0"},
        {"emd", "80 2B ends the design", {0x05, 0x00, 0x80, 0x2B, 0x05, 0x00}, 1, 0, 0, "0,0 5,0"},
        {"emd", "80 01 ends the design", {0x05, 0x00, 0x80, 0x01, 0x05, 0x00}, 1, 0, 0, "0,0 5,0"},
        {"emd", "jump cut short", {0x05, 0x00, 0x80, 0x80, 0x05}, 1, 0, 0, "0,0 5,0"},
        {"bro",
         "E5 changes colour, then jumps by 16-bit values",
         {0x05, 0x00, 0x80, 0x33, 0xE5, 0x10, 0x00, 0xF0, 0xFF, 0x00, 0x00},
         2,
         1,
         1,
         "0,0 5,0 / 21,16 21,16"},
        {"bro",
         "E1 is the first change",
         {0x05, 0x00, 0x80, 0x00, 0xE1, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00},
         2,
         1,
         1,
         "0,0 5,0 / 6,0 6,0"},
        {"bro",
         "EF is the last change",
         {0x05, 0x00, 0x80, 0x00, 0xEF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00},
         2,
         1,
         1,
         "0,0 5,0 / 6,0 6,0"},
        {"bro",
         "03 jumps without a change",
         {0x05, 0x00, 0x80, 0x00, 0x03, 0x00, 0x80, 0x00, 0x80, 0x00, 0x00},
         2,
         1,
         0,
         "0,0 5,0 | -32763,32768 -32763,32768"},
        {"bro",
         "7E jumps without a change",
         {0x05, 0x00, 0x80, 0x00, 0x7E, 0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x00},
         2,
         1,
         0,
         "0,0 5,0 | 32772,-32767 32772,-32767"},
        {"bro", "00 skips three bytes", {0x05, 0x00, 0x80, 0x7F, 0x00, 0x05, 0x00}, 2, 0, 0, "0,0 5,0 10,0"},
        {"bro", "E0 ends the design", {0x05, 0x00, 0x80, 0x00, 0xE0, 0, 0, 0, 0, 0x05, 0x00}, 1, 0, 0, "0,0 5,0"},
        {"bro", "F0 ends the design", {0x05, 0x00, 0x80, 0x00, 0xF0, 0, 0, 0, 0, 0x05, 0x00}, 1, 0, 0, "0,0 5,0"},
        {"bro", "01 ends the design", {0x05, 0x00, 0x80, 0x00, 0x01, 0, 0, 0, 0, 0x05, 0x00}, 1, 0, 0, "0,0 5,0"},
        {"bro", "jump one byte short", {0x05, 0x00, 0x80, 0x00, 0x03, 0x01, 0x00, 0x01}, 1, 0, 0, "0,0 5,0"},
        {"bro", "change one byte short", {0x05, 0x00, 0x80, 0x00, 0xE5, 0x01, 0x00, 0x01}, 1, 0, 0, "0,0 5,0"},
        {"bro", "jump exactly seven bytes", {0x05, 0x00, 0x80, 0x00, 0x03, 0x01, 0x00, 0x01, 0x00}, 1, 1, 0, "0,0 5,0"},
        {"bro", "command byte past the end", {0x05, 0x00, 0x80, 0x00}, 1, 0, 0, "0,0 5,0"},
    };
    for (const auto& c : cases) check(c);
}

// Where the records start, and what a file too short for its start gives.
TEST(EscapeReaders, StartOfRecords) {
    // Holds complete files, because here the length and the first bytes are what is being tested.
    struct Start {
        const char* ext;
        const char* name;
        Data file;
        int stitches;  // -1: "file {} incompleto o non valido"
    };
    // Builds a header of any length by cutting or padding the usual one. Size 7543 is one byte
    // short for SEW, and 7545 leaves a single byte of a record behind the header.
    auto header = [](std::string_view ext, std::size_t size) {
        Data h = make_file(format(ext), {});
        h.resize(size, 0x01);
        return h;
    };
    // Takes the first argument by value, so the append works on its own copy.
    auto plus = [](Data d, const Data& more) {
        d.insert(d.end(), more.begin(), more.end());
        return d;
    };
    // JEF and JPX refuse a file that is too short for the offset or whose offset is not below the
    // file size: offset 4 fails with four bytes but gives an empty design with five. With offset 0
    // the six bytes are read as three pairs, 00 00, 00 00 and 05 00, hence three stitches. The
    // formats with a fixed start return an empty design for short files, not an error.
    const std::vector<Start> cases = {
        {"jef", "empty file", {}, -1},
        {"jpx", "three bytes", {0x00, 0x00, 0x00}, -1},
        {"jef", "start at the end", {0x04, 0x00, 0x00, 0x00}, -1},
        {"jpx", "start far beyond the end", {0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0x00}, -1},
        {"jef", "start on the last byte", {0x04, 0x00, 0x00, 0x00, 0x05}, 0},
        {"jef", "start 0 reads the offset as records", {0x00, 0x00, 0x00, 0x00, 0x05, 0x00}, 3},
        {"jpx", "one record after the header", plus(header("jpx", 8), {0x05, 0x00}), 1},
        {"sew", "header one byte short", header("sew", 7543), 0},
        {"sew", "header alone", header("sew", 7544), 0},
        {"sew", "one byte of a record", header("sew", 7545), 0},
        {"sew", "one record after the header", plus(header("sew", 7544), {0x05, 0x00}), 1},
        {"emd", "header one byte short", header("emd", 47), 0},
        {"emd", "one record after the header", plus(header("emd", 48), {0x05, 0x00}), 1},
        {"bro", "header one byte short", header("bro", 255), 0},
        {"bro", "one byte of a record", header("bro", 257), 0},
        {"bro", "one record after the header", plus(header("bro", 256), {0x05, 0x00}), 1},
        {"exp", "empty file", {}, 0},
        {"exp", "one byte", {0x05}, 0},
    };
    for (const auto& c : cases) {
        const Format& f = format(c.ext);
        const std::string what = std::string(f.label) + ": " + c.name;
        // The reader is called directly so that an empty design can be told apart from a refused
        // file.
        const auto d = f.read(c.file);
        if (c.stitches < 0) {
            ASSERT_FALSE(d) << what;
            // The whole message is compared, label included, so a change to its wording must be
            // made here too.
            EXPECT_EQ(d.error(), "file " + std::string(f.label) + " incompleto o non valido") << what;
            // Skips the checks that need a design, and keeps -1 from reaching the unsigned
            // conversion below.
            continue;
        }
        ASSERT_TRUE(d) << what << ": " << d.error();
        EXPECT_EQ(d->stitches, static_cast<std::uint32_t>(c.stitches)) << what;
    }
}

// Random bytes with many escapes: nothing may read outside the buffer (the sanitizer
// build checks that), and the statistics stay consistent with what the bytes can hold.
TEST(EscapeReaders, RandomBytesStayWithinTheirRecords) {
    // The standard fixes the output of mt19937 for a given seed, and the raw values are used
    // without library distributions, so the files are the same on every platform.
    std::mt19937 rng(20240611);
    for (const auto& f : FORMATS) {
        for (int round = 0; round < 300; ++round) {
            // From 0 to 63 bytes, so empty inputs, odd lengths and commands cut off at the end all
            // occur.
            Data records(rng() % 64);
            // About a third of the bytes are forced to 80, which makes commands frequent; evenly
            // spread bytes would give one only once in 256.
            for (auto& b : records) b = (rng() % 3 == 0) ? 0x80 : static_cast<std::uint8_t>(rng());
            Data file = make_file(f, records);
            // In a quarter of the rounds JEF and JPX get an offset from 0 to 255, which may fall
            // inside the header, inside the records or past the end. For the other formats it
            // changes only a header byte. EXP is left out because its file can be empty.
            if (f.start >= 4 && round % 4 == 0) file[0] = static_cast<std::uint8_t>(rng());
            const auto d = f.read(file);
            // A refused file is a valid outcome here, for example when the changed offset lies
            // beyond the end.
            if (!d) continue;
            const std::string what = std::string(f.label) + " round " + std::to_string(round);
            // A stitch or a jump uses at least two bytes, so together they cannot exceed half the
            // file. The header is included in the bound because a changed offset can make the
            // reader take header bytes as records.
            EXPECT_LE(d->stitches + d->jumps, file.size() / 2) << what;
            // Holds even when commands leave empty blocks or trailing changes are dropped, since
            // both numbers must change together.
            EXPECT_EQ(d->colour_changes + 1, d->blocks.size()) << what;
        }
    }
}
