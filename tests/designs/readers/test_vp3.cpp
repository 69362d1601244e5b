#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "designs/readers/readers.hpp"
#include "support/seeds.hpp"

using namespace tavolinex;

namespace {

using Data = std::vector<std::uint8_t>;

void put(Data& d, std::size_t at, const Data& b) {
    if (d.size() < at + b.size()) d.resize(at + b.size(), 0);
    std::copy(b.begin(), b.end(), d.begin() + static_cast<std::ptrdiff_t>(at));
}
void put16(Data& d, std::size_t at, std::uint16_t v) {
    put(d, at, {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}
void put32(Data& d, std::size_t at, std::uint32_t v) {
    put(d, at,
        {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
         static_cast<std::uint8_t>(v)});
}

// The chain of header offsets: A at 6, then A+15, J+67 and K+93 add to it.
struct Layout {
    std::uint16_t a = 8, to_i = 0, to_k = 0, to_n0 = 0;
    std::size_t j() const { return std::size_t{a} + to_i + 17; }
    std::size_t k() const { return j() + to_k; }
    std::size_t n0() const { return k() + to_n0 + 95; }
};

struct Block {
    std::int32_t sx = 0, sy = 0;  // start point, 0.001 mm
    Data stitches;
    std::uint8_t units = 0;                 // six-byte units before the thread description
    std::array<std::uint16_t, 3> parts{};   // lengths of the description's three parts
    std::optional<std::uint32_t> length{};  // stored length when it should disagree
};

// Everything that is skipped is filled with bytes that would decode as stitches.
constexpr std::uint8_t FILL = 0x11;

Data block_bytes(const Block& b) {
    const std::size_t r0 = 6u * b.units, r1 = r0 + 21 + b.parts[0], r2 = r1 + 2 + b.parts[1], r3 = r2 + 2 + b.parts[2],
                      data = r3 + 18;
    Data d(data + b.stitches.size(), FILL);
    put32(d, 3, b.length.value_or(static_cast<std::uint32_t>(d.size() - 7)));
    put32(d, 7, static_cast<std::uint32_t>(b.sx));
    put32(d, 11, static_cast<std::uint32_t>(b.sy));
    put(d, 15, {b.units});
    put16(d, r0 + 19, b.parts[0]);
    put16(d, r1, b.parts[1]);
    put16(d, r2, b.parts[2]);
    put(d, data, b.stitches);
    return d;
}

Data vp3_file(const std::vector<Block>& blocks, std::int32_t cx = 0, std::int32_t cy = 0, Layout l = {},
              std::optional<std::uint16_t> count = std::nullopt) {
    Data d;
    put16(d, 6, l.a);
    put16(d, l.a + 15u, l.to_i);
    put32(d, l.j() + 32, static_cast<std::uint32_t>(cx));
    put32(d, l.j() + 36, static_cast<std::uint32_t>(cy));
    put16(d, l.j() + 67, l.to_k);
    put16(d, l.k() + 93, l.to_n0);
    put16(d, l.n0(), count.value_or(static_cast<std::uint16_t>(blocks.size())));
    for (const auto& b : blocks) {
        const Data bytes = block_bytes(b);
        d.insert(d.end(), bytes.begin(), bytes.end());
    }
    return d;
}

StitchPoint at(std::int32_t x, std::int32_t y) {
    return {static_cast<float>(x) / 10.0f, static_cast<float>(y) / 10.0f};
}

DesignResult read_and_seed(const Data& file) {
    auto d = read_vp3(file);
    // The fuzz corpus takes the small valid designs only.
    if (d && d->stitches > 0 && file.size() <= 4096) testing_support::save_seed("vp3", file);
    return d;
}

const Data ONE_STITCH = {0x0A, 0x00};

}  // namespace

TEST(Vp3Header, OffsetChainLeadsToTheBlocks) {
    const std::vector<Layout> layouts = {
        {8, 0, 0, 0},
        {40, 3, 70, 5},
        {65535, 65535, 65535, 65535},
    };
    for (const auto& l : layouts) {
        const auto d = read_and_seed(vp3_file({{0, 0, {0x05, 0x06}}}, 0, 0, l));
        ASSERT_TRUE(d) << l.a << " " << l.to_i << ": " << d.error();
        EXPECT_EQ(d->format, "VP3");
        EXPECT_EQ(d->stitches, 1u) << l.a;
        EXPECT_EQ(d->blocks, (std::vector<ColourBlock>{{{at(0, 0), at(5, 6)}}})) << l.a;
    }
}

// Each header value cut by one byte fails; the header up to the block count is enough.
TEST(Vp3Header, CutShort) {
    const Layout l;
    const Data whole = vp3_file({}, 100, 100, l, 0);
    ASSERT_EQ(whole.size(), l.n0() + 2);
    const std::vector<std::size_t> value_ends = {8,          l.a + 17u,  l.j() + 36, l.j() + 40,
                                                 l.j() + 69, l.k() + 95, l.n0() + 2};
    for (std::size_t end : value_ends) {
        const Data cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(end - 1));
        const auto d = read_vp3(cut);
        ASSERT_FALSE(d) << end;
        EXPECT_EQ(d.error(), "file VP3 incompleto o non valido");
    }
    EXPECT_FALSE(read_vp3(Data{}));

    const auto empty = read_vp3(whole);
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_EQ(empty->stitches, 0u);
    // A count of blocks that are not there is no error either.
    const auto missing = read_vp3(vp3_file({}, 100, 100, l, 3));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->jumps, 0u);
    // Through the dispatcher a design without stitches is refused.
    EXPECT_FALSE(decode_design(whole, "vp3"));
}

