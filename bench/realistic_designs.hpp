#pragma once
// Design files shaped like real ones, for the benchmarks: runs of 40 to 1,200 stitches broken
// by jumps and trims, and a thread change every few runs, in seven machine formats.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "../tests/designs/readers/hus_encoder.hpp"

namespace realistic {

using Data = std::vector<std::uint8_t>;

// What a design does, in order: displacements in 0.1 mm, y downwards.
enum class Op { Stitch, Jump, Trim, Colour };
struct Step {
    Op op;
    std::int32_t dx = 0, dy = 0;
};

// Runs of 40 to 1,200 stitches of up to 4 mm; between two runs one to three jump records,
// with a trim in front of them every other time; a colour change every fourth run.
inline std::vector<Step> realistic_script(std::uint32_t stitches, std::uint32_t seed = 2027) {
    std::vector<Step> out;
    auto rnd = [&](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    auto small = [&] { return static_cast<std::int32_t>(rnd(81)) - 40; };
    std::uint32_t done = 0;
    for (std::uint32_t run = 0; done < stitches; ++run) {
        if (run > 0) {
            if (run % 4 == 0) out.push_back({Op::Colour});
            if (run % 2 == 0) out.push_back({Op::Trim});
            const std::uint32_t jumps = 1 + rnd(3);
            for (std::uint32_t j = 0; j < jumps; ++j)
                out.push_back({Op::Jump, static_cast<std::int32_t>(rnd(201)) - 100, static_cast<std::int32_t>(rnd(201)) - 100});
        }
        const std::uint32_t length = std::min(stitches - done, 40 + rnd(1161));
        for (std::uint32_t i = 0; i < length; ++i) out.push_back({Op::Stitch, small(), small()});
        done += length;
    }
    return out;
}

inline void put16(Data& f, std::int32_t v) {
    f.push_back(static_cast<std::uint8_t>(v & 0xFF));
    f.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// ---- Tajima DST: balanced ternary digits spread over three bytes ----------------------------

// Sets the bits of one coordinate: weights 1, 3, 9, 27, 81 with their (plus, minus) bits.
inline void ternary(std::int32_t v, std::uint8_t* bytes, const std::array<std::pair<int, int>, 5>& where) {
    for (const auto& [byte, bit] : where) {
        int digit = ((v % 3) + 3) % 3;
        if (digit == 2) digit = -1;
        if (digit == 1) bytes[byte] |= static_cast<std::uint8_t>(1u << bit);
        if (digit == -1) bytes[byte] |= static_cast<std::uint8_t>(1u << (bit + 1));
        v = (v - digit) / 3;
    }
}
inline void dst_record(Data& f, std::int32_t dx, std::int32_t dy, std::uint8_t flags) {
    std::uint8_t b[3] = {0, 0, static_cast<std::uint8_t>(0x03 | flags)};
    ternary(dx, b, {{{0, 0}, {1, 0}, {0, 2}, {1, 2}, {2, 2}}});
    ternary(dy, b, {{{0, 6}, {1, 6}, {0, 4}, {1, 4}, {2, 4}}});
    f.insert(f.end(), b, b + 3);
}
inline Data dst(const std::vector<Step>& script) {
    Data f(512, ' ');
    for (const Step& s : script) {
        switch (s.op) {
            case Op::Stitch: dst_record(f, s.dx, s.dy, 0); break;
            case Op::Jump: dst_record(f, s.dx, s.dy, 0x80); break;
            case Op::Trim:  // a trim is written as small jumps there and back
                dst_record(f, 2, 2, 0x80), dst_record(f, -2, -2, 0x80);
                break;
            case Op::Colour: f.insert(f.end(), {0x00, 0x00, 0xC3}); break;
        }
    }
    f.insert(f.end(), {0x00, 0x00, 0xF3});
    return f;
}

// ---- PEC stitch stream (PES, PHC) ----------------------------------------------------------

inline void pec_long(Data& f, std::int32_t v, std::uint8_t flag) {
    f.push_back(static_cast<std::uint8_t>(0x80 | flag | ((v >> 8) & 0x0F)));
    f.push_back(static_cast<std::uint8_t>(v & 0xFF));
}
inline void pec_stream(Data& f, const std::vector<Step>& script) {
    for (const Step& s : script) {
        switch (s.op) {
            case Op::Stitch:
                f.push_back(static_cast<std::uint8_t>(s.dx & 0x7F));
                f.push_back(static_cast<std::uint8_t>(s.dy & 0x7F));
                break;
            case Op::Jump: pec_long(f, s.dx, 0x10), pec_long(f, s.dy, 0x10); break;
            case Op::Trim: pec_long(f, 0, 0x20), pec_long(f, 0, 0x20); break;
            case Op::Colour: f.insert(f.end(), {0xFE, 0xB0, 0x02}); break;
        }
    }
    f.insert(f.end(), {0xFF, 0x00});
}
inline Data pes(const std::vector<Step>& script) {
    Data f = {'#', 'P', 'E', 'S', '0', '0', '0', '1', 12, 0, 0, 0};
    f.resize(12 + 528, 0);
    f[12 + 48] = 0;
    f[12 + 49] = 5;
    pec_stream(f, script);
    return f;
}
// The header chain of a PHC with every offset at its smallest: stitches start at byte 96.
inline Data phc(const std::vector<Step>& script) {
    Data f(96, 0);
    f[48] = 50;
    pec_stream(f, script);
    return f;
}

// ---- Escape-coded two-byte records (EXP, EMD, BRO) -----------------------------------------

inline void plain_pair(Data& f, const Step& s) {
    f.push_back(static_cast<std::uint8_t>(s.dx));
    f.push_back(static_cast<std::uint8_t>(-s.dy));
}
inline Data exp(const std::vector<Step>& script) {
    Data f;
    for (const Step& s : script) {
        switch (s.op) {
            case Op::Stitch: plain_pair(f, s); break;
            case Op::Jump: f.insert(f.end(), {0x80, 0x04}), plain_pair(f, s); break;
            case Op::Trim: f.insert(f.end(), {0x80, 0x80, 0x00, 0x00}); break;
            case Op::Colour: f.insert(f.end(), {0x80, 0x01, 0x00, 0x00}); break;
        }
    }
    return f;
}
inline Data emd(const std::vector<Step>& script) {
    Data f(48, 0);
    for (const Step& s : script) {
        switch (s.op) {
            case Op::Stitch: plain_pair(f, s); break;
            case Op::Jump: f.insert(f.end(), {0x80, 0x80}), plain_pair(f, s); break;
            case Op::Trim: f.insert(f.end(), {0x80, 0x90}); break;
            case Op::Colour: f.insert(f.end(), {0x80, 0x2A}); break;
        }
    }
    return f;
}
inline Data bro(const std::vector<Step>& script) {
    Data f(256, 0);
    for (const Step& s : script) {
        switch (s.op) {
            case Op::Stitch: plain_pair(f, s); break;
            case Op::Jump: f.insert(f.end(), {0x80, 0x00, 0x03}), put16(f, s.dx), put16(f, -s.dy); break;
            case Op::Trim: f.insert(f.end(), {0x80, 0x00, 0x7E}), put16(f, 0), put16(f, 0); break;
            case Op::Colour: f.insert(f.end(), {0x80, 0x00, 0xE1}), put16(f, 0), put16(f, 0); break;
        }
    }
    return f;
}

// ---- HUS: three compressed streams of commands, x and y -------------------------------------

inline Data hus(const std::vector<Step>& script) {
    Data commands, xs, ys;
    for (const Step& s : script) {
        static constexpr std::uint8_t codes[] = {0x80, 0x81, 0x88, 0x84};
        commands.push_back(codes[static_cast<int>(s.op)]);
        xs.push_back(static_cast<std::uint8_t>(s.dx));
        ys.push_back(static_cast<std::uint8_t>(-s.dy));
    }
    const Data c = hus_test::compress(commands), x = hus_test::compress(xs), y = hus_test::compress(ys);
    Data f(32, 0);
    auto put32 = [&](std::size_t at, std::size_t v) {
        for (int k = 0; k < 4; ++k) f[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
    };
    put32(4, commands.size());
    put32(20, 32);
    put32(24, 32 + c.size());
    put32(28, 32 + c.size() + x.size());
    for (const Data* s : {&c, &x, &y}) f.insert(f.end(), s->begin(), s->end());
    return f;
}

struct Format {
    const char* ext;
    std::function<Data(const std::vector<Step>&)> encode;
};
inline const std::vector<Format>& formats() {
    static const std::vector<Format> all = {{"dst", dst}, {"pes", pes}, {"phc", phc}, {"exp", exp},
                                            {"emd", emd}, {"bro", bro}, {"hus", hus}};
    return all;
}

}  // namespace realistic
