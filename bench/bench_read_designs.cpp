// Reading DST and PES designs from memory, against one plain pass over the same bytes.
// Compare each BM_Read* figure with the BM_PlainPass figure of the same size.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <vector>

#include "designs/ricamo.hpp"

namespace {

using tavolinex::Bytes;

// A zig-zag fill with a colour change every 5000 stitches and a jump every 500.
std::vector<std::uint8_t> make_dst(std::int64_t stitches) {
    // The header is only blanks, and the 3-byte records follow. For 10,000 stitches there are
    // 10,022 records and an end record, 30,581 bytes in all.
    std::vector<std::uint8_t> f(512, ' ');
    for (std::int64_t i = 0; i < stitches; ++i) {
        if (i % 5000 == 4999) f.insert(f.end(), {0x00, 0x00, 0xC3});
        if (i % 500 == 499) f.insert(f.end(), {0x04, 0x00, 0x83});
        // dx +-(27+9+3), dy +1 or -1
        if (i % 2)
            f.insert(f.end(), {0x44, 0x04, 0x03});
        else
            f.insert(f.end(), {0x88, 0x08, 0x03});
    }
    f.insert(f.end(), {0x00, 0x00, 0xF3});
    return f;
}

std::vector<std::uint8_t> make_pes(std::int64_t stitches) {
    // The last four of these bytes hold 12, the offset of the section that the resize adds. The
    // indexes below count from there, and the stitches begin at byte 540.
    std::vector<std::uint8_t> f = {'#', 'P', 'E', 'S', '0', '0', '0', '1', 12, 0, 0, 0};
    f.resize(12 + 528, 0);
    f[12 + 48] = 0;
    f[12 + 49] = 5;
    for (std::int64_t i = 0; i < stitches; ++i) {
        if (i % 5000 == 4999) f.insert(f.end(), {0xFE, 0xB0, 0x01});
        if (i % 500 == 499) f.insert(f.end(), {0x90, 0x20, 0x00});  // long jump x +32
        // A set top bit marks a two-byte value with 12 signed bits: 8F 00 holds F00, or 3840 -
        // 4096 = -256. Otherwise one byte holds 7 signed bits: 0x40 is 64 - 128 = -64. Mixing both
        // makes the reader handle records of different lengths.
        if (i % 3 == 0)
            f.insert(f.end(), {0x8F, 0x00, 0x01});  // long x -256, short y +1
        else
            f.insert(f.end(), {0x40, 0x7F});  // short x -64, short y -1
    }
    f.insert(f.end(), {0xFF, 0x00});
    return f;
}

const std::vector<std::uint8_t>& cached(bool pes, std::int64_t n) {
    // A map keeps its elements in place when others are added, so references handed out earlier
    // stay valid.
    static std::map<std::pair<bool, std::int64_t>, std::vector<std::uint8_t>> files;
    auto& f = files[{pes, n}];
    // Empty means not built yet: both makers write at least a header, so a finished file is never
    // empty and is built only once.
    if (f.empty()) f = pes ? make_pes(n) : make_dst(n);
    return f;
}

void plain_pass(benchmark::State& state, bool pes) {
    // Fetched before the loop, so building the file is not timed. The benchmark argument is the
    // number of stitches.
    const auto& f = cached(pes, state.range(0));
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::uint8_t b : f) sum = sum * 31 + b;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(f.size()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void read(benchmark::State& state, bool pes) {
    const auto& f = cached(pes, state.range(0));
    for (auto _ : state) {
        auto d = tavolinex::decode_design(Bytes(f.data(), f.size()), pes ? "pes" : "dst");
        // Only stitches may be counted: jumps and colour changes in the file would make the number
        // differ and report an error.
        if (!d || d->stitches != static_cast<std::uint32_t>(state.range(0))) state.SkipWithError("bad read");
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(f.size()));
    // Items are stitches here and in plain_pass, so the two rates can be compared directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainPassDst(benchmark::State& s) {
    plain_pass(s, false);
}
void BM_ReadDst(benchmark::State& s) {
    read(s, false);
}
void BM_PlainPassPes(benchmark::State& s) {
    plain_pass(s, true);
}
void BM_ReadPes(benchmark::State& s) {
    read(s, true);
}

}  // namespace

// Each pair uses the same three sizes, so the read and its baseline share one cached file. A size
// given to only one of them would have nothing to be compared with.
BENCHMARK(BM_PlainPassDst)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadDst)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainPassPes)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadPes)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
