// Two-byte stitch records with 0x80 as an escape byte: JEF, JPX, SEW, EXP, EMD and BRO.
// A plain record is a signed (dx, dy) pair; a first byte of 0x80 introduces a command
// whose meaning differs per format. Stored y grows upwards, so it is negated on the way
// into the builder. Unknown or truncated commands end the design quietly, keeping what
// was read before them, because such files are usually just cut short.

#include "designs/readers/readers.hpp"

namespace tavolinex {

namespace {

constexpr std::uint8_t ESCAPE = 0x80;

// What a record decoder tells the walk: how far to advance, or 0 to stop.
using Advance = std::uint64_t;
constexpr Advance STOP = 0;

// Signed byte at a position the caller has already checked.
std::int32_t s8(const ByteReader& in, std::uint64_t at) {
    return *in.i8(at);
}
std::uint8_t u8(const ByteReader& in, std::uint64_t at) {
    return *in.u8(at);
}

// The pair (c, d) after a four-byte command header, as a jump or stitch displacement.
void jump_cd(const ByteReader& in, std::uint64_t at, DesignBuilder& b) {
    b.jump(s8(in, at + 2), -s8(in, at + 3));
}
void stitch_cd(const ByteReader& in, std::uint64_t at, DesignBuilder& b) {
    b.stitch(s8(in, at + 2), -s8(in, at + 3));
}

// Walks records from `start` while two bytes remain. The decoder is called only for
// escaped records; plain stitches are handled here, identically for every format.
template <typename Decoder>
DesignResult walk(Bytes data, std::uint64_t start, std::string_view label, Decoder decode_command) {
    const ByteReader in(data);
    DesignBuilder b{std::string(label)};
    for (std::uint64_t at = start; in.has(at, 2);) {
        if (u8(in, at) != ESCAPE) {
            b.stitch(s8(in, at), -s8(in, at + 1));
            at += 2;
            continue;
        }
        const Advance step = decode_command(in, at, b);
        if (step == STOP) break;
        at += step;
    }
    return b.finish();
}

// Janome files name their stitch start in the first four bytes.
DesignResult read_janome(Bytes data, std::string_view label, bool jump_after_change) {
    const ByteReader in(data);
    const auto start = in.u32le(0);
    if (in.size() <= 3 || !start || *start >= in.size()) return std::unexpected(incomplete_file_error(label));
    return walk(data, *start, label, [jump_after_change](const ByteReader& in, std::uint64_t at, DesignBuilder& b) {
        if (!in.has(at, 4)) return STOP;
        switch (u8(in, at + 1)) {
            case 0x02:
                jump_cd(in, at, b);
                return Advance{4};
            case 0x01:
                b.colour_change();
                // JPX may carry the move to the new colour's start in the same command.
                if (jump_after_change && s8(in, at + 2) != 0 && s8(in, at + 3) != 0) jump_cd(in, at, b);
                return Advance{4};
            default:
                return STOP;
        }
    });
}

}  // namespace

DesignResult read_jef(Bytes data) {
    return read_janome(data, "JEF", false);
}

DesignResult read_jpx(Bytes data) {
    return read_janome(data, "JPX", true);
}

DesignResult read_sew(Bytes data) {
    return walk(data, 7544, "SEW", [](const ByteReader& in, std::uint64_t at, DesignBuilder& b) {
        if (!in.has(at, 4)) return STOP;
        const std::uint8_t command = u8(in, at + 1);
        if (command & 1u)
            b.colour_change();
        else if (command == 0x02 || command == 0x04)
            jump_cd(in, at, b);
        else if (command == 0x10)
            stitch_cd(in, at, b);
        else
            return STOP;
        return Advance{4};
    });
}

DesignResult read_exp(Bytes data) {
    return walk(data, 0, "EXP", [](const ByteReader& in, std::uint64_t at, DesignBuilder& b) {
        if (!in.has(at, 4)) return STOP;
        switch (u8(in, at + 1)) {
            case 0x01:
                b.colour_change();
                if (s8(in, at + 2) != 0 || s8(in, at + 3) != 0) jump_cd(in, at, b);
                return Advance{4};
            case 0x02:
                stitch_cd(in, at, b);
                return Advance{4};
            case 0x04:
                jump_cd(in, at, b);
                return Advance{4};
            case 0x80:
                b.cut();
                return Advance{4};
            default:  // 0x08 to 0x40, no bit or several bits
                return STOP;
        }
    });
}

DesignResult read_emd(Bytes data) {
    return walk(data, 48, "EMD", [](const ByteReader& in, std::uint64_t at, DesignBuilder& b) {
        switch (u8(in, at + 1)) {
            case 0x2A:
                b.colour_change();
                return Advance{2};
            case 0x7D:
                return Advance{2};
            case 0x80:
                if (!in.has(at, 4)) return STOP;
                jump_cd(in, at, b);
                return Advance{4};
            case 0x90:
            case 0xAD:
                b.cut();
                return Advance{2};
            default:
                return STOP;
        }
    });
}

DesignResult read_bro(Bytes data) {
    return walk(data, 256, "BRO", [](const ByteReader& in, std::uint64_t at, DesignBuilder& b) {
        // The byte after the escape carries nothing; the command sits one further.
        const auto command = in.u8(at + 2);
        if (!command) return STOP;
        const std::uint8_t k = *command;
        if (k == 0) return Advance{3};
        const bool change = k >= 0xE1 && k <= 0xEF;
        if (!change && k != 0x03 && k != 0x7E) return STOP;
        if (!in.has(at, 7)) return STOP;
        if (change) b.colour_change();
        b.jump(*in.i16le(at + 3), -static_cast<std::int32_t>(*in.i16le(at + 5)));
        return Advance{7};
    });
}

}  // namespace tavolinex
