// Design pictures: the thumbnail's pixels, the painted polylines' thinning and scale, and
// the hover text.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "designs/ricamo.hpp"
#include "support/temp_dir.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using Rgb = std::array<std::uint8_t, 3>;
using testing_support::TempDir;
using testing_support::write_file;

// A DST file: the 512-byte header, then 3-byte records.
std::string dst_file(const std::vector<std::array<std::uint8_t, 3>>& records) {
    std::string s(512, ' ');
    for (const auto& r : records) s.append(reinterpret_cast<const char*>(r.data()), 3);
    return s;
}
constexpr std::array<std::uint8_t, 3> kStitchRight1mm{0x05, 0x00, 0x03};  // +1 +9 tenths

// One run per entry, each its own colour block, points in millimetres.
Design design_of(const std::vector<std::vector<StitchPoint>>& runs_as_blocks, std::vector<Filo> threads = {}) {
    Design d;
    d.format = "TST";
    for (const auto& run : runs_as_blocks) d.blocks.push_back({run});
    d.colour_changes = runs_as_blocks.empty() ? 0 : static_cast<std::uint32_t>(runs_as_blocks.size() - 1);
    d.threads = std::move(threads);
    return d;
}

struct Pixel {
    Rgb rgb;
    std::uint8_t alpha;
    bool operator==(const Pixel&) const = default;
};

Pixel at(const DesignPreview& p, int c, int r) {
    const std::size_t i = (static_cast<std::size_t>(r) * PREVIEW_SIZE + static_cast<std::size_t>(c)) * 4;
    return {{p.image[i], p.image[i + 1], p.image[i + 2]}, p.image[i + 3]};
}

