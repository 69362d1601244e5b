// Block-structured stitch streams: VP3 (big-endian blocks, one per thread, each placed at an
// absolute start point) and SHV (a stitch count per thread and a two-byte stitch stream).
// Neither reader keeps thread names: the descriptions in the files are skipped.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "designs/readers/readers.hpp"

namespace tavolinex {

namespace {

std::int32_t wrap_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// Nearest integer with halves away from zero, clamped to what a position can hold.
std::int32_t to_position(double v) {
    const double r = std::round(v);
    if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

// ---- VP3 ----

// Where a VP3 block's stitch data begins: past the thread description, whose parts are
// chained by lengths. A length that cannot be read leaves the position where it got to.
std::uint64_t vp3_stitch_start(const ByteReader& in, std::uint64_t q) {
    std::uint64_t r = q;
    if (const auto n = in.u8(q + 15)) {
        r = q + 6 * std::uint64_t{*n};
        if (const auto a = in.u16be(r + 19)) {
            r += 21 + std::uint64_t{*a};
            if (const auto b = in.u16be(r)) {
                r += 2 + std::uint64_t{*b};
                if (const auto c = in.u16be(r)) r += 2 + std::uint64_t{*c};
            }
        }
    }
    return r + 18;
}

// Decodes the pairs of one block from `at` up to `end`; a record that does not fit before
// `end` ends the block.
void decode_vp3_stitches(const ByteReader& in, std::uint64_t at, std::uint64_t end, DesignBuilder& b) {
    while (at < end && end - at >= 2) {
        const std::uint8_t v = *in.u8(at), w = *in.u8(at + 1);
        if (v != 0x80) {
            b.stitch(static_cast<std::int8_t>(v), static_cast<std::int8_t>(w));
            at += 2;
        } else if (w == 0x01) {
            if (end - at < 8) return;
            b.stitch(*in.i16be(at + 2), *in.i16be(at + 4));
            at += 8;
        } else {
            if (w == 0x03) b.cut();
            at += 2;
        }
    }
}

// ---- SHV ----

// A long move: 0x80 0x01 and two big-endian 16-bit displacements.
constexpr std::uint64_t SHV_LONG_MOVE = 6;
constexpr std::uint64_t SHV_ENTRY = 14;

}  // namespace

DesignResult read_vp3(Bytes data) {
    const ByteReader in(data);
    const auto bad = [] { return std::unexpected(incomplete_file_error("VP3")); };
    if (in.size() < 8) return bad();

    const std::uint64_t a = *in.u16be(6);
    const auto to_i = in.u16be(a + 15);
    if (!to_i) return bad();
    const std::uint64_t j = a + *to_i + 17;
    const auto cx_raw = in.i32be(j + 32), cy_raw = in.i32be(j + 36);
    const auto to_k = in.u16be(j + 67);
    if (!cx_raw || !cy_raw || !to_k) return bad();
    const std::uint64_t k = j + *to_k;
    const auto to_n0 = in.u16be(k + 93);
    if (!to_n0) return bad();
    const std::uint64_t n0 = k + *to_n0 + 95;
    const auto block_count = in.u16be(n0);
    if (!block_count) return bad();

    // The centre is stored in 0.001 mm with y upwards.
    const double cx = *cx_raw / 100.0, cy = *cy_raw / -100.0;

    DesignBuilder b{"VP3"};
    std::uint64_t q = n0 + 2;
    for (unsigned block = 0; block < *block_count; ++block) {
        if (!in.has(q + 3, 12)) break;
        const std::uint64_t end = std::min(q + *in.u32be(q + 3) + 7, in.size());
        const double tx = cx + *in.i32be(q + 7) / 100.0;
        const double ty = cy - *in.i32be(q + 11) / 100.0;
        // A block at exactly zero on either axis carries on from where the needle is.
        if (tx != 0.0 && ty != 0.0) b.jump(wrap_sub(to_position(tx), b.x()), wrap_sub(to_position(ty), b.y()));
        decode_vp3_stitches(in, vp3_stitch_start(in, q), end, b);
        if (block + 1 < *block_count) b.colour_change();
        q = end;
    }
    return b.finish();
}

DesignResult read_shv(Bytes data) {
    const ByteReader in(data);
    const auto bad = [] { return std::unexpected(incomplete_file_error("SHV")); };

    // A preview bitmap of w x ceil(h/2) bytes sits behind a name of n bytes.
    const auto n = in.u8(86);
    if (!n) return bad();
    const auto w = in.u8(87 + std::uint64_t{*n}), h = in.u8(88 + std::uint64_t{*n});
    if (!w || !h) return bad();
    const std::uint64_t p = *n + std::uint64_t{*w} * (*h - *h / 2u);
    const auto thread_count = in.u8(p + 93);
    if (!thread_count) return bad();
    if (*thread_count > 0 && !in.has(p + 112, SHV_ENTRY * *thread_count)) return bad();

    std::vector<std::uint32_t> counts;
    counts.reserve(*thread_count);
    for (std::uint64_t t = 0; t < *thread_count; ++t) counts.push_back(*in.u32be(p + 112 + SHV_ENTRY * t));

    DesignBuilder b{"SHV"};
    std::size_t thread = 0;
    std::uint64_t used = 0;
    // Past the last thread there is no limit; `used` can never reach this one.
    constexpr std::uint64_t no_limit = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t limit = counts.empty() ? 0 : counts[0];
    bool move_mode = false;

    std::uint64_t i = p + 110 + SHV_ENTRY * *thread_count;
    while (in.has(i, 2)) {
        if (used >= limit) {
            b.colour_change();
            ++thread;
            limit = thread < counts.size() ? counts[thread] : no_limit;
            used = 0;
        }
        const std::uint8_t b0 = *in.u8(i), b1 = *in.u8(i + 1);
        std::uint64_t weight = 1;
        if (b0 == 0x80) {
            if (b1 == 0x01) {
                if (!in.has(i, SHV_LONG_MOVE)) break;
                b.jump(*in.i16be(i + 2), *in.i16be(i + 4));
                used += 3;
                move_mode = true;
                i += SHV_LONG_MOVE;
                continue;
            }
            if (b1 == 0x02 || b1 == 0x03) {
                if (b1 == 0x02) move_mode = false;
                used += 1;
                i += 2;
                continue;
            }
            // An unknown command byte is sewn as it stands but weighs as two records.
            weight = 2;
        }
        const auto dx = static_cast<std::int8_t>(b0), dy = static_cast<std::int8_t>(b1);
        if (move_mode)
            b.jump(dx, dy);
        else
            b.stitch(dx, dy);
        used += weight;
        i += 2;
    }
    return b.finish();
}

}  // namespace tavolinex
