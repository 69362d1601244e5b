// Tajima three-byte stitch records, shared by DST, EXY and TAP.

#include <array>

#include "designs/readers/readers.hpp"

namespace tavolinex {

namespace {

struct Displacement {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
};

// Each set bit adds its weight; y weights are negated so that designs come out with y
// growing downwards.
constexpr Displacement tajima_displacement(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    auto bit = [](std::uint8_t b, int n) { return static_cast<std::int32_t>((b >> n) & 1u); };
    Displacement d;
    d.dx = bit(b1, 0) - bit(b1, 1) + 9 * (bit(b1, 2) - bit(b1, 3)) + 3 * (bit(b2, 0) - bit(b2, 1)) +
           27 * (bit(b2, 2) - bit(b2, 3)) + 81 * (bit(b3, 2) - bit(b3, 3));
    d.dy = 9 * (bit(b1, 4) - bit(b1, 5)) + (bit(b1, 6) - bit(b1, 7)) + 27 * (bit(b2, 4) - bit(b2, 5)) +
           3 * (bit(b2, 6) - bit(b2, 7)) + 81 * (bit(b3, 4) - bit(b3, 5));
    return d;
}

// Every byte's share of a displacement, by its place in the record: the weights of different
// bytes simply add up, so three look-ups replace twenty bit tests per record.
struct Shares {
    std::array<std::array<std::int16_t, 2>, 256> by_byte[3];
};
constexpr Shares make_shares() {
    Shares s{};
    for (int v = 0; v < 256; ++v) {
        const auto b = static_cast<std::uint8_t>(v);
        const Displacement first = tajima_displacement(b, 0, 0), second = tajima_displacement(0, b, 0),
                           third = tajima_displacement(0, 0, b);
        s.by_byte[0][v] = {static_cast<std::int16_t>(first.dx), static_cast<std::int16_t>(first.dy)};
        s.by_byte[1][v] = {static_cast<std::int16_t>(second.dx), static_cast<std::int16_t>(second.dy)};
        s.by_byte[2][v] = {static_cast<std::int16_t>(third.dx), static_cast<std::int16_t>(third.dy)};
    }
    return s;
}
constexpr Shares SHARES = make_shares();

inline Displacement looked_up(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    const auto& x = SHARES.by_byte;
    return {x[0][b1][0] + x[1][b2][0] + x[2][b3][0], x[0][b1][1] + x[1][b2][1] + x[2][b3][1]};
}

}  // namespace

DesignResult read_tajima(Bytes data, std::uint64_t header_size, std::string_view label) {
    ByteReader in(data);
    if (label == "DST" && in.size() < 515) return std::unexpected(std::string("file DST troppo corto"));

    DesignBuilder b{std::string(label)};
    for (std::uint64_t i = header_size; in.has(i, 3); i += 3) {
        const std::uint8_t b1 = *in.u8(i), b2 = *in.u8(i + 1), b3 = *in.u8(i + 2);
        if ((b3 & 0xF3) == 0xF3) break;
        if ((b3 & 0xC3) == 0xC3) {
            b.colour_change();
            continue;
        }
        const Displacement d = looked_up(b1, b2, b3);
        if ((b3 & 0x83) == 0x83)
            b.jump(d.dx, d.dy);
        else
            b.stitch(d.dx, d.dy);
    }
    return b.finish();
}

}  // namespace tavolinex
