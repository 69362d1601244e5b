// The picture drawing against a plain, slow drawing kept here only for this comparison: the
// straightforward form of the algorithm (library rounding, a bounds check for every pixel),
// which is what the fast drawing must give byte for byte, on designs made at random.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "designs/ricamo.hpp"
#include "designs/rounding.hpp"

namespace tavolinex {
namespace {

std::vector<std::uint8_t> reference_picture(const Design& d, int size) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 0);
    float min_x = std::numeric_limits<float>::infinity(), min_y = min_x;
    float max_x = -std::numeric_limits<float>::infinity(), max_y = max_x;
    std::size_t points = 0;
    for (const ColourBlock& block : d.blocks)
        for (const StitchRun& run : block)
            for (const StitchPoint& p : run) {
                min_x = std::min(min_x, p.x);
                min_y = std::min(min_y, p.y);
                max_x = std::max(max_x, p.x);
                max_y = std::max(max_y, p.y);
                ++points;
            }
    if (points == 0) return image;
    const float side = static_cast<float>(size);
    const float drawn = side * 204.0f / static_cast<float>(PREVIEW_SIZE);
    const int dot = std::clamp(static_cast<int>(std::lround(side / 110.0f)), 1, 4);
    const float w = std::max(max_x - min_x, 0.1f);
    const float h = std::max(max_y - min_y, 0.1f);
    const float s = drawn / std::max(w, h);
    const float ox = (side - w * s) / 2.0f;
    const float oy = (side - h * s) / 2.0f;
    const auto to_pixels = [&](const StitchPoint& q) {
        return StitchPoint{(q.x - min_x) * s + ox, (q.y - min_y) * s + oy};
    };
    for (std::size_t i = 0; i < d.blocks.size(); ++i) {
        const auto rgb = block_colour(d, i);
        for (const StitchRun& run : d.blocks[i]) {
            if (run.size() < 2) continue;
            for (std::size_t k = 1; k < run.size(); ++k) {
                const StitchPoint a = to_pixels(run[k - 1]);
                const StitchPoint b = to_pixels(run[k]);
                const float dx = b.x - a.x;
                const float dy = b.y - a.y;
                const float longest = std::ceil(std::max(std::fabs(dx), std::fabs(dy)));
                if (!(longest <= side * 5.0f)) continue;
                const int n = std::max(1, static_cast<int>(longest));
                const float nf = static_cast<float>(n);
                for (int t = 0; t <= n; ++t) {
                    const float tf = static_cast<float>(t);
                    const int c = static_cast<int>(std::round(a.x + dx * tf / nf));
                    const int r = static_cast<int>(std::round(a.y + dy * tf / nf));
                    for (int y = r; y < r + dot; ++y) {
                        if (y < 0 || y >= size) continue;
                        for (int x = c; x < c + dot; ++x) {
                            if (x < 0 || x >= size) continue;
                            std::uint8_t* px = &image[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                                                       static_cast<std::size_t>(x)) *
                                                      4];
                            px[0] = rgb[0];
                            px[1] = rgb[1];
                            px[2] = rgb[2];
                            px[3] = 255;
                        }
                    }
                }
            }
        }
    }
    return image;
}

// A design as a reader would leave it, at random: positions in whole tenths of a millimetre
// (as every reader gives them), runs of 1 to 400 points whose steps are short or long, blocks
// that may be empty, and sometimes fewer threads than blocks, some of them bright.
Design random_design(std::mt19937& rng) {
    std::uniform_int_distribution<int> pick(0, 1 << 30);
    const auto below = [&](int n) { return pick(rng) % n; };
    Design d;
    d.format = "TST";
    const int spread = std::array{2, 30, 400, 5000, 200000}[static_cast<std::size_t>(below(5))];
    const int blocks = 1 + below(12);
    std::int32_t x = below(2001) - 1000, y = below(2001) - 1000;
    for (int b = 0; b < blocks; ++b) {
        ColourBlock block;
        const int runs = below(5);
        for (int r = 0; r < runs; ++r) {
            StitchRun run;
            const int points = 1 + below(400);
            for (int p = 0; p < points; ++p) {
                x += below(2 * spread + 1) - spread;
                y += below(2 * spread + 1) - spread;
                run.push_back({static_cast<float>(x) / 10.0f, static_cast<float>(y) / 10.0f});
            }
            block.push_back(std::move(run));
        }
        d.blocks.push_back(std::move(block));
    }
    d.colour_changes = static_cast<std::uint32_t>(blocks - 1);
    const int threads = below(blocks + 1);
    for (int t = 0; t < threads; ++t)
        d.threads.push_back({"", "", {static_cast<std::uint8_t>(below(256)), static_cast<std::uint8_t>(below(256)),
                                      static_cast<std::uint8_t>(below(256))}});
    return d;
}