// The needle jumps to centre + start before each block, unless either coordinate is zero.
TEST(Vp3Blocks, StartPoints) {
    constexpr std::int32_t MIN = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* name;
        std::int32_t cx, cy, sx, sy;
        std::uint32_t jumps;
        std::int32_t x, y;  // first needle point of the block, 0.1 mm
    };
    const std::vector<Case> cases = {
        {"centre plus start, centre y stored upwards", 100000, -50000, 2500, 1000, 1, 1025, 490},
        {"start divided by 100 once", 0, 0, 12345, -67890, 1, 123, 679},
        {"x exactly zero", 1000, 5000, -1000, 7000, 0, 0, 0},
        {"y exactly zero", 5000, 0, 7000, 0, 0, 0, 0},
        {"non-zero target rounding to zero still jumps", 0, 0, 40, -40, 1, 0, 0},
        {"halves away from zero", 0, 0, 150, 150, 1, 2, -2},
        {"negative halves away from zero", 0, 0, -250, -250, 1, -3, 3},
        {"smallest values", MIN, MIN, MIN, MIN, 1, -42949673, 42949673},
        {"largest values", MAX, MAX, MAX, MAX, 1, 42949673, -42949673},
    };
    for (const auto& c : cases) {
        const auto d = read_and_seed(vp3_file({{c.sx, c.sy, ONE_STITCH}}, c.cx, c.cy));
        ASSERT_TRUE(d) << c.name;
        EXPECT_EQ(d->jumps, c.jumps) << c.name;
        ASSERT_EQ(d->blocks.size(), 1u) << c.name;
        EXPECT_EQ(d->blocks[0], (ColourBlock{{at(c.x, c.y), at(c.x + 10, c.y)}})) << c.name;
    }
}

TEST(Vp3Blocks, TargetsAreAbsoluteAndBlocksChangeColour) {
    // Block starts (0.1 mm): (100, 100), (50, -200), x = 0 (carries on), then an empty block.
    const auto d = read_and_seed(vp3_file({{10000, 10000, ONE_STITCH},
                                           {5000, 20000, {0x0A, 0x00, 0x00, 0x0A}},
                                           {0, 5000, ONE_STITCH},
                                           {0, 0, {}},
                                           {1000, 1000, ONE_STITCH}},
                                          0, 0));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->jumps, 3u);
    EXPECT_EQ(d->stitches, 5u);
    EXPECT_EQ(d->colour_changes, 4u);
    const std::vector<ColourBlock> expected = {
        {{at(100, -100), at(110, -100)}}, {{at(50, -200), at(60, -200), at(60, -190)}},
        {{at(60, -190), at(70, -190)}},   {},
        {{at(10, -10), at(20, -10)}},
    };
    EXPECT_EQ(d->blocks, expected);

    // A trailing block without stitches leaves no colour change behind.
    const auto tail = read_vp3(vp3_file({{0, 0, ONE_STITCH}, {0, 0, {}}}));
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->colour_changes, 0u);
}

