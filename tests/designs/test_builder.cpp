/*
 * Drives DesignBuilder through short sequences of stitches, jumps and colour changes, then checks
 * the Design that finish() returns. Steps are relative and in tenths of a millimetre, while points
 * and sizes come out in millimetres. The cases fix what counts towards the totals, what splits
 * runs and blocks, and which positions widen the extents.
 */
#include <gtest/gtest.h>

#include "designs/ricamo.hpp"

using namespace tavolinex;

namespace {

std::size_t total_runs(const Design& d) {
    std::size_t n = 0;
    for (const auto& b : d.blocks) n += b.size();
    return n;
}

}  // namespace

TEST(DesignBuilder, SingleStitchFromOrigin) {
    DesignBuilder b("TST");
    b.stitch(10, 0);
    const Design d = b.finish();
    EXPECT_EQ(d.format, "TST");
    EXPECT_EQ(d.stitches, 1u);
    EXPECT_EQ(d.colour_changes, 0u);
    ASSERT_EQ(d.blocks.size(), 1u);
    ASSERT_EQ(d.blocks[0].size(), 1u);
    // The run includes the point the needle started from, so one stitch gives two points.
    EXPECT_EQ(d.blocks[0][0], (StitchRun{{0.0f, 0.0f}, {1.0f, 0.0f}}));
    EXPECT_DOUBLE_EQ(d.width_mm, 1.0);
    EXPECT_DOUBLE_EQ(d.height_mm, 0.0);
}

TEST(DesignBuilder, ColourChangesOnlyCountBetweenStitchedParts) {
    // Leading change ignored, two in a row counted with an empty middle block, trailing ones dropped.
    DesignBuilder b("TST");
    b.colour_change();
    b.stitch(1, 0);
    b.colour_change();
    b.colour_change();
    b.stitch(1, 0);
    b.colour_change();
    b.colour_change();
    b.colour_change();
    const Design d = b.finish();
    // Only the two changes between the stitches count, and they separate three blocks.
    EXPECT_EQ(d.colour_changes, 2u);
    ASSERT_EQ(d.blocks.size(), 3u);
    EXPECT_EQ(d.blocks[0].size(), 1u);
    EXPECT_TRUE(d.blocks[1].empty());
    EXPECT_EQ(d.blocks[2].size(), 1u);
}

TEST(DesignBuilder, NoStitchKeepsOneEmptyBlockAndZeroSize) {
    DesignBuilder b("TST");
    b.colour_change();
    b.jump(100, 100);
    b.colour_change();
    const Design d = b.finish();
    EXPECT_EQ(d.stitches, 0u);
    // The jump is counted even though nothing is stitched, but its target leaves the size at zero.
    EXPECT_EQ(d.jumps, 1u);
    EXPECT_EQ(d.colour_changes, 0u);
    ASSERT_EQ(d.blocks.size(), 1u);
    EXPECT_EQ(d.width_mm, 0.0);
    EXPECT_EQ(d.height_mm, 0.0);
}

TEST(DesignBuilder, JumpTargetWidensExtentsOnlyWhenStitchedFrom) {
    {
        DesignBuilder b("TST");
        b.stitch(10, 0);
        b.jump(500, 0);
        const Design d = b.finish();
        EXPECT_EQ(d.jumps, 1u);
        EXPECT_DOUBLE_EQ(d.width_mm, 1.0);
    }
    {
        DesignBuilder b("TST");
        b.stitch(10, 0);
        b.jump(500, 0);
        b.jump(0, 0);  // every jump record counts
        b.stitch(0, 20);
        const Design d = b.finish();
        EXPECT_EQ(d.jumps, 2u);
        // The jumps lead to x = 510, where the next stitch starts, so the width runs from 0 to
        // 51.0 mm.
        EXPECT_DOUBLE_EQ(d.width_mm, 51.0);
        EXPECT_DOUBLE_EQ(d.height_mm, 2.0);
        ASSERT_EQ(d.blocks[0].size(), 2u);
        EXPECT_EQ(d.blocks[0][1].front(), (StitchPoint{51.0f, 0.0f}));
    }
}

TEST(DesignBuilder, RunsOfOnePointAreDiscarded) {
    // cut and move end runs without counting; a run needs two points to be kept.
    DesignBuilder b("TST");
    b.stitch(5, 5);
    b.cut();
    b.move(100, 0);
    b.stitch(-5, 0);
    b.stitch(-5, 0);
    const Design d = b.finish();
    EXPECT_EQ(d.stitches, 3u);
    EXPECT_EQ(d.jumps, 0u);
    EXPECT_EQ(total_runs(d), 2u);
    // The move goes from (5, 5) to (105, 5); the two stitches then reach 100 and 95, three points
    // with the start.
    EXPECT_EQ(d.blocks[0][1].size(), 3u);
    EXPECT_DOUBLE_EQ(d.width_mm, 10.5);  // x from 0 to 105
}

TEST(DesignBuilder, PlaceSetsPositionWithoutExtents) {
    DesignBuilder b("TST");
    b.place(-1000, 2000);
    b.stitch(10, 10);
    const Design d = b.finish();
    EXPECT_EQ(d.blocks[0][0].front(), (StitchPoint{-100.0f, 200.0f}));
    // Had the origin counted, the width would be 100 mm; only the stitch from -1000 to -990 does.
    EXPECT_DOUBLE_EQ(d.width_mm, 1.0);
    EXPECT_DOUBLE_EQ(d.height_mm, 1.0);
}

TEST(DesignBuilder, PositionArithmeticWrapsLikeMachineIntegers) {
    DesignBuilder b("TST");
    b.jump(2147483647, 0);
    b.stitch(1, 0);  // wraps to -2147483648
    // Written as a subtraction because 2147483648 does not fit in an int, so its negation would
    // have a wider type.
    EXPECT_EQ(b.x(), -2147483647 - 1);
    const Design d = b.finish();
    // The extent difference wraps too: max 2147483647 - min -2147483648 = -1 in 32 bits.
    EXPECT_DOUBLE_EQ(d.width_mm, -0.1);
}
