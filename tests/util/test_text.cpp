#include "util/text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavolinex {
namespace {

using namespace std::string_view_literals;

// A macro rather than a constant, because only literals can be pasted to their neighbours at
// compile time. Where a row ends in FFFD, the trailing ""sv gives the whole pasted literal its
// string_view suffix.
#define FFFD "\uFFFD"

TEST(TextUtf8, ValidityIsStrict) {
    struct Case {
        std::string_view bytes;
        bool valid;
    };
    // The sv suffix keeps the full length of each literal: "a\0b"sv has three bytes, while a view
    // built from a plain char pointer would stop after the a.
    const Case cases[] = {
        {""sv, true},
        {"a\0b"sv, true},
        {"Filo è già così"sv, true},
        {"\xF0\x9F\xA7\xB5"sv, true},   // U+1F9F5, four bytes
        {"\xF4\x8F\xBF\xBF"sv, true},   // U+10FFFF, the last scalar value
        {"\xEF\xBF\xBD"sv, true},       // U+FFFD itself
        {"\xC0\xAF"sv, false},          // overlong '/'
        {"\xE0\x80\xAF"sv, false},      // overlong '/', three bytes
        {"\xF0\x80\x80\xAF"sv, false},  // overlong '/', four bytes
        {"\xED\xA0\x80"sv, false},      // surrogate U+D800
        {"\xED\xBF\xBF"sv, false},      // surrogate U+DFFF
        {"\xF4\x90\x80\x80"sv, false},  // U+110000
        {"\xE2\x82"sv, false},          // truncated at the end
        {"\x80"sv, false},              // stray continuation byte
        {"Citt\xE0"sv, false},          // Latin-1 file name
        {"\xFF"sv, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << testing::PrintToString(std::string(c.bytes));
    }
}

// The number of replacement characters matters, not just their presence. After E0 the second byte
// must be A0 to BF, so in E0 80 AF the 80 ends the sequence at once: E0 is one error, then 80 and
// AF are stray continuation bytes, giving three.
TEST(TextUtf8, RepairReplacesEachMaximalSubpart) {
    struct Case {
        std::string_view bytes;
        std::string_view repaired;
    };
    // "a\xFF" and "b" are separate literals because a hex escape takes every hex digit that
    // follows, and b is one.
    const Case cases[] = {
        {"È così"sv, "È così"sv},
        {"Citt\xE0"sv, "Citt" FFFD ""sv},
        {"a\xFF"
         "b"sv,
         "a" FFFD "b"sv},
        // A prefix that could still have become a valid character is one error...
        {"\xE2\x82x"sv, FFFD "x"sv},
        {"\xF0\x9F\x98"sv, FFFD ""sv},
        // ...but a byte that rules out validity right away is an error of its own.
        {"\xC0\xAF"sv, FFFD FFFD ""sv},
        {"\xE0\x80\xAF"sv, FFFD FFFD FFFD ""sv},
        {"\xED\xA0\x80"sv, FFFD FFFD FFFD ""sv},
        {"\xF4\x90\x80\x80"sv, FFFD FFFD FFFD FFFD ""sv},
        {"\xF0\x9F\x98\x80\x80"sv, "\U0001F600" FFFD ""sv},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_repair(c.bytes), c.repaired) << testing::PrintToString(std::string(c.bytes));
    }
}

// Random bytes: whatever comes in, every function hands back valid UTF-8, and case mapping
// sees exactly what repair produces.
TEST(TextUtf8, ArbitraryBytesAlwaysComeOutValid) {
    // The fixed seed makes a failing round reproducible. Taking remainders of the raw generator
    // output, rather than using a standard distribution, keeps the inputs the same across standard
    // libraries.
    std::mt19937 rng(20240611);
    // Bias towards bytes that start or continue multi-byte sequences.
    const std::string_view alphabet = "aZ \xCE\xA3\x80\x9F\xA0\xBF\xC0\xC2\xE0\xED\xF0\xF4\xF5\xFF"sv;
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 11, so empty input and sequences cut off at the end both turn up.
        std::string bytes(rng() % 12, '\0');
        // The alphabet can also form valid characters: CE followed by A3 is a capital sigma, which
        // brings the context-dependent lowercasing into play.
        for (char& b : bytes) b = alphabet[rng() % alphabet.size()];
        const std::string repaired = utf8_repair(bytes);
        SCOPED_TRACE(testing::PrintToString(bytes));
        ASSERT_TRUE(is_valid_utf8(repaired));
        // This works in both directions: repair must leave valid text untouched and must change
        // anything invalid.
        ASSERT_EQ(repaired == bytes, is_valid_utf8(bytes));
        ASSERT_EQ(to_lower(bytes), to_lower(repaired));
        ASSERT_EQ(to_upper(bytes), to_upper(repaired));
        ASSERT_TRUE(is_valid_utf8(to_lower(bytes)));
    }
}

