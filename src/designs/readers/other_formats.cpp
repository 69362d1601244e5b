// Small self-contained machine formats: PCS/PCD/PCQ and MAX (absolute coordinates), and the
// relative-move formats MIT, NEW, STC, TBF, XXX, ZXY and ZHS. None of them names threads;
// headers are skipped except for the few values that locate or bound the records.

#include <cmath>
#include <limits>
#include <string>

#include "designs/readers/readers.hpp"

namespace tavolinex {

namespace {

// Machine-integer arithmetic: files may hold any values, and these must wrap, not overflow.
std::int32_t wrap_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// Three little-endian bytes, the top bit of the last one being the sign. Callers have
// checked that a fourth byte follows inside the record, so one 32-bit read serves.
std::int32_t i24le(const ByteReader& in, std::uint64_t off) {
    const std::uint32_t v = in.u32le(off).value_or(0) & 0xFFFFFF;
    return static_cast<std::int32_t>(v ^ 0x800000) - 0x800000;
}

// A coordinate in the format's own units to integer 0.1 mm: nearest integer with halves
// away from zero, clamped to the 32-bit range; a non-number becomes 0. Done by hand rather
// than with std::round, a library call that dominated reading these files; inside the
// range the truncation and the remaining fraction are both exact.
std::int32_t to_units(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    auto whole = static_cast<std::int64_t>(v);
    const double fraction = v - static_cast<double>(whole);
    if (fraction >= 0.5)
        ++whole;
    else if (fraction <= -0.5)
        --whole;
    return static_cast<std::int32_t>(whole);
}

// Feeds absolute points to the builder, which only knows relative moves. Until the first
// stitch the needle is placed on the stitch's own point, so a design does not start with a
// long seam from the origin; that first stitch has length zero and still counts.
class AbsolutePen {
public:
    explicit AbsolutePen(DesignBuilder& b) : b_(b) {}

