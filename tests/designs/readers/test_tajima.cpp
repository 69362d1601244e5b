/*
 * Checks read_tajima on records of three bytes each, both bare and behind a header. One table
 * feeds single record kinds through the reader and compares counts and the final needle point. A
 * second test varies header size and file length, since the DST, EXY and TAP labels treat short
 * input differently. Files that suit fuzzing are also saved as seeds.
 */
#include <gtest/gtest.h>

#include <vector>

#include "designs/readers/readers.hpp"
#include "support/seeds.hpp"

using namespace tavolinex;

namespace {

// The 0x20 filler would itself decode as stitches, because its third byte lacks bit 7, so a reader
// that starts inside the header gives wrong counts.
std::vector<std::uint8_t> with_header(std::size_t header, std::vector<std::uint8_t> records) {
    std::vector<std::uint8_t> file(header, 0x20);
    file.insert(file.end(), records.begin(), records.end());
    return file;
}

struct RecordCase {
    const char* name;
    std::vector<std::uint8_t> records;  // after a stitch of (+1, 0) that anchors the design
    // Totals include the anchor stitch, so a case whose own record adds nothing still expects one
    // stitch.
    std::uint32_t stitches, jumps, changes;
    std::int32_t last_x, last_y;  // last point of the last run, in 0.1 mm
};

}  // namespace

TEST(TajimaReader, RecordKindsAndDisplacements) {
    // The top bits of the third byte pick the kind: 0x83 jumps, 0xC3 changes colour, 0xF3 ends.
    // The x weights 1, 3, 9, 27 and 81 sum to 121, so from the anchor at 1 the last x is 122, or
    // 12.2 mm.
    const std::vector<RecordCase> cases = {
        {"b3 03 without bit 7 is a stitch", {0x01, 0x00, 0x03}, 2, 0, 0, 2, 0},
        {"jump of zero", {0x00, 0x00, 0x83}, 1, 1, 0, 1, 0},
        {"colour change ignores displacement", {0xFF, 0xFF, 0xC3, 0x01, 0x00, 0x03}, 2, 0, 1, 2, 0},
        {"end stops reading", {0x00, 0x00, 0xF3, 0x01, 0x00, 0x03}, 1, 0, 0, 1, 0},
        {"b1 bit 7 is dy -1", {0x80, 0x00, 0x03}, 2, 0, 0, 1, -1},
        {"every x weight positive", {0x05, 0x05, 0x04}, 2, 0, 0, 1 + 121, 0},
        {"every x weight negative", {0x0A, 0x0A, 0x08}, 2, 0, 0, 1 - 121, 0},
        {"every y weight up", {0x50, 0x50, 0x10}, 2, 0, 0, 1, 121},
        {"every y weight down", {0xA0, 0xA0, 0x20}, 2, 0, 0, 1, -121},
        {"mixed weights", {0x04, 0x40, 0x20}, 2, 0, 0, 1 + 9, 3 - 81},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> recs = {0x01, 0x00, 0x00};
        recs.insert(recs.end(), c.records.begin(), c.records.end());
        const auto file = with_header(0, recs);
        auto d = read_tajima(file, 0, "TAP");
        ASSERT_TRUE(d) << c.name;
        // Saved only after the read succeeded, so a rejected file never becomes a seed.
        testing_support::save_seed("tap", file);
        EXPECT_EQ(d->stitches, c.stitches) << c.name;
        EXPECT_EQ(d->jumps, c.jumps) << c.name;
        EXPECT_EQ(d->colour_changes, c.changes) << c.name;
        // The anchor stitch guarantees a block, a run and a point here; without it these back()
        // calls could hit empty vectors.
        const StitchPoint last = d->blocks.back().back().back();
        EXPECT_EQ(last, (StitchPoint{static_cast<float>(c.last_x) / 10.0f, static_cast<float>(c.last_y) / 10.0f}))
            << c.name;
    }
}

TEST(TajimaReader, HeaderSizesAndShortFiles) {
    const std::vector<std::uint8_t> stitch = {0x01, 0x00, 0x03};
    testing_support::save_seed(
        "dst", with_header(512, {0x01, 0x00, 0x03, 0x00, 0x00, 0xC3, 0x80, 0x00, 0x83, 0x81, 0x00, 0x03, 0, 0, 0xF3}));
    testing_support::save_seed("exy", with_header(256, {0x01, 0x00, 0x03, 0x00, 0x00, 0xC3, 0x81, 0x00, 0x03}));
    auto dst = read_tajima(with_header(512, stitch), 512, "DST");
    ASSERT_TRUE(dst);
    EXPECT_EQ(dst->format, "DST");
    EXPECT_EQ(dst->stitches, 1u);

    // 511 + 3 = 514 bytes fail although they exceed the header size, while the 515 above pass: DST
    // needs its header plus one whole record.
    auto short_dst = read_tajima(with_header(511, stitch), 512, "DST");
    ASSERT_FALSE(short_dst);
    EXPECT_EQ(short_dst.error(), "file DST troppo corto");

    // EXY has no minimum: a short file simply has no records.
    auto exy = read_tajima(with_header(100, {}), 256, "EXY");
    ASSERT_TRUE(exy);
    EXPECT_EQ(exy->stitches, 0u);

    // The header bytes are never decoded as records.
    auto exy_one = read_tajima(with_header(256, stitch), 256, "EXY");
    ASSERT_TRUE(exy_one);
    EXPECT_EQ(exy_one->stitches, 1u);

    // Seven TAP bytes: two records, the seventh byte ignored.
    auto tap = read_tajima(std::vector<std::uint8_t>{0x01, 0, 3, 0x01, 0, 3, 0x01}, 0, "TAP");
    ASSERT_TRUE(tap);
    EXPECT_EQ(tap->stitches, 2u);
}
