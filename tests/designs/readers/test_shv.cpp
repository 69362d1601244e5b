#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "designs/readers/readers.hpp"
#include "support/seeds.hpp"

using namespace tavolinex;

namespace {

using Data = std::vector<std::uint8_t>;

// Name length, preview width and height; the preview takes w x ceil(h/2) bytes.
struct Preview {
    std::uint8_t n = 0, w = 0, h = 0;
    std::size_t p() const { return n + std::size_t{w} * (h - h / 2); }
};

// Skipped bytes are filled with values that would decode as stitches if read.
constexpr std::uint8_t FILL = 0x11;

// The records start at the last two bytes of the last thread entry.
Data shv_file(const std::vector<std::uint32_t>& counts, const Data& records, Preview pv = {}) {
    const std::size_t p = pv.p();
    Data d(p + 110 + 14 * counts.size(), FILL);
    d[86] = pv.n;
    d[87 + pv.n] = pv.w;
    d[88 + pv.n] = pv.h;
    d[p + 93] = static_cast<std::uint8_t>(counts.size());
    for (std::size_t t = 0; t < counts.size(); ++t)
        for (std::size_t i = 0; i < 4; ++i)
            d[p + 112 + 14 * t + i] = static_cast<std::uint8_t>(counts[t] >> (24 - 8 * i));
    d.insert(d.end(), records.begin(), records.end());
    return d;
}

StitchPoint at(std::int32_t x, std::int32_t y) {
    return {static_cast<float>(x) / 10.0f, static_cast<float>(y) / 10.0f};
}

std::vector<std::uint32_t> stitches_per_block(const Design& d) {
    std::vector<std::uint32_t> out;
    for (const auto& block : d.blocks) {
        std::uint32_t n = 0;
        for (const auto& run : block) n += static_cast<std::uint32_t>(run.size() - 1);
        out.push_back(n);
    }
    return out;
}

DesignResult read_and_seed(const Data& file) {
    auto d = read_shv(file);
    // The fuzz corpus takes the small valid designs only.
    if (d && d->stitches > 0 && file.size() <= 4096) testing_support::save_seed("shv", file);
    return d;
}

const Data S = {0x01, 0x00};                             // a stitch of (+1, 0)
const Data LONG = {0x80, 0x01, 0x00, 0x05, 0x00, 0x00};  // long move of (+5, 0)
const Data END_MOVE = {0x80, 0x02};

Data cat(std::initializer_list<Data> parts) {
    Data d;
    for (const auto& p : parts) d.insert(d.end(), p.begin(), p.end());
    return d;
}

}  // namespace

TEST(ShvHeader, PreviewSizeLocatesTheThreads) {
    const std::vector<Preview> previews = {{0, 0, 0}, {3, 2, 5}, {0, 4, 4}, {0, 4, 1}, {255, 255, 255}};
    for (const auto& pv : previews) {
        for (const std::vector<std::uint32_t>& counts : {std::vector<std::uint32_t>{}, {1, 5}}) {
            const auto d = read_and_seed(shv_file(counts, {0x05, 0x06, 0x05, 0x06}, pv));
            const std::string what = std::to_string(pv.n) + "/" + std::to_string(pv.w) + "/" + std::to_string(pv.h) +
                                     " threads " + std::to_string(counts.size());
            ASSERT_TRUE(d) << what;
            EXPECT_EQ(d->format, "SHV");
            // The first record doubles as the last entry's final two bytes; the counts put
            // the second record in the second thread.
            EXPECT_EQ(d->stitches, 2u) << what;
            EXPECT_EQ(d->colour_changes, counts.empty() ? 0u : 1u) << what;
            EXPECT_EQ(d->blocks.back().back().back(), at(10, 12)) << what;
        }
    }
}

