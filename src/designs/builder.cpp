#include <algorithm>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "designs/ricamo.hpp"

namespace tavolinex {

namespace {

std::int32_t wrap_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The points of a run from 0.1 mm to millimetres (each coordinate converted to a float and
// divided by 10), widening the box [lo, hi] on the way. Two points at a time where the
// processor has the instructions; the quotients are the same correctly rounded floats either
// way.
template <class Needle>
void to_mm(const Needle* tenths, StitchPoint* mm, std::size_t count, Needle& lo, Needle& hi) {
    static_assert(sizeof(Needle) == 2 * sizeof(std::int32_t) && sizeof(StitchPoint) == 2 * sizeof(float));
    std::size_t i = 0;
#if defined(__SSE2__)
    if (count >= 2) {
        const __m128 ten = _mm_set1_ps(10.0f);
        __m128i vlo = _mm_set_epi32(lo.y, lo.x, lo.y, lo.x);
        __m128i vhi = _mm_set_epi32(hi.y, hi.x, hi.y, hi.x);
        for (; i + 2 <= count; i += 2) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tenths + i));
            const __m128i below = _mm_cmplt_epi32(v, vlo);
            vlo = _mm_or_si128(_mm_and_si128(below, v), _mm_andnot_si128(below, vlo));
            const __m128i above = _mm_cmpgt_epi32(v, vhi);
            vhi = _mm_or_si128(_mm_and_si128(above, v), _mm_andnot_si128(above, vhi));
            _mm_storeu_ps(reinterpret_cast<float*>(mm + i), _mm_div_ps(_mm_cvtepi32_ps(v), ten));
        }
        alignas(16) std::int32_t l[4], h[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(l), vlo);
        _mm_store_si128(reinterpret_cast<__m128i*>(h), vhi);
        lo = {std::min(l[0], l[2]), std::min(l[1], l[3])};
        hi = {std::max(h[0], h[2]), std::max(h[1], h[3])};
    }
#endif
    for (; i < count; ++i) {
        const Needle p = tenths[i];
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        mm[i] = {static_cast<float>(p.x) / 10.0f, static_cast<float>(p.y) / 10.0f};
    }
}

}  // namespace

DesignBuilder::DesignBuilder(std::string format) : format_(std::move(format)) {
    blocks_.emplace_back();
}

// A run of two points or more is kept in the last block and widens the extents; a shorter one
// is dropped. Either way the current run is empty afterwards.
void DesignBuilder::close_run() {
    const std::size_t n = run_size_;
    run_size_ = 0;
    if (n < 2) return;
    Needle lo{min_x_, min_y_}, hi{max_x_, max_y_};
    // Converted into a buffer kept between runs and then copied into a run of its size: a
    // run made with its size would first be filled with zeros, one point at a time.
    if (mm_.size() < n) mm_.resize(std::max(n, mm_.size() * 2));
    to_mm(run_.data(), mm_.data(), n, lo, hi);
    min_x_ = lo.x, min_y_ = lo.y, max_x_ = hi.x, max_y_ = hi.y;
    blocks_.back().emplace_back(mm_.data(), mm_.data() + n);
}

void DesignBuilder::grow_run(std::size_t more) {
    run_.resize(std::max({std::size_t{1024}, run_.size() * 2, run_size_ + more}));
}

void DesignBuilder::move(std::int32_t dx, std::int32_t dy) {
    close_run();
    advance(dx, dy);
}

void DesignBuilder::place(std::int32_t x, std::int32_t y) {
    at_ = {x, y};
}

void DesignBuilder::colour_change() {
    close_run();
    // A change before the first stitch is ignored, which avoids an empty leading block.
    if (colour_changes_ > 0 || any_stitch_) {
        ++colour_changes_;
        blocks_.emplace_back();
    }
}

Design DesignBuilder::finish() {
    close_run();
    // Changes with nothing sewn after them are undone, but the first block stays even in an empty
    // design.
    while (blocks_.size() >= 2 && blocks_.back().empty()) {
        blocks_.pop_back();
        if (colour_changes_ > 0) --colour_changes_;
    }
    Design d;
    d.format = std::move(format_);
    d.blocks = std::move(blocks_);
    d.stitches = stitches_;
    d.jumps = jumps_;
    d.colour_changes = colour_changes_;
    if (any_stitch_) {
        d.width_mm = static_cast<double>(wrap_sub(max_x_, min_x_)) / 10.0;
        d.height_mm = static_cast<double>(wrap_sub(max_y_, min_y_)) / 10.0;
    }
    return d;
}

}  // namespace tavolinex
