// The strict reading every JSON file of the program goes through: nesting past the limit and
// a key given twice fail with their message; brackets inside texts do not count.

#include "util/strict_json.hpp"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

namespace tavolinex {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// `levels` containers one inside another, alternating objects and lists, around `inner`.
std::string nested(std::size_t levels, const std::string& inner = "1") {
    std::string open, close;
    for (std::size_t i = 0; i < levels; ++i) {
        open += i % 2 == 0 ? R"({"a": )" : "[";
        close.insert(0, i % 2 == 0 ? "}" : "]");
    }
    return open + inner + close;
}

std::string message_of(std::string_view text) {
    const auto parsed = parse_strict_json<json>(text);
    return parsed ? std::string() : parsed.error().message();
}

TEST(StrictJson, NestingIsTakenUpToTheLimitAndRefusedPastIt) {
    struct Case {
        std::string text;
        bool taken;
    };
    const std::string brackets_in_text = R"("[[{{\"[[{{\\")";
    const Case cases[] = {
        {nested(kDeepestJson), true},
        {nested(kDeepestJson + 1), false},
        {std::string(kDeepestJson, '[') + std::string(kDeepestJson, ']'), true},
        {std::string(kDeepestJson + 1, '[') + std::string(kDeepestJson + 1, ']'), false},
        {std::string(1'000'000, '['), false},  // a million levels, never closed
        // Brackets in texts, also after escaped quotes and backslashes, are no levels.
        {nested(kDeepestJson, brackets_in_text), true},
        {nested(kDeepestJson - 1, "[" + brackets_in_text + "]"), true},
        {nested(kDeepestJson, "[" + brackets_in_text + "]"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 120));
        const auto plain = parse_strict_json<json>(c.text);
        const auto ordered = parse_strict_json<ordered_json>(c.text);
        ASSERT_EQ(plain.has_value(), c.taken);
        ASSERT_EQ(ordered.has_value(), c.taken);
        if (c.taken) {
            EXPECT_EQ(*plain, json::parse(c.text));
            EXPECT_EQ(ordered->dump(), ordered_json::parse(c.text).dump());
        } else {
            EXPECT_EQ(plain.error().kind, JsonFault::Kind::TooDeep);
            EXPECT_EQ(ordered.error().kind, JsonFault::Kind::TooDeep);
        }
    }
    // The message points at the bracket that opens the level too many.
    EXPECT_EQ(message_of("{\n  \"a\": " + std::string(100, '[')),
              "JSON non valido alla riga 2, colonna 71: più di 64 livelli uno dentro l'altro");
}

TEST(StrictJson, EachFaultHasItsMessage) {
    struct Case {
        std::string text;
        JsonFault::Kind kind;
        std::string message;
    };
    const Case cases[] = {
        {R"({"a": 1, "b": {"c": [{"d": 1, "d": 2}]}})", JsonFault::Kind::RepeatedKey, "campo 'd' ripetuto"},
        // The same key in two objects is no repetition; a repeated one deep in a long list is.
        {"[" + std::string(R"({"a": 1},)") + R"({"a": 2}, {"b": 1, "b": 1}])", JsonFault::Kind::RepeatedKey,
         "campo 'b' ripetuto"},
        {"", JsonFault::Kind::Syntax, "JSON non valido alla riga 1, colonna 1"},
        {"{\n  \"iva\": 22,\n}", JsonFault::Kind::Syntax, "JSON non valido alla riga 3, colonna 1"},
        {"{} {}", JsonFault::Kind::Syntax, "JSON non valido alla riga 1, colonna 4"},
        {R"({"totale": 1e400})", JsonFault::Kind::NumberOutOfRange, "JSON non valido: numero fuori dall'intervallo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (const auto& fault :
             {parse_strict_json<json>(c.text).error(), parse_strict_json<ordered_json>(c.text).error()}) {
            EXPECT_EQ(fault.kind, c.kind);
            EXPECT_EQ(fault.message(), c.message);
        }
    }
}

TEST(StrictJson, TheOrderedTreeKeepsTheFilesOrderAndEveryValue) {
    const std::string text =
        R"({"z": [1, -2, 3.5, "t", true, null, {}, []], "a": {"y": 18446744073709551615}, "m": ""})";
    const auto ordered = parse_strict_json<ordered_json>(text);
    ASSERT_TRUE(ordered);
    EXPECT_EQ(ordered->dump(), ordered_json::parse(text).dump());
    EXPECT_EQ(ordered->begin().key(), "z");
    // A long list of objects, each member in its place.
    std::string list = "[";
    for (int i = 0; i < 20'000; ++i) list += (i ? "," : "") + std::string(R"({"n": )") + std::to_string(i) + "}";
    list += "]";
    const auto plain = parse_strict_json<json>(list);
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->size(), 20'000u);
    EXPECT_EQ((*plain)[19'999]["n"], 19'999);
}

}  // namespace
}  // namespace tavolinex
