// Readers of the formats whose fixed-size records hold two unsigned magnitudes and a control
// byte carrying the signs and the record kind: DSB, DSZ, FXY, GT, U01, DAT, 10O, INB, KSM,
// and the four-byte records of 100. Headers are skipped unread; an unknown control value
// ends the design there, keeping what came before, so none of these readers fails.

#include <optional>

#include "designs/readers/readers.hpp"

namespace tavolinex {

namespace {

struct Record {
    std::uint8_t control = 0;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    bool moves() const { return dx != 0 || dy != 0; }
};

std::int32_t signed_magnitude(std::uint8_t magnitude, bool negative) {
    const auto m = static_cast<std::int32_t>(magnitude);
    return negative ? -m : m;
}

// Calls step(record) for every whole record of `size` bytes from `start` until it returns
// false; a trailing partial record is never looked at.
template <auto Decode, typename Step>
void for_each_record(Bytes data, std::uint64_t start, std::uint64_t size, Step step) {
    const ByteReader in(data);
    for (std::uint64_t off = start; in.has(off, size); off += size) {
        if (!step(Decode(in, off))) break;
    }
}

// The record decoders below run once per record and are forced inline: a Record returned
// through the stack costs more than the decoding itself.

// control, M1, M2: dx = M2 (negative with 0x20), dy = M1 (positive with 0x40, else negative).
[[gnu::always_inline]] inline Record control_first(const ByteReader& in, std::uint64_t off) {
    const std::uint8_t control = *in.u8(off), m1 = *in.u8(off + 1), m2 = *in.u8(off + 2);
    return {control, signed_magnitude(m2, control & 0x20), signed_magnitude(m1, !(control & 0x40))};
}

// M1, M2, control: dx = M2 (negative with 0x40), dy = M1 (positive with 0x20, else negative).
[[gnu::always_inline]] inline Record control_last(const ByteReader& in, std::uint64_t off) {
    const std::uint8_t m1 = *in.u8(off), m2 = *in.u8(off + 1), control = *in.u8(off + 2);
    return {control, signed_magnitude(m2, control & 0x40), signed_magnitude(m1, !(control & 0x20))};
}

// INB swaps the roles: dx = M1 (negative with 0x40), dy = M2 (positive with 0x20, else negative).
[[gnu::always_inline]] inline Record inb_record(const ByteReader& in, std::uint64_t off) {
    const std::uint8_t m1 = *in.u8(off), m2 = *in.u8(off + 1), control = *in.u8(off + 2);
    return {control, signed_magnitude(m1, control & 0x40), signed_magnitude(m2, !(control & 0x20))};
}

unsigned low_code(std::uint8_t control) {
    return control & 0x1Fu;
}

// DSZ, FXY and GT share records and control codes; only the header differs.
Design read_dsz_family(Bytes data, std::uint64_t header, std::string_view label) {
    DesignBuilder b{std::string(label)};
    for_each_record<control_last>(data, header, 3, [&](const Record& r) {
        const unsigned code = low_code(r.control);
        if (code == 1)
            b.jump(r.dx, r.dy);
        else if (code == 0)
            b.stitch(r.dx, r.dy);
        else if (r.control >= 0x82 && r.control <= 0x9A)
            b.colour_change();
        else if (r.control == 0x9B)
            b.cut();
        else
            return false;
        return true;
    });
    return b.finish();
}

// The coding of U01 and of the first DAT attempt. In strict mode a control byte without its
// top bit means the file is not in this coding at all: nothing is returned, so the caller
// can try another.
std::optional<Design> read_control_coding(Bytes data, std::uint64_t header, std::string_view label, bool strict) {
    DesignBuilder b{std::string(label)};
    bool aborted = false;
    for_each_record<control_first>(data, header, 3, [&](const Record& r) {
        if (strict && r.control < 0x80) {
            aborted = true;
            return false;
        }
        const unsigned code = low_code(r.control);
        if (code == 0) {
            b.stitch(r.dx, r.dy);
        } else if (code == 1) {
            b.jump(r.dx, r.dy);
        } else if (code == 2 || code == 4) {
            if (r.moves()) b.stitch(r.dx, r.dy);
        } else if (code == 3 || code == 5) {
            if (r.moves()) b.jump(r.dx, r.dy);
        } else if (code == 6 || code == 7) {
            b.cut();
            if (r.moves()) b.jump(r.dx, r.dy);
        } else if (code <= 23) {
            b.colour_change();
            if (r.moves()) b.jump(r.dx, r.dy);
        } else {
            return false;
        }
        return true;
    });
    if (aborted) return std::nullopt;
    return b.finish();
}

// Second DAT coding: X, Y, F with seven-bit magnitudes and the sign in the top bit; y is
// stored upwards.
[[gnu::always_inline]] inline Record dat_second_record(const ByteReader& in, std::uint64_t off) {
    const std::uint8_t x = *in.u8(off), y = *in.u8(off + 1), f = *in.u8(off + 2);
    const std::int32_t dx = signed_magnitude(x & 0x7F, x & 0x80);
    const std::int32_t dy = -signed_magnitude(y & 0x7F, y & 0x80);
    return {f, dx, dy};
}

Design read_dat_second_coding(Bytes data) {
    DesignBuilder b{"DAT"};
    for_each_record<dat_second_record>(data, 256, 3, [&](const Record& r) {
        switch (r.control) {
            case 0x07:
            case 0x84:
                b.stitch(r.dx, r.dy);
                break;
            case 0x04:
                b.jump(r.dx, r.dy);
                break;
            case 0x80:
                b.cut();
                if (r.moves()) b.jump(r.dx, r.dy);
                break;
            case 0x87:
                b.colour_change();
                if (r.moves()) b.jump(r.dx, r.dy);
                break;
            default:
                return false;
        }
        return true;
    });
    return b.finish();
}

// 100 values: up to 128 as they are, above that 128 − v.
std::int32_t value_100(std::uint8_t v) {
    const auto n = static_cast<std::int32_t>(v);
    return n <= 128 ? n : 128 - n;
}

[[gnu::always_inline]] inline Record record_100(const ByteReader& in, std::uint64_t off) {
    const std::uint8_t c = *in.u8(off), x = *in.u8(off + 2), y = *in.u8(off + 3);
    return {c, value_100(x), -value_100(y)};
}

}  // namespace

DesignResult read_dsb(Bytes data) {
    DesignBuilder b{"DSB"};
    for_each_record<control_first>(data, 512, 3, [&](const Record& r) {
        const unsigned code = low_code(r.control);
        if (code == 1)
            b.jump(r.dx, r.dy);
        else if (code == 0)
            b.stitch(r.dx, r.dy);
        else if (r.control == 0xE7)
            b.cut();
        else if (r.control >= 0xE8 && r.control <= 0xF7)
            b.colour_change();
        else
            return false;
        return true;
    });
    return b.finish();
}

DesignResult read_dsz(Bytes data) {
    return read_dsz_family(data, 512, "DSZ");
}
DesignResult read_fxy(Bytes data) {
    return read_dsz_family(data, 256, "FXY");
}
DesignResult read_gt(Bytes data) {
    return read_dsz_family(data, 512, "GT");
}

DesignResult read_u01(Bytes data) {
    return *read_control_coding(data, 256, "U01", false);
}

// Two unrelated codings share the extension; the strict first one recognises its own files.
DesignResult read_dat(Bytes data) {
    if (auto first = read_control_coding(data, 0, "DAT", true)) return std::move(*first);
    return read_dat_second_coding(data);
}

DesignResult read_10o(Bytes data) {
    DesignBuilder b{"10O"};
    for_each_record<control_first>(data, 0, 3, [&](const Record& r) {
        const unsigned code = low_code(r.control);
        if (code == 0x10)
            b.jump(r.dx, r.dy);
        else if (code == 0)
            b.stitch(r.dx, r.dy);
        else if (r.control == 0x81)
            b.cut();
        else if (r.control == 0x82 || r.control == 0x85)
            b.colour_change();
        else if (r.control != 0x8A)
            return false;
        return true;
    });
    return b.finish();
}

DesignResult read_inb(Bytes data) {
    DesignBuilder b{"INB"};
    for_each_record<inb_record>(data, 8192, 3, [&](const Record& r) {
        switch (r.control & 0x0F) {
            case 0:
                b.stitch(r.dx, r.dy);
                break;
            case 2:
                b.jump(r.dx, r.dy);
                break;
            case 1:
                // The needle is carried to the new colour's start without a counted jump.
                b.colour_change();
                if (r.moves()) b.move(r.dx, r.dy);
                break;
            default:
                return false;
        }
        return true;
    });
    return b.finish();
}

// KSM marks stretches of travel: after a cut or some colour changes every displacement is a
// jump until a code switches back to sewing.
DesignResult read_ksm(Bytes data) {
    DesignBuilder b{"KSM"};
    bool jumping = false;
    for_each_record<control_last>(data, 512, 3, [&](const Record& r) {
        if (r.moves()) {
            if (jumping)
                b.jump(r.dx, r.dy);
            else
                b.stitch(r.dx, r.dy);
        }
        const unsigned code = low_code(r.control);
        if (code == 0) return true;
        if (code == 5) {
            b.colour_change();
        } else if (code == 7 || code == 19 || code == 29) {
            b.cut();
            jumping = true;
        } else if (code >= 11 && code <= 18) {
            b.colour_change();
            jumping = true;
        } else if (code == 23 || code == 24 || code == 25 || code == 27) {
            jumping = false;
        } else {
            return false;
        }
        return true;
    });
    return b.finish();
}

DesignResult read_100(Bytes data) {
    DesignBuilder b{"100"};
    for_each_record<record_100>(data, 0, 4, [&](const Record& r) {
        if (r.control == 0x61)
            b.stitch(r.dx, r.dy);
        else if (r.control & 1)
            b.jump(r.dx, r.dy);
        else
            b.colour_change();
        return true;
    });
    return b.finish();
}

}  // namespace tavolinex
