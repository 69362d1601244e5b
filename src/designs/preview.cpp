// Design pictures: the browser's software-drawn thumbnail, the thinned polylines the quote
// screen paints every frame, and the hover text of its statistics.
//
// All geometry is in 32-bit floats, like the stitch points themselves, so that a picture
// comes out the same pixel for pixel whoever draws it.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "designs/ricamo.hpp"
#include "designs/rounding.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

constexpr float kPreviewDrawn = 204.0f;  // the longer side, leaving at least 8 pixels each side
constexpr float kPreviewFloorMm = 0.1f;
constexpr float kPaintFloorMm = 1.0f;
constexpr float kPaintMargin = 12.0f;
constexpr std::size_t kPaintedPoints = 30000;

struct Box {
    float min_x = std::numeric_limits<float>::infinity();
    float min_y = std::numeric_limits<float>::infinity();
    float max_x = -std::numeric_limits<float>::infinity();
    float max_y = -std::numeric_limits<float>::infinity();
    std::size_t points = 0;
};

Box bounding_box(const Design& d) {
    Box b;
    for (const ColourBlock& block : d.blocks)
        for (const StitchRun& run : block)
            for (const StitchPoint& p : run) {
                b.min_x = std::min(b.min_x, p.x);
                b.min_y = std::min(b.min_y, p.y);
                b.max_x = std::max(b.max_x, p.x);
                b.max_y = std::max(b.max_y, p.y);
                ++b.points;
            }
    return b;
}

// Every step-th point of each run is drawn: the window repaints every frame, so a design of
// any size costs about the same, and a document drawn from it stays small.
std::size_t thinning_step(const Box& box) {
    return std::max<std::size_t>(1, box.points / kPaintedPoints);
}

// Colour changes plus the first colour; a corrupt count stays at the top instead of wrapping.
std::uint32_t colour_count(const Design& d) {
    return d.colour_changes == std::numeric_limits<std::uint32_t>::max() ? d.colour_changes : d.colour_changes + 1;
}

// Paints dots of Dot x Dot pixels in one colour into a size x size picture of `Pixel`s (four
// RGBA bytes, or one palette index): a dot that lies wholly inside is written row by row
// without a check per pixel; only one that sticks out is clipped pixel by pixel.
template <class Pixel, int Dot>
class DotPainter {
public:
    // Row r starts `pitch` pixels after row r - 1.
    DotPainter(std::uint8_t* pixels, int size, int pitch)
        : pixels_(pixels), size_(size), pitch_(pitch), last_inside_(size - Dot) {}

    void set_colour(Pixel colour) { colour_ = colour; }

    int pitch() const { return pitch_; }
    int last_inside() const { return last_inside_; }

    void paint(int c, int r) {
        if (static_cast<unsigned>(c) <= static_cast<unsigned>(last_inside_) &&
            static_cast<unsigned>(r) <= static_cast<unsigned>(last_inside_)) {
            paint_inside(static_cast<std::size_t>(r) * static_cast<std::size_t>(pitch_) + static_cast<std::size_t>(c));
            return;
        }
        for (int y = std::max(r, 0); y < std::min(r + Dot, size_); ++y)
            for (int x = std::max(c, 0); x < std::min(c + Dot, size_); ++x) put(at(x, y));
    }

    // A dot wholly inside, its top-left pixel `offset` pixels from the first.
    void paint_inside(std::size_t offset) {
        std::uint8_t* row = pixels_ + offset * sizeof(Pixel);
        const std::size_t stride = static_cast<std::size_t>(pitch_) * sizeof(Pixel);
        for (int y = 0; y < Dot; ++y, row += stride)
            for (int x = 0; x < Dot; ++x) put(row + static_cast<std::size_t>(x) * sizeof(Pixel));
    }

private:
    void put(std::uint8_t* to) const { std::memcpy(to, &colour_, sizeof(Pixel)); }

    std::uint8_t* at(int c, int r) const {
        return pixels_ +
               (static_cast<std::size_t>(r) * static_cast<std::size_t>(pitch_) + static_cast<std::size_t>(c)) * sizeof(Pixel);
    }

    std::uint8_t* pixels_;
    int size_;
    int pitch_;
    int last_inside_;  // the last column (and row) where a whole dot fits
    Pixel colour_{};
};

