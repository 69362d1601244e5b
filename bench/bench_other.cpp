// Reading the small machine formats (PCS, MAX, MIT, NEW, STC, TBF, XXX, ZXY, ZHS) from
// memory, against one plain pass over the same bytes. Compare each BM_Read/<format> figure
// with BM_PlainPass/<format>: both run over the same file of about 100k stitches.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "designs/ricamo.hpp"

namespace {

using Data = std::vector<std::uint8_t>;

constexpr std::int64_t kStitches = 100'000;

// Keeps the low eight bits, so a negative move comes out in two's complement: -40 becomes 0xD8.
std::uint8_t u8(std::int64_t v) {
    return static_cast<std::uint8_t>(v);
}

// Appends the low 24 bits, lowest byte first. A negative value keeps its sign in the top byte: -24
// is written E8 FF FF.
void put24(Data& f, std::int64_t v) {
    f.insert(f.end(), {u8(v), u8(v >> 8), u8(v >> 16)});
}

// A zig-zag fill of rows: each stitch goes 4 mm left or right and 0.2 mm down, with a jump
// every 500 stitches and a colour change every 5000, as a satin-filled logo would have.
template <typename Emit>
void zig_zag(Emit&& emit) {
    // Extra events come before the stitch of the same index, so i = 4999 emits 'c', 'j', 's'. In
    // all there are 20 colour changes and 200 jumps besides the kStitches stitches.
    for (std::int64_t i = 0; i < kStitches; ++i) {
        if (i % 5000 == 4999) emit('c', 0, 0);
        if (i % 500 == 499) emit('j', 30, 0);
        emit('s', i % 2 ? 40 : -40, 2);
    }
}

Data make_pcs() {
    Data f = {0x32, 0x03, 8, 0, 0, 0};
    // Keeps the six bytes above and fills only the 32 new ones, for a header of 38 bytes.
    f.resize(6 + 4 * 8, 0x40);
    std::int64_t x = 0, y = 0;
    // Coordinates in the format's units: 0.1 mm is 3/5 of a unit.
    zig_zag([&](char kind, std::int64_t dx, std::int64_t dy) {
        // The totals are kept in fifths of a unit and divided only when written, so rounding never
        // builds up. The first stitch gives x = -120, written as -24, and y = 6, written as -1
        // after the sign flip.
        x += dx * 3;
        y += dy * 3;
        f.push_back(0);
        put24(f, x / 5);
        f.push_back(0);
        put24(f, -y / 5);
        f.push_back(kind == 's' ? 0x00 : kind == 'j' ? 0x04 : 0x01);
    });
    f.insert(f.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0x02});
    return f;
}

Data make_max() {
    Data f(217, 0x20);
    std::int64_t x = 0, y = 0;
    zig_zag([&](char kind, std::int64_t dx, std::int64_t dy) {
        // Dropping the event loses no distance, since colour changes are emitted with a zero move.
        if (kind == 'c') return;  // the format has only stitches
        x += dx;
        y += dy;
        // Positions are absolute and scaled from the exact running total: x = -40 becomes -32.
        put24(f, x * 100 / 124);
        f.push_back(0);
        put24(f, y * 100 / 124);
        f.push_back(0);
    });
    // Can only be worked out once all the 8-byte records are in. It comes to 100,200, because
    // jumps are stored just like stitches, and it overwrites the last four header bytes.
    const std::uint32_t n = static_cast<std::uint32_t>((f.size() - 217) / 8);
    for (int i = 0; i < 4; ++i) f[213 + static_cast<std::size_t>(i)] = u8(n >> (8 * i));
    return f;
}

Data make_mit() {
    Data f;
    auto rec = [&](int type, std::int64_t dx, std::int64_t dy) {
        // The type is split, its upper two bits here and its lower two in the next byte. Each byte
        // has a sign in the top bit and half the distance in the low five, so 62 is the longest
        // move and odd ones would lose a unit. A stitch of (-40, 2) gives 94 A1.
        f.push_back(u8((dx < 0 ? 0x80 : 0) | ((type >> 2) << 5) | (std::abs(dx) / 2)));
        f.push_back(u8((dy > 0 ? 0x80 : 0) | ((type & 3) << 5) | (std::abs(dy) / 2)));
    };
    zig_zag([&](char kind, std::int64_t dx, std::int64_t dy) {
        if (kind == 'c') {
            rec(7, 0, 0);
            rec(8, 0, 0);
        } else {
            rec(kind == 'j' ? 12 : 1, dx, dy);
        }
    });
    return f;
}

// Sign-and-magnitude records (NEW, ZXY) with their flag bytes.
Data make_new() {
    Data f = {0, 0};
    zig_zag([&](char kind, std::int64_t dx, std::int64_t dy) {
        // The distances carry no sign, so the flag byte holds both: set for a negative dx but for
        // a positive dy. A stitch of (-40, 2) is written 28 02 60.
        const std::uint8_t signs = u8((dx < 0 ? 0x40 : 0) | (dy > 0 ? 0x20 : 0));
        const std::uint8_t k = kind == 's' ? 0x00 : kind == 'j' ? 0x01 : 0x02;
        f.insert(f.end(), {u8(std::abs(dx)), u8(std::abs(dy)), u8(signs | k)});
    });
    f.insert(f.end(), {0, 0, 0x11});
    return f;
}