TEST(TextCase, FullMappings) {
    struct Case {
        std::string_view in;
        std::string_view lower;
        std::string_view upper;
    };
    // Results may differ in length from the input, so mapping cannot be done in place byte by
    // byte: one ß becomes SS, and İ lowers to i plus a combining dot. Nor are the mappings
    // inverses, as the Kelvin sign lowers to k but is its own upper case.
    const Case cases[] = {
        {"Punto Croce 2.DST", "punto croce 2.dst", "PUNTO CROCE 2.DST"},
        {"È già Àncora", "è già àncora", "È GIÀ ÀNCORA"},
        {"Łódź", "łódź", "ŁÓDŹ"},  // alternating upper/lower pairs of Latin Extended-A
        {"Вышивка", "вышивка", "ВЫШИВКА"},
        {"Straße", "straße", "STRASSE"},
        {"İstanbul", "i\u0307stanbul", "İSTANBUL"},
        {"\u212Aelvin", "kelvin", "\u212AELVIN"},    // Kelvin sign lowers to ASCII k
        {"\uFB01lo", "\uFB01lo", "FILO"},            // ligature fi
        {"\u0390", "\u0390", "\u0399\u0308\u0301"},  // one code point becomes three
        {"\u01C5", "\u01C6", "\u01C4"},              // title-case digraph Dž
        {"\U00010400", "\U00010428", "\U00010400"},  // four-byte Deseret letter
        {"ABC\xFF", "abc" FFFD, "ABC" FFFD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.in)));
        EXPECT_EQ(to_lower(c.in), c.lower);
        EXPECT_EQ(to_upper(c.in), c.upper);
    }
}

// A capital sigma lowers to ς when a cased letter precedes it and none follows, looking past
// case-ignorable characters both ways; otherwise it becomes σ. In ΑΣΣ the first sigma has another
// after it and gives σ, while the second ends the word and gives ς.
TEST(TextCase, FinalSigma) {
    struct Case {
        std::string_view in;
        std::string_view lower;
    };
    const Case cases[] = {
        {"ΟΔΟΣ", "οδος"},      {"ΟΔΟΣ ΠΕΖΩΝ", "οδος πεζων"},
        {"ΣΑΣ", "σας"},        {"ΑΣΣ", "ασς"},
        {"ΑΣΑ", "ασα"},        {"Σ", "σ"},                // nothing cased before it
        {"1Σ", "1σ"},          {"AΣ", "aς"},              // any cased letter counts, Latin too
        {"Α.Σ", "α.ς"},                                   // case-ignorable punctuation is skipped backwards...
        {"ΑΣ'", "ας'"},                                   // ...and forwards
        {"ΑΣ'Α", "ασ'α"},      {"ΑΣ\u0301", "ας\u0301"},  // combining mark
        {"ΑΣ\xFF", "ας" FFFD},                            // a repaired byte is not a letter
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_lower(c.in), c.lower) << c.in;
    }
}

TEST(TextTrim, StripsUnicodeWhiteSpaceOnly) {
    struct Case {
        std::string_view in;
        std::string_view trimmed;
    };
    // White space is recognised as whole encoded characters, not single bytes. U+0085 is C2 85 in
    // UTF-8, so a lone 85 must survive.
    const Case cases[] = {
        {""sv, ""sv},
        {" \t\r\n"sv, ""sv},
        {"  \tnome\r\n"sv, "nome"sv},
        {"\u3000名前\u3000"sv, "名前"sv},
        {"\u00A0a b\u2029"sv, "a b"sv},
        {"a\u0085"sv, "a"sv},
        {"\u200Bx\u200B"sv, "\u200Bx\u200B"sv},  // zero-width space is not white space
        {"\x85"
         "a"sv,
         "\x85"
         "a"sv},                          // a bare 0x85 byte is not NEL
        {" a\xE3\x80"sv, "a\xE3\x80"sv},  // truncated U+3000 stays
    };
    for (const auto& c : cases) {
        const std::string_view got = trim(c.in);
        EXPECT_EQ(got, c.trimmed) << testing::PrintToString(std::string(c.in));
        // A non-empty result must be a view into the caller's own bytes, not a copy. For an empty
        // result the pointer is left unconstrained.
        if (!got.empty()) {
            EXPECT_GE(got.data(), c.in.data());
            EXPECT_LE(got.data() + got.size(), c.in.data() + c.in.size());
        }
    }
}