    void stitch_to(std::int32_t x, std::int32_t y) {
        if (!stitched_) {
            b_.place(x, y);
            stitched_ = true;
        }
        b_.stitch(wrap_sub(x, b_.x()), wrap_sub(y, b_.y()));
    }
    void jump_to(std::int32_t x, std::int32_t y) { b_.jump(wrap_sub(x, b_.x()), wrap_sub(y, b_.y())); }

private:
    DesignBuilder& b_;
    bool stitched_ = false;
};

// Byte b as a signed value.
std::int32_t sb(std::uint8_t b) {
    return static_cast<std::int8_t>(b);
}

// A magnitude made negative when the flag is set.
std::int32_t signed_by(std::int32_t magnitude, bool negative) {
    return negative ? -magnitude : magnitude;
}

}  // namespace

DesignResult read_pcs(Bytes data, std::string_view label) {
    const ByteReader in(data);
    const auto colours = in.u16le(2);  // present exactly when the file has 4 bytes or more
    if (!colours) return std::unexpected(incomplete_file_error(label));

    DesignBuilder b{std::string(label)};
    AbsolutePen pen(b);
    // The colour table (four bytes per entry) sits between the header and the records.
    for (std::uint64_t at = 6 + 4 * std::uint64_t{*colours}; in.has(at, 9); at += 9) {
        const std::int32_t x = i24le(in, at + 1), y = i24le(in, at + 5);
        const std::uint8_t f = *in.u8(at + 8);
        const std::int32_t px = to_units(x * 5.0 / 3.0), py = to_units(-y * 5.0 / 3.0);
        if (f == 0)
            pen.stitch_to(px, py);
        else if (f & 0x01)
            b.colour_change();
        else if (f & 0x04)
            pen.jump_to(px, py);
        else
            break;
    }
    return b.finish();
}

DesignResult read_max(Bytes data) {
    const ByteReader in(data);
    if (in.size() < 217) return std::unexpected(incomplete_file_error("MAX"));

    DesignBuilder b{"MAX"};
    AbsolutePen pen(b);
    // The header's record count may promise more than the file holds; the data bound wins.
    const std::uint64_t count = *in.u32le(213);
    std::uint64_t at = 217;
    for (std::uint64_t n = 0; n < count && in.has(at, 8); ++n, at += 8)
        pen.stitch_to(to_units(i24le(in, at) * 1.235), to_units(i24le(in, at + 4) * 1.235));
    return b.finish();
}

DesignResult read_mit(Bytes data) {
    const ByteReader in(data);
    DesignBuilder b{"MIT"};
    int previous = -1;
    for (std::uint64_t at = 0; in.has(at, 2); at += 2) {
        const std::uint8_t b0 = *in.u8(at), b1 = *in.u8(at + 1);
        const std::int32_t dx = signed_by(2 * (b0 & 0x1F), b0 & 0x80);
        const std::int32_t dy = signed_by(2 * (b1 & 0x1F), !(b1 & 0x80));
        const int type = ((b0 >> 3) & 0x0C) | ((b1 >> 5) & 0x03);
        // A colour change is written as a type-7 record followed by a type-8 one.
        if (type == 12)
            b.jump(dx, dy);
        else if (type == 8) {
            if (previous == 7) b.colour_change();
        } else if (type != 0)
            b.stitch(dx, dy);
        previous = type;
    }
    return b.finish();
}

DesignResult read_new(Bytes data) {
    const ByteReader in(data);
    DesignBuilder b{"NEW"};
    for (std::uint64_t at = 2; in.has(at, 3); at += 3) {
        const std::uint8_t f = *in.u8(at + 2);
        const std::int32_t dx = signed_by(*in.u8(at), f & 0x40);
        const std::int32_t dy = signed_by(*in.u8(at + 1), !(f & 0x20));
        const int kind = f & 0x1F;
        if (kind == 0)
            b.stitch(dx, dy);
        else if (kind == 0x11)
            break;
        else if (f & 0x02)
            b.colour_change();
        else if (f & 0x01)
            b.jump(dx, dy);
    }
    return b.finish();
}

DesignResult read_stc(Bytes data) {
    const ByteReader in(data);
    DesignBuilder b{"STC"};
    for (std::uint64_t at = 40; in.has(at, 3); at += 3) {
        const std::int32_t x = sb(*in.u8(at)), y = sb(*in.u8(at + 1));
        const std::uint8_t f = *in.u8(at + 2);
        if (f == 0)
            b.jump(x, -y);
        else if (f == 1)
            b.stitch(x, -y);
        else if (f == 0x19)
            break;
        else
            b.colour_change();
    }
    return b.finish();
}

DesignResult read_tbf(Bytes data) {
    const ByteReader in(data);
    DesignBuilder b{"TBF"};
    for (std::uint64_t at = 1536; in.has(at, 3); at += 3) {
        const std::int32_t x = sb(*in.u8(at)), y = sb(*in.u8(at + 1));
        const std::uint8_t f = *in.u8(at + 2);
        if (f == 0x80)
            b.stitch(x, -y);
        else if (f == 0x81 || f == 0x40)
            b.colour_change();
        else if (f == 0x86)
            b.cut();
        else if (f == 0x90) {
            // A jump record that goes nowhere only marks a trim.
            if (x != 0 || y != 0)
                b.jump(x, -y);
            else
                b.cut();
        } else
            break;
    }
    return b.finish();
}

DesignResult read_xxx(Bytes data) {
    const ByteReader in(data);
    DesignBuilder b{"XXX"};
    std::uint64_t at = 256;
    while (in.has(at, 1)) {
        const std::uint8_t b0 = *in.u8(at);
        if (b0 == 0x7D || b0 == 0x7E) {
            if (!in.has(at, 5)) break;
            b.jump(*in.i16le(at + 1), -std::int32_t{*in.i16le(at + 3)});
            at += 5;
        } else if (b0 == 0x7F) {
            if (!in.has(at, 4)) break;
            const std::uint8_t k = *in.u8(at + 1);
            const std::int32_t c = sb(*in.u8(at + 2)), d = sb(*in.u8(at + 3));
            at += 4;
            if (k == 1)
                b.jump(c, -d);
            else if (k == 3)
                b.cut();
            else if (k == 8 || (k >= 10 && k <= 23))
                b.colour_change();
            else if (k == 24 || k == 127)
                break;
        } else {
            if (!in.has(at, 2)) break;
            b.stitch(sb(b0), -sb(*in.u8(at + 1)));
            at += 2;
        }
    }
    return b.finish();
}

DesignResult read_zxy(Bytes data) {
    const ByteReader in(data);
    const auto header = in.u16be(1);
    if (!header) return std::unexpected(incomplete_file_error("ZXY"));

    DesignBuilder b{"ZXY"};
    for (std::uint64_t at = 3 + std::uint64_t{*header}; in.has(at, 3); at += 3) {
        const std::uint8_t f = *in.u8(at), x = *in.u8(at + 1);
        const std::int32_t dx = signed_by(x, f & 0x08);
        const std::int32_t dy = signed_by(*in.u8(at + 2), !(f & 0x04));
        if ((f & 0xF3) == 0)
            b.stitch(dx, dy);
        else if (f & 0x02)
            b.jump(dx, dy);
        else if (f & 0x20) {
            if (x == 0xFF) break;
            b.colour_change();
        }
    }
    return b.finish();
}

DesignResult read_zhs(Bytes data) {
    const ByteReader in(data);
    if (in.size() <= 18) return std::unexpected(incomplete_file_error("ZHS"));

    DesignBuilder b{"ZHS"};
    // Moves accumulate over records that carry no action until one stitches or jumps; the
    // sum is kept in unsigned arithmetic so that a long run of them wraps instead of
    // overflowing.
    std::uint32_t px = 0, py = 0;
    // The two components are interleaved bit by bit over the two bytes; values near the
    // ends of the byte range are stretched by one.
    auto component = [](std::uint8_t bits) {
        const std::int32_t s = sb(bits);
        return s > 62 ? s + 1 : s < -62 ? s - 1 : s;
    };
    for (std::uint64_t at = *in.u32le(15); in.has(at, 3); at += 3) {
        const std::uint8_t f = *in.u8(at), b1 = *in.u8(at + 1), b2 = *in.u8(at + 2);
        if (f == 0x10) continue;
        px += static_cast<std::uint32_t>(component(static_cast<std::uint8_t>((b1 & 0x55) | (b2 & 0xAA))));
        py += static_cast<std::uint32_t>(component(static_cast<std::uint8_t>((b2 & 0x55) | (b1 & 0xAA))));
        const std::int32_t dx = static_cast<std::int32_t>(px), dy = static_cast<std::int32_t>(0u - py);
        if (f == 0x01)
            b.jump(dx, dy);
        else if (f == 0x02)
            b.stitch(dx, dy);
        else if (f == 0x04)
            b.colour_change();
        else if (f == 0x80)
            break;
        else
            continue;  // no action (0x08, 0x20, 0x40, none or several bits): keep the move pending
        px = py = 0;
    }
    return b.finish();
}

}  // namespace tavolinex