Data make_zxy() {
    Data f = {0, 0, 0};
    zig_zag([&](char kind, std::int64_t dx, std::int64_t dy) {
        const std::uint8_t signs = u8((dx < 0 ? 0x08 : 0) | (dy > 0 ? 0x04 : 0));
        const std::uint8_t k = kind == 's' ? 0x00 : kind == 'j' ? 0x02 : 0x20;
        f.insert(f.end(), {u8(signs | k), u8(std::abs(dx)), u8(std::abs(dy))});
    });
    // Shares its first byte with a colour change, which is written 20 00 00. The 0xFF tells the
    // end apart.
    f.insert(f.end(), {0x20, 0xFF, 0x00});
    return f;
}

// Signed-byte records (STC, TBF) behind their fixed headers.
Data make_signed(std::size_t header, std::array<std::uint8_t, 4> flags) {
    Data f(header, 0x20);
    zig_zag([&](char kind, std::int64_t dx, std::int64_t dy) {
        f.insert(f.end(), {u8(dx), u8(-dy), kind == 's' ? flags[0] : kind == 'j' ? flags[1] : flags[2]});
    });
    f.insert(f.end(), {0, 0, flags[3]});
    return f;
}

Data make_xxx() {
    Data f(256, 0x20);
    zig_zag([&](char kind, std::int64_t dx, std::int64_t dy) {
        // Plain stitches have no flag byte, and 0x7F introduces the other records. A stitch with
        // dx = 127 would be mistaken for one, but zig_zag only uses 40 and -40.
        if (kind == 's')
            f.insert(f.end(), {u8(dx), u8(-dy)});
        else if (kind == 'j')
            f.insert(f.end(), {0x7F, 0x01, u8(dx), u8(-dy)});
        else
            f.insert(f.end(), {0x7F, 0x08, 0, 0});
    });
    f.insert(f.end(), {0x7F, 0x18, 0, 0});
    return f;
}

Data make_zhs() {
    Data f(19, 0x20);
    // Bytes 15 to 18 hold 19, the header's own length and so the position of the first record.
    f[15] = 19;
    f[16] = f[17] = f[18] = 0;
    zig_zag([&](char kind, std::int64_t dx, std::int64_t dy) {
        // The two values are interleaved bit by bit; y is stored upwards.
        const std::uint8_t a = u8(dx), b = u8(-dy);
        const std::uint8_t f0 = kind == 's' ? 0x02 : kind == 'j' ? 0x01 : 0x04;
        // The first byte takes the even bits of a and the odd bits of b, the second the reverse.
        // For (-40, 2), a = D8 and b = FE give FA DC.
        f.insert(f.end(), {f0, u8((a & 0x55) | (b & 0xAA)), u8((b & 0x55) | (a & 0xAA))});
    });
    f.insert(f.end(), {0x80, 0, 0});
    return f;
}

struct Sample {
    // Names the format for decode_design and labels the result. It views a string literal, so it
    // stays valid.
    std::string_view ext;
    Data bytes;
    std::int64_t stitches = 0;
};

std::vector<Sample>& samples() {
    static std::vector<Sample> all = [] {
        // The benchmarks pick a sample by its index here, so the DenseRange bounds at the end must
        // change along with this list.
        std::vector<Sample> s = {
            {"pcs", make_pcs()},
            {"max", make_max()},
            {"mit", make_mit()},
            {"new", make_new()},
            {"stc", make_signed(40, {0x01, 0x00, 0x02, 0x19})},
            {"tbf", make_signed(1536, {0x80, 0x90, 0x81, 0x00})},
            {"xxx", make_xxx()},
            {"zxy", make_zxy()},
            {"zhs", make_zhs()},
        };
        for (auto& e : s) {
            auto d = tavolinex::decode_design(tavolinex::Bytes(e.bytes.data(), e.bytes.size()), e.ext);
            // A failed read leaves 0, which makes BM_Read stop with an error before timing
            // anything.
            e.stitches = d ? d->stitches : 0;
        }
        return s;
    }();
    return all;
}

void BM_PlainPass(benchmark::State& state) {
    const Sample& s = samples()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(std::string(s.ext));
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::uint8_t b : s.bytes) sum = sum * 31 + b;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.bytes.size()));
    state.SetItemsProcessed(state.iterations() * s.stitches);
}

void BM_Read(benchmark::State& state) {
    const Sample& s = samples()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(std::string(s.ext));
    // More than kStitches is accepted, because the MAX sample stores its jumps as ordinary
    // records.
    if (s.stitches < kStitches) {
        state.SkipWithError("the sample file does not read back");
        return;
    }
    for (auto _ : state) {
        auto d = tavolinex::decode_design(tavolinex::Bytes(s.bytes.data(), s.bytes.size()), s.ext);
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.bytes.size()));
    state.SetItemsProcessed(state.iterations() * s.stitches);
}

}  // namespace

BENCHMARK(BM_PlainPass)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Read)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);