// The smallest rectangle holding every painted pixel, inclusive; all -1 when nothing is painted.
struct Extent {
    int left = -1, top = -1, right = -1, bottom = -1;
    bool operator==(const Extent&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Extent& e) {
    return o << "[" << e.left << "," << e.top << " .. " << e.right << "," << e.bottom << "]";
}

Extent painted_extent(const DesignPreview& p) {
    Extent e;
    for (int r = 0; r < PREVIEW_SIZE; ++r)
        for (int c = 0; c < PREVIEW_SIZE; ++c) {
            const Pixel px = at(p, c, r);
            if (px.alpha == 0) {
                // Untouched pixels are fully transparent, not merely invisible.
                EXPECT_EQ(px.rgb, (Rgb{0, 0, 0})) << c << "," << r;
                continue;
            }
            EXPECT_EQ(px.alpha, 255) << c << "," << r;
            if (e.left < 0 || c < e.left) e.left = c;
            if (e.top < 0) e.top = r;
            e.right = std::max(e.right, c);
            e.bottom = r;
        }
    return e;
}

Rgb hex(std::uint32_t v) {
    return {std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

TEST(DesignPreview, DrawingIsScaledCentredAndKeepsItsProportions) {
    struct Case {
        const char* name;
        std::vector<StitchPoint> run;
        Extent extent;
    };
    const Case cases[] = {
        // 10 x 5 mm from (-3, 7): s = 20.4, the long side spans 8..212, the short one 59..161;
        // every dot covers its pixel and the next one.
        {"wide rectangle", {{-3, 7}, {7, 7}, {7, 12}, {-3, 12}, {-3, 7}}, {8, 59, 213, 162}},
        {"tall rectangle", {{0, 0}, {0, 10}, {5, 10}, {5, 0}}, {59, 8, 162, 213}},
        // The 0.1 mm floor: a flat design is still scaled by its length and drawn across the middle.
        {"horizontal line", {{2, 4}, {12, 4}, {32, 4}}, {8, 110, 213, 111}},
        // 10 mm long: the floor's 2.04 pixels of height move the line up from row 110 to 109.
        {"short horizontal line", {{0, 0}, {10, 0}}, {8, 109, 213, 110}},
        {"vertical line", {{1, -5}, {1, 25}}, {110, 8, 111, 213}},
        // Nothing but one needle position: 0.1 x 0.1 mm, a single dot in the corner of the square.
        {"single position", {{3, 3}, {3, 3}}, {8, 8, 9, 9}},
        // Smaller than the floor: drawn at the scale of a 0.1 mm square.
        {"half a tenth", {{0, 0}, {0.05f, 0}}, {8, 8, 111, 9}},
    };
    for (const auto& c : cases) {
        const DesignPreview p = render_preview(design_of({c.run}));
        EXPECT_EQ(painted_extent(p), c.extent) << c.name;
    }
}

TEST(DesignPreview, SegmentsArePaintedWithoutGaps) {
    // A diagonal: every step of the longer axis paints a dot, so every column is covered.
    const DesignPreview p = render_preview(design_of({{{0, 0}, {10, 3}}}));
    for (int c = 8; c <= 213; ++c) {
        bool any = false;
        for (int r = 0; r < PREVIEW_SIZE && !any; ++r) any = at(p, c, r).alpha == 255;
        EXPECT_TRUE(any) << "column " << c;
    }
}

TEST(DesignPreview, FileOfOneStitchOfOneMillimetre) {
    TempDir tmp;
    const fs::path file = tmp / "uno.dst";
    write_file(file, dst_file({kStitchRight1mm}));
    const auto p = build_preview(file);
    ASSERT_TRUE(p) << p.error();

    // s = 204: the end dots sit 204 pixels apart, at x 8 and 212, on row round(99.8) = 100.
    EXPECT_EQ(painted_extent(*p), (Extent{8, 100, 213, 101}));
    const Pixel first_colour{PREVIEW_COLOURS[0], 255};
    EXPECT_EQ(at(*p, 8, 100), first_colour);
    EXPECT_EQ(at(*p, 213, 101), first_colour);

    EXPECT_EQ(p->image.size(), 193600u);
    EXPECT_EQ(p->image.capacity(), 193600u);
    EXPECT_EQ(p->format, "DST");
    EXPECT_EQ(p->stitches, 1u);
    EXPECT_EQ(p->colours, 1u);
    EXPECT_DOUBLE_EQ(p->width_mm, 1.0);
    EXPECT_DOUBLE_EQ(p->height_mm, 0.0);
    EXPECT_TRUE(p->threads.empty());
    EXPECT_FALSE(p->threads_from_sheet);
}

TEST(DesignPreview, ReadingErrorsAreReadDesignsOwn) {
    TempDir tmp;
    write_file(tmp / "corto.dst", std::string(100, ' '));
    write_file(tmp / "vuoto.pes", "");
    for (const fs::path& file : {tmp / "corto.dst", tmp / "vuoto.pes", tmp / "manca.dst", tmp.path()}) {
        const auto p = build_preview(file);
        const auto d = read_design(file);
        ASSERT_FALSE(p) << file;
        ASSERT_FALSE(d) << file;
        EXPECT_EQ(p.error(), d.error()) << file;
    }
}

TEST(DesignPreview, NoStitchPointGivesAnEmptyPictureWithTheFacts) {
    Design d;
    d.format = "PES";
    d.blocks = {{}};
    d.threads = {{"Nero", "Madeira", {0, 0, 0}}};
    d.threads_from_sheet = true;
    d.colour_changes = 2;
    const DesignPreview p = render_preview(d);
    EXPECT_EQ(painted_extent(p), Extent{});
    EXPECT_EQ(p.colours, 3u);
    EXPECT_EQ(p.threads, d.threads);
    EXPECT_TRUE(p.threads_from_sheet);
}

TEST(DesignPreview, BlockColoursComeFromThreadsThenFallbacks) {
    // Twelve blocks, one 1 mm stitch each, one under the other; only three have a thread.
    std::vector<std::vector<StitchPoint>> runs;
    for (int i = 0; i < 12; ++i) runs.push_back({{0, float(i)}, {1, float(i)}});
    const std::vector<Filo> threads = {{"a", "", {10, 20, 30}}, {"b", "", {40, 50, 60}}, {"c", "", {70, 80, 90}}};
    const Design d = design_of(runs, threads);

    const std::vector<Rgb> expected = {{10, 20, 30},       {40, 50, 60},       {70, 80, 90},       PREVIEW_COLOURS[3],
                                       PREVIEW_COLOURS[4], PREVIEW_COLOURS[5], PREVIEW_COLOURS[6], PREVIEW_COLOURS[7],
                                       PREVIEW_COLOURS[8], PREVIEW_COLOURS[9], PREVIEW_COLOURS[0], PREVIEW_COLOURS[1]};
    const DesignPreview p = render_preview(d);
    // 11 x 1 mm: s = 204 / 11; block i lies on row round(i * s + 8).
    const float s = 204.0f / 11.0f;
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(block_colour(d, i), expected[i]) << i;
        const int row = static_cast<int>(std::round(static_cast<float>(i) * s + 8.0f));
        const int col = static_cast<int>(std::round((220.0f - s) / 2.0f));
        EXPECT_EQ(at(p, col, row), (Pixel{expected[i], 255})) << "block " << i;
    }
    EXPECT_EQ(hex(0x1A4F8A), PREVIEW_COLOURS[0]);
    EXPECT_EQ(hex(0x5D4037), PREVIEW_COLOURS[9]);
}

TEST(DesignPreview, BrightThreadsAreDarkened) {
    struct Case {
        Rgb thread, drawn;
    };
    const Case cases[] = {
        {{255, 255, 255}, {198, 198, 198}},  // 255 x 0.78 = 198.9, truncated
        {{216, 216, 216}, {168, 168, 168}},  // brightness 216 is above 215
        {{255, 255, 0}, {198, 198, 0}},      // yellow: 225.9
        {{255, 240, 252}, {198, 187, 196}},       {{200, 200, 200}, {200, 200, 200}},
        {{0xEE, 0x7B, 0x1E}, {0xEE, 0x7B, 0x1E}}, {{0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const Design d = design_of({{{0, 0}, {1, 0}}}, {{"filo", "", c.thread}});
        EXPECT_EQ(block_colour(d, 0), c.drawn);
        EXPECT_EQ(at(render_preview(d), 8, 100), (Pixel{c.drawn, 255}));
    }
}

TEST(DesignPreview, LaterBlocksCoverEarlierOnes) {
    // Block 0 is a long line, block 1 paints over its middle, block 2 repeats block 0 only on
    // its left half: the middle keeps block 1's colour, the left half ends as block 2's.
    const std::vector<Filo> threads = {{"a", "", {200, 0, 0}}, {"b", "", {0, 200, 0}}, {"c", "", {0, 0, 200}}};
    const Design d = design_of({{{0, 0}, {10, 0}}, {{4, 0}, {6, 0}}, {{0, 0}, {3, 0}}}, threads);
    const DesignPreview p = render_preview(d);
    // s = 20.4, so x = 8 + 20.4 x mm; the 0.1 mm height puts the line on row round(108.98).
    EXPECT_EQ(at(p, 10, 109).rgb, (Rgb{0, 0, 200}));   // 0.1 mm: blocks 0 and 2, the later wins
    EXPECT_EQ(at(p, 110, 109).rgb, (Rgb{0, 200, 0}));  // 5 mm: blocks 0 and 1
    EXPECT_EQ(at(p, 200, 110).rgb, (Rgb{200, 0, 0}));  // 9.4 mm: block 0 only
}

// ---- Painted polylines --------------------------------------------------------------------

std::vector<StitchPoint> straight_run(std::size_t points, float x0 = 0) {
    std::vector<StitchPoint> run;
    for (std::size_t i = 0; i < points; ++i) run.push_back({x0 + static_cast<float>(i) * 0.01f, 0});
    return run;
}

TEST(DesignPainting, ThinsToAboutThirtyThousandPoints) {
    struct Case {
        const char* name;
        std::vector<std::size_t> runs;  // points per run, one block each
        std::size_t step;
        std::vector<std::size_t> used;  // points per painted run
    };
    const Case cases[] = {
        {"29,999 points: all", {29999}, 1, {29999}},
        {"30,000 points: all", {30000}, 1, {30000}},
        {"90,000 points: every third", {90000}, 3, {30000}},
        {"89,999 points: every second", {89999}, 2, {45000}},
        {"over several runs", {40000, 40000, 10000}, 3, {13334, 13334, 3334}},
        // A run left with one used point is not drawn.
        {"short runs dropped", {89996, 2, 3, 4}, 3, {29999, 2}},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<StitchPoint>> runs;
        float x0 = 0;
        for (std::size_t n : c.runs) {
            runs.push_back(straight_run(n, x0));
            x0 += 1;
        }
        const Design d = design_of(runs);
        const DesignPainting p = design_painting(d, 170);
        EXPECT_EQ(p.step, c.step) << c.name;
        std::vector<std::size_t> used;
        for (const auto& r : p.runs) used.push_back(r.points.size());
        EXPECT_EQ(used, c.used) << c.name;
    }

    // The used points are positions 0, step, 2 x step ... of each run.
    const Design d = design_of({straight_run(90000)});
    const DesignPainting p = design_painting(d, 170);
    const std::vector<StitchPoint>& run = d.blocks[0][0];
    const float s = 158.0f / (run.back().x - run.front().x);
    ASSERT_EQ(p.runs.size(), 1u);
    EXPECT_NEAR(p.runs[0].points[1][0], 6.0f + run[3].x * s, 1e-3);
    EXPECT_NEAR(p.runs[0].points.back()[0], 6.0f + run[89997].x * s, 1e-3);
}

TEST(DesignPainting, ScaleHasAOneMillimetreFloorAndCentres) {
    struct Case {
        const char* name;
        std::vector<StitchPoint> run;
        float side;
        std::vector<std::array<float, 2>> points;
    };
    const Case cases[] = {
        // 0.5 mm: gx = gy = 1, s = 158; half the usable width, starting at the 6-point margin.
        {"half a millimetre", {{0, 0}, {0.5f, 0}}, 170, {{6, 6}, {85, 6}}},
        // 20 x 10 mm in 110: s = 4.9, centred vertically.
        {"wide", {{-5, 2}, {15, 2}, {15, 12}}, 110, {{6, 30.5f}, {104, 30.5f}, {104, 79.5f}}},
        {"tall", {{0, 0}, {0, 20}}, 110, {{52.55f, 6}, {52.55f, 104}}},
    };
    for (const auto& c : cases) {
        const DesignPainting p = design_painting(design_of({c.run}), c.side);
        ASSERT_EQ(p.runs.size(), 1u) << c.name;
        ASSERT_EQ(p.runs[0].points.size(), c.points.size()) << c.name;
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_NEAR(p.runs[0].points[i][0], c.points[i][0], 1e-3) << c.name << " point " << i;
            EXPECT_NEAR(p.runs[0].points[i][1], c.points[i][1], 1e-3) << c.name << " point " << i;
        }
    }
}

TEST(DesignPainting, RunsKeepBlockOrderAndColours) {
    const Design d =
        design_of({{{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}, {{0, 2}, {1, 2}}}, {{"bianco", "", {255, 255, 255}}});
    const DesignPainting p = design_painting(d, 110);
    ASSERT_EQ(p.runs.size(), 3u);
    EXPECT_EQ(p.runs[0].rgb, (Rgb{198, 198, 198}));
    EXPECT_EQ(p.runs[1].rgb, PREVIEW_COLOURS[1]);
    EXPECT_EQ(p.runs[2].rgb, PREVIEW_COLOURS[2]);
    EXPECT_LT(p.runs[0].points[0][1], p.runs[2].points[0][1]);

    EXPECT_TRUE(design_painting(Design{}, 110).runs.empty());
}

TEST(DesignPainting, HoverTextGroupsTheStitchCount) {
    Design d;
    d.format = "DST";
    d.stitches = 1234567;
    d.colour_changes = 2;
    d.jumps = 15;
    d.width_mm = 98.26;
    d.height_mm = 40.0;
    EXPECT_EQ(design_hover_text(d), "DST - 1.234.567 punti, 3 colori, 15 salti\n98.3 x 40.0 mm");
    d.stitches = 999;
    d.colour_changes = 0;
    EXPECT_EQ(design_hover_text(d), "DST - 999 punti, 1 colori, 15 salti\n98.3 x 40.0 mm");
}

}  // namespace
}  // namespace tavolinex
