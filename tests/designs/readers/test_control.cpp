/*
 * Feeds hand-built byte strings to the readers of control-byte records and compares the counts,
 * runs and end points they produce. A constant table ties each coding to its header size, read
 * function and sample stitch; the case tables pick a row by key, and check builds the file,
 * decodes it and compares. Separate tests cover how read_dat picks between its two codings, files
 * cut short around the header or a record, the route through decode_design by extension, and
 * repeatable pseudo-random bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "designs/readers/readers.hpp"
#include "support/seeds.hpp"

using namespace tavolinex;

namespace {

using Data = std::vector<std::uint8_t>;

struct Reader {
    const char* key;  // "dat2" is DAT in its second coding, whose records follow 256 bytes
    // Passed to decode_design and save_seed. The rows dat and dat2 share one extension, so it
    // cannot serve as the lookup key.
    const char* ext;
    const char* label;
    // Bytes before the first record. It is 0 where records start at once, so code that subtracts
    // from it must check for that first.
    std::size_t header;
    std::size_t record;
    DesignResult (*read)(Bytes);
    // Must hold exactly one whole record: the partial-record test drops its last byte and expects
    // no stitch from what remains.
    Data one_stitch;  // a record that sews (+1, 0)
};

// The table is built on the first call and lives until the program ends, so references into it
// stay valid. Adding a row also puts the new reader through the partial-record and arbitrary-byte
// tests, which loop over the whole table.
const std::vector<Reader>& readers() {
    static const std::vector<Reader> all = {
        {"dsb", "dsb", "DSB", 512, 3, read_dsb, {0x00, 0x00, 0x01}},
        {"dsz", "dsz", "DSZ", 512, 3, read_dsz, {0x00, 0x01, 0x00}},
        {"fxy", "fxy", "FXY", 256, 3, read_fxy, {0x00, 0x01, 0x00}},
        {"gt", "gt", "GT", 512, 3, read_gt, {0x00, 0x01, 0x00}},
        {"u01", "u01", "U01", 256, 3, read_u01, {0x00, 0x00, 0x01}},
        {"dat", "dat", "DAT", 0, 3, read_dat, {0x80, 0x00, 0x01}},
        {"dat2", "dat", "DAT", 256, 3, read_dat, {0x01, 0x00, 0x07}},
        {"10o", "10o", "10O", 0, 3, read_10o, {0x00, 0x00, 0x01}},
        {"inb", "inb", "INB", 8192, 3, read_inb, {0x01, 0x00, 0x00}},
        {"ksm", "ksm", "KSM", 512, 3, read_ksm, {0x00, 0x01, 0x00}},
        {"100", "100", "100", 0, 4, read_100, {0x61, 0x00, 0x01, 0x00}},
    };
    return all;
}

// Looks a row up by key with a linear search, comparing text through string_view rather than
// comparing pointers.
const Reader& reader(std::string_view key) {
    for (const auto& r : readers())
        if (r.key == key) return r;
    // A mistyped key in a case table fails the test here instead of running some other reader.
    throw std::invalid_argument(std::string(key));
}

// The header is filled with 0x20, which every coding here would take for a stitch (and the
// strict DAT attempt for a foreign record), so a header read as records shows in the counts.
Data with_header(std::size_t header, const Data& records) {
    // For FXY and a single stitch this gives 256 + 3 = 259 bytes. With a header of 0 the file is
    // the records alone.
    Data file(header, 0x20);
    file.insert(file.end(), records.begin(), records.end());
    return file;
}

// Counts runs across all blocks; an empty block adds nothing. One block cut in two and two blocks
// of one run both give 2, so check compares the colour changes as well.
std::size_t total_runs(const Design& d) {
    std::size_t n = 0;
    for (const auto& b : d.blocks) n += b.size();
    return n;
}

// Turns tenths of a millimetre into the millimetres a design stores: at(10, -5) is (1.0, -0.5).
// EXPECT_EQ adds no tolerance of its own, so the division should stay in float as written.
StitchPoint at(std::int32_t x, std::int32_t y) {
    return {static_cast<float>(x) / 10.0f, static_cast<float>(y) / 10.0f};
}

// One input and what it must decode to. The records go in without a header, since check adds the
// one that belongs to the key. Positions are absolute, so an error in an early record still shows
// in the last point.
struct Case {
    const char* key;
    const char* name;
    Data records;
    std::uint32_t stitches, jumps, changes;
    std::size_t runs;
    std::int32_t last_x, last_y;  // last point of the last run, 0.1 mm
};

// Decodes one case and compares every expected value, with the key and case name in each message
// so that a failure can be traced to its table entry.
void check(const Case& c) {
    const Reader& r = reader(c.key);
    const Data file = with_header(r.header, c.records);
    const DesignResult d = r.read(file);
    const std::string what = std::string(c.key) + ": " + c.name;
    // A failed ASSERT returns from check only, so the loop in the calling test goes on with the
    // next case. It also keeps the lines below from using a result that holds no design.
    ASSERT_TRUE(d) << what;
    EXPECT_EQ(d->format, r.label) << what;
    EXPECT_EQ(d->stitches, c.stitches) << what;
    EXPECT_EQ(d->jumps, c.jumps) << what;
    EXPECT_EQ(d->colour_changes, c.changes) << what;
    // A colour change that counts opens one more block, so a design without changes has exactly
    // one block.
    EXPECT_EQ(d->colour_changes + 1, d->blocks.size()) << what;
    EXPECT_EQ(total_runs(*d), c.runs) << what;
    if (d->stitches > 0) {
        // back() on an empty vector is undefined, so the last block must be known to hold a run
        // before its last point is read.
        ASSERT_FALSE(d->blocks.back().empty()) << what;
        EXPECT_EQ(d->blocks.back().back().back(), at(c.last_x, c.last_y)) << what;
        // Reached when the file decoded and its last block has a run; a failed EXPECT above does
        // not prevent it.
        testing_support::save_seed(r.ext, file);
    }
}

}  // namespace

// Three-byte records with the control byte in front: DSB, U01 and 10O share byte order and
// sign bits but not their control codes.
TEST(ControlReaders, ControlFirstRecords) {
    // The order is control, y, x, with y pointing down unless 0x40 is set and x negated by 0x20:
    // 00 05 0A gives (10, -5). In the U01 case 88 02 03, the first stitch ends at (1, 0), the
    // change also jumps by (3, -2) to (4, -2), and the last stitch ends at (5, -2). Jump cases
    // mostly close with a zero stitch, because the last point of a run shows where a jump led only
    // if something is sewn there. End cases add a stitch after the end code that must not be
    // counted.
    const std::vector<Case> cases = {
        {"dsb", "plain stitch", {0x00, 0x05, 0x0A}, 1, 0, 0, 1, 10, -5},
        {"dsb", "0x20 negates x", {0x20, 0x05, 0x0A}, 1, 0, 0, 1, -10, -5},
        {"dsb", "full magnitudes, both signs", {0x60, 0xFF, 0xFF}, 1, 0, 0, 1, -255, 255},
        {"dsb", "code 1 jumps, 0x40 makes y positive", {0x41, 0x05, 0x0A, 0x00, 0x00, 0x00}, 1, 1, 0, 1, 10, 5},
        {"dsb", "low code wins over the whole byte", {0xE1, 0x02, 0x03, 0xE0, 0x00, 0x00}, 1, 1, 0, 1, -3, 2},
        {"dsb", "E7 cuts", {0x00, 0x00, 0x01, 0xE7, 0x00, 0x00, 0x00, 0x00, 0x01}, 2, 0, 0, 2, 2, 0},
        {"dsb",
         "E8 and F7 change colour, magnitudes ignored",
         {0x00, 0x00, 0x01, 0xE8, 0x05, 0x05, 0x00, 0x00, 0x01, 0xF7, 0x09, 0x09, 0x00, 0x00, 0x01},
         3,
         0,
         2,
         3,
         3,
         0},
        {"dsb", "F8 ends", {0x00, 0x00, 0x01, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x01}, 1, 0, 0, 1, 1, 0},
        {"dsb", "E6 ends", {0x00, 0x00, 0x01, 0xE6, 0x00, 0x00, 0x00, 0x00, 0x01}, 1, 0, 0, 1, 1, 0},

        {"u01", "signs as DSB", {0x60, 0xFF, 0xFF, 0x00, 0x05, 0x0A}, 2, 0, 0, 1, -245, 250},
        {"u01",
         "colour change without a jump",
         {0x00, 0x00, 0x01, 0x88, 0x00, 0x00, 0x00, 0x00, 0x01},
         2,
         0,
         1,
         2,
         2,
         0},
        {"u01", "colour change then a jump", {0x00, 0x00, 0x01, 0x88, 0x02, 0x03, 0x00, 0x00, 0x01}, 2, 1, 1, 2, 5, -2},
        {"u01",
         "code 23 still changes colour",
         {0x00, 0x00, 0x01, 0x17, 0x00, 0x00, 0x00, 0x00, 0x01},
         2,
         0,
         1,
         2,
         2,
         0},
        {"u01",
         "codes 2 to 5 without displacement do nothing",
         {0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x03, 0x00, 0x00, 0x04, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x01},
         2,
         0,
         0,
         1,
         2,
         0},
        {"u01", "codes 2 and 4 with displacement stitch", {0x02, 0x01, 0x00, 0x04, 0x00, 0x01}, 2, 0, 0, 1, 1, -1},
        {"u01",
         "codes 3 and 5 with displacement jump",
         {0x03, 0x01, 0x00, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00},
         1,
         2,
         0,
         1,
         1,
         -1},
        {"u01", "code 1 counts a jump of zero", {0x01, 0x00, 0x00, 0x00, 0x00, 0x01}, 1, 1, 0, 1, 1, 0},
        {"u01", "code 6 only cuts", {0x00, 0x00, 0x01, 0x06, 0x00, 0x00, 0x00, 0x00, 0x01}, 2, 0, 0, 2, 2, 0},
        {"u01", "code 7 cuts and jumps", {0x00, 0x00, 0x01, 0x07, 0x03, 0x04, 0x00, 0x00, 0x00}, 2, 1, 0, 2, 5, -3},
        {"u01", "code 24 ends", {0x00, 0x00, 0x01, 0x18, 0x00, 0x00, 0x00, 0x00, 0x01}, 1, 0, 0, 1, 1, 0},
        {"u01", "code 31 ends", {0x00, 0x00, 0x01, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01}, 1, 0, 0, 1, 1, 0},

        {"10o", "stitch with both signs", {0x00, 0x05, 0x0A, 0x60, 0x05, 0x0A}, 2, 0, 0, 1, 0, 0},
        {"10o", "code 0x10 jumps", {0xF0, 0x02, 0x03, 0x00, 0x00, 0x00}, 1, 1, 0, 1, -3, 2},
        {"10o", "code 1 ends", {0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01}, 1, 0, 0, 1, 1, 0},
        {"10o", "81 cuts", {0x00, 0x00, 0x01, 0x81, 0x00, 0x00, 0x00, 0x00, 0x01}, 2, 0, 0, 2, 2, 0},
        {"10o",
         "82 and 85 change colour",
         {0x00, 0x00, 0x01, 0x82, 0x00, 0x00, 0x00, 0x00, 0x01, 0x85, 0x00, 0x00, 0x00, 0x00, 0x01},
         3,
         0,
         2,
         3,
         3,
         0},
        {"10o", "8A does nothing", {0x00, 0x00, 0x01, 0x8A, 0x05, 0x05, 0x00, 0x00, 0x01}, 2, 0, 0, 1, 2, 0},
        {"10o", "83 ends", {0x00, 0x00, 0x01, 0x83, 0x00, 0x00, 0x00, 0x00, 0x01}, 1, 0, 0, 1, 1, 0},
    };
    for (const auto& c : cases) check(c);
}

// Records with the control byte last: DSZ, FXY and GT share one coding; INB swaps which
// magnitude is x and reads only four code bits.
TEST(ControlReaders, ControlLastRecords) {
    // For DSZ, FXY and GT the order is y, x, control, with 0x40 negating x and 0x20 making y
    // positive: 05 0A 60 gives (-10, 5). INB takes x first, so the same bytes give (-5, 10). Its
    // colour change with a displacement moves without counting a jump: from x = 1 the record 05 00
    // 01 leads to 6, where the zero stitch lands, and jumps stays 0. The byte F0 has four low bits
    // of zero and so sews, while its 0x40 bit still negates x.
    const std::vector<Case> cases = {
        {"dsz", "plain stitch", {0x05, 0x0A, 0x00}, 1, 0, 0, 1, 10, -5},
        {"dsz", "0x40 negates x, 0x20 makes y positive", {0x05, 0x0A, 0x60}, 1, 0, 0, 1, -10, 5},
        {"dsz", "full magnitudes", {0xFF, 0xFF, 0x00}, 1, 0, 0, 1, 255, -255},
        {"dsz", "code 1 jumps", {0x05, 0x0A, 0x21, 0x00, 0x00, 0x00}, 1, 1, 0, 1, 10, 5},
        {"dsz", "A1 jumps by its low code", {0x00, 0x01, 0xA1, 0x00, 0x00, 0x80}, 1, 1, 0, 1, 1, 0},
        {"dsz",
         "82 and 9A change colour",
         {0x00, 0x01, 0x00, 0x00, 0x00, 0x82, 0x00, 0x01, 0x00, 0x00, 0x00, 0x9A, 0x00, 0x01, 0x00},
         3,
         0,
         2,
         3,
         3,
         0},
        {"dsz", "9B cuts", {0x00, 0x01, 0x00, 0x00, 0x00, 0x9B, 0x00, 0x01, 0x00}, 2, 0, 0, 2, 2, 0},
        {"dsz", "9C ends", {0x00, 0x01, 0x00, 0x00, 0x00, 0x9C, 0x00, 0x01, 0x00}, 1, 0, 0, 1, 1, 0},
        {"fxy", "same coding as DSZ", {0x05, 0x0A, 0x60, 0x00, 0x00, 0x9B, 0x00, 0x01, 0x00}, 2, 0, 0, 2, -9, 5},
        {"gt", "same coding as DSZ", {0x05, 0x0A, 0x60, 0x00, 0x00, 0x82, 0x00, 0x01, 0x00}, 2, 0, 1, 2, -9, 5},

        {"inb", "M1 is x, M2 is y", {0x05, 0x0A, 0x00}, 1, 0, 0, 1, 5, -10},
        {"inb", "0x40 negates x, 0x20 makes y positive", {0x05, 0x0A, 0x60}, 1, 0, 0, 1, -5, 10},
        {"inb", "code 2 jumps", {0x05, 0x0A, 0x02, 0x00, 0x00, 0x00}, 1, 1, 0, 1, 5, -10},
        {"inb", "only four code bits: F0 stitches", {0x01, 0x00, 0xF0}, 1, 0, 0, 1, -1, 0},
        {"inb",
         "colour change then an uncounted move",
         {0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00},
         2,
         0,
         1,
         2,
         6,
         0},
        {"inb", "colour change in place", {0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00}, 2, 0, 1, 2, 2, 0},
        {"inb", "code 3 ends", {0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x01, 0x00, 0x00}, 1, 0, 0, 1, 1, 0},
        {"inb", "code 15 ends", {0x01, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x01, 0x00, 0x00}, 1, 0, 0, 1, 1, 0},
    };
    for (const auto& c : cases) check(c);
}

// KSM decides stitch or jump by its `jumping` state, set and cleared by control codes.
TEST(ControlReaders, KsmJumpingState) {
    // A record's displacement is applied under the state left by earlier records, and only then
    // does its own code act. So 00 05 07 still sews 5 and the following 00 01 00 is a jump, which
    // leaves the last sewn point at 5. In the case with codes 19 and 29, x goes 1 sewn, 2 jumped,
    // 3 sewn by the record carrying 1D, then 4 jumped: two stitches, two jumps, last point 3.
    const std::vector<Case> cases = {
        {"ksm", "plain stitch", {0x05, 0x0A, 0x00}, 1, 0, 0, 1, 10, -5},
        {"ksm", "signs as DSZ", {0x05, 0x0A, 0x60}, 1, 0, 0, 1, -10, 5},
        {"ksm",
         "code 7 sets jumping, code 27 clears it",
         {0x00, 0x00, 0x07, 0x00, 0x05, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x05, 0x00},
         1,
         1,
         0,
         1,
         10,
         0},
        {"ksm", "displacement first, then the cut", {0x00, 0x05, 0x07, 0x00, 0x01, 0x00}, 1, 1, 0, 1, 5, 0},
        {"ksm", "sign bits beside code 7", {0x05, 0x0A, 0x67}, 1, 0, 0, 1, -10, 5},
        {"ksm",
         "code 5 changes colour, still sewing",
         {0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x00, 0x01, 0x00},
         2,
         0,
         1,
         2,
         2,
         0},
        {"ksm",
         "codes 11 and 18 change colour and jump, 24 and 23 sew again",
         {0x00, 0x01, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x01, 0x00, 0x00, 0x00, 0x18, 0x00, 0x01,
          0x00, 0x00, 0x00, 0x12, 0x00, 0x01, 0x00, 0x00, 0x00, 0x17, 0x00, 0x01, 0x00},
         3,
         2,
         2,
         3,
         5,
         0},
        {"ksm",
         "codes 19 and 29 cut and jump, 25 sews again",
         {0x00, 0x01, 0x00, 0x00, 0x00, 0x13, 0x00, 0x01, 0x00, 0x00, 0x00, 0x19, 0x00, 0x01, 0x1D, 0x00, 0x01, 0x00},
         2,
         2,
         0,
         2,
         3,
         0},
        {"ksm",
         "code 10 ends after its displacement",
         {0x00, 0x01, 0x00, 0x00, 0x01, 0x0A, 0x00, 0x01, 0x00},
         2,
         0,
         0,
         1,
         2,
         0},
        {"ksm", "code 1 ends", {0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00}, 1, 0, 0, 1, 1, 0},
        {"ksm", "code 26 ends", {0x00, 0x01, 0x00, 0x00, 0x00, 0x1A, 0x00, 0x01, 0x00}, 1, 0, 0, 1, 1, 0},
    };
    for (const auto& c : cases) check(c);
}

// DAT in its second coding (the 0x20 header makes the strict first attempt give up), and the
// four-byte records of 100, which have no end code.
TEST(ControlReaders, SignInTopBitRecords) {
    // DAT's second coding puts x, y and then control, with the top bit of a magnitude as its sign
    // and y negated afterwards: 85 is -5, while 83 as y ends up as +3. Thus 80 80 is zero both
    // ways and must not count as a jump. In 100 the order is code, an ignored byte, x, y; a byte
    // above 128 stands for 128 minus itself, so 82 (130) is -2 and 80 stays +128. Code 61 sews
    // although it is odd, as the case with 63, 01 and 61 shows.
    const std::vector<Case> cases = {
        {"dat2", "85 03 07 stitches (-5, -3)", {0x85, 0x03, 0x07}, 1, 0, 0, 1, -5, -3},
        {"dat2", "84 stitches, y sign bit gives positive y", {0x05, 0x83, 0x84}, 1, 0, 0, 1, 5, 3},
        {"dat2", "largest magnitudes", {0x7F, 0xFF, 0x07, 0xFF, 0x7F, 0x07}, 2, 0, 0, 1, 0, 0},
        {"dat2", "04 jumps", {0x01, 0x00, 0x07, 0x02, 0x02, 0x04, 0x00, 0x00, 0x07}, 2, 1, 0, 2, 3, -2},
        {"dat2", "80 only cuts", {0x01, 0x00, 0x07, 0x00, 0x00, 0x80, 0x01, 0x00, 0x07}, 2, 0, 0, 2, 2, 0},
        {"dat2", "80 cuts and jumps", {0x01, 0x00, 0x07, 0x03, 0x00, 0x80, 0x00, 0x00, 0x07}, 2, 1, 0, 2, 4, 0},
        {"dat2",
         "negative zero is no displacement",
         {0x01, 0x00, 0x07, 0x80, 0x80, 0x80, 0x00, 0x00, 0x07},
         2,
         0,
         0,
         2,
         1,
         0},
        {"dat2", "87 changes colour", {0x01, 0x00, 0x07, 0x00, 0x00, 0x87, 0x01, 0x00, 0x07}, 2, 0, 1, 2, 2, 0},
        {"dat2",
         "87 changes colour and jumps",
         {0x01, 0x00, 0x07, 0x00, 0x01, 0x87, 0x00, 0x00, 0x07},
         2,
         1,
         1,
         2,
         1,
         -1},
        {"dat2", "05 ends", {0x01, 0x00, 0x07, 0x00, 0x00, 0x05, 0x01, 0x00, 0x07}, 1, 0, 0, 1, 1, 0},
        {"dat2", "81 ends", {0x01, 0x00, 0x07, 0x00, 0x00, 0x81, 0x01, 0x00, 0x07}, 1, 0, 0, 1, 1, 0},

        {"100", "61 00 82 05 stitches (-2, -5)", {0x61, 0x00, 0x82, 0x05}, 1, 0, 0, 1, -2, -5},
        {"100", "128 is positive, 129 is -1", {0x61, 0x00, 0x80, 0x81}, 1, 0, 0, 1, 128, 1},
        {"100", "255 is -127, the unused byte ignored", {0x61, 0xFF, 0xFF, 0x7F}, 1, 0, 0, 1, -127, -127},
        {"100",
         "odd codes jump",
         {0x63, 0x00, 0x05, 0x00, 0x01, 0x00, 0x05, 0x00, 0x61, 0x00, 0x00, 0x00},
         1,
         2,
         0,
         1,
         10,
         0},
        {"100",
         "even codes change colour, nothing ends",
         {0x61, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x61, 0x00,
          0x01, 0x00, 0xFE, 0x00, 0x00, 0x00, 0x61, 0x00, 0x01, 0x00},
         3,
         0,
         2,
         3,
         3,
         0},
    };
    for (const auto& c : cases) check(c);
}

// The strict first DAT attempt keeps its result unless a record lacking the top bit comes
// before its end; then the second coding starts over at 256 with nothing carried across.
TEST(ControlReaders, DatChoosesItsCoding) {
    const Data second = {0x01, 0x00, 0x07, 0x01, 0x00, 0x07};  // two stitches at 256
    // Puts the front bytes where the strict attempt reads and the two second-coding stitches at
    // offset 256, so the result tells which coding was kept. The front must not exceed 256 bytes,
    // because resize would cut it.
    auto file = [&](const Data& front) {
        Data f = front;
        f.resize(256, 0x20);
        f.insert(f.end(), second.begin(), second.end());
        return f;
    };
    // Holds whole files instead of bare records, since here the bytes at the start of the file
    // decide the outcome.
    struct DatCase {
        const char* name;
        Data bytes;
        std::uint32_t stitches, changes;
    };
    // The first case has two stitches in either coding, so its one colour change is what proves
    // that the first was kept. In the case ending in 7F, the front already held two stitches and a
    // change; 2 and 0 show that neither was carried over. The 300 high bytes make 100 records,
    // while from 256 there would be room for only 14.
    const std::vector<DatCase> cases = {
        {"first coding to its end", file({0x80, 0x05, 0x0A, 0x88, 0x00, 0x00, 0x80, 0x00, 0x01, 0xF8, 0x00, 0x00}), 2,
         1},
        {"a low record after the end is not looked at", file({0x80, 0x00, 0x01, 0xF8, 0x00, 0x00}), 1, 0},
        {"a first record of 07 gives up at once", file({0x07, 0x00, 0x00}), 2, 0},
        {"a low record after stitches discards them",
         file({0x80, 0x00, 0x01, 0x88, 0x00, 0x00, 0x80, 0x00, 0x01, 0x7F}), 2, 0},
        {"a low end code gives up too", file({0x80, 0x00, 0x01, 0x18, 0x00, 0x00}), 2, 0},
        {"all records high, the second coding never runs", Data(300, 0x80), 100, 0},
    };
    for (const auto& c : cases) {
        // Calls read_dat directly, because these files carry their own front and must not get the
        // header that check would add.
        const DesignResult d = read_dat(c.bytes);
        ASSERT_TRUE(d) << c.name;
        EXPECT_EQ(d->format, "DAT") << c.name;
        EXPECT_EQ(d->stitches, c.stitches) << c.name;
        EXPECT_EQ(d->colour_changes, c.changes) << c.name;
        // Neither coding's records here contain a jump, so any count means bytes were read under
        // the wrong coding or offset.
        EXPECT_EQ(d->jumps, 0u) << c.name;
        testing_support::save_seed("dat", c.bytes);
    }
    // Giving up on a file too short for the second header leaves no stitch.
    const DesignResult tiny = read_dat(Data{0x80, 0x00, 0x01, 0x00, 0x00, 0x01});
    // The first record sews, the second lacks the top bit, and offset 256 lies beyond the six
    // bytes. The result is still a design, not an error.
    ASSERT_TRUE(tiny);
    // The stitch found before giving up must be gone as well.
    EXPECT_EQ(tiny->stitches, 0u);
}

// Headers are skipped whole, records are read only when complete, and a file shorter than
// its header is simply empty (the dispatch then reports that no stitch was found).
TEST(ControlReaders, HeadersAndPartialRecords) {
    for (const auto& r : readers()) {
        const std::string what = r.key;
        const Data rec = r.one_stitch;
        // One byte less than a whole record, which must be ignored rather than read past the end.
        const Data part(rec.begin(), rec.end() - 1);
        struct Size {
            const char* name;
            Data file;
            std::uint32_t stitches;
        };
        std::vector<Size> sizes = {
            {"empty", {}, 0},
            {"record cut short", with_header(r.header, part), 0},
            {"exactly one record", with_header(r.header, rec), 1},
        };
        // Gives five bytes for the three-byte codings and seven for 100: one whole record and a
        // rest that must not count.
        Data leftover = rec;
        leftover.insert(leftover.end(), part.begin(), part.end());
        sizes.push_back({"one record and a cut-short one", with_header(r.header, leftover), 1});
        // Without a header these cases make no sense, and r.header - 1 would wrap round to a huge
        // unsigned size.
        if (r.header > 0) {
            // The header takes the first byte of the record, so for a three-byte coding only two
            // bytes are left and nothing is sewn.
            sizes.push_back({"header one byte short", with_header(r.header - 1, rec), 0});
            sizes.push_back({"shorter than the header", Data(r.header / 2, 0x20), 0});
        }
        for (const auto& s : sizes) {
            const DesignResult d = r.read(s.file);
            // This ASSERT stands in the test body, so a failure ends the whole test and skips the
            // remaining readers.
            ASSERT_TRUE(d) << what << ": " << s.name;
            EXPECT_EQ(d->format, r.label) << what << ": " << s.name;
            EXPECT_EQ(d->stitches, s.stitches) << what << ": " << s.name;
            EXPECT_EQ(d->jumps, 0u) << what << ": " << s.name;
        }
        // Through the dispatch, by extension.
        const DesignResult via = decode_design(with_header(r.header, rec), r.ext);
        ASSERT_TRUE(via) << what;
        EXPECT_EQ(via->format, r.label) << what;
        // A run begins with the point the needle starts from, so a single stitch gives two points.
        EXPECT_EQ(via->blocks[0][0], (StitchRun{at(0, 0), at(1, 0)})) << what;
        // The reader itself returned an empty design for these bytes; the dispatch must turn that
        // into an error.
        const DesignResult none = decode_design(with_header(r.header, part), r.ext);
        ASSERT_FALSE(none) << what;
        // Only part of the message is compared, so the rest of its wording may change.
        EXPECT_NE(none.error().find("non ho trovato punti"), std::string::npos) << what;
    }
}

// Arbitrary bytes never fail, crash or break the builder's invariants.
TEST(ControlReaders, ArbitraryBytes) {
    // A fixed start value gives the same bytes on each run, so a failure can be repeated. Adding a
    // table row or changing the sizes shifts the bytes of the files that follow.
    std::uint32_t state = 12345;
    auto next = [&] {
        // Unsigned arithmetic wraps modulo 2^32 by definition. The byte comes from bits 16 to 23,
        // since the low bits of such a generator repeat after short periods.
        state = state * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(state >> 16);
    };
    for (int round = 0; round < 40; ++round) {
        for (const auto& r : readers()) {
            // Up to 255 * 4 = 1020 bytes follow the header, plus 0 to 3 more from the round
            // number, so files also end in the middle of a record.
            Data f(r.header + static_cast<std::size_t>(next()) * 4 + static_cast<std::size_t>(round % 4));
            // The header is overwritten too, so nothing in it can be relied on to steer a reader.
            for (auto& b : f) b = next();
            const DesignResult d = r.read(f);
            ASSERT_TRUE(d) << r.key;
            EXPECT_EQ(d->colour_changes + 1, d->blocks.size()) << r.key;
        }
    }
}