TEST(TextNumbers, WholeDecimalTextsWithinTheirLimit) {
    constexpr std::uint64_t u32 = 4294967295u;
    constexpr std::uint64_t u64 = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::string_view text;
        std::uint64_t max;
        PlusSign plus;
        std::optional<std::uint64_t> value;
    };
    // The limit has to be tested before the arithmetic can wrap: 18446744073709551616 is 2^64 and
    // would come out as 0. With "7" and a limit of 5, computing max minus digit in unsigned
    // arithmetic would itself wrap and let the 7 through.
    const Case cases[] = {
        {"0"sv, u32, PlusSign::Refused, 0},
        {"007"sv, u32, PlusSign::Refused, 7},
        {"+5"sv, u32, PlusSign::Refused, std::nullopt},
        {"+5"sv, u32, PlusSign::Allowed, 5},
        {"++5"sv, u32, PlusSign::Allowed, std::nullopt},
        {"+"sv, u32, PlusSign::Allowed, std::nullopt},
        {""sv, u32, PlusSign::Allowed, std::nullopt},
        {"-1"sv, u32, PlusSign::Allowed, std::nullopt},
        {" 1"sv, u32, PlusSign::Refused, std::nullopt},
        {"1 "sv, u32, PlusSign::Refused, std::nullopt},
        {"12a"sv, u32, PlusSign::Refused, std::nullopt},
        {"\xEF\xBC\x91"sv, u32, PlusSign::Refused, std::nullopt},  // a full-width digit one
        {"4294967295"sv, u32, PlusSign::Refused, u32},
        {"4294967296"sv, u32, PlusSign::Refused, std::nullopt},
        {"18446744073709551615"sv, u64, PlusSign::Refused, u64},
        {"18446744073709551616"sv, u64, PlusSign::Refused, std::nullopt},
        {"99999999999999999999999"sv, u64, PlusSign::Refused, std::nullopt},
        {"5"sv, 5, PlusSign::Refused, 5},
        {"7"sv, 5, PlusSign::Refused, std::nullopt},  // a digit above a small limit
        {"0"sv, 0, PlusSign::Refused, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_decimal(c.text, c.max, c.plus), c.value) << c.text << " max " << c.max;
    EXPECT_EQ(parse_u32("+4294967295", PlusSign::Allowed), std::optional<std::uint32_t>(4294967295u));
    // One above the 32-bit maximum must be refused, not narrowed to 0.
    EXPECT_EQ(parse_u32("4294967296"), std::nullopt);
}

// The leading group takes what is left after groups of three, and a length divisible by three gets
// no leading dot. The 20-digit case leaves 2 digits in front of six full groups.
TEST(TextNumbers, ThousandsAreGroupedFromTheRight) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {""sv, ""sv},
        {"0"sv, "0"sv},
        {"999"sv, "999"sv},
        {"1000"sv, "1.000"sv},
        {"123456"sv, "123.456"sv},
        {"1234567"sv, "1.234.567"sv},
        {"18446744073709551615"sv, "18.446.744.073.709.551.615"sv},
    };
    for (const auto& [digits, grouped] : cases) EXPECT_EQ(group_thousands(digits), grouped) << digits;
}

// Empty parts still count: "a", "" and "b" are three parts and so need two separators.
TEST(TextJoinReplace, JoinPutsTheSeparatorOnlyBetweenParts) {
    EXPECT_EQ(join(std::vector<std::string>{}, ", "), "");
    EXPECT_EQ(join(std::vector<std::string>{"a"}, ", "), "a");
    EXPECT_EQ(join(std::vector<std::string>{"a", "", "b"}, ", "), "a, , b");
    EXPECT_EQ(join(std::vector<std::string_view>{"Madeira"sv, "Polyneon"sv}, " "), "Madeira Polyneon");
}

// The search must resume after the inserted text. Replacing a with aa in "aaa" gives six letters;
// rescanning the output would find a new a each time and never finish. An empty search string
// leaves the text unchanged.
TEST(TextJoinReplace, ReplaceAllDoesNotSearchWhatItWrote) {
    struct Case {
        std::string text;
        std::string_view from, to;
        std::string result;
    };
    const Case cases[] = {
        {"/a/QUARNEVO_DATI/PDF;QUARNEVO_DATI", "QUARNEVO_DATI"sv, "TAVOLINEX_DATI"sv,
         "/a/TAVOLINEX_DATI/PDF;TAVOLINEX_DATI"},
        {"aaa", "a"sv, "aa"sv, "aaaaaa"},
        {"abab", "ab"sv, ""sv, ""},
        {"abc", ""sv, "x"sv, "abc"},
        {"abc", "z"sv, "x"sv, "abc"},
    };
    // Each case is copied because replace_all edits its first argument in place and the table is
    // const.
    for (auto c : cases) {
        replace_all(c.text, c.from, c.to);
        EXPECT_EQ(c.text, c.result) << c.from;
    }
}

}  // namespace
}  // namespace tavolinex

// One unit per byte: the cut is seen exactly, and it never splits a character.
TEST(FitToWidth, CutsWholeCharactersAndAddsTheEllipsis) {
    const auto bytes = [](std::string_view t) { return static_cast<float>(t.size()); };
    struct Case {
        std::string_view text;
        float width;
        std::string_view ellipsis;
        std::string_view expected;
    };
    const Case cases[] = {
        {"Pizzeria", 8, "...", "Pizzeria"},       // fits: untouched
        {"Pizzeria", 7, "...", "Pizz..."},        // cut to fit with the dots
        {"caffè lungo", 8, "...", "caff..."},     // "è" is two bytes: never half of it
        {"caffè lungo", 9, "…", "caffè…"},        // the one-character ellipsis
        {"Pizzeria", 2, "...", "..."},            // nothing fits: the ellipsis alone
    };
    for (const Case& c : cases)
        EXPECT_EQ(tavolinex::fit_to_width(c.text, c.width, bytes, c.ellipsis), c.expected) << c.text << " in " << c.width;
}
