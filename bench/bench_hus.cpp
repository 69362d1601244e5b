// HUS: decompressing one stream and reading a whole design from memory, each against one
// plain pass over the same bytes. Compare BM_HusDecompress with BM_PlainPassHusStream and
// BM_ReadHus with BM_PlainPassHusFile.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "../tests/designs/readers/hus_encoder.hpp"
#include "designs/readers/hus.hpp"
#include "designs/ricamo.hpp"

namespace {

using tavolinex::Bytes;
using ByteVec = std::vector<std::uint8_t>;

constexpr std::uint32_t STITCHES = 100'000;

using hus_test::compress;

// The x stream is kept apart from the file so that decompression can be timed alone. x_size is its
// length before compression, which decompress_hus takes as an argument.
struct HusDesign {
    ByteVec file;
    ByteVec x_stream;
    std::size_t x_size = 0;
};

// A satin-like fill: stitches swinging left and right with small irregularities, a jump
// every 500 stitches and a colour change every 5000.
const HusDesign& design() {
    // Built on the first call and shared afterwards. Each benchmark calls design() before its
    // timing loop, so encoding is never timed.
    static const HusDesign d = [] {
        ByteVec commands, xs, ys;
        std::uint32_t seed = 12345;
        // The fixed seed gives the same design on every run. Unsigned overflow wraps, and the
        // shift drops the low bits, the least random ones of such a generator.
        auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
        for (std::uint32_t i = 0; i < STITCHES; ++i) {
            // The three vectors grow together, one entry per command. The 100,000 stitches bring
            // 20 colour changes and 200 jumps, so each holds 100,220 bytes; at i = 4999 both
            // extras come before the stitch.
            if (i % 5000 == 4999) commands.push_back(0x84), xs.push_back(0), ys.push_back(0);
            if (i % 500 == 499)
                commands.push_back(0x81), xs.push_back(100), ys.push_back(static_cast<std::uint8_t>(-20));
            const int swing = 30 + static_cast<int>(rnd() % 8);
            commands.push_back(0x80);
            // Offsets are stored as two's complement bytes: a swing of -30 becomes 226.
            xs.push_back(static_cast<std::uint8_t>(i % 2 ? swing : -swing));
            ys.push_back(static_cast<std::uint8_t>(static_cast<int>(rnd() % 3) - 1));
        }
        HusDesign h;
        const ByteVec c = compress(commands), x = compress(xs), y = compress(ys);
        h.file.assign(32, 0);
        auto put32 = [&](std::size_t at, std::size_t v) {
            // Lowest byte first: 100,220 (0x1877C) is written as 7C 87 01 00.
            for (int k = 0; k < 4; ++k) h.file[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
        };
        put32(4, commands.size());
        // Offsets of the command, x and y streams, which follow the 32-byte header in the order in
        // which they are appended below.
        put32(20, 32);
        put32(24, 32 + c.size());
        put32(28, 32 + c.size() + x.size());
        for (const ByteVec* s : {&c, &x, &y}) h.file.insert(h.file.end(), s->begin(), s->end());
        h.x_stream = x;
        h.x_size = xs.size();
        return h;
    }();
    return d;
}

void plain_pass(benchmark::State& state, const ByteVec& bytes) {
    for (auto _ : state) {
        std::uint64_t sum = 0;
        // Every step depends on the one before, so each byte has to be read in turn.
        for (std::uint8_t b : bytes) sum = sum * 31 + b;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Throughput here counts compressed bytes, while BM_HusDecompress counts output bytes: compare the
// two by time per iteration.
void BM_PlainPassHusStream(benchmark::State& state) {
    plain_pass(state, design().x_stream);
}

// Bytes per second of decompressed output.
void BM_HusDecompress(benchmark::State& state) {
    const HusDesign& d = design();
    for (auto _ : state) {
        auto out = tavolinex::decompress_hus(Bytes(d.x_stream.data(), d.x_stream.size()), d.x_size);
        if (!out || out->size() != d.x_size) state.SkipWithError("bad stream");
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.x_size));
    state.counters["stream_bytes"] = static_cast<double>(d.x_stream.size());
}

void BM_PlainPassHusFile(benchmark::State& state) {
    plain_pass(state, design().file);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * STITCHES);
}

void BM_ReadHus(benchmark::State& state) {
    const HusDesign& d = design();
    for (auto _ : state) {
        auto r = tavolinex::decode_design(Bytes(d.file.data(), d.file.size()), "hus");
        // Only real stitches count, so the total is STITCHES although the file holds 220 more
        // commands.
        if (!r || r->stitches != STITCHES) state.SkipWithError("bad read");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.file.size()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * STITCHES);
    state.counters["file_bytes"] = static_cast<double>(d.file.size());
}

}  // namespace

BENCHMARK(BM_PlainPassHusStream)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HusDecompress)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainPassHusFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadHus)->Unit(benchmark::kMicrosecond);
