#include "designs/consumo.hpp"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fmt/format.h>

#include "util/text.hpp"

namespace tavolinex {

namespace {

// Needs the final stitch count and length: 100 stitches over 200 mm give 220 + 150 = 370 mm on top
// and 129.5 mm of bobbin.
void finish(ThreadAmount& a) {
    a.top_mm = a.stitch_length_mm * kTopThreadFactor + static_cast<double>(a.stitches) * kTopThreadLoopMm;
    a.bobbin_mm = a.top_mm * kBobbinShare;
}

}  // namespace

ThreadUsage thread_usage(const Design& d) {
    ThreadUsage usage;
    usage.blocks.reserve(d.blocks.size());
    for (const ColourBlock& block : d.blocks) {
        ThreadAmount a;
        for (const StitchRun& run : block) {
            // Stitch steps are far from overflowing a double's square, so the plain root is as
            // exact as hypot at a fraction of its cost. Two roots at a time where the processor
            // has the instruction (each correctly rounded, so the same values), added one by one
            // in order, so the sum is the same to the last bit.
            std::size_t i = 1;
#if defined(__SSE2__)
            for (; i + 1 < run.size(); i += 2) {
                const __m128d x1 = _mm_set_pd(run[i + 1].x, run[i].x), x0 = _mm_set_pd(run[i].x, run[i - 1].x);
                const __m128d y1 = _mm_set_pd(run[i + 1].y, run[i].y), y0 = _mm_set_pd(run[i].y, run[i - 1].y);
                const __m128d dx = _mm_sub_pd(x1, x0), dy = _mm_sub_pd(y1, y0);
                alignas(16) double len[2];
                _mm_store_pd(len, _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy))));
                a.stitch_length_mm += len[0];
                a.stitch_length_mm += len[1];
            }
#endif
            for (; i < run.size(); ++i) {
                const double dx = static_cast<double>(run[i].x) - run[i - 1].x;
                const double dy = static_cast<double>(run[i].y) - run[i - 1].y;
                a.stitch_length_mm += std::sqrt(dx * dx + dy * dy);
            }
            if (run.size() > 1) a.stitches += run.size() - 1;
        }
        finish(a);
        usage.total.stitches += a.stitches;
        usage.total.stitch_length_mm += a.stitch_length_mm;
        usage.blocks.push_back(a);
    }
    finish(usage.total);
    return usage;
}

ThreadAmount times(const ThreadAmount& a, std::uint64_t n) {
    const double f = static_cast<double>(n);
    return {a.stitches * n, a.stitch_length_mm * f, a.top_mm * f, a.bobbin_mm * f};
}

std::string metres_text(double mm) {
    if (!std::isfinite(mm)) return "n.d.";
    // Rounding before splitting lets the carry reach the metres: 1960 mm becomes 20 tenths, shown
    // as "2,0".
    const double tenths = std::round(mm / 100.0);  // tenths of a metre
    const double whole = std::floor(tenths / 10.0);
    const int decimal = static_cast<int>(tenths - whole * 10.0);
    return fmt::format("{},{}", group_thousands(fmt::format("{:.0f}", whole)), decimal);
}

std::string thread_estimate_line(const ThreadUsage& usage) {
    return fmt::format("Filo stimato per ricamo: {} m sopra, {} m spolina", metres_text(usage.total.top_mm),
                       metres_text(usage.total.bobbin_mm));
}

}  // namespace tavolinex