std::uint32_t rgba_pixel(const std::array<std::uint8_t, 3>& rgb) {
    const std::uint8_t px[4] = {rgb[0], rgb[1], rgb[2], 255};
    std::uint32_t v;
    std::memcpy(&v, px, 4);
    return v;
}

// The dots of a segment for t = 0 ... n: a + (b - a) * t / n, rounded. The first (t = 0 adds a
// zero: a itself) is left out when it is the one painted last (`last_c`, `last_r`, valid when
// `painted`), which it nearly always is. The others four at a time where the processor has the
// instructions, with the same correctly rounded operations in the same order as one at a time;
// lanes past t = n repeat the last dot, as painting a dot twice in one colour changes nothing.
// The last dot painted is left in last_c, last_r.
template <class Painter>
void paint_segment(Painter& painter, StitchPoint a, float dx, float dy, int n, bool painted, int& last_c,
                   int& last_r) {
    const int c0 = round_half_away(a.x), r0 = round_half_away(a.y);
    if (!painted || c0 != last_c || r0 != last_r) painter.paint(c0, r0);
    const float nf = static_cast<float>(n);
    int t = 1;
#if defined(__SSE2__)
    {
        const __m128 ax = _mm_set1_ps(a.x), ay = _mm_set1_ps(a.y), vdx = _mm_set1_ps(dx), vdy = _mm_set1_ps(dy),
                     vn = _mm_set1_ps(nf), lanes = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
        const __m128i below = _mm_set1_epi32(-1), beyond = _mm_set1_epi32(painter.last_inside() + 1);
        // Column plus row times pitch in one multiply-add of 16-bit halves, for pictures
        // narrower than 2^15 pixels (column and row are then below it too, once inside);
        // wider ones go dot by dot.
        const bool short_rows = painter.pitch() < 0x8000;
        const __m128i to_offset = _mm_set1_epi32(short_rows ? 1 | (painter.pitch() << 16) : 0);
        for (; t <= n; t += 4) {
            const __m128 tf = _mm_min_ps(_mm_add_ps(_mm_set1_ps(static_cast<float>(t)), lanes), vn);
            const __m128i c = round_half_away(_mm_add_ps(ax, _mm_div_ps(_mm_mul_ps(vdx, tf), vn)));
            const __m128i r = round_half_away(_mm_add_ps(ay, _mm_div_ps(_mm_mul_ps(vdy, tf), vn)));
            const __m128i inside = _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(c, below), _mm_cmplt_epi32(c, beyond)),
                                                 _mm_and_si128(_mm_cmpgt_epi32(r, below), _mm_cmplt_epi32(r, beyond)));
            if (short_rows && _mm_movemask_epi8(inside) == 0xFFFF) {
                const __m128i offsets = _mm_madd_epi16(_mm_or_si128(c, _mm_slli_epi32(r, 16)), to_offset);
                painter.paint_inside(static_cast<std::uint32_t>(_mm_cvtsi128_si32(offsets)));
                painter.paint_inside(static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(offsets, 4))));
                painter.paint_inside(static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(offsets, 8))));
                painter.paint_inside(static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(offsets, 12))));
            } else {
                alignas(16) std::int32_t cs[4], rs[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(cs), c);
                _mm_store_si128(reinterpret_cast<__m128i*>(rs), r);
                for (int k = 0; k < 4; ++k) painter.paint(cs[k], rs[k]);
            }
            last_c = _mm_cvtsi128_si32(_mm_srli_si128(c, 12));
            last_r = _mm_cvtsi128_si32(_mm_srli_si128(r, 12));
        }
        return;
    }
#endif
    for (; t <= n; ++t) {
        const float tf = static_cast<float>(t);
        last_c = round_half_away(a.x + dx * tf / nf);
        last_r = round_half_away(a.y + dy * tf / nf);
        painter.paint(last_c, last_r);
    }
}

}  // namespace

std::string stitch_count_text(std::uint32_t n) {
    return group_thousands(std::to_string(n));
}

std::array<std::uint8_t, 3> block_colour(const Design& d, std::size_t i) {
    return block_colour(d.threads, i);
}