TEST(DesignPictureReference, FastDrawingGivesTheSamePixelsAsThePlainOne) {
    std::mt19937 rng(20270102);
    // 220 is the browser's size; the others give dots of one to four pixels and odd sizes.
    const int sizes[] = {PREVIEW_SIZE, 16, 37, 64, 128, 256, 331, 1024};
    for (int i = 0; i < 600; ++i) {
        const Design d = random_design(rng);
        const int size = sizes[static_cast<std::size_t>(i) % std::size(sizes)];
        const auto reference = reference_picture(d, size);
        ASSERT_EQ(draw_design_picture(d, size), reference) << "design " << i << ", size " << size;
        // The same picture drawn as palette indices, row by row after each row's filter byte.
        const auto indexed = draw_design_indices(d, size);
        ASSERT_TRUE(indexed);
        std::vector<std::uint8_t> expanded;
        for (std::size_t at = 0; at < indexed->rows.size(); ++at) {
            if (at % static_cast<std::size_t>(size + 1) == 0) {
                ASSERT_EQ(indexed->rows[at], 0) << "design " << i << ", size " << size;
                continue;
            }
            const auto& rgba = indexed->palette.at(indexed->rows[at]);
            expanded.insert(expanded.end(), rgba.begin(), rgba.end());
        }
        ASSERT_EQ(expanded, reference) << "design " << i << ", size " << size;
    }
}

// The drawing's rounding is std::round wherever a picture can put a point: every float near
// each half and each whole number from -1100 to 1100 (eight neighbours on each side), and a
// sweep of everything in between.
TEST(DesignPictureReference, RoundingIsTheLibrarysHalvesAwayFromZero) {
    std::vector<float> values;
    for (int k = -2200; k <= 2200; ++k) {
        const float centre = static_cast<float>(k) / 2.0f;
        float below = centre, above = centre;
        for (int step = 0; step < 8; ++step) {
            values.push_back(below);
            values.push_back(above);
            below = std::nextafter(below, -std::numeric_limits<float>::infinity());
            above = std::nextafter(above, std::numeric_limits<float>::infinity());
        }
    }
    for (float v = -1100.0f; v <= 1100.0f; v += 0.000977f) values.push_back(v);
    values.push_back(-0.0f);
    for (float v : values) ASSERT_EQ(round_half_away(v), static_cast<int>(std::round(v))) << std::hexfloat << v;
    // The double form, near every half and whole number an outline meets and at its limits.
    std::vector<double> doubles = {0.0, -0.0, 2e9, -2e9, 2e9 + 0.5, -2e9 - 0.5, 3e9, -3e9, 1e300, -1e300,
                                   4503599627370495.5, 4503599627370497.0};
    std::vector<double> centres;
    for (int k = -200000; k <= 200000; k += 7) centres.push_back(k / 2.0);
    for (double big : {1e6, 1e8, 1e9, 1999999998.0, 1999999999.0})
        for (double c : {big, big + 0.5, -big, -big - 0.5}) centres.push_back(c);
    for (const double centre : centres) {
        double below = centre, above = centre;
        for (int step = 0; step < 4; ++step) {
            doubles.push_back(below);
            doubles.push_back(above);
            below = std::nextafter(below, -std::numeric_limits<double>::infinity());
            above = std::nextafter(above, std::numeric_limits<double>::infinity());
        }
    }
    for (double v : doubles)
        ASSERT_EQ(round_half_away_clamped(v), static_cast<std::int32_t>(std::clamp(std::round(v), -2e9, 2e9)))
            << std::hexfloat << v;
#if defined(__SSE2__)
    // The four-at-once form, each value in every lane.
    for (float v : values) {
        alignas(16) std::int32_t got[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(got), round_half_away(_mm_setr_ps(v, -v, v, 0.5f)));
        ASSERT_EQ(got[0], static_cast<int>(std::round(v))) << std::hexfloat << v;
        ASSERT_EQ(got[1], static_cast<int>(std::round(-v))) << std::hexfloat << -v;
        ASSERT_EQ(got[2], static_cast<int>(std::round(v))) << std::hexfloat << v;
        ASSERT_EQ(got[3], 1);
    }
#endif
}

// Positions that the rounding must get exactly: halves, values just below and above them, and
// points on the picture's edges and outside it.
TEST(DesignPictureReference, PointsOnHalvesAndEdgesMatchThePlainDrawing) {
    const std::vector<StitchPoint> edges = {{0.0f, 0.0f},     {10.0f, 0.0f},   {10.0f, 10.0f}, {0.0f, 10.0f},
                                            {5.0f, 5.0f},     {0.05f, 9.95f},  {9.95f, 0.05f}, {2.5f, 7.5f},
                                            {0.0245f, 0.0f},  {10.0f, 0.0245f}};
    const std::vector<std::vector<StitchPoint>> shapes = {
        edges,
        {{0.0f, 0.0f}, {0.1f, 0.0f}},                          // the smallest box: a huge scale
        {{0.0f, 0.0f}, {1000.0f, 0.05f}, {0.0f, 0.1f}},        // a flat box
        {{-3.3f, -7.7f}, {-3.3f, 12.1f}, {-3.2f, -7.7f}},      // a tall one
        {{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}}};           // one place only
    for (const auto& shape : shapes) {
        Design d;
        d.blocks = {{shape}};
        for (int size : {PREVIEW_SIZE, 16, 17, 64, 65, 255, 256, 1024})
            EXPECT_EQ(draw_design_picture(d, size), reference_picture(d, size)) << "size " << size;
    }
}

}  // namespace
}  // namespace tavolinex
