/*
 * Tests the readers of nine small stitch formats against files assembled byte by byte. For most
 * formats a table lists records to append to a fixed header and anchor stitch; run_cases joins
 * them, calls the reader and reduces the design to an Outcome of counters, runs and last point.
 * Since moves add up in the relative formats, that last point shows whether each record was
 * decoded with the right size, sign and length. PCS and MAX hold absolute positions and get extra
 * tests for scaling and placement. The final test goes through decode_design to fix where each
 * header ends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "designs/readers/readers.hpp"
#include "support/seeds.hpp"

using namespace tavolinex;

namespace {

using Data = std::vector<std::uint8_t>;
using Reader = std::function<DesignResult(Bytes)>;

// Takes a by value and extends the copy, so calls can be nested and the records end up in reading
// order.
Data cat(Data a, const Data& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Tests give coordinates in tenths of a millimetre while points are held in millimetres, so pt(5,
// 0) is (0.5, 0).
StitchPoint pt(std::int32_t x, std::int32_t y) {
    return {static_cast<float>(x) / 10.0f, static_cast<float>(y) / 10.0f};
}

// What a reader made of a file: the counters, the number of kept runs and the last needle
// point sewn (0.1 mm), which is where the last decoded move ended up.
struct Outcome {
    std::uint32_t stitches, jumps, changes, runs;
    StitchPoint last;
    // Compares the floats of last exactly, so expected points should be built with pt and not
    // typed as decimals.
    bool operator==(const Outcome&) const = default;
};

// GoogleTest picks this function up by its name and uses it to show both outcomes when a
// comparison fails.
void PrintTo(const Outcome& o, std::ostream* os) {
    *os << o.stitches << " stitches, " << o.jumps << " jumps, " << o.changes << " changes, " << o.runs
        << " runs, last (" << o.last.x << ", " << o.last.y << ")";
}

Outcome outcome(const Design& d) {
    Outcome o{d.stitches, d.jumps, d.colour_changes, 0, {}};
    for (const auto& block : d.blocks) {
        o.runs += static_cast<std::uint32_t>(block.size());
        // Without this test a block that has no runs would make back() undefined. Such a block
        // leaves last at the point found before it.
        if (!block.empty()) o.last = block.back().back();
    }
    return o;
}

struct Case {
    const char* name;
    Data records;  // after the header and the format's anchor stitch
    Outcome expected;
};

// Each relative-move case starts with one stitch of (+1, 0) (or the format's smallest
// stitch), so that colour changes are counted and a stitch that follows a jump shows where
// the jump ended.
void run_cases(const char* ext, const Reader& reader, const Data& head, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        const Data file = cat(head, c.records);
        const auto d = reader(file);
        // The streamed text is evaluated only when the assertion fails, so error() is not called
        // on a successful result.
        ASSERT_TRUE(d) << ext << ": " << c.name << ": " << d.error();
        EXPECT_EQ(outcome(*d), c.expected) << ext << ": " << c.name;
        // Each counted colour change opens one more block, so a design without changes has exactly
        // one. A change that is counted but opens no block, or the reverse, shows up here.
        EXPECT_EQ(d->colour_changes + 1, d->blocks.size()) << ext << ": " << c.name;
        if (d->stitches > 0) testing_support::save_seed(ext, file);
    }
}

// PCS family: colour count at 2 selects how many four-byte table entries follow the
// six-byte header.
Data pcs_head(std::uint16_t colours) {
    Data h = {0x32, 0x03, static_cast<std::uint8_t>(colours), static_cast<std::uint8_t>(colours >> 8), 0, 0};
    // Each table entry adds four zero bytes, so pcs_head(2) is 14 bytes long and pcs_head(0) ends
    // right after the first six.
    h.resize(6 + 4u * colours, 0x00);
    return h;
}

// Stores the low three bytes of the two's complement form, lowest first: -1 becomes FF FF FF and
// -0x800000 becomes 00 00 80. The top byte is dropped, so v must fit in 24 signed bits.
Data i24(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u >> 16)};
}

// Bytes 0 and 4 are unused and filled with noise to show it.
Data pcs_rec(std::int32_t x, std::int32_t y, std::uint8_t f) {
    // Nine bytes in all: noise, x, noise, y and the flag, with x and y as absolute positions.
    return cat(cat(cat(Data{0xA5}, i24(x)), cat(Data{0x5A}, i24(y))), Data{f});
}

Data max_head(std::uint32_t count) {
    Data h(217, 0x20);
    // The count fills the last four of the 217 header bytes, low byte first, so the records start
    // right behind it.
    for (int i = 0; i < 4; ++i) h[213 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(count >> (8 * i));
    return h;
}

// Bytes 3 and 7 are unused and filled with noise.
Data max_rec(std::int32_t x, std::int32_t y) {
    // Eight bytes in all, with no flag: a MAX record is just a position.
    return cat(cat(i24(x), Data{0xEE}), cat(i24(y), Data{0xEE}));
}

}  // namespace

TEST(PcsReader, Records) {
    // read_pcs also takes the label to report, so the lambda fixes it to match the one-argument
    // Reader type.
    const auto pcs = [](Bytes b) { return read_pcs(b, "PCS"); };
    const Data first = pcs_rec(3, 0, 0);  // placed at (5, 0)
    // Coordinates are scaled by 5/3 and rounded to the nearest unit: 3 gives 5, 1 gives 1.67 and
    // so 2, -2 gives -3.33 and so -3, which becomes 3 once y is negated. Positions are absolute,
    // so last depends on the final stitch alone and not on the one before. An odd flag changes
    // colour even with bit 4 set; an even flag with bit 4 jumps; 2 and 8 end the design. The
    // position in a colour change record is ignored.
    const std::vector<Case> cases = {
        {"first stitch is placed and counted with length zero", first, {1, 0, 0, 1, pt(5, 0)}},
        {"x of 1 rounds up to 2", cat(first, pcs_rec(1, 0, 0)), {2, 0, 0, 1, pt(2, 0)}},
        {"negative thirds round away from zero", cat(first, pcs_rec(-1, -2, 0)), {2, 0, 0, 1, pt(-2, 3)}},
        {"y is negated", cat(first, pcs_rec(0, 3, 0)), {2, 0, 0, 1, pt(0, -5)}},
        {"largest 24-bit x", cat(first, pcs_rec(0x7FFFFF, 0, 0)), {2, 0, 0, 1, pt(13981012, 0)}},
        {"smallest 24-bit x", cat(first, pcs_rec(-0x800000, 0, 0)), {2, 0, 0, 1, pt(-13981013, 0)}},
        {"smallest 24-bit y", cat(first, pcs_rec(0, -0x800000, 0)), {2, 0, 0, 1, pt(0, 13981013)}},
        {"flag 4 is a counted jump that cuts",
         cat(cat(first, pcs_rec(1, 0, 0x04)), pcs_rec(3, 0, 0)),
         {2, 1, 0, 2, pt(5, 0)}},
        {"even flag with bit 4 jumps", cat(cat(first, pcs_rec(6, 0, 0x84)), pcs_rec(6, 0, 0)), {2, 1, 0, 2, pt(10, 0)}},
        {"odd flag is a colour change", cat(cat(first, pcs_rec(9, 9, 0x81)), pcs_rec(3, 0, 0)), {2, 0, 1, 2, pt(5, 0)}},
        {"colour change with bit 4 is still a change",
         cat(cat(first, pcs_rec(0, 0, 0x05)), pcs_rec(3, 0, 0)),
         {2, 0, 1, 2, pt(5, 0)}},
        {"flag 2 ends the design", cat(cat(first, pcs_rec(0, 0, 0x02)), pcs_rec(6, 0, 0)), {1, 0, 0, 1, pt(5, 0)}},
        {"flag 8 ends the design", cat(cat(first, pcs_rec(0, 0, 0x08)), pcs_rec(6, 0, 0)), {1, 0, 0, 1, pt(5, 0)}},
        {"record cut short is ignored", cat(first, Data(8, 0x00)), {1, 0, 0, 1, pt(5, 0)}},
    };
    run_cases("pcs", pcs, pcs_head(0), cases);
}

// Placement happens once, before the first stitch; later stitches after a jump start from
// the jump's target.
TEST(PcsReader, AbsolutePlacement) {
    struct PlacementCase {
        const char* name;
        Data records;
        std::uint32_t jumps;
        std::vector<ColourBlock> blocks;
        double width;
    };
    // The first stitch gives its point twice, as start and end of a stitch of length zero. In the
    // second case 6, 30 and 12 scale to 10, 50 and 20, so the new run goes from the jump's target
    // at 50 back to 20, and the width is 5.0 - 1.0 = 4.0 mm. In the first case the jump to 50
    // leaves no trace in the points, and the width stays 0.
    const std::vector<PlacementCase> cases = {
        {"jump before the first stitch counts but is not sewn from",
         cat(pcs_rec(30, 0, 0x04), pcs_rec(6, 0, 0)),
         1,
         {{{pt(10, 0), pt(10, 0)}}},
         0.0},
        {"jump after a stitch starts the next run at its target",
         cat(cat(pcs_rec(6, 0, 0), pcs_rec(30, 0, 0x04)), pcs_rec(12, 0, 0)),
         1,
         {{{pt(10, 0), pt(10, 0)}, {pt(50, 0), pt(20, 0)}}},
         4.0},
        {"colour change before the first stitch is not counted",
         cat(pcs_rec(0, 0, 0x01), cat(pcs_rec(-3, 0, 0), pcs_rec(3, 0, 0))),
         0,
         {{{pt(-5, 0), pt(-5, 0), pt(5, 0)}}},
         1.0},
    };
    for (const auto& c : cases) {
        const auto d = read_pcs(cat(pcs_head(0), c.records), "PCS");
        ASSERT_TRUE(d) << c.name;
        EXPECT_EQ(d->jumps, c.jumps) << c.name;
        EXPECT_EQ(d->blocks, c.blocks) << c.name;
        EXPECT_DOUBLE_EQ(d->width_mm, c.width) << c.name;
    }
}

TEST(PcsReader, HeaderAndLabels) {
    struct HeaderCase {
        const char* ext;
        Data file;
        const char* error;  // nullptr: read
        std::uint32_t stitches;
    };
    const Data rec = pcs_rec(3, 0, 0);
    // Four bytes are enough to be read, since they hold the count; the design is then just empty.
    // A count of 0xFFFF puts the records at 6 + 4 * 65535 = 262146, past the end, which is no
    // error either. The count 0x0102 means 258 entries and records at 1038; taken in the other
    // byte order it would be 513 entries and the stitch would not be found.
    const std::vector<HeaderCase> cases = {
        {"pcs", {0, 0, 0}, "file PCS incompleto o non valido", 0},
        {"pcd", {0, 0, 0}, "file PCD incompleto o non valido", 0},
        {"pcq", {0, 0, 0}, "file PCQ incompleto o non valido", 0},
        {"pcs", {0, 0, 0, 0}, nullptr, 0},
        {"pcs", {0, 0, 0xFF, 0xFF}, nullptr, 0},  // records would start far past the end
        {"pcd", cat(pcs_head(2), rec), nullptr, 1},
        {"pcq", cat(pcs_head(0x0102), rec), nullptr, 1},  // table of 258 entries, little-endian count
    };
    for (const auto& c : cases) {
        std::string label(c.ext);
        // Turns the extension into the upper-case label by shifting each letter, which works for a
        // to z only.
        for (auto& ch : label) ch = static_cast<char>(ch - 'a' + 'A');
        const auto d = read_pcs(c.file, label);
        if (c.error) {
            ASSERT_FALSE(d) << c.ext;
            EXPECT_EQ(d.error(), c.error);
            continue;
        }
        ASSERT_TRUE(d) << c.ext << " " << c.file.size();
        EXPECT_EQ(d->format, label);
        EXPECT_EQ(d->stitches, c.stitches) << c.ext << " " << c.file.size();
        if (d->stitches > 0) testing_support::save_seed(c.ext, c.file);
    }
}

TEST(MaxReader, RoundingOfScaledCoordinates) {
    struct RoundCase {
        std::int32_t raw;
        std::int32_t units;
    };
    // The scale is 1.235, so 100 gives 123.5 and 200 would give 247. The rows pin down the
    // rounding mode and the precision of the product, and each positive value but the largest has
    // its negative twin where the sign could matter.
    const std::vector<RoundCase> cases = {
        {100, 124},  // 123.5: half away from zero
        {-100, -124},
        {1100, 1359},  // exactly 1358.5 in binary too: half to even would give 1358
        {-1100, -1359},
        {76517, 94498},  // 94498.495 in double; single precision would give 94499
        {1, 1},          // 1.235
        {-1, -1},
        {0x7FFFFF, 10359930},    // largest 24-bit value
        {-0x800000, -10359931},  // smallest 24-bit value: the sign bit of the third byte
    };
    for (const auto& c : cases) {
        // Each value is tried on both axes with the other at 0, after a first record at the
        // origin. The same expected number for x and y shows that both take the same path.
        for (bool as_y : {false, true}) {
            const Data file = cat(max_head(2), cat(max_rec(0, 0), as_y ? max_rec(0, c.raw) : max_rec(c.raw, 0)));
            const auto d = read_max(file);
            ASSERT_TRUE(d) << c.raw;
            // y is not negated in this format.
            EXPECT_EQ(d->blocks.back().back().back(), as_y ? pt(0, c.units) : pt(c.units, 0)) << c.raw;
        }
    }
}

TEST(MaxReader, RecordCountAndHeader) {
    // Three positions that scale to (124, 0), (0, 0) and (0, 124). They all differ, so the last
    // point tells how many records were read.
    const Data three = cat(cat(max_rec(100, 0), max_rec(0, 0)), max_rec(0, 100));
    struct CountCase {
        const char* name;
        Data file;
        const char* error;
        Outcome expected;
    };
    // The number of records is the smaller of the count and what the data holds in whole records
    // of 8 bytes. The count 0xFFFFFFFF with three records and 7 spare bytes thus gives three
    // stitches. A count of zero is a valid, empty design.
    const std::vector<CountCase> cases = {
        {"header one byte short", Data(216, 0), "file MAX incompleto o non valido", {}},
        {"header alone", max_head(5), nullptr, {0, 0, 0, 0, {}}},
        {"first record is placed and counted", cat(max_head(1), three), nullptr, {1, 0, 0, 1, pt(124, 0)}},
        {"count stops before the data ends", cat(max_head(2), three), nullptr, {2, 0, 0, 1, pt(0, 0)}},
        {"count zero reads nothing", cat(max_head(0), three), nullptr, {0, 0, 0, 0, {}}},
        {"data stops before the count, partial record ignored",
         cat(cat(max_head(0xFFFFFFFF), three), Data(7, 0x11)),
         nullptr,
         {3, 0, 0, 1, pt(0, 124)}},
    };
    for (const auto& c : cases) {
        const auto d = read_max(c.file);
        if (c.error) {
            ASSERT_FALSE(d) << c.name;
            EXPECT_EQ(d.error(), c.error);
            continue;
        }
        ASSERT_TRUE(d) << c.name;
        EXPECT_EQ(d->format, "MAX");
        EXPECT_EQ(outcome(*d), c.expected) << c.name;
        if (d->stitches > 0) testing_support::save_seed("max", c.file);
    }
    // The first point is where the design starts, not the origin.
    const auto d = read_max(cat(max_head(2), cat(max_rec(100, 100), max_rec(200, 100))));
    ASSERT_TRUE(d);
    EXPECT_DOUBLE_EQ(d->width_mm, 12.3);
    EXPECT_DOUBLE_EQ(d->height_mm, 0.0);
}

TEST(MitReader, Records) {
    // Anchor: type 1 (b1 bits 6,5 = 01), dx +2, dy -0.
    const Data anchor = {0x01, 0x20};
    // The type has four bits: bits 6 and 5 of the first byte are the upper two and those of the
    // second byte the lower two. So 0x20, 0x60 is 01 11, type 7, and 0x40, 0x00 is 10 00, type 8.
    const Data type7 = {0x20, 0x60}, type8 = {0x40, 0x00};
    // The low five bits of each byte are a size in steps of two units: 0x1F gives 62. Bit 7 makes
    // x negative but y positive. In the first case 0x85 moves x by -10, from 2 to -8, and 0xE3
    // moves y by +6. Type 7 is itself a stitch, here of length zero, which is why the colour
    // change rows count three stitches. A type 8 changes colour only directly after a 7, so a
    // second one in a row has no effect.
    const std::vector<Case> cases = {
        {"signs come from bit 7 of each byte", {0x85, 0xE3}, {2, 0, 0, 1, pt(-8, 6)}},
        {"largest magnitudes", {0x1F, 0x3F, 0x9F, 0xBF}, {3, 0, 0, 1, pt(2, 0)}},
        {"type 0 does nothing", {0x05, 0x05}, {1, 0, 0, 1, pt(2, 0)}},
        {"type 12 jumps", {0x63, 0x02, 0x01, 0x20}, {2, 1, 0, 2, pt(10, -4)}},
        {"type 13 stitches", {0x61, 0x20}, {2, 0, 0, 1, pt(4, 0)}},
        {"type 8 after 7 changes colour", cat(cat(type7, type8), anchor), {3, 0, 1, 2, pt(4, 0)}},
        {"type 8 after another type does nothing", cat(type8, anchor), {2, 0, 0, 1, pt(4, 0)}},
        {"only the first type 8 follows a 7", cat(cat(type7, cat(type8, type8)), anchor), {3, 0, 1, 2, pt(4, 0)}},
        {"trailing odd byte ignored", {0x01}, {1, 0, 0, 1, pt(2, 0)}},
    };
    run_cases("mit", read_mit, anchor, cases);
    // Before any record there is no previous type 7.
    const auto d = read_mit(cat(type8, anchor));
    ASSERT_TRUE(d);
    EXPECT_EQ(outcome(*d), (Outcome{1, 0, 0, 1, pt(2, 0)}));
}

TEST(NewReader, Records) {
    // The header bytes are 0x11, so a reader that took them for a record would not reach the same
    // result as one that skips exactly two.
    const Data head = {0x11, 0x11, 0x01, 0x00, 0x00};  // 2-byte header, then a stitch (+1, 0)
    const Data step = {0x01, 0x00, 0x00};
    // A record is x, y and flags, with sizes from 0 to 255 and the signs in the flags: 0x40 flips
    // x and 0x20 flips y. The low five bits select the kind, so 0xE0 is a plain stitch and 0xF1
    // ends like 0x11. Bit 0x02 is looked at before 0x01, which makes 0x13 a colour change. The
    // jump row adds up to 1 + 3 + 1 = 5 in x and +4 in y.
    const std::vector<Case> cases = {
        {"no flags: x positive, y negative", {0x05, 0x07, 0x00}, {2, 0, 0, 1, pt(6, -7)}},
        {"flags 0x40 and 0x20 flip both signs", {0x05, 0x07, 0x60}, {2, 0, 0, 1, pt(-4, 7)}},
        {"magnitudes are unsigned bytes", {0xFF, 0x80, 0x20}, {2, 0, 0, 1, pt(256, 128)}},
        {"flags above 0x1F still make a stitch", {0x01, 0x00, 0xE0}, {2, 0, 0, 1, pt(0, 0)}},
        {"0x11 ends", cat({0x00, 0x00, 0x11}, step), {1, 0, 0, 1, pt(1, 0)}},
        {"0x11 with high flags ends", cat({0x00, 0x00, 0xF1}, step), {1, 0, 0, 1, pt(1, 0)}},
        {"bit 0x02 changes colour without moving", cat({0x09, 0x09, 0x02}, step), {2, 0, 1, 2, pt(2, 0)}},
        {"bit 0x02 wins over 0x01", cat({0x09, 0x09, 0x13}, step), {2, 0, 1, 2, pt(2, 0)}},
        {"bit 0x01 jumps", cat({0x03, 0x04, 0x21}, step), {2, 1, 0, 2, pt(5, 4)}},
        {"other kinds do nothing", cat({0x09, 0x09, 0x14}, step), {2, 0, 0, 1, pt(2, 0)}},
        {"trailing bytes ignored", {0x01, 0x00}, {1, 0, 0, 1, pt(1, 0)}},
    };
    run_cases("new", read_new, head, cases);
}

TEST(StcReader, Records) {
    // Forty header bytes of 0x01 would read as stitches of (+1, -1) if taken for records, so
    // starting too early changes the count.
    const Data head = cat(Data(40, 0x01), {0x01, 0x00, 0x01});
    const Data step = {0x01, 0x00, 0x01};
    // A record is signed x, signed y and a flag, with y negated. From the anchor at 1, an x of
    // 0x80 leads to 1 - 128 = -127, and a y of 0x80 to +128. Flag 0x01 sews, 0x00 jumps and 0x19
    // ends; the other flags tried change colour, and the two bytes before them do not move the
    // needle, as the last x of 2 shows.
    const std::vector<Case> cases = {
        {"stitch with signed extremes", {0x80, 0x7F, 0x01}, {2, 0, 0, 1, pt(-127, -127)}},
        {"stitch of -128 in y goes down", {0x7F, 0x80, 0x01}, {2, 0, 0, 1, pt(128, 128)}},
        {"flag 0 jumps", cat({0x05, 0x05, 0x00}, step), {2, 1, 0, 2, pt(7, -5)}},
        {"0x19 ends", cat({0x00, 0x00, 0x19}, step), {1, 0, 0, 1, pt(1, 0)}},
        {"05 03 02 is a colour change", cat({0x05, 0x03, 0x02}, step), {2, 0, 1, 2, pt(2, 0)}},
        {"any other flag is a colour change", cat({0x05, 0x03, 0xFF}, step), {2, 0, 1, 2, pt(2, 0)}},
        {"record cut short", {0x05, 0x05}, {1, 0, 0, 1, pt(1, 0)}},
    };
    run_cases("stc", read_stc, head, cases);
}

TEST(TbfReader, Records) {
    // The filler equals the stitch flag, so header bytes taken for records would count as stitches
    // of (-128, +128).
    const Data head = cat(Data(1536, 0x80), {0x01, 0x00, 0x80});
    const Data step = {0x01, 0x00, 0x80};
    // Flag 0x90 has two meanings: with both moves zero it cuts, and with either of them set it is
    // a counted jump. Cuts and colour changes start a new run but ignore their move, so after them
    // the step ends at 2. In contrast to STC, a flag outside the known ones ends the design, zero
    // included.
    const std::vector<Case> cases = {
        {"stitch with signed extremes", {0x80, 0x7F, 0x80}, {2, 0, 0, 1, pt(-127, -127)}},
        {"00 00 90 is a cut, not a jump", cat({0x00, 0x00, 0x90}, step), {2, 0, 0, 2, pt(2, 0)}},
        {"90 with x jumps", cat({0x05, 0x00, 0x90}, step), {2, 1, 0, 2, pt(7, 0)}},
        {"90 with only y jumps", cat({0x00, 0x01, 0x90}, step), {2, 1, 0, 2, pt(2, -1)}},
        {"86 cuts", cat({0x05, 0x05, 0x86}, step), {2, 0, 0, 2, pt(2, 0)}},
        {"81 changes colour", cat({0x05, 0x05, 0x81}, step), {2, 0, 1, 2, pt(2, 0)}},
        {"40 changes colour", cat({0x05, 0x05, 0x40}, step), {2, 0, 1, 2, pt(2, 0)}},
        {"any other flag ends", cat({0x00, 0x00, 0x82}, step), {1, 0, 0, 1, pt(1, 0)}},
        {"zero flag ends", cat({0x00, 0x00, 0x00}, step), {1, 0, 0, 1, pt(1, 0)}},
    };
    run_cases("tbf", read_tbf, head, cases);
}

TEST(XxxReader, Records) {
    // Two filler bytes 7F 7F read as a command would end the design, so starting inside the header
    // loses the stitches.
    const Data head = cat(Data(256, 0x7F), {0x01, 0x00});
    const Data step = {0x01, 0x00};
    // Records differ in length: a stitch takes two bytes, a long jump five and a 7F command four.
    // The step that follows checks the length, since a command read too short would turn its last
    // bytes into a stitch. First bytes 0x7D to 0x7F are markers, so 124 is the largest x a stitch
    // can hold. Long jumps carry x and y as signed 16-bit values, low byte first: 00 80 is -32768,
    // and 1 - 32768 + 1 gives -32766. A record cut short is dropped whole.
    const std::vector<Case> cases = {
        {"stitch with signed extremes", {0x80, 0x7F}, {2, 0, 0, 1, pt(-127, -127)}},
        {"7C is still a stitch", {0x7C, 0x80}, {2, 0, 0, 1, pt(125, 128)}},
        {"7D long jump with 16-bit extremes",
         cat({0x7D, 0x00, 0x80, 0xFF, 0x7F}, step),
         {2, 1, 0, 2, pt(-32766, -32767)}},
        {"7E long jump, y negated", cat({0x7E, 0x34, 0x12, 0x00, 0x80}, step), {2, 1, 0, 2, pt(0x1236, 32768)}},
        {"7F 01 0A F6 jumps (+10, +10)", cat({0x7F, 0x01, 0x0A, 0xF6}, step), {2, 1, 0, 2, pt(12, 10)}},
        {"7F 03 cuts", cat({0x7F, 0x03, 0x0A, 0xF6}, step), {2, 0, 0, 2, pt(2, 0)}},
        {"7F 08 changes colour", cat({0x7F, 0x08, 0x0A, 0xF6}, step), {2, 0, 1, 2, pt(2, 0)}},
        {"7F 0A changes colour", cat({0x7F, 0x0A, 0x00, 0x00}, step), {2, 0, 1, 2, pt(2, 0)}},
        {"7F 17 changes colour", cat({0x7F, 0x17, 0x00, 0x00}, step), {2, 0, 1, 2, pt(2, 0)}},
        {"7F 09 does nothing", cat({0x7F, 0x09, 0x0A, 0x00}, step), {2, 0, 0, 1, pt(2, 0)}},
        {"7F 02 does nothing", cat({0x7F, 0x02, 0x0A, 0x00}, step), {2, 0, 0, 1, pt(2, 0)}},
        {"7F 18 ends", cat({0x7F, 0x18, 0x00, 0x00}, step), {1, 0, 0, 1, pt(1, 0)}},
        {"7F 7F ends", cat({0x7F, 0x7F, 0x00, 0x00}, step), {1, 0, 0, 1, pt(1, 0)}},
        {"7F 19 does nothing", cat({0x7F, 0x19, 0x00, 0x00}, step), {2, 0, 0, 1, pt(2, 0)}},
        {"long jump cut short", {0x7D, 0x05, 0x00, 0x00}, {1, 0, 0, 1, pt(1, 0)}},
        {"command cut short", {0x7F, 0x01, 0x0A}, {1, 0, 0, 1, pt(1, 0)}},
        {"stitch cut short", {0x05}, {1, 0, 0, 1, pt(1, 0)}},
    };
    run_cases("xxx", read_xxx, head, cases);
}

TEST(ZxyReader, Records) {
    const Data step = {0x00, 0x01, 0x00};
    // The three zero bytes are a complete header, as the length in its last two bytes is 0. The
    // step behind it is the anchor stitch.
    const Data head = cat({0x00, 0x00, 0x00}, step);
    // The flag comes first here, then unsigned x and y. Bit 0x02 is tested before 0x20, so 22 FF
    // 00 jumps by 255 to end at 1 + 255 + 1 = 257, although 20 FF 00 would end the design. With
    // 0x20 set, the two bytes after it decide: FF 00 ends, while 05 00 changes colour. A zero kind
    // sews, and 0x10 or 0x01 alone is skipped with its move.
    const std::vector<Case> cases = {
        {"no flags: x positive, y negative", {0x00, 0xFF, 0xFF}, {2, 0, 0, 1, pt(256, -255)}},
        {"flags 0x08 and 0x04 flip both signs", {0x0C, 0x05, 0x07}, {2, 0, 0, 1, pt(-4, 7)}},
        {"bit 0x02 jumps", cat({0x02, 0x03, 0x04}, step), {2, 1, 0, 2, pt(5, -4)}},
        {"jump with sign flags", cat({0x0E, 0x03, 0x04}, step), {2, 1, 0, 2, pt(-1, 4)}},
        {"0x02 wins over 0x20", cat({0x22, 0xFF, 0x00}, step), {2, 1, 0, 2, pt(257, 0)}},
        {"20 FF 00 ends", cat({0x20, 0xFF, 0x00}, step), {1, 0, 0, 1, pt(1, 0)}},
        {"end with other flags", cat({0xAC, 0xFF, 0x00}, step), {1, 0, 0, 1, pt(1, 0)}},
        {"20 05 00 changes colour", cat({0x20, 0x05, 0x00}, step), {2, 0, 1, 2, pt(2, 0)}},
        {"0x10 does nothing", cat({0x10, 0x05, 0x05}, step), {2, 0, 0, 1, pt(2, 0)}},
        {"0x01 does nothing", cat({0x01, 0x05, 0x05}, step), {2, 0, 0, 1, pt(2, 0)}},
        {"record cut short", {0x00, 0x05}, {1, 0, 0, 1, pt(1, 0)}},
    };
    run_cases("zxy", read_zxy, head, cases);
}

TEST(ZhsReader, Records) {
    Data head(19, 0x02);
    // Byte 15 is the low byte of the position where the records begin, here right after the
    // header. The next three must be cleared of the filler, or the start would land far past the
    // end.
    head[15] = 19;
    head[16] = head[17] = head[18] = 0;
    head = cat(head, {0x02, 0x01, 0x00});  // stitch (+1, 0)
    const Data step = {0x02, 0x00, 0x00};
    // Each record adds its move to a pending sum that the next stitch or jump uses up; a colour
    // change drops it. So 08 with +1 followed by a jump of +1 moves 2, from 1 to 3. A takes the
    // bits 0x55 of b1 and 0xAA of b2, and B the reverse. 0x15 and 0x2A join to 0x3F, 63; sizes of
    // 63 and more grow by one, so x ends at 1 + 64 = 65, while 62 stays 62. Step has no move of
    // its own here, so last shows the pending part.
    const std::vector<Case> cases = {
        {"F 0x08 leaves its move pending", cat({0x08, 0x01, 0x00}, step), {2, 0, 0, 1, pt(2, 0)}},
        {"F 0x20 and 0x40 leave moves pending",
         cat(cat({0x20, 0x01, 0x00}, {0x40, 0x01, 0x00}), step),
         {2, 0, 0, 1, pt(3, 0)}},
        {"F 0x10 is skipped with its move", cat({0x10, 0x01, 0x00}, step), {2, 0, 0, 1, pt(1, 0)}},
        {"several bits keep the move pending", cat({0x03, 0x01, 0x00}, step), {2, 0, 0, 1, pt(2, 0)}},
        {"no bit keeps the move pending", cat({0x00, 0x01, 0x00}, step), {2, 0, 0, 1, pt(2, 0)}},
        {"A gathers odd bits of b1 and even bits of b2", {0x02, 0x15, 0x2A}, {2, 0, 0, 1, pt(65, 0)}},
        {"B gathers odd bits of b2 and even bits of b1, y negated", {0x02, 0xAA, 0x55}, {2, 0, 0, 1, pt(1, 1)}},
        {"62 stays", {0x02, 0x14, 0x2A}, {2, 0, 0, 1, pt(63, 0)}},
        {"-62 stays", {0x02, 0x40, 0x82}, {2, 0, 0, 1, pt(-61, 0)}},
        {"-63 becomes -64", {0x02, 0x41, 0x80}, {2, 0, 0, 1, pt(-63, 0)}},
        {"127 becomes 128", {0x02, 0x55, 0x2A}, {2, 0, 0, 1, pt(129, 0)}},
        {"-128 becomes -129", {0x02, 0x00, 0x80}, {2, 0, 0, 1, pt(-128, 0)}},
        {"jump takes the pending move", cat(cat({0x08, 0x01, 0x00}, {0x01, 0x01, 0x00}), step), {2, 1, 0, 2, pt(3, 0)}},
        {"colour change drops the pending move",
         cat(cat({0x08, 0x05, 0x00}, {0x04, 0x05, 0x00}), step),
         {2, 0, 1, 2, pt(1, 0)}},
        {"0x80 ends", cat({0x80, 0x00, 0x00}, {0x02, 0x01, 0x00}), {1, 0, 0, 1, pt(1, 0)}},
        {"record cut short", {0x02, 0x01}, {1, 0, 0, 1, pt(1, 0)}},
    };
    run_cases("zhs", read_zhs, head, cases);
}

// Size checks and where the records begin, through the dispatcher: a header one byte short
// leaves the probe record cut short (or reports the file incomplete), the exact header
// reads it.
TEST(OtherReaders, HeaderBoundaries) {
    const std::string no_stitch = " non ho trovato punti: forse e' rovinato o di un tipo diverso";
    struct BoundaryCase {
        const char* ext;
        Data file;
        std::string result;  // empty: one stitch read
    };
    // The short header cannot hold all of the start position, whose field ends with byte 18, so it
    // is reported as incomplete and not as a design without stitches.
    Data zhs_short(18, 0), zhs_exact(19, 0);
    zhs_exact[15] = 19;
    // A short header shifts the probe: with 39 bytes before an STC record, reading starts at 40
    // and finds two bytes, too few for a stitch. MIT has no header, so even an empty file gets the
    // message about missing stitches. For ZXY the length in bytes 1 and 2 has its high byte first
    // and counts from byte 3: 01 02 means 258 more bytes, so the record is at 261.
    const std::vector<BoundaryCase> cases = {
        {"pcs", Data{0, 0, 0}, "file PCS incompleto o non valido"},
        {"pcs", cat(Data(5, 0), pcs_rec(3, 0, 0)), "nel file PCS" + no_stitch},
        {"pcs", cat(Data(6, 0), pcs_rec(3, 0, 0)), ""},
        {"max", Data(216, 0), "file MAX incompleto o non valido"},
        {"max", Data(217, 0), "nel file MAX" + no_stitch},
        {"max", cat(max_head(1), max_rec(1, 1)), ""},
        {"mit", Data{}, "nel file MIT" + no_stitch},
        {"mit", Data{0x01}, "nel file MIT" + no_stitch},
        {"mit", Data{0x01, 0x20}, ""},
        {"new", cat(Data(1, 0), {0x01, 0x00, 0x00}), "nel file NEW" + no_stitch},
        {"new", cat(Data(2, 0), {0x01, 0x00, 0x00}), ""},
        {"stc", cat(Data(39, 0), {0x01, 0x00, 0x01}), "nel file STC" + no_stitch},
        {"stc", cat(Data(40, 0), {0x01, 0x00, 0x01}), ""},
        {"tbf", cat(Data(1535, 0), {0x01, 0x00, 0x80}), "nel file TBF" + no_stitch},
        {"tbf", cat(Data(1536, 0), {0x01, 0x00, 0x80}), ""},
        {"xxx", cat(Data(255, 0x7F), {0x01, 0x00}), "nel file XXX" + no_stitch},
        {"xxx", cat(Data(256, 0x7F), {0x01, 0x00}), ""},
        {"zxy", Data{0, 0}, "file ZXY incompleto o non valido"},
        {"zxy", Data{0, 0, 0}, "nel file ZXY" + no_stitch},
        {"zxy", Data{0, 0, 0, 0, 1, 0}, ""},
        {"zxy", cat(cat(Data{0, 0x01, 0x02}, Data(258, 0x20)), {0, 1, 0}), ""},  // big-endian header length
        {"zhs", zhs_short, "file ZHS incompleto o non valido"},
        {"zhs", zhs_exact, "nel file ZHS" + no_stitch},
        {"zhs", cat(zhs_exact, {0x02, 0x01, 0x00}), ""},
        {"zhs",
         cat(
             [] {
                 // With byte 15 at 0xFF the start is at least 255, while the whole file has 22
                 // bytes. This is not an error in the header, so the result is the message about
                 // missing stitches.
                 Data h(19, 0);
                 h[15] = 0xFF;
                 h[18] = 0xFF;
                 return h;
             }(),
             {0x02, 0x01, 0x00}),
         "nel file ZHS" + no_stitch},  // records start past the end
    };
    for (const auto& c : cases) {
        const auto d = decode_design(c.file, c.ext);
        const std::string what = std::string(c.ext) + " of " + std::to_string(c.file.size()) + " bytes";
        // A case with a message expects a refusal with exactly that text; the others must give one
        // stitch and the upper-case label.
        if (!c.result.empty()) {
            ASSERT_FALSE(d) << what;
            EXPECT_EQ(d.error(), c.result) << what;
            continue;
        }
        ASSERT_TRUE(d) << what << ": " << d.error();
        EXPECT_EQ(d->stitches, 1u) << what;
        std::string label(c.ext);
        for (auto& ch : label) ch = static_cast<char>(ch - 'a' + 'A');
        EXPECT_EQ(d->format, label) << what;
    }
}