std::array<std::uint8_t, 3> block_colour(std::span<const Filo> threads, std::size_t i) {
    std::array<std::uint8_t, 3> rgb = i < threads.size() ? threads[i].rgb : PREVIEW_COLOURS[i % PREVIEW_COLOURS.size()];
    const float brightness =
        0.299f * static_cast<float>(rgb[0]) + 0.587f * static_cast<float>(rgb[1]) + 0.114f * static_cast<float>(rgb[2]);
    if (brightness > 215.0f) {
        for (std::uint8_t& ch : rgb)
            ch = static_cast<std::uint8_t>(std::clamp(static_cast<float>(ch) * 0.78f, 0.0f, 255.0f));
    }
    return rgb;
}

DesignPreview render_preview(const Design& d) {
    DesignPreview p;
    p.format = d.format;
    p.threads = d.threads;
    p.width_mm = d.width_mm;
    p.height_mm = d.height_mm;
    p.stitches = d.stitches;
    p.colours = colour_count(d);
    p.threads_from_sheet = d.threads_from_sheet;
    p.image = draw_design_picture(d, PREVIEW_SIZE);
    return p;
}

namespace {

// Where the design's points fall in a size x size picture.
struct Placement {
    Box box;
    float side = 0, scale = 0, ox = 0, oy = 0;
    StitchPoint to_pixels(const StitchPoint& q) const {
        return StitchPoint{(q.x - box.min_x) * scale + ox, (q.y - box.min_y) * scale + oy};
    }
};

template <class Pixel, int Dot, class Colour>
void draw_dots_of(const Design& d, const Placement& at, int pitch, std::uint8_t* pixels, Colour colour) {
    DotPainter<Pixel, Dot> painter(pixels, static_cast<int>(at.side), pitch);
    for (std::size_t i = 0; i < d.blocks.size(); ++i) {
        painter.set_colour(colour(i));
        for (const StitchRun& run : d.blocks[i]) {
            if (run.size() < 2) continue;
            StitchPoint b = at.to_pixels(run[0]);
            // The last dot painted for this run: a segment's first dot is nearly always the
            // previous one's last, and painting it again in the same colour would change nothing.
            int last_c = 0, last_r = 0;
            bool painted = false;
            for (std::size_t k = 1; k < run.size(); ++k) {
                const StitchPoint a = b;
                b = at.to_pixels(run[k]);
                const float dx = b.x - a.x;
                const float dy = b.y - a.y;
                const float longest = std::ceil(std::max(std::fabs(dx), std::fabs(dy)));
                // Every point lies inside the box, so a segment spans at most the drawn side;
                // anything else is not a finite coordinate and is not drawn.
                if (!(longest <= at.side * 5.0f)) continue;
                const int n = std::max(1, static_cast<int>(longest));
                paint_segment(painter, a, dx, dy, n, painted, last_c, last_r);
                painted = true;
            }
        }
    }
}

// The dots of every block into a picture cleared beforehand, its rows `pitch` pixels apart;
// block i's colour is colour(i).
template <class Pixel, class Colour>
void draw_dots(const Design& d, int size, int pitch, std::uint8_t* pixels, Colour colour) {
    Placement at;
    at.box = bounding_box(d);
    if (at.box.points == 0) return;
    at.side = static_cast<float>(size);
    // The longer side takes 204 of 220 pixels, in the same proportion at any size; dots are
    // 2 pixels wide at 220, thinner or thicker with the picture.
    const float drawn = at.side * kPreviewDrawn / static_cast<float>(PREVIEW_SIZE);
    const int dot = std::clamp(static_cast<int>(std::lround(at.side / 110.0f)), 1, 4);
    const float w = std::max(at.box.max_x - at.box.min_x, kPreviewFloorMm);
    const float h = std::max(at.box.max_y - at.box.min_y, kPreviewFloorMm);
    at.scale = drawn / std::max(w, h);
    at.ox = (at.side - w * at.scale) / 2.0f;
    at.oy = (at.side - h * at.scale) / 2.0f;
    switch (dot) {
        case 1: return draw_dots_of<Pixel, 1>(d, at, pitch, pixels, colour);
        case 2: return draw_dots_of<Pixel, 2>(d, at, pitch, pixels, colour);
        case 3: return draw_dots_of<Pixel, 3>(d, at, pitch, pixels, colour);
        default: return draw_dots_of<Pixel, 4>(d, at, pitch, pixels, colour);
    }
}

}  // namespace