TEST(Vp3Blocks, StitchRecords) {
    struct Case {
        const char* name;
        Data stitches;
        std::uint32_t count, runs;
        std::int32_t x, y;  // last needle point
    };
    const std::vector<Case> cases = {
        {"pair extremes", {0x7F, 0x80, 0x81, 0x7F}, 2, 1, 0, -1},
        {"no axis is negated", {0x05, 0x06}, 1, 1, 5, 6},
        {"long stitch extremes", {0x80, 0x01, 0x7F, 0xFF, 0x80, 0x00, 0x00, 0x00}, 1, 1, 32767, -32768},
        {"long stitch takes eight bytes", {0x80, 0x01, 0x00, 0x01, 0x00, 0x02, 0x05, 0x05, 0x01, 0x01}, 2, 1, 2, 3},
        {"cut splits the run", {0x01, 0x00, 0x80, 0x03, 0x01, 0x00}, 2, 2, 2, 0},
        {"other commands do nothing", {0x80, 0x02, 0x80, 0x80, 0x80, 0x00, 0x01, 0x00}, 1, 1, 1, 0},
        {"long stitch cut short", {0x01, 0x00, 0x80, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00}, 1, 1, 1, 0},
        {"odd last byte", {0x01, 0x00, 0x05}, 1, 1, 1, 0},
    };
    for (const auto& c : cases) {
        const auto d = read_and_seed(vp3_file({{0, 0, c.stitches}}));
        ASSERT_TRUE(d) << c.name;
        EXPECT_EQ(d->stitches, c.count) << c.name;
        EXPECT_EQ(d->jumps, 0u) << c.name;
        ASSERT_EQ(d->blocks.size(), 1u) << c.name;
        EXPECT_EQ(d->blocks[0].size(), c.runs) << c.name;
        EXPECT_EQ(d->blocks[0].back().back(), at(c.x, c.y)) << c.name;
    }
}

// Lengths inside the thread description decide where the stitches begin; the skipped bytes
// would decode as stitches if the skip went wrong.
TEST(Vp3Blocks, ThreadDescriptionIsSkipped) {
    struct Case {
        std::uint8_t units;
        std::array<std::uint16_t, 3> parts;
    };
    const std::vector<Case> cases = {
        {0, {0, 0, 0}}, {3, {0, 0, 0}}, {0, {10, 0, 0}}, {0, {0, 7, 0}}, {0, {0, 0, 300}}, {255, {65535, 1, 2}},
    };
    for (const auto& c : cases) {
        Block b{0, 0, {0x05, 0x06}, c.units, c.parts};
        const auto d = read_and_seed(vp3_file({b}));
        ASSERT_TRUE(d) << int{c.units};
        EXPECT_EQ(d->stitches, 1u) << int{c.units} << " " << c.parts[0] << " " << c.parts[1] << " " << c.parts[2];
    }
}

// A block's stored length bounds its records; the next block starts where it ends.
TEST(Vp3Blocks, BlockBounds) {
    // The long stitch of the first block runs past the block's end: it is dropped and the
    // second block is read in full.
    Block first{0, 0, {0x01, 0x00, 0x80, 0x01, 0x00, 0x01, 0x00}};
    const auto split = read_and_seed(vp3_file({first, {0, 0, {0x00, 0x01}}}));
    ASSERT_TRUE(split);
    EXPECT_EQ(split->stitches, 2u);
    EXPECT_EQ(split->colour_changes, 1u);
    EXPECT_EQ(split->blocks[1], (ColourBlock{{at(1, 0), at(1, 1)}}));

    // A length beyond the file reads to the end of the file.
    Block longer{0, 0, {0x01, 0x00, 0x01, 0x00}, 0, {}, 0xFFFFFFFFu};
    const auto clamped = read_vp3(vp3_file({longer}));
    ASSERT_TRUE(clamped);
    EXPECT_EQ(clamped->stitches, 2u);

    // The next block's header (bytes 3 to 14) one byte short: the block is not read at all.
    const Data two = vp3_file({{0, 0, ONE_STITCH}, {5000, 5000, {}}});
    const std::size_t second = two.size() - block_bytes({5000, 5000, {}}).size();
    struct Case {
        std::size_t size;
        std::uint32_t jumps;
    };
    for (const Case c : {Case{second + 14, 0}, Case{second + 15, 1}}) {
        const auto d = read_vp3(Data(two.begin(), two.begin() + static_cast<std::ptrdiff_t>(c.size)));
        ASSERT_TRUE(d) << c.size - second;
        EXPECT_EQ(d->jumps, c.jumps) << c.size - second;
        EXPECT_EQ(d->stitches, 1u);
    }

    // The file ends inside the first part's length: the stitches start 18 bytes after the
    // position reached so far, and the pair there is that length's first byte behind a fill.
    const Data cut = vp3_file({{0, 0, {}}});
    const std::size_t block = cut.size() - block_bytes({}).size();
    const auto d = read_vp3(Data(cut.begin(), cut.begin() + static_cast<std::ptrdiff_t>(block + 20)));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->stitches, 1u);
    EXPECT_EQ(d->blocks[0], (ColourBlock{{at(0, 0), at(FILL, 0)}}));
}