TEST(ShvHeader, CutShort) {
    const Preview pv{5, 2, 3};  // p = 5 + 2 * 2 = 9
    const Data file = shv_file({7, 7}, {}, pv);
    const std::size_t entries_end = pv.p() + 112 + 28;
    ASSERT_EQ(file.size(), entries_end - 2);
    Data whole = file;
    whole.insert(whole.end(), {0x05, 0x06});

    // One byte short of: the name length, the width, the height, the thread count, the entries.
    const std::vector<std::size_t> sizes = {86, 87u + pv.n, 88u + pv.n, pv.p() + 93, entries_end - 1};
    for (std::size_t size : sizes) {
        const auto d = read_shv(Data(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
        ASSERT_FALSE(d) << size;
        EXPECT_EQ(d.error(), "file SHV incompleto o non valido");
    }
    // Without threads nothing after the thread count is required.
    const Data bare = shv_file({}, {});
    const auto no_threads = read_shv(Data(bare.begin(), bare.begin() + 94));
    ASSERT_TRUE(no_threads) << no_threads.error();
    EXPECT_EQ(no_threads->stitches, 0u);

    // Exactly enough: the last two bytes of the last entry are the only record.
    const auto d = read_and_seed(whole);
    ASSERT_TRUE(d) << d.error();
    EXPECT_EQ(d->stitches, 1u);
    EXPECT_EQ(d->blocks, (std::vector<ColourBlock>{{{at(0, 0), at(5, 6)}}}));
}

// Each thread's count of records decides where the colour changes fall; long moves weigh 3,
// an unknown command pair 2, every other record 1.
TEST(ShvThreads, CountsPlaceTheColourChanges) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> counts;
        Data records;
        std::vector<std::uint32_t> per_block;
        std::uint32_t jumps;
    };
    const std::vector<Case> cases = {
        {"counts 3 and 2", {3, 2}, cat({S, S, S, S, S}), {3, 2}, 0},
        {"no threads, no limit", {}, cat({S, S, S, S}), {4}, 0},
        {"no limit after the last thread", {1}, cat({S, S, S}), {1, 2}, 0},
        {"more threads than records", {1, 1, 1, 1}, cat({S, S}), {1, 1}, 0},
        {"zero counts change before every record", {0, 0, 0}, cat({S, S, S}), {1, 1, 1}, 0},
        {"long move weighs three", {4, 9}, cat({S, LONG, END_MOVE, S, S}), {1, 2}, 1},
        {"unknown command pair weighs two", {3, 9}, cat({{0x80, 0x05}, S, S}), {2, 1}, 0},
        {"0x80 0x03 weighs one", {2, 9}, cat({{0x80, 0x03}, S, S, S}), {1, 2}, 0},
        {"0x80 0x02 weighs one", {2, 9}, cat({END_MOVE, S, S, S}), {1, 2}, 0},
        {"pairs in move mode count as records", {2, 9}, cat({S, LONG, S, END_MOVE, S}), {1, 1}, 2},
    };
    for (const auto& c : cases) {
        const auto d = read_and_seed(shv_file(c.counts, c.records));
        ASSERT_TRUE(d) << c.name;
        EXPECT_EQ(stitches_per_block(*d), c.per_block) << c.name;
        EXPECT_EQ(d->colour_changes + 1, c.per_block.size()) << c.name;
        EXPECT_EQ(d->jumps, c.jumps) << c.name;
    }
}

TEST(ShvRecords, PairsCommandsAndMoveMode) {
    struct Case {
        const char* name;
        Data records;
        std::uint32_t stitches, jumps, runs;
        std::int32_t x, y;  // last point of the last run
    };
    const std::vector<Case> cases = {
        {"pair extremes, no axis negated", {0x7F, 0x80, 0x81, 0x7F}, 2, 0, 1, 0, -1},
        {"0x80 before an unknown command is -128", {0x80, 0x7F}, 1, 0, 1, -128, 127},
        {"long move extremes", cat({{0x80, 0x01, 0x7F, 0xFF, 0x80, 0x00}, END_MOVE, S}), 1, 1, 1, 32768, -32768},
        {"move mode makes pairs jumps", cat({S, LONG, {0x05, 0x05, 0x05, 0x05}, END_MOVE, S}), 2, 3, 2, 17, 10},
        {"0x80 0x03 does nothing", cat({S, {0x80, 0x03}, S}), 2, 0, 1, 2, 0},
        {"0x80 0x03 keeps move mode", cat({LONG, {0x80, 0x03, 0x05, 0x00}, END_MOVE, S}), 1, 2, 1, 11, 0},
        {"long move cut short", cat({S, {0x80, 0x01, 0x00, 0x01, 0x00}}), 1, 0, 1, 1, 0},
        {"long move exactly at the end", cat({S, LONG}), 1, 1, 1, 1, 0},
        {"odd last byte", cat({S, {0x05}}), 1, 0, 1, 1, 0},
    };
    for (const auto& c : cases) {
        const auto d = read_and_seed(shv_file({}, c.records));
        ASSERT_TRUE(d) << c.name;
        EXPECT_EQ(d->stitches, c.stitches) << c.name;
        EXPECT_EQ(d->jumps, c.jumps) << c.name;
        ASSERT_EQ(d->blocks.size(), 1u) << c.name;
        EXPECT_EQ(d->blocks[0].size(), c.runs) << c.name;
        EXPECT_EQ(d->blocks[0].back().back(), at(c.x, c.y)) << c.name;
    }
}
