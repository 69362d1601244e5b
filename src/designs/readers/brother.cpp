// Brother family: PES (a PES section pointing at an embedded PEC section), bare PEC, and the
// PHB and PHC files that carry the same PEC stitch stream behind their own headers.

#include "designs/colori.hpp"
#include "designs/readers/readers.hpp"

namespace tavolinex {

namespace {

// Offsets inside a PEC section.
constexpr std::uint64_t PEC_COLOUR_COUNT = 48;
constexpr std::uint64_t PEC_COLOUR_INDICES = 49;
constexpr std::uint64_t PEC_STITCHES = 528;
// A bare PEC file carries its section right after the 8-byte signature and version.
constexpr std::uint64_t PEC_FILE_SECTION = 8;

bool starts_with(const ByteReader& in, std::string_view sig) {
    for (std::size_t i = 0; i < sig.size(); ++i)
        if (in.u8(i) != static_cast<std::uint8_t>(sig[i])) return false;
    return true;
}

// One x or y value of a stitch record: its displacement, its width in bytes and whether a
// long value carries a flag bit (which turns the whole record into a jump).
struct PecValue {
    std::int32_t delta;
    std::uint64_t size;
    bool flagged;
};

std::optional<PecValue> read_pec_value(const ByteReader& in, std::uint64_t at) {
    const auto h = in.u8(at);
    if (!h) return std::nullopt;
    if (*h < 0x80) {
        // Seven-bit two's complement.
        const std::int32_t v = *h;
        return PecValue{v < 0x40 ? v : v - 0x80, 1, false};
    }
    const auto l = in.u8(at + 1);
    if (!l) return std::nullopt;
    // Twelve-bit two's complement; bits 0x30 of the high byte are flags, not value.
    const std::int32_t v = ((*h & 0x0F) << 8) | *l;
    return PecValue{v < 0x800 ? v : v - 0x1000, 2, (*h & 0x30) != 0};
}

// The PEC colour list: a count minus one, then that many palette indices plus one. A list
// running past the end of the file just stops there.
std::vector<Filo> read_pec_threads(const ByteReader& in, std::uint64_t section) {
    std::vector<Filo> threads;
    const auto last = in.u8(section + PEC_COLOUR_COUNT);
    if (!last) return threads;
    for (std::uint64_t i = 0; i <= *last; ++i) {
        const auto index = in.u8(section + PEC_COLOUR_INDICES + i);
        if (!index) break;
        threads.push_back(palette_thread(*index));
    }
    return threads;
}

}  // namespace

DesignResult decode_pec_stitches(Bytes data, std::uint64_t start, std::string_view label) {
    const ByteReader in(data);
    if (!in.has(start)) return std::unexpected(incomplete_file_error(label));

    DesignBuilder builder{std::string(label)};
    std::uint64_t i = start;
    while (in.has(i)) {
        // Most records are two short values: a first byte below 0x80 can be neither the end
        // mark nor a colour change.
        if (const std::uint8_t h = *in.u8(i); h < 0x80) {
            const auto l = in.u8(i + 1);
            if (l && *l < 0x80) {
                builder.stitch(h < 0x40 ? h : h - 0x80, *l < 0x40 ? *l : *l - 0x80);
                i += 2;
                continue;
            }
        }
        if (in.has(i, 2)) {
            const std::uint8_t a = *in.u8(i), b = *in.u8(i + 1);
            if (a == 0xFF && b == 0x00) break;
            if (a == 0xFE && b == 0xB0) {
                builder.colour_change();
                i += 3;  // the third byte is not used
                continue;
            }
        }
        const auto x = read_pec_value(in, i);
        if (!x) break;
        const auto y = read_pec_value(in, i + x->size);
        if (!y) break;  // a record cut short by the end of the file ends the design
        if (x->flagged || y->flagged)
            builder.jump(x->delta, y->delta);
        else
            builder.stitch(x->delta, y->delta);
        i += x->size + y->size;
    }
    return builder.finish();
}

DesignResult read_pes(Bytes data) {
    const ByteReader in(data);
    if (in.size() < 12 || !starts_with(in, "#PES")) return std::unexpected("non e' un file PES");
    // Only the pointer to the PEC section matters; the PES section itself is not needed.
    const std::uint64_t section = *in.u32le(8);
    auto design = decode_pec_stitches(data, section + PEC_STITCHES, "PES");
    if (design) design->threads = read_pec_threads(in, section);
    return design;
}

DesignResult read_pec(Bytes data) {
    const ByteReader in(data);
    if (in.size() < 4 || !starts_with(in, "#PEC")) return std::unexpected("non e' un file PEC");
    auto design = decode_pec_stitches(data, PEC_FILE_SECTION + PEC_STITCHES, "PEC");
    if (design) design->threads = read_pec_threads(in, PEC_FILE_SECTION);
    return design;
}

DesignResult read_phb(Bytes data) {
    const ByteReader in(data);
    const auto fail = [] { return DesignResult(std::unexpected(incomplete_file_error("PHB"))); };
    // A chain of offsets, each relative to the previous one. Sums are 64-bit, so no value
    // read from the file can make them wrap.
    const auto q_field = in.u32le(84);  // needs the 88 bytes every PHB has at least
    if (!q_field) return fail();
    const std::uint64_t q = *q_field;
    const auto r_rel = in.u32le(q + 82);
    if (!r_rel) return fail();
    const std::uint64_t r = *r_rel + q + 84;
    const auto s_rel = in.u32le(r);
    if (!s_rel) return fail();
    const std::uint64_t s = r + *s_rel;
    const auto skip = in.u8(s + 14);
    if (!skip) return fail();
    return decode_pec_stitches(data, s + *skip + 36, "PHB");
}

DesignResult read_phc(Bytes data) {
    const ByteReader in(data);
    const auto fail = [] { return DesignResult(std::unexpected(incomplete_file_error("PHC"))); };
    const auto a_skip = in.u8(43);
    const auto a_field = in.u16le(48);  // needs the 50 bytes every PHC has at least
    if (!a_skip || !a_field) return fail();
    const std::uint64_t a = std::uint64_t{*a_skip} + *a_field;
    const auto b_rel = in.u16le(a);
    if (!b_rel) return fail();
    const std::uint64_t b = a + *b_rel + 2;
    const auto c_rel = in.u32le(b);
    if (!c_rel) return fail();
    const std::uint64_t c = b + *c_rel + 14;
    const auto skip = in.u8(c);
    if (!skip) return fail();
    return decode_pec_stitches(data, c + *skip + 30, "PHC");
}

}  // namespace tavolinex
