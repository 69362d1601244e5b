// Reading designs shaped like real ones, against one plain pass over the same bytes
// (sum * 31 + byte). Real files are not one long fill: runs of 40 to 1,200 stitches are broken
// by jumps and trims, and the thread changes every few runs, so the builder closes and starts
// runs all the time. Compare BM_Read/<format>/<stitches> with BM_PlainPass/<format>/<stitches>;
// items/s are stitches.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>

#include "realistic_designs.hpp"
#include "designs/ricamo.hpp"

namespace {

using realistic::Data;
using realistic::formats;

const Data& design(std::size_t format, std::uint32_t stitches) {
    static std::map<std::pair<std::size_t, std::uint32_t>, Data> files;
    Data& f = files[{format, stitches}];
    if (f.empty()) f = formats()[format].encode(realistic::realistic_script(stitches));
    return f;
}

void plain_pass(benchmark::State& state, std::size_t format, std::uint32_t stitches) {
    const Data& f = design(format, stitches);
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::uint8_t b : f) sum = sum * 31 + b;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * stitches);
}

void read(benchmark::State& state, std::size_t format, std::uint32_t stitches) {
    const Data& f = design(format, stitches);
    for (auto _ : state) {
        auto d = tavolinex::decode_design(tavolinex::Bytes(f.data(), f.size()), formats()[format].ext);
        if (!d || d->stitches != stitches || d->colour_changes == 0 || d->jumps == 0)
            state.SkipWithError("bad read");
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * stitches);
}

const int registered = [] {
    for (std::size_t i = 0; i < formats().size(); ++i) {
        for (std::uint32_t n : {10'000u, 100'000u, 1'000'000u}) {
            const std::string name = std::string(formats()[i].ext) + "/" + std::to_string(n);
            benchmark::RegisterBenchmark(("BM_PlainPass/" + name).c_str(), plain_pass, i, n)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("BM_Read/" + name).c_str(), read, i, n)->Unit(benchmark::kMicrosecond);
        }
    }
    return 0;
}();

}  // namespace
