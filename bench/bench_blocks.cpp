// Reading VP3 and SHV designs from memory, against one plain pass over the same bytes.
// Compare each BM_Read* figure with the BM_PlainPass* figure of the same format.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "designs/ricamo.hpp"

namespace {

using tavolinex::Bytes;
using Data = std::vector<std::uint8_t>;

// Divides evenly by THREADS into 10,000 stitches a block, a multiple of both 500 and 1000, so each
// VP3 block holds the same pattern and has the same size.
constexpr std::int64_t STITCHES = 100'000;
constexpr std::int64_t THREADS = 10;

// Appends the high byte first; the casts keep the low eight bits, so 30 is stored as 00 1E.
void push16(Data& d, std::uint16_t v) {
    d.push_back(static_cast<std::uint8_t>(v >> 8));
    d.push_back(static_cast<std::uint8_t>(v));
}
void push32(Data& d, std::uint32_t v) {
    push16(d, static_cast<std::uint16_t>(v >> 16));
    push16(d, static_cast<std::uint16_t>(v));
}
// Overwrites four bytes in the same high-byte-first order, with shifts of 24, 16, 8 and 0. The
// bytes must already exist, because indexing neither grows the vector nor checks the range.
void set32(Data& d, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Satin-like zig-zag pairs: every 500th stitch is a long one and every 1000th is preceded by
// a cut; ten blocks of equal size, each with a thread description of typical length.
Data make_vp3() {
    Data f(8 + 15, 0);
    f[7] = 8;  // A = 8, I = 8, J = 25
    f.resize(25 + 100, 0);
    set32(f, 25 + 32, 50000);
    set32(f, 25 + 36, static_cast<std::uint32_t>(-40000));
    // K = J, N0 = K + 95 = 120
    f.resize(120);
    // The shrink from 125 to 120 bytes just above drops the spare tail, so this count lands at
    // offset 120 and the first block starts at 122.
    push16(f, THREADS);
    for (std::int64_t t = 0; t < THREADS; ++t) {
        const std::size_t q = f.size();
        f.insert(f.end(), 3, 0);
        push32(f, 0);  // length, set below
        push32(f, static_cast<std::uint32_t>(t * 1000));
        // A negative value wraps to two's complement in the cast: block 1 stores -500 as FF FF FE
        // 0C.
        push32(f, static_cast<std::uint32_t>(-t * 500));
        f.push_back(2);  // two six-byte units
        // Pads the block to 31 bytes: 12 for the two units plus 19 others, less the 16 already
        // written (3 + 4 + 4 + 4 + 1).
        f.insert(f.end(), 12 + 19 - 16, 0);
        const char* name = "Madeira Rayon 1147 Light Blue";
        push16(f, 30);
        // The text has 29 characters, so the 30 bytes include its terminating zero. A shorter name
        // needs both 30s lowered, or the copy reads past the literal.
        f.insert(f.end(), name, name + 30);
        push16(f, 4);
        f.insert(f.end(), {'R', '4', '0', ' '});
        push16(f, 7);
        f.insert(f.end(), {'M', 'a', 'd', 'e', 'i', 'r', 'a'});
        f.insert(f.end(), 18, 0);
        for (std::int64_t i = 0; i < STITCHES / THREADS; ++i) {
            if (i % 1000 == 999) f.insert(f.end(), {0x80, 0x03});
            if (i % 500 == 499) {
                // The two 16-bit values are 0x012C = 300 and 0xFF38 = -200. This record takes the
                // place of an ordinary pair, so the block still counts 10,000 stitches.
                f.insert(f.end(), {0x80, 0x01, 0x01, 0x2C, 0xFF, 0x38, 0x80, 0x02});
            } else if (i % 2) {
                f.insert(f.end(), {0x28, 0x03});
            } else {
                f.insert(f.end(), {0xD8, 0x02});
            }
        }
        // The length counts what follows its own field, hence minus 7 (3 leading bytes and 4 of
        // length). It can only be filled in here, once the stitches are appended.
        set32(f, q + 3, static_cast<std::uint32_t>(f.size() - q - 7));
    }
    return f;
}

// The same zig-zag as SHV records, with a long move and its end every 500 records.
Data make_shv() {
    Data f(112, 0);
    f[93] = THREADS;
    for (std::int64_t t = 0; t < THREADS; ++t) {
        std::vector<std::uint8_t> entry(14, 0);
        // Counts two-byte records: each long move takes 8 bytes, so 4 records, and a colour has
        // 10000 + 20 * 4 = 10080.
        const std::uint32_t records = static_cast<std::uint32_t>(STITCHES / THREADS + (STITCHES / THREADS / 500) * 4);
        for (int i = 0; i < 4; ++i)
            entry[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(records >> (24 - 8 * i));
        f.insert(f.end(), entry.begin(), entry.end());
    }
    // The last entry loses its final two bytes, so the stitch data starts at 112 + 10 * 14 - 2 =
    // 250.
    f.resize(f.size() - 2);
    for (std::int64_t i = 0; i < STITCHES; ++i) {
        // Unlike in the VP3 data, the move comes in addition to the ordinary pair, which is why
        // the record count above grows.
        if (i % 500 == 499) f.insert(f.end(), {0x80, 0x01, 0x01, 0x2C, 0xFF, 0x38, 0x80, 0x02});
        // The list type is spelled out because a bare braced list cannot be an operand of the
        // conditional operator.
        f.insert(f.end(), (i % 2) ? std::initializer_list<std::uint8_t>{0x28, 0x03}
                                  : std::initializer_list<std::uint8_t>{0xD8, 0x02});
    }
    return f;
}

const Data& file(bool vp3) {
    // Both files are built on the first call, whichever is asked for. Callers fetch the reference
    // before their timed loop, so this cost stays out of the figures.
    static const Data v = make_vp3(), s = make_shv();
    return vp3 ? v : s;
}

void plain_pass(benchmark::State& state, bool vp3) {
    const auto& f = file(vp3);
    for (auto _ : state) {
        std::uint64_t sum = 0;
        // Each step depends on the previous sum, so every byte has to be read in order; unsigned
        // overflow just wraps.
        for (std::uint8_t b : f) sum = sum * 31 + b;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(f.size()));
}

void read(benchmark::State& state, bool vp3) {
    const auto& f = file(vp3);
    std::uint32_t stitches = 0;
    for (auto _ : state) {
        auto d = tavolinex::decode_design(Bytes(f.data(), f.size()), vp3 ? "vp3" : "shv");
        if (!d) {
            state.SkipWithError("bad read");
            // Leaving the loop also keeps the lines below from dereferencing a failed result.
            break;
        }
        stitches = d->stitches;
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(f.size()));
    // Uses the count the reader reported, not STITCHES, so items per second reflect what was
    // really decoded.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * stitches);
    state.counters["stitches"] = stitches;
}

void BM_PlainPassVp3(benchmark::State& s) {
    plain_pass(s, true);
}
void BM_ReadVp3(benchmark::State& s) {
    read(s, true);
}
void BM_PlainPassShv(benchmark::State& s) {
    plain_pass(s, false);
}
void BM_ReadShv(benchmark::State& s) {
    read(s, false);
}

}  // namespace

BENCHMARK(BM_PlainPassVp3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadVp3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainPassShv)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadShv)->Unit(benchmark::kMicrosecond);
