#pragma once
// How much thread a design takes, estimated from its stitches.

#include <cstdint>
#include <string>
#include <vector>

#include "designs/ricamo.hpp"

namespace tavolinex {

// Rules of thumb used by embroidery shops to estimate thread from a stitch file:
// the top thread follows each stitch with some slack through the fabric (10 % more than the
// stitch length) and adds a loop at each needle penetration (about 1.5 mm); the bobbin
// thread is about a third of the top thread (35 %). Real use depends on fabric, density and
// tension, so every figure built on these is shown as an estimate.
inline constexpr double kTopThreadFactor = 1.1;
inline constexpr double kTopThreadLoopMm = 1.5;
inline constexpr double kBobbinShare = 0.35;

// How the estimate is made, in the words shown beside it.
inline constexpr const char* kThreadEstimateNote =
    "Stima: filo sopra = lunghezza dei punti x 1,1 + 1,5 mm per punto; spolina = 35% del filo sopra.";

struct ThreadAmount {
    std::uint64_t stitches = 0;
    double stitch_length_mm = 0;  // sum of the stitch lengths
    double top_mm = 0;
    double bobbin_mm = 0;
};

struct ThreadUsage {
    std::vector<ThreadAmount> blocks;  // one per colour block, in sewing order
    ThreadAmount total;
};

// Pure: one pass over the design's stitches (jumps are not stitches and take no thread).
ThreadUsage thread_usage(const Design& d);

// The same amount for `times` embroideries.
ThreadAmount times(const ThreadAmount& a, std::uint64_t times);

// Metres from millimetres, one decimal, Italian style: "1.234,5".
std::string metres_text(double mm);

// The line under a design on the quote screen:
// "Filo stimato per ricamo: 48,2 m sopra, 16,9 m spolina".
std::string thread_estimate_line(const ThreadUsage& usage);

}  // namespace tavolinex
