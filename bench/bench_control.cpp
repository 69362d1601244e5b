// Reading the control-byte record formats from memory, against one plain pass over the same
// bytes. Compare each BM_Read/<format> figure with BM_PlainPass/<format>; items/s are stitches.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "designs/ricamo.hpp"

namespace {

using Data = std::vector<std::uint8_t>;
// Every format encodes this same number of stitches, and read() demands exactly this count back.
constexpr std::int64_t STITCHES = 100'000;

// Drops the sign, which travels separately in the control byte. The magnitude must fit in 8 bits;
// the design below needs at most 40.
std::uint8_t mag(std::int32_t v) {
    return static_cast<std::uint8_t>(v < 0 ? -v : v);
}

// How one format writes each kind of record; displacements are in 0.1 mm, y downwards.
struct Encoder {
    // Passed to decode_design to choose the reader, and also used in the benchmark names.
    const char* ext;
    std::size_t header;
    // Called with dx, dy. Each function appends complete records to the buffer and keeps no state,
    // so one Encoder can serve any number of designs.
    std::function<void(Data&, std::int32_t, std::int32_t)> stitch, jump;
    std::function<void(Data&)> colour, end;
};

// control, M1 = |dy|, M2 = |dx|; 0x20 for negative x, 0x40 for positive y.
std::uint8_t front_signs(std::int32_t dx, std::int32_t dy) {
    // Zero sets neither bit. For (-39, 1) both are set, giving 0x60; for (40, -20) the result is
    // 0.
    return static_cast<std::uint8_t>((dx < 0 ? 0x20 : 0) | (dy > 0 ? 0x40 : 0));
}
// M1 = |dy|, M2 = |dx|, control; 0x40 for negative x, 0x20 for positive y.
std::uint8_t back_signs(std::int32_t dx, std::int32_t dy) {
    // The same two bits with their roles swapped: (39, 1) gives 0x20 here but 0x40 in front_signs.
    return static_cast<std::uint8_t>((dx < 0 ? 0x40 : 0) | (dy > 0 ? 0x20 : 0));
}

// The stitch and jump codes must leave bits 0x20 and 0x40 clear, because the signs are ORed into
// them. The colour and end codes are written as they are and may use those bits.
Encoder control_first(const char* ext, std::size_t header, std::uint8_t stitch, std::uint8_t jump, std::uint8_t colour,
                      std::uint8_t end) {
    return {ext,
            header,
            [=](Data& f, std::int32_t dx, std::int32_t dy) {
                // With a stitch code of 0x80, (-39, 1) becomes E0 01 27. The codes are captured by
                // value because these functions outlive the call that creates them.
                f.insert(f.end(), {static_cast<std::uint8_t>(stitch | front_signs(dx, dy)), mag(dy), mag(dx)});
            },
            [=](Data& f, std::int32_t dx, std::int32_t dy) {
                f.insert(f.end(), {static_cast<std::uint8_t>(jump | front_signs(dx, dy)), mag(dy), mag(dx)});
            },
            [=](Data& f) {
                f.insert(f.end(), {colour, 0, 0});
            },
            [=](Data& f) {
                f.insert(f.end(), {end, 0, 0});
            }};
}

Encoder control_last(const char* ext, std::size_t header) {
    return {ext,
            header,
            [](Data& f, std::int32_t dx, std::int32_t dy) {
                f.insert(f.end(), {mag(dy), mag(dx), back_signs(dx, dy)});
            },
            [](Data& f, std::int32_t dx, std::int32_t dy) {
                // Only bit 0x01 tells a jump from a stitch: (40, -20) becomes 14 28 01.
                f.insert(f.end(), {mag(dy), mag(dx), static_cast<std::uint8_t>(0x01 | back_signs(dx, dy))});
            },
            [](Data& f) {
                f.insert(f.end(), {0, 0, 0x82});
            },
            [](Data& f) {
                f.insert(f.end(), {0, 0, 0x9C});
            }};
}

// Sign and magnitude in one byte: -39 becomes 0x80 | 39 = 0xA7. Magnitudes above 127 would run
// into the sign bit.
std::uint8_t dat_value(std::int32_t v) {
    return static_cast<std::uint8_t>(v < 0 ? 0x80 | -v : v);
}
std::uint8_t value_100(std::int32_t v) {
    // Adding the magnitude to 128 gives the same byte as dat_value up to 127: -39 becomes 167, or
    // 0xA7.
    return static_cast<std::uint8_t>(v < 0 ? 128 - v : v);
}

// A position in this list identifies a format everywhere below. Entries that share an extension
// must stay next to each other, since the naming at registration compares only neighbours.
const std::vector<Encoder>& encoders() {
    static const std::vector<Encoder> all = {
        control_first("dsb", 512, 0x00, 0x01, 0xE8, 0xF8),
        control_last("dsz", 512),
        control_last("fxy", 256),
        control_last("gt", 512),
        control_first("u01", 256, 0x00, 0x01, 0x88, 0xF8),
        control_first("dat", 0, 0x80, 0x81, 0x88, 0xF8),
        // The second DAT coding: X, Y (upwards), F behind 256 bytes the first attempt rejects.
        {"dat", 256,
         [](Data& f, std::int32_t dx, std::int32_t dy) {
             // dy is negated because this coding counts y upwards: (39, 1) becomes 27 81 07.
             f.insert(f.end(), {dat_value(dx), dat_value(-dy), 0x07});
         },
         [](Data& f, std::int32_t dx, std::int32_t dy) {
             f.insert(f.end(), {dat_value(dx), dat_value(-dy), 0x04});
         },
         [](Data& f) {
             f.insert(f.end(), {0, 0, 0x87});
         },
         [](Data& f) {
             f.insert(f.end(), {0, 0, 0x05});
         }},
        control_first("10o", 0, 0x00, 0x10, 0x82, 0x87),
        {"inb", 8192,
         [](Data& f, std::int32_t dx, std::int32_t dy) {
             // Here |dx| comes before |dy|, the reverse of control_last, while the sign bits are
             // the same.
             f.insert(f.end(), {mag(dx), mag(dy), back_signs(dx, dy)});
         },
         [](Data& f, std::int32_t dx, std::int32_t dy) {
             f.insert(f.end(), {mag(dx), mag(dy), static_cast<std::uint8_t>(0x02 | back_signs(dx, dy))});
         },
         [](Data& f) {
             f.insert(f.end(), {0, 0, 0x01});
         },
         [](Data& f) {
             f.insert(f.end(), {0, 0, 0x03});
         }},
        // KSM travels between a cut (code 7) and a resume (code 23).
        {"ksm", 512,
         [](Data& f, std::int32_t dx, std::int32_t dy) {
             f.insert(f.end(), {mag(dy), mag(dx), back_signs(dx, dy)});
         },
         [](Data& f, std::int32_t dx, std::int32_t dy) {
             // A jump is three records, nine bytes. The middle one looks just like a stitch, so
             // only the surrounding codes mark it as travel; without them the stitch count would
             // come out too high.
             f.insert(f.end(), {0, 0, 0x07, mag(dy), mag(dx), back_signs(dx, dy), 0, 0, 0x17});
         },
         [](Data& f) {
             f.insert(f.end(), {0, 0, 0x05});
         },
         [](Data& f) {
             f.insert(f.end(), {0, 0, 0x01});
         }},
        {"100", 0,
         [](Data& f, std::int32_t dx, std::int32_t dy) {
             f.insert(f.end(), {0x61, 0, value_100(dx), value_100(-dy)});
         },
         [](Data& f, std::int32_t dx, std::int32_t dy) {
             f.insert(f.end(), {0x63, 0, value_100(dx), value_100(-dy)});
         },
         [](Data& f) {
             // Records of this format are four bytes long, so the colour change is padded to that
             // length. The end function below writes nothing: the data simply stops after the last
             // stitch.
             f.insert(f.end(), {0x62, 0, 0, 0});
         },
         [](Data&) {}},
    };
    return all;
}

// Rows of a fill: x swings by 3.9 mm, y advances 0.1 mm a stitch; a jump every 500 stitches
// and a colour change every 5000.
Data make_design(const Encoder& e) {
    Data f(e.header, 0x20);
    // Four bytes a stitch covers the longest record. The extra 4096 hold the 200 jumps, at most
    // 1800 bytes, the 20 colour changes and the end, so the buffer never reallocates.
    f.reserve(e.header + static_cast<std::size_t>(STITCHES) * 4 + 4096);
    for (std::int64_t i = 0; i < STITCHES; ++i) {
        // At i = 4999 both conditions hold, and the order is colour change, jump, stitch. The
        // stitch itself is never skipped, so the total stays at STITCHES.
        if (i % 5000 == 4999) e.colour(f);
        if (i % 500 == 499) e.jump(f, 40, -20);
        e.stitch(f, i % 2 ? -39 : 39, 1);
    }
    e.end(f);
    return f;
}

const Data& design(std::size_t index) {
    static std::map<std::size_t, Data> files;
    // Creates an empty entry on first use, and emptiness means not built yet. Map nodes do not
    // move, so references handed out earlier stay valid when other designs are added.
    auto& f = files[index];
    if (f.empty()) f = make_design(encoders()[index]);
    return f;
}

void plain_pass(benchmark::State& state, std::size_t index) {
    const Data& f = design(index);
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::uint8_t b : f) sum = sum * 31 + b;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(f.size()));
    // Reports stitches although it only sums bytes, so its items per second can be set directly
    // against those of read().
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * STITCHES);
}

