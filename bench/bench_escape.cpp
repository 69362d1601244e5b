// Reading the escape-coded formats (JEF, JPX, SEW, EXP, EMD, BRO) from memory, against one
// plain pass over the same bytes. Compare each BM_Read/<format> figure with the
// BM_PlainPass/<format> figure of the same format.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "designs/ricamo.hpp"

namespace {

using tavolinex::Bytes;
using Data = std::vector<std::uint8_t>;

constexpr std::int64_t STITCHES = 100'000;

struct Format {
    std::string_view ext;
    std::size_t start;
    Data change;  // one colour change
    Data jump;    // one jump of (+4, 0)
};

// Each format's own colour change and jump records; BRO's are seven bytes long.
const std::array<Format, 6> FORMATS = {{
    {"jef", 116, {0x80, 0x01, 0x00, 0x00}, {0x80, 0x02, 0x04, 0x00}},
    {"jpx", 116, {0x80, 0x01, 0x00, 0x00}, {0x80, 0x02, 0x04, 0x00}},
    {"sew", 7544, {0x80, 0x01, 0x00, 0x00}, {0x80, 0x02, 0x04, 0x00}},
    {"exp", 0, {0x80, 0x01, 0x00, 0x00}, {0x80, 0x04, 0x04, 0x00}},
    {"emd", 48, {0x80, 0x2A}, {0x80, 0x80, 0x04, 0x00}},
    {"bro", 256, {0x80, 0x00, 0xE1, 0x00, 0x00, 0x00, 0x00}, {0x80, 0x00, 0x03, 0x04, 0x00, 0x00, 0x00}},
}};

// A zig-zag fill with a colour change every 5000 stitches and a jump every 500.
Data make_file(const Format& f) {
    Data d(f.start, 0);
    if (f.start >= 4) d[0] = static_cast<std::uint8_t>(f.start), d[1] = static_cast<std::uint8_t>(f.start >> 8);
    d.reserve(f.start + 2 * STITCHES + 2000);
    for (std::int64_t i = 0; i < STITCHES; ++i) {
        if (i % 5000 == 4999) d.insert(d.end(), f.change.begin(), f.change.end());
        if (i % 500 == 499) d.insert(d.end(), f.jump.begin(), f.jump.end());
        if (i % 2)
            d.insert(d.end(), {0x28, 0xFF});  // (+40, +1)
        else
            d.insert(d.end(), {0xD8, 0x01});  // (-40, -1)
    }
    return d;
}

const Data& cached(std::int64_t index) {
    static std::array<Data, 6> files;
    auto& f = files[static_cast<std::size_t>(index)];
    if (f.empty()) f = make_file(FORMATS[static_cast<std::size_t>(index)]);
    return f;
}

void BM_PlainPass(benchmark::State& state) {
    const auto& f = cached(state.range(0));
    state.SetLabel(std::string(FORMATS[static_cast<std::size_t>(state.range(0))].ext));
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::uint8_t b : f) sum = sum * 31 + b;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * STITCHES);
}

void BM_Read(benchmark::State& state) {
    const auto& f = cached(state.range(0));
    const auto ext = FORMATS[static_cast<std::size_t>(state.range(0))].ext;
    state.SetLabel(std::string(ext));
    for (auto _ : state) {
        auto d = tavolinex::decode_design(Bytes(f.data(), f.size()), ext);
        if (!d || d->stitches != static_cast<std::uint32_t>(STITCHES)) state.SkipWithError("bad read");
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(state.iterations() * STITCHES);
}

}  // namespace

BENCHMARK(BM_PlainPass)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Read)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