std::vector<std::uint8_t> draw_design_picture(const Design& d, int size) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 0);
    draw_dots<std::uint32_t>(d, size, size, image.data(),
              [&](std::size_t i) { return rgba_pixel(block_colour(d, i)); });
    return image;
}

std::optional<IndexedPicture> draw_design_indices(const Design& d, int size) {
    if (d.blocks.size() > 255) return std::nullopt;
    IndexedPicture p;
    p.rows.assign(static_cast<std::size_t>(size + 1) * static_cast<std::size_t>(size), 0);
    p.palette.push_back({0, 0, 0, 0});
    for (std::size_t i = 0; i < d.blocks.size(); ++i) {
        const auto rgb = block_colour(d, i);
        p.palette.push_back({rgb[0], rgb[1], rgb[2], 255});
    }
    draw_dots<std::uint8_t>(d, size, size + 1, p.rows.data() + 1,
                            [](std::size_t i) { return static_cast<std::uint8_t>(i + 1); });
    return p;
}

std::expected<DesignPreview, std::string> build_preview(const std::filesystem::path& path) {
    DesignResult d = read_design(path);
    if (!d) return std::unexpected(std::move(d.error()));
    return render_preview(*d);
}

DesignPainting design_painting(const Design& d, float side) {
    return design_painting(d, side, d.threads);
}

DesignPainting design_painting(const Design& d, float side, std::span<const Filo> threads) {
    DesignPainting out;
    const Box box = bounding_box(d);
    if (box.points == 0) return out;
    const float gx = std::max(box.max_x - box.min_x, kPaintFloorMm);
    const float gy = std::max(box.max_y - box.min_y, kPaintFloorMm);
    const float s = (side - kPaintMargin) / std::max(gx, gy);
    const float ox = (side - s * gx) / 2.0f;
    const float oy = (side - s * gy) / 2.0f;

    out.step = thinning_step(box);
    for (std::size_t i = 0; i < d.blocks.size(); ++i) {
        const auto rgb = block_colour(threads, i);
        for (const StitchRun& run : d.blocks[i]) {
            if (run.size() < 2) continue;
            const std::size_t used = (run.size() + out.step - 1) / out.step;
            if (used < 2) continue;
            PaintedRun painted{rgb, {}};
            painted.points.reserve(used);
            for (std::size_t k = 0; k < run.size(); k += out.step)
                painted.points.push_back({ox + (run[k].x - box.min_x) * s, oy + (run[k].y - box.min_y) * s});
            out.runs.push_back(std::move(painted));
        }
    }
    return out;
}

DesignOutline design_outline(const Design& d) {
    DesignOutline out;
    const Box box = bounding_box(d);
    if (box.points == 0) return out;
    out.width_mm = box.max_x - box.min_x;
    out.height_mm = box.max_y - box.min_y;
    const std::size_t step = thinning_step(box);
    // A damaged file can place points kilometres apart; such a box is drawn scaled down anyway.
    const auto tenths = [](float v) { return round_half_away_clamped(static_cast<double>(v) * 10.0); };
    out.blocks.resize(d.blocks.size());
    for (std::size_t i = 0; i < d.blocks.size(); ++i) {
        for (const StitchRun& run : d.blocks[i]) {
            if ((run.size() + step - 1) / step < 2) continue;
            DesignOutline::Run thinned;
            thinned.reserve((run.size() + step - 1) / step);
            for (std::size_t k = 0; k < run.size(); k += step)
                thinned.push_back({tenths(run[k].x - box.min_x), tenths(run[k].y - box.min_y)});
            out.blocks[i].push_back(std::move(thinned));
        }
    }
    return out;
}

std::string design_hover_text(const Design& d) {
    return fmt::format("{} - {} punti, {} colori, {} salti\n{:.1f} x {:.1f} mm", d.format,
                       stitch_count_text(d.stitches), colour_count(d), d.jumps, d.width_mm, d.height_mm);
}

}  // namespace tavolinex