void read(benchmark::State& state, std::size_t index) {
    const Data& f = design(index);
    for (auto _ : state) {
        auto d = tavolinex::decode_design(tavolinex::Bytes(f.data(), f.size()), encoders()[index].ext);
        // The null test must come first, as the count is read through d. Comparing the count also
        // catches a reader that accepts the file but takes jumps for stitches or stops early.
        if (!d || d->stitches != static_cast<std::uint32_t>(STITCHES)) state.SkipWithError("bad read");
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(f.size()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * STITCHES);
}

// Initialising this constant registers the benchmarks before main runs; the names depend on the
// list, so the usual macro would not do.
const int registered = [] {
    for (std::size_t i = 0; i < encoders().size(); ++i) {
        std::string name = encoders()[i].ext;
        // Gives the second DAT entry the name dat-second-coding, so the two can be told apart in
        // the results. The i > 0 test guards the look at the previous entry.
        if (i > 0 && name == encoders()[i - 1].ext) name += "-second-coding";
        // The trailing i is passed on as the index argument, so both benchmarks of a pair work on
        // the same cached bytes.
        benchmark::RegisterBenchmark(("BM_PlainPass/" + name).c_str(), plain_pass, i)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_Read/" + name).c_str(), read, i)->Unit(benchmark::kMicrosecond);
    }
    return 0;
}();

}  // namespace
