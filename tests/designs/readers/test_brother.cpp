/*
 * Checks the PEC stitch decoder and the four readers that lead to it: PES, PEC, PHB and PHC. Image
 * builds small files in memory, writing values at fixed offsets into zero-filled bytes, and the
 * fixture functions lay out a valid file around a given stitch stream. The decoder is tested first
 * on bare streams, then each reader on finding the start of the stream, mostly with one shared
 * probe stitch. The rest covers palettes, files cut at each length and offsets that would wrap in
 * 32 bits. Damaged input must give an error naming the format, while a stream that merely stops
 * early keeps what was read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "designs/readers/readers.hpp"
#include "support/seeds.hpp"

using namespace tavolinex;

namespace {

using Data = std::vector<std::uint8_t>;

// A file image that grows as values are written into it; unwritten bytes are zero.
struct Image {
    Data bytes;

    explicit Image(std::size_t size = 0) : bytes(size, 0) {}
    // Grows the image when needed and never shrinks it. Empty data still extends the file up to
    // `at`, which is how pes_file(10, {}) gets exactly 538 bytes and a stream start right at its
    // end. The returned reference allows chained writes; on a temporary Image it is valid only
    // until the end of the full expression, so callers copy `bytes` out there.
    Image& put(std::size_t at, const Data& b) {
        if (bytes.size() < at + b.size()) bytes.resize(at + b.size(), 0);
        std::copy(b.begin(), b.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return *this;
    }
    // Writes the characters only, with no terminating zero.
    Image& put_text(std::size_t at, std::string_view s) { return put(at, Data(s.begin(), s.end())); }
    // Low byte first; the casts keep the lowest 8 bits of each shifted value.
    Image& put16(std::size_t at, std::uint16_t v) {
        return put(at, {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
    }
    Image& put32(std::size_t at, std::uint32_t v) {
        return put(at, {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                        static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)});
    }
};

StitchPoint mm(float x, float y) {
    return {x, y};
}

// The same stitch record everywhere a reader's stream start is checked: (+5, -5), then end.
const Data PROBE = {0x05, 0x7B, 0xFF, 0x00};

// The probe bytes decode as x = 5 and y = 0x7B = 123 − 128 = −5, in tenths of a millimetre. The
// run also holds the needle position before the stitch, so one stitch gives two points. A failed
// ASSERT leaves only this helper and the calling test goes on.
void expect_probe(const DesignResult& d, const std::string& what) {
    ASSERT_TRUE(d) << what << ": " << d.error();
    EXPECT_EQ(d->stitches, 1u) << what;
    EXPECT_EQ(d->jumps, 0u) << what;
    ASSERT_EQ(d->blocks.size(), 1u) << what;
    EXPECT_EQ(d->blocks[0], (ColourBlock{{mm(0, 0), mm(0.5f, -0.5f)}})) << what;
}

// PHB: Q = 100 at 84; (u32 at Q+82 = 182) = 10 -> R = 10 + 100 + 84 = 194;
// (u32 at R) = 20 -> S = 214; (byte at S+14 = 228) = 5 -> stream at 214 + 5 + 36 = 255.
constexpr std::size_t PHB_START = 255;
// Each offset is computed from the value before it, so changing one number means moving the later
// writes and PHB_START too. The leading bytes stay zero: this reader is expected to accept a file
// without a signature.
Image phb_fixture() {
    Image f;
    f.put32(84, 100).put32(182, 10).put32(194, 20).put(228, {5}).put(PHB_START, PROBE);
    return f;
}

// PHC: A = (byte 43 = 2) + (u16 at 48 = 60) = 62; B = 62 + (u16 at 62 = 4) + 2 = 68;
// C = 68 + (u32 at 68 = 6) + 14 = 88; stream at 88 + (byte 88 = 3) + 30 = 121.
constexpr std::size_t PHC_START = 121;
// As with PHB, the links depend on each other and on PHC_START, and no signature is written.
Image phc_fixture() {
    Image f;
    f.put(43, {2}).put16(48, 60).put16(62, 4).put32(68, 6).put(88, {3}).put(PHC_START, PROBE);
    return f;
}

// PES with the PEC section at `section`: the stream follows 528 bytes into it.
Image pes_file(std::uint32_t section, const Data& stream) {
    Image f;
    f.put_text(0, "#PES0001").put32(8, section).put(section + 528, stream);
    return f;
}

// 536 is 8 + 528: the section begins right after the eight signature characters and has the same
// inner layout as in a PES file.
Image pec_file(const Data& stream) {
    Image f;
    f.put_text(0, "#PEC0001").put(536, stream);
    return f;
}

}  // namespace

// Each value is decoded once as x and once as y, followed by a zero stitch so that the
// needle position after the record shows up as the last run point even after a jump.
TEST(PecStitchDecoding, ValueEncodings) {
    struct Case {
        const char* name;
        Data value;
        std::int32_t delta;
        bool jump;
    };
    // A byte below 0x80 is a 7-bit two's complement value: 0x40 is 64 − 128 = −64. From 0x80 up,
    // its low four bits and the next byte form a 12-bit value: 88 00 is 0x800, so 2048 − 4096 =
    // −2048. Bits 0x10 and 0x20 mark a jump and do not enter the value. FF 01 therefore reads as
    // 0xF01 − 4096 = −255 with both flags set.
    const std::vector<Case> cases = {
        {"short zero", {0x00}, 0, false},
        {"short largest positive", {0x3F}, 63, false},
        {"short smallest negative", {0x40}, -64, false},
        {"short minus one", {0x7F}, -1, false},
        {"long zero", {0x80, 0x00}, 0, false},
        {"long largest positive", {0x87, 0xFF}, 2047, false},
        {"long smallest negative", {0x88, 0x00}, -2048, false},
        {"long minus one", {0x8F, 0xFF}, -1, false},
        {"long value uses the low byte", {0x81, 0x02}, 258, false},
        {"bit 0x40 is no flag", {0xC0, 0x05}, 5, false},
        {"flag 0x10 makes a jump", {0x90, 0x05}, 5, true},
        {"flag 0x20 makes a jump", {0xA0, 0x05}, 5, true},
        {"both flags, smallest negative", {0xB8, 0x00}, -2048, true},
        {"FF not followed by 00 is a long value", {0xFF, 0x01}, -255, true},
        {"FE not followed by B0 is a long value", {0xFE, 0xB1}, -335, true},
    };
    for (const auto& c : cases) {
        for (bool as_y : {false, true}) {
            const std::string what = std::string(c.name) + (as_y ? " as y" : " as x");
            Data stream;
            // x comes first in a record, so testing the value as y needs a zero x before it.
            if (as_y) stream.push_back(0x00);
            stream.insert(stream.end(), c.value.begin(), c.value.end());
            if (!as_y) stream.push_back(0x00);
            // The closing zero stitch has no end mark after it; running out of bytes between
            // records also ends the stream normally.
            stream.insert(stream.end(), {0x00, 0x00});

            const auto d = decode_pec_stitches(stream, 0, "PEC");
            ASSERT_TRUE(d) << what;
            EXPECT_EQ(d->jumps, c.jump ? 1u : 0u) << what;
            // The zero stitch always counts; the tested record adds a second stitch only when it
            // is not a jump.
            EXPECT_EQ(d->stitches, c.jump ? 1u : 2u) << what;
            const float v = static_cast<float>(c.delta) / 10.0f;
            // Last point of the last run of the last block. After a jump the zero stitch opens a
            // new run at the jump target, so the position can be read in both cases.
            EXPECT_EQ(d->blocks.back().back().back(), as_y ? mm(0, v) : mm(v, 0)) << what;
        }
    }
}

TEST(PecStitchDecoding, RecordStreams) {
    struct Case {
        const char* name;
        Data stream;
        // In each row `changes` is the number of blocks minus one. Changes before the first stitch
        // or after the last one add neither a block nor a count.
        std::uint32_t stitches, jumps, changes;
        std::vector<ColourBlock> blocks;
    };
    const ColourBlock one_stitch = {{mm(0, 0), mm(0.5f, 0.5f)}};
    // The markers FF 00 and FE B0 count only where a record begins: in 00 FF 00 the FF 00 is the y
    // value, 0xF00 − 4096 = −256, a jump to −25.6 mm. A jump ends the current run without ending
    // the block. An incomplete last record or colour change is dropped and the earlier stitches
    // stay. A stream without stitches still yields one block, an empty one.
    const std::vector<Case> cases = {
        {"short stitch", {0x05, 0x7B}, 1, 0, 0, {{{mm(0, 0), mm(0.5f, -0.5f)}}}},
        {"long x with flag is a jump", {0x9F, 0xFF, 0x0A}, 0, 1, 0, {{}}},
        {"jump target starts the next run",
         {0x9F, 0xFF, 0x0A, 0x05, 0x00},
         1,
         1,
         0,
         {{{mm(-0.1f, 1.0f), mm(0.4f, 1.0f)}}}},
        {"flag on y alone makes a jump",
         {0x05, 0x00, 0x05, 0x90, 0x05, 0x05, 0x00},
         2,
         1,
         0,
         {{{mm(0, 0), mm(0.5f, 0)}, {mm(1.0f, 0.5f), mm(1.5f, 0.5f)}}}},
        {"long x without flag and short y", {0x80, 0x05, 0x05}, 1, 0, 0, {one_stitch}},
        {"FF 00 inside a record is a value, not the end",
         {0x00, 0xFF, 0x00, 0x05, 0x00},
         1,
         1,
         0,
         {{{mm(0, -25.6f), mm(0.5f, -25.6f)}}}},
        {"colour change before the first stitch is ignored", {0xFE, 0xB0, 0x02, 0x05, 0x05}, 1, 0, 0, {one_stitch}},
        {"colour change between stitches",
         {0x05, 0x05, 0xFE, 0xB0, 0x02, 0x05, 0x05},
         2,
         0,
         1,
         {one_stitch, {{mm(0.5f, 0.5f), mm(1.0f, 1.0f)}}}},
        {"third byte of a colour change is skipped whatever it is",
         {0x05, 0x05, 0xFE, 0xB0, 0x05, 0x05, 0x05},
         2,
         0,
         1,
         {one_stitch, {{mm(0.5f, 0.5f), mm(1.0f, 1.0f)}}}},
        {"two changes in a row leave an empty block",
         {0x05, 0x05, 0xFE, 0xB0, 0x02, 0xFE, 0xB0, 0x02, 0x05, 0x05},
         2,
         0,
         2,
         {one_stitch, {}, {{mm(0.5f, 0.5f), mm(1.0f, 1.0f)}}}},
        {"trailing changes are dropped", {0x05, 0x05, 0xFE, 0xB0, 0x02, 0xFE, 0xB0, 0x02}, 1, 0, 0, {one_stitch}},
        {"colour change cut short at the end", {0x05, 0x05, 0xFE, 0xB0}, 1, 0, 0, {one_stitch}},
        {"FF 00 ends the stream", {0x05, 0x05, 0xFF, 0x00, 0x05, 0x05}, 1, 0, 0, {one_stitch}},
        {"lone long byte at the end", {0x05, 0x05, 0xFF}, 1, 0, 0, {one_stitch}},
        {"lone short byte at the end", {0x05, 0x05, 0x05}, 1, 0, 0, {one_stitch}},
        {"long y cut short", {0x05, 0x05, 0x05, 0x85}, 1, 0, 0, {one_stitch}},
        {"long x leaves no byte for y", {0x05, 0x05, 0x85, 0x05}, 1, 0, 0, {one_stitch}},
        {"nothing but the end", {0xFF, 0x00}, 0, 0, 0, {{}}},
    };
    for (const auto& c : cases) {
        const auto d = decode_pec_stitches(c.stream, 0, "PEC");
        ASSERT_TRUE(d) << c.name;
        EXPECT_EQ(d->format, "PEC") << c.name;
        EXPECT_EQ(d->stitches, c.stitches) << c.name;
        EXPECT_EQ(d->jumps, c.jumps) << c.name;
        EXPECT_EQ(d->colour_changes, c.changes) << c.name;
        EXPECT_EQ(d->blocks, c.blocks) << c.name;
    }
}

TEST(PecStitchDecoding, StartOffset) {
    // The end mark comes first, so start 0 succeeds with no stitches, while start 2 finds one
    // stitch. An offset cut down to 32 bits would turn 2^32 + 2 into that valid start.
    const Data data = {0xFF, 0x00, 0x05, 0x05};
    struct Case {
        std::uint64_t start;
        int stitches;  // -1: the start is rejected
    };
    const std::vector<Case> cases = {
        {0, 0},
        {2, 1},
        {3, 0},   // the last byte alone is a record cut short, not an error
        {4, -1},  // exactly at the end
        {5, -1},
        {(std::uint64_t{1} << 32) + 2, -1},  // must not be truncated to 32 bits
        {std::numeric_limits<std::uint64_t>::max(), -1},
    };
    for (const auto& c : cases) {
        const auto d = decode_pec_stitches(data, c.start, "PHB");
        if (c.stitches < 0) {
            ASSERT_FALSE(d) << c.start;
            // The format name passed to the decoder is the one that appears in its error message.
            EXPECT_EQ(d.error(), "file PHB incompleto o non valido") << c.start;
        } else {
            ASSERT_TRUE(d) << c.start;
            EXPECT_EQ(d->stitches, static_cast<std::uint32_t>(c.stitches)) << c.start;
        }
    }
}

TEST(PesPecReaders, HeadersAndStreamStart) {
    using Reader = std::function<DesignResult(Bytes)>;
    const Reader pes = read_pes, pec = read_pec;
    struct Case {
        const char* name;
        Reader reader;
        Data file;
        const char* error;  // nullptr: the probe stitch is read
    };
    // The signature is right, but the offset at byte 8 needs 12 bytes; a file this short is
    // expected to be refused as not being a PES at all.
    const Data eleven = {'#', 'P', 'E', 'S', 0, 0, 0, 0, 0, 0, 0};
    // Two errors are told apart: a wrong signature or too short a header means the file is not of
    // this format, while a recognised file whose stream start is at or past its end is incomplete.
    // That is why a PEC file of 3 bytes and one of 4 bytes give different messages.
    const std::vector<Case> cases = {
        {"PES of 11 bytes", pes, eleven, "non e' un file PES"},
        {"PES signature in lower case", pes,
         [] {
             auto f = pes_file(0, PROBE);
             // Overwrites only the four letters and leaves the rest of the file valid, so the
             // failure can come only from the comparison being case-sensitive.
             f.put_text(0, "#pes");
             return f.bytes;
         }(),
         "non e' un file PES"},
        {"PEC signature given to the PES reader", pes, pec_file(PROBE).bytes, "non e' un file PES"},
        {"PES section at 0", pes, pes_file(0, PROBE).bytes, nullptr},
        {"PES section further on", pes, pes_file(300, PROBE).bytes, nullptr},
        {"PES stream starts exactly at the end", pes, pes_file(10, {}).bytes, "file PES incompleto o non valido"},
        {"PES section past the end", pes, Image(12).put_text(0, "#PES").put32(8, 1000).bytes,
         "file PES incompleto o non valido"},
        {"PES section offset 0xFFFFFFFF", pes,
         Image(600).put_text(0, "#PES").put(528, PROBE).put32(8, 0xFFFFFFFF).bytes, "file PES incompleto o non valido"},
        // 0xFFFFFDF2 + 528 wraps to 2 in 32 bits, which would land inside the file.
        {"PES stream start beyond 32 bits", pes, Image(600).put_text(0, "#PES").put32(8, 0xFFFFFDF2).bytes,
         "file PES incompleto o non valido"},
        {"PEC of 3 bytes", pec, {'#', 'P', 'E'}, "non e' un file PEC"},
        {"PES signature given to the PEC reader", pec, pes_file(0, PROBE).bytes, "non e' un file PEC"},
        {"PEC of 4 bytes", pec, {'#', 'P', 'E', 'C'}, "file PEC incompleto o non valido"},
        {"PEC of 536 bytes", pec, pec_file({}).bytes, "file PEC incompleto o non valido"},
        {"PEC stream at 536", pec, pec_file(PROBE).bytes, nullptr},
    };
    for (const auto& c : cases) {
        const auto d = c.reader(c.file);
        if (c.error) {
            ASSERT_FALSE(d) << c.name;
            EXPECT_EQ(d.error(), c.error) << c.name;
        } else {
            expect_probe(d, c.name);
        }
    }
    testing_support::save_seed("pes", pes_file(300, PROBE).bytes);
    testing_support::save_seed("pec", pec_file(PROBE).bytes);
    EXPECT_EQ(read_pes(pes_file(0, PROBE).bytes)->format, "PES");
    EXPECT_EQ(read_pec(pec_file(PROBE).bytes)->format, "PEC");
}

TEST(PesPecReaders, PaletteThreads) {
    struct Case {
        const char* name;
        bool pes;
        Data colours;  // count minus one, then the palette indices
        std::vector<Filo> threads;
    };
    const Filo unknown{"Sconosciuto", "Brother", {0x00, 0x00, 0x00}};
    const Filo prussian{"Prussian Blue", "Brother", {0x0E, 0x1F, 0x7C}};
    const Filo red{"Red", "Brother", {0xED, 0x17, 0x1F}};
    const Filo applique{"Applique", "Brother", {0xFF, 0xC8, 0xC8}};
    // The stored count is one less than the number of colours, so {0, 5, 1} reads index 5 and
    // ignores the 1. Indices beyond 64 give the same thread as 64 and are not an error; index 0 is
    // the unknown black thread.
    const std::vector<Case> cases = {
        {"PEC indices 1, 5, 200", false, {2, 1, 5, 200}, {prussian, red, applique}},
        {"PES indices 0 and 99", true, {1, 0, 99}, {unknown, applique}},
        {"count 0 means one colour", false, {0, 5, 1}, {red}},
        {"PES index 64 and 65", true, {1, 64, 65}, {applique, applique}},
    };
    for (const auto& c : cases) {
        // A PES section away from 0 shows that the list is read relative to it.
        const std::size_t section = c.pes ? 40 : 8;
        Image f = c.pes ? pes_file(static_cast<std::uint32_t>(section), PROBE) : pec_file(PROBE);
        // The colour list starts 48 bytes into the section: at 88 in this PES file and at 56 in a
        // PEC file.
        f.put(section + 48, c.colours);
        const auto d = c.pes ? read_pes(f.bytes) : read_pec(f.bytes);
        ASSERT_TRUE(d) << c.name;
        EXPECT_EQ(d->threads, c.threads) << c.name;
    }

    // The largest count: 256 threads, all read.
    Image f = pec_file(PROBE);
    // 255 stands for 256 colours, a number that would become 0 if the sum were kept in 8 bits. The
    // indices fill bytes 57 to 312, well before the stream at 536.
    f.put(56, {255});
    for (std::size_t i = 0; i < 256; ++i) f.put(57 + i, {static_cast<std::uint8_t>(i % 3 == 0 ? 5 : 1)});
    const auto d = read_pec(f.bytes);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->threads.size(), 256u);
    // The last two entries differ, so a list that is one short or shifted shows up: 255 is
    // divisible by 3 and gets index 5, red, while 254 gets index 1.
    EXPECT_EQ(d->threads[255], red);
    EXPECT_EQ(d->threads[254], prussian);
}

TEST(PhbPhcReaders, OffsetChains) {
    testing_support::save_seed("phb", phb_fixture().bytes);
    testing_support::save_seed("phc", phc_fixture().bytes);
    expect_probe(read_phb(phb_fixture().bytes), "PHB");
    expect_probe(read_phc(phc_fixture().bytes), "PHC");
    EXPECT_EQ(read_phb(phb_fixture().bytes)->format, "PHB");
    EXPECT_EQ(read_phc(phc_fixture().bytes)->format, "PHC");
    EXPECT_TRUE(read_phb(phb_fixture().bytes)->threads.empty());
    EXPECT_TRUE(read_phc(phc_fixture().bytes)->threads.empty());

    // Every byte of each chain lies before the stream, so any shorter file must fail, at
    // whichever link it is cut; one byte of stream is already a (stitchless) design.
    for (std::size_t len = 0; len <= PHB_START; ++len) {
        Data cut = phb_fixture().bytes;
        cut.resize(len);
        const auto d = read_phb(cut);
        ASSERT_FALSE(d) << "PHB cut to " << len;
        EXPECT_EQ(d.error(), "file PHB incompleto o non valido") << len;
    }
    for (std::size_t len = 0; len <= PHC_START; ++len) {
        Data cut = phc_fixture().bytes;
        cut.resize(len);
        const auto d = read_phc(cut);
        ASSERT_FALSE(d) << "PHC cut to " << len;
        EXPECT_EQ(d.error(), "file PHC incompleto o non valido") << len;
    }
    {
        Data cut = phb_fixture().bytes;
        // The one remaining byte, 0x05, is a record without its y; the decoder drops it and
        // returns a design, unlike an empty stream.
        cut.resize(PHB_START + 1);
        EXPECT_TRUE(read_phb(cut));
        cut = phc_fixture().bytes;
        cut.resize(PHC_START + 1);
        EXPECT_TRUE(read_phc(cut));
    }
}

TEST(PhbPhcReaders, HugeOffsets) {
    struct Case {
        const char* name;
        bool phb;
        std::size_t at;
        int width;  // 1, 2 or 4 bytes
        std::uint32_t value;
    };
    // Each case spoils one link of a valid chain. The wrapping values would lead back into the
    // zero-filled start of the image: 0xFFFFFF3E + 194 is 2^32, so in 32 bits S would be 0, the
    // byte at 14 is 0 and a stream would be found at 36. The sums therefore have to be wider than
    // 32 bits. The one-byte skips simply overshoot: 214 + 255 + 36 = 505 in a PHB image of 259
    // bytes.
    const std::vector<Case> cases = {
        {"PHB Q at its maximum", true, 84, 4, 0xFFFFFFFF},
        {"PHB Q + 82 wrapping to 0 in 32 bits", true, 84, 4, 0xFFFFFFAE},
        {"PHB R at its maximum", true, 182, 4, 0xFFFFFFFF},
        {"PHB R wrapping to 4 in 32 bits", true, 182, 4, 0xFFFFFF4C},
        {"PHB S at its maximum", true, 194, 4, 0xFFFFFFFF},
        {"PHB S wrapping to 0 in 32 bits", true, 194, 4, 0xFFFFFF3E},
        {"PHB last skip past the end", true, 228, 1, 0xFF},
        {"PHC first offset at its maximum", false, 48, 2, 0xFFFF},
        {"PHC second offset at its maximum", false, 62, 2, 0xFFFF},
        {"PHC third offset at its maximum", false, 68, 4, 0xFFFFFFFF},
        {"PHC C wrapping to 0 in 32 bits", false, 68, 4, 0xFFFFFFAE},
        {"PHC last skip past the end", false, 88, 1, 0xFF},
    };
    for (const auto& c : cases) {
        Image f = c.phb ? phb_fixture() : phc_fixture();
        // The value is written at the width of its own field, so the bytes around it keep their
        // fixture values.
        if (c.width == 4)
            f.put32(c.at, c.value);
        else if (c.width == 2)
            f.put16(c.at, static_cast<std::uint16_t>(c.value));
        else
            f.put(c.at, {static_cast<std::uint8_t>(c.value)});
        const auto d = c.phb ? read_phb(f.bytes) : read_phc(f.bytes);
        ASSERT_FALSE(d) << c.name;
        EXPECT_EQ(d.error(), c.phb ? "file PHB incompleto o non valido" : "file PHC incompleto o non valido") << c.name;
    }
}
