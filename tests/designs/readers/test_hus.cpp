/*
 * Tests the HUS decompressor and the HUS design reader on input built in memory. The first half
 * describes blocks by their T, C and P tables and tokens, has HusWriter turn them into a bit
 * stream and hands it to decompress_hus with an expected length, checking the output, the stopping
 * points and the refusals. The second half puts three such streams behind a 32-byte header and
 * gives the file to read_hus, checking offsets, counters and the last point. Some inputs are also
 * saved as seeds on the way.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "designs/readers/hus.hpp"
#include "designs/readers/hus_encoder.hpp"
#include "designs/readers/readers.hpp"
#include "support/seeds.hpp"

using namespace tavolinex;
using namespace hus_test;

namespace {

using ByteVec = std::vector<std::uint8_t>;

// Keeps zero bytes, since the string takes its length from the iterators, so an output such as 00
// 03 01 is compared whole.
std::string text(const ByteVec& v) {
    return std::string(v.begin(), v.end());
}
ByteVec bytes_of(std::string_view s) {
    return ByteVec(s.begin(), s.end());
}

// The decompression fuzz target's input form: the expected length in three little-endian
// bytes, then the stream. Written only when TAVOLINEX_HUS_STREAM_SEED_DIR names a folder.
void save_stream_seed(const ByteVec& stream, std::uint64_t expected) {
    // An unset or empty variable makes this a no-op. Lengths of 2^20 (1048576) or more are skipped
    // too, so the third length byte stays at 15 or below.
    const char* dir = std::getenv("TAVOLINEX_HUS_STREAM_SEED_DIR");
    if (!dir || !*dir || expected >= (1u << 20)) return;
    ByteVec input = {static_cast<std::uint8_t>(expected), static_cast<std::uint8_t>(expected >> 8),
                     static_cast<std::uint8_t>(expected >> 16)};
    input.insert(input.end(), stream.begin(), stream.end());
    const std::string s(input.begin(), input.end());
    std::filesystem::create_directories(dir);
    // The name is a hash of the content, so saving the same input twice in one run rewrites one
    // file instead of adding another.
    std::ofstream(std::filesystem::path(dir) / ("seed-" + std::to_string(std::hash<std::string>{}(s))),
                  std::ios::binary)
        << s;
}

// Code lengths of a table with only the given values set.
std::vector<unsigned> lengths_at(std::size_t size, std::initializer_list<std::pair<unsigned, unsigned>> set) {
    // The index is unchecked, so each value must be below size. A value listed twice keeps its
    // last length.
    std::vector<unsigned> v(size, 0);
    for (auto [value, len] : set) v[value] = len;
    return v;
}

// Lengths go by position, so coded({0, 0, 0}) describes three values without a code. The other
// fields of the table keep their defaults.
Table coded(std::vector<unsigned> lengths) {
    Table t;
    t.lengths = std::move(lengths);
    return t;
}

// T tables whose every listed value has a code of the given length.
Table t_with(std::size_t size, std::initializer_list<unsigned> values, unsigned len) {
    Table t;
    t.lengths.assign(size, 0);
    // For a T table the values follow from the C lengths to be written: 0, 1 and 2 are the
    // zero-run codes and n + 2 stands for length n. C lengths 1, 2 and 16 therefore need 3, 4 and
    // 18 here.
    for (unsigned v : values) t.lengths[v] = len;
    return t;
}

// count is the number of symbols the block announces. Setting it lets a test announce more than
// its tokens supply, such as 5 with no tokens at all.
Block block_of(Table t, Table c, Table p, std::vector<Token> tokens, std::optional<unsigned> count = {}) {
    Block b;
    b.t = std::move(t), b.c = std::move(c), b.p = std::move(p), b.tokens = std::move(tokens), b.count = count;
    return b;
}

// One writer takes the blocks in order, so the result is a single stream and a later block can
// copy from the output of an earlier one.
ByteVec encode(std::initializer_list<Block> blocks) {
    HusWriter w;
    for (const Block& b : blocks) w.block(b);
    return w.bytes();
}

// expected is the length handed to the decompressor. It is a stopping point, not the exact output
// size, and may differ from the size of output in both directions.
struct DecompressCase {
    const char* name;
    ByteVec stream;
    std::uint64_t expected;
    std::string output;
};

}  // namespace

TEST(HusDecompress, TableFormsAndSymbols) {
    // T with lengths above 7 and the 2-bit skip; C lengths through all three zero-run codes
    // and a length of 9; P with an extended length.
    Block explicit_block;
    // Positions 0, 1, 2, 6, 7 and 11 have codes: the zero-run codes, then the C lengths 4, 5 and 9
    // shifted by 2. The skip of 3 covers the zeros at positions 3 to 5 and is the most that two
    // bits can express.
    explicit_block.t.lengths = {1, 8, 9, 0, 0, 0, 10, 11, 0, 0, 0, 12};
    explicit_block.t.skip = 3;
    // The gaps exercise the zero runs: one zero at 102 and at 257, three between 'a' and 'e', and
    // long runs such as the 97 before 'a'. A copy of length n is symbol n + 253, so the lengths 3
    // and 5 used below need 256 and 258.
    explicit_block.c.lengths = lengths_at(511, {{'a', 4}, {'e', 4}, {'g', 5}, {256, 5}, {258, 9}, {510, 5}});
    // The class of a distance is the number of bits in distance - 1. Distance 1 gives 0 and class
    // 0; distance 3 gives 2, which takes two bits, so class 2.
    explicit_block.p.lengths = {2, 0, 9};
    explicit_block.tokens = {lit('a'), lit('e'), lit('g'), lit('a'), lit('e'), lit('g'), copy(3, 3), copy(5, 1), END};

    // The longest code allowed: 16 bits.
    Block longest;
    longest.t = t_with(19, {0, 1, 2, 3, 4, 18}, 3);
    longest.c.lengths = lengths_at(511, {{'a', 1}, {'b', 16}, {510, 2}});
    longest.p = single(0);
    longest.tokens = {lit('a'), lit('b'), lit('a'), END};

    // Three codes of length 1: the third has no room and is never decoded.
    Block overfull = block_of(t_with(4, {0, 1, 2, 3}, 2), coded(lengths_at(100, {{'a', 1}, {'b', 1}, {'c', 1}})),
                              single(0), {lit('b'), lit('a')});

    // T yields 4, meaning length 2, for each of the four C lengths, so the values 0 to 3 get the
    // codes 00 to 11.
    Block single_t = block_of(single(4), coded({2, 2, 2, 2}), single(0), {lit(0), lit(3), lit(1)});

    Block distance_class_3 =
        plain_block({lit('a'), lit('b'), lit('c'), lit('d'), lit('e'), lit('f'), lit('g'), lit('h'), copy(3, 6), END});
    // Distance 6 is 5 after subtracting 1 and takes three bits, so class 3 is the one value that
    // fits the copy above. Another distance class in the tokens would need a coded P.
    distance_class_3.p = single(3);

    // A single-value C has no place for the end symbol, so these blocks end by their symbol count.
    auto single_literals = block_of(single(0), single('A'), single(0), {lit('A'), lit('A'), lit('A')});
    auto single_copy = block_of(single(0), single(257), single(0), {copy(4, 1)});
    // 511 is past the copy range by name but still a copy, of 258 bytes.
    auto copy_511 = block_of(single(0), single(511), single(0), {Token{511, 1}});
    auto lone_x = block_of(single(0), single('x'), single(0), {lit('x')});
    auto empty_block = block_of(single(0), single('A'), single(0), {}, 0);

    // Expected lengths of 100 or 1000 lie above the real output and do not cut it short. Copies
    // count back from the current end: after the ten letters a to j, copy(3, 8) starts at position
    // 2 and adds cde, then copy(3, 13) reaches position 0 and adds abc. An overlapping copy reads
    // bytes it has just written, so "ab" with copy(7, 2) becomes ababababa.
    const std::vector<DecompressCase> cases = {
        {"single-value C yields literals without reading bits", encode({single_literals}), 100, "AAA"},
        {"single-value C copy in a second block", encode({lone_x, single_copy}), 100, "xxxxx"},
        {"symbol 511 copies 258 bytes", encode({lone_x, copy_511}), 1000, std::string(259, 'x')},
        {"a block of no symbols, then a block", encode({empty_block, plain_block({lit('k'), END})}), 100, "k"},
        {"explicit tables with long lengths, skip and zero runs", encode({explicit_block}), 100, "aegaegaegggggg"},
        {"a 16-bit code", encode({longest}), 100, "aba"},
        {"an over-full code keeps its first codes", encode({overfull}), 1, "ba"},
        {"single-value T sets every C length", encode({single_t}), 2, std::string("\x00\x03\x01", 3)},
        {"literals 0 and 255", plain_stream({lit(0), lit(255), lit(0)}), 100, std::string("\x00\xff\x00", 3)},
        {"overlapping copy at distance 1", plain_stream({lit('z'), copy(256, 1)}), 1000, std::string(257, 'z')},
        {"overlapping copy at distance 2, the whole output", plain_stream({lit('a'), lit('b'), copy(7, 2)}), 100,
         "ababababa"},
        {"distance classes 3 and 4 with extra bits",
         plain_stream({lit('a'), lit('b'), lit('c'), lit('d'), lit('e'), lit('f'), lit('g'), lit('h'), lit('i'),
                       lit('j'), copy(3, 8), copy(3, 13)}),
         100, "abcdefghijcdeabc"},
        {"single-value P of class 3", encode({distance_class_3}), 100, "abcdefghcde"},
        {"expected length at the limit", plain_stream(literals(bytes_of("ok"))), HUS_MAX_EXPECTED, "ok"},
    };
    for (const auto& c : cases) {
        const auto out = decompress_hus(c.stream, c.expected);
        // A refusal leaves the test here, before out is dereferenced. A wrong output marks the
        // case as failed and the loop goes on.
        ASSERT_TRUE(out) << c.name;
        EXPECT_EQ(text(*out), c.output) << c.name;
        save_stream_seed(c.stream, c.expected);
    }
}

TEST(HusDecompress, StopRules) {
    // The length is tested before each symbol, and decoding goes on while the output is not longer
    // than expected. With expected 2 a third symbol still comes out and then it stops; with 0 the
    // first one does. A copy is not split, so 'a' and a copy of 10 give 11 bytes with expected 1,
    // and 'b' is not reached.
    const std::vector<DecompressCase> cases = {
        {"the end symbol wins over a following block",
         encode({plain_block({lit('a'), END}), plain_block({lit('b'), END})}), 100, "a"},
        {"output longer than expected stops before the next symbol", plain_stream(literals(bytes_of("abcd"))), 2,
         "abc"},
        {"expected 0 still decodes one symbol", plain_stream(literals(bytes_of("abcd"))), 0, "a"},
        {"a copy may run past the expected length", plain_stream({lit('a'), copy(10, 1), lit('b')}), 1,
         std::string(11, 'a')},
        {"an empty stream", {}, 100, ""},
    };
    for (const auto& c : cases) {
        const auto out = decompress_hus(c.stream, c.expected);
        ASSERT_TRUE(out) << c.name;
        EXPECT_EQ(text(*out), c.output) << c.name;
    }

    // Tables that run to the end of the stream (their last bits read as 0) still give the
    // block's first symbol: the input is checked before a block's tables are read, not after.
    {
        // The single-value C yields 'x' without reading bits, so one symbol comes out although no
        // token was written. The input is used up by then, which ends decoding before the other
        // four announced symbols.
        ByteVec cut = encode({block_of(single(0), single('x'), single(0), {}, 5)});
        cut.resize(6);  // 48 of the 54 bits of count and tables
        const auto out = decompress_hus(cut, 100);
        ASSERT_TRUE(out);
        EXPECT_EQ(text(*out), "x");
    }

    // No end symbol: decoding goes on through the zero bits that pad the last byte and stops
    // once every bit has been consumed. 'a' has the all-zero code, so each padding pair adds
    // one 'a'; a stream ending on a byte boundary adds nothing.
    std::string tokens = "a";
    for (int k = 0; k < 4; ++k) {
        tokens += k % 2 ? "c" : "b";
        Block b = plain_block(literals(bytes_of(tokens)));
        // Far above the number of tokens, so the count cannot be what ends the block.
        b.count = 1000;
        HusWriter w;
        w.block(b);
        const std::size_t padding = w.bytes().size() * 8 - w.bits();
        const auto out = decompress_hus(w.bytes(), 100);
        ASSERT_TRUE(out) << tokens;
        // Padding is rounded up to whole pairs. With 5 spare bits the third 'a' takes the last one
        // and a zero from past the end; with none, (0 + 1) / 2 is 0.
        EXPECT_EQ(text(*out), tokens + std::string((padding + 1) / 2, 'a')) << tokens;
    }
}

TEST(HusDecompress, RejectsMalformedStreams) {
    const Block t_zero = block_of(coded({0, 0, 0}), single('a'), single(0), {lit('a')});
    const Block t_17 = block_of(coded({17, 1, 1}), single('a'), single(0), {lit('a')});
    const Block c_zero = block_of(t_with(4, {0, 1, 2, 3}, 2), coded({0, 0, 0, 0, 0}), single(0), {}, 1);
    // T value 19 spells a C length of 17, one above the longest code allowed.
    const Block c_17 = block_of(t_with(20, {0, 1, 2, 19}, 2), coded(lengths_at(98, {{'a', 17}})), single(0), {}, 1);
    // Only a copy would use P and these tokens have none, so the table itself is what gets
    // refused.
    Block p_zero = plain_block({lit('a'), END});
    p_zero.p = coded({0, 0});
    Block p_17 = plain_block({lit('a'), END});
    p_17.p = coded({17});
    // 'a' takes code 00; the stream goes on with 11, which no code reaches.
    const Block incomplete =
        block_of(t_with(5, {0, 1, 2, 4}, 2), coded(lengths_at(98, {{'a', 2}})), single(0), {lit('a')}, 2);
    // The block announces two symbols but supplies one, so the raw bits 11 are read as the second
    // symbol.
    const ByteVec unassigned = HusWriter().block(incomplete).raw(3, 2).bytes();

    // The limits are tried from the failing side: with two bytes of output a distance of 3 is
    // refused, and HUS_MAX_EXPECTED, accepted in TableFormsAndSymbols, fails when raised by 1.
    const std::vector<DecompressCase> cases = {
        {"T lengths all zero, even if T is never used", encode({t_zero}), 100, ""},
        {"T length 17", encode({t_17}), 100, ""},
        {"C lengths all zero", encode({c_zero}), 100, ""},
        {"C length 17", encode({c_17}), 100, ""},
        {"P lengths all zero", encode({p_zero}), 100, ""},
        {"P length 17", encode({p_17}), 100, ""},
        {"a code outside an incomplete table", unassigned, 100, ""},
        {"a copy before any output", plain_stream({copy(3, 1)}), 100, ""},
        {"a distance one past the output", plain_stream({lit('a'), lit('b'), copy(3, 3)}), 100, ""},
        {"expected length above the limit", plain_stream(literals(bytes_of("ok"))), HUS_MAX_EXPECTED + 1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(decompress_hus(c.stream, c.expected)) << c.name;
        save_stream_seed(c.stream, c.expected);
    }
}

namespace {

// Writes the low byte first. The four bytes must already exist, as f is not grown.
void put32(ByteVec& f, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A header of 32 bytes followed by the three packed streams.
ByteVec hus_packed(std::uint32_t s, const ByteVec& commands, const ByteVec& xs, const ByteVec& ys) {
    ByteVec f(32, 0);
    put32(f, 4, s);
    const std::pair<std::size_t, const ByteVec*> streams[] = {{20, &commands}, {24, &xs}, {28, &ys}};
    for (auto [field, stream] : streams) {
        // The offset is the file size before the stream is appended, which is the position of its
        // first byte. Appending first would store the end of the stream instead.
        put32(f, field, static_cast<std::uint32_t>(f.size()));
        f.insert(f.end(), stream->begin(), stream->end());
    }
    return f;
}

// Each stream one plain block of literals; S defaults to the number of commands.
ByteVec hus_file(const ByteVec& commands, const ByteVec& xs, const ByteVec& ys, std::optional<std::uint32_t> s = {}) {
    return hus_packed(s.value_or(static_cast<std::uint32_t>(commands.size())), plain_stream(literals(commands)),
                      plain_stream(literals(xs)), plain_stream(literals(ys)));
}

struct HeaderCase {
    const char* name;
    ByteVec file;
    bool ok;
};

}  // namespace

TEST(HusReader, HeaderChecks) {
    const ByteVec base = hus_file({0x80, 0x80}, {1, 2}, {0, 0});
    auto with = [&](std::size_t at, std::uint32_t v) {
        ByteVec f = base;
        put32(f, at, v);
        return f;
    };
    // Where the x and y streams start in base. Writing x + 1 or y + 1 into the field of the stream
    // before puts two offsets out of order.
    const std::uint32_t x = *ByteReader(base).u32le(24), y = *ByteReader(base).u32le(28);
    ByteVec bare(32, 0);
    put32(bare, 20, 32), put32(bare, 24, 32), put32(bare, 28, 32);
    // The x stream starts with a copy: there is nothing to copy from.
    const ByteVec bad_x = hus_packed(1, plain_stream({lit(0x80)}), plain_stream({copy(3, 1)}), plain_stream({lit(0)}));

    // Equal offsets are allowed and mean an empty stream, as with all three at 32 in a bare
    // header, or y at the file size. read_hus accepts both although no stitch results.
    const std::vector<HeaderCase> cases = {
        {"a valid file", base, true},
        {"31 bytes", ByteVec(31, 0), false},
        {"32 bytes with three empty streams", bare, true},
        {"S at the limit", with(4, 10'000'000), true},
        {"S above the limit", with(4, 10'000'001), false},
        {"command stream after the x stream", with(20, x + 1), false},
        {"x stream after the y stream", with(24, y + 1), false},
        {"y stream one past the end", with(28, static_cast<std::uint32_t>(base.size() + 1)), false},
        {"y stream empty at the very end", with(28, static_cast<std::uint32_t>(base.size())), true},
        {"an x stream that fails to decompress", bad_x, false},
    };
    for (const auto& hc : cases) {
        const auto d = read_hus(hc.file);
        EXPECT_EQ(d.has_value(), hc.ok) << hc.name;
        if (d) {
            EXPECT_EQ(d->format, "HUS") << hc.name;
        } else {
            // Bad sizes, offsets, S values and streams share one message, so a caller cannot tell
            // them apart by it.
            EXPECT_EQ(d.error(), "file HUS incompleto o non valido") << hc.name;
        }
    }
    testing_support::save_seed("hus", base);

    // Through the dispatcher, a file without stitches is refused like any other format.
    const auto none = decode_design(bare, "hus");
    // read_hus accepts the bare file in the table above; the refusal for lack of stitches is added
    // by decode_design, with its own message.
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "nel file HUS non ho trovato punti: forse e' rovinato o di un tipo diverso");
}

namespace {

// Entry i of commands, xs and ys together forms record i.
struct RecordCase {
    const char* name;
    ByteVec commands, xs, ys;
    std::optional<std::uint32_t> s;
    std::uint32_t stitches, jumps, changes, runs;
    std::int32_t last_x, last_y;  // last point of the last run, in 0.1 mm
};

}  // namespace

TEST(HusReader, StitchRecords) {
    // Command 0x80 sews, 0x81 jumps, 0x84 changes colour and 0x88 cuts. Moves are signed bytes
    // that add up: the jump case ends at 10 + 20 + 5 = 35. A colour change applies its move
    // without counting a jump (10 + 5 + 1 = 16), while a cut that moves counts one. With S = 1
    // each stream decodes two symbols before it exceeds S, so two of the four records remain and x
    // ends at 2.
    const std::vector<RecordCase> cases = {
        {"signed extremes, y negated", {0x80}, {0x80}, {0x7F}, {}, 1, 0, 0, 1, -128, -127},
        {"the other extremes", {0x80}, {0x7F}, {0x80}, {}, 1, 0, 0, 1, 127, 128},
        {"a jump starts a new run", {0x80, 0x81, 0x80}, {10, 20, 5}, {0, 0, 0}, {}, 2, 1, 0, 2, 35, 0},
        {"colour change with an uncounted move", {0x80, 0x84, 0x80}, {10, 5, 1}, {0, 0, 0}, {}, 2, 0, 1, 2, 16, 0},
        {"colour change in place", {0x80, 0x84, 0x80}, {10, 0, 1}, {0, 0, 0}, {}, 2, 0, 1, 2, 11, 0},
        {"cut without displacement", {0x80, 0x88, 0x80}, {10, 0, 1}, {0, 0, 0}, {}, 2, 0, 0, 2, 11, 0},
        {"cut after a jump", {0x80, 0x88, 0x80}, {10, 0, 1}, {0, 3, 0}, {}, 2, 1, 0, 2, 11, -3},
        {"an unknown command ends the design", {0x80, 0x82, 0x80}, {10, 1, 1}, {0, 0, 0}, {}, 1, 0, 0, 1, 10, 0},
        {"command 0 ends the design", {0x80, 0x00, 0x80}, {10, 1, 1}, {0, 0, 0}, {}, 1, 0, 0, 1, 10, 0},
        {"the shortest stream sets the record count", {0x80, 0x80, 0x80}, {1, 1}, {0, 0, 0}, {}, 2, 0, 0, 1, 2, 0},
        {"S caps each stream one symbol past it",
         {0x80, 0x80, 0x80, 0x80},
         {1, 1, 1, 1},
         {0, 0, 0, 0},
         1,
         2,
         0,
         0,
         1,
         2,
         0},
    };
    for (const auto& c : cases) {
        const ByteVec file = hus_file(c.commands, c.xs, c.ys, c.s);
        const auto d = read_hus(file);
        ASSERT_TRUE(d) << c.name;
        testing_support::save_seed("hus", file);
        EXPECT_EQ(d->stitches, c.stitches) << c.name;
        EXPECT_EQ(d->jumps, c.jumps) << c.name;
        EXPECT_EQ(d->colour_changes, c.changes) << c.name;
        std::uint32_t runs = 0;
        for (const auto& block : d->blocks) runs += static_cast<std::uint32_t>(block.size());
        EXPECT_EQ(runs, c.runs) << c.name;
        // Needs a last block with a run in it, which holds because each case sews at least one
        // stitch in its final block.
        const StitchPoint last = d->blocks.back().back().back();
        EXPECT_EQ(last, (StitchPoint{static_cast<float>(c.last_x) / 10.0f, static_cast<float>(c.last_y) / 10.0f}))
            << c.name;
    }
}
