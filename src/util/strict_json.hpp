#pragma once
// The one reading of JSON text that every reader of the program's files goes through. It is
// stricter than the library's: a key given twice in one object fails (the library keeps the
// last one silently), and so does text nested deeper than any file the program writes, before
// anything walks the tree: writing a tree back and comparing two trees recurse once per level.
// It throws nothing; the reason comes back as a value.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tavolinex {

// How many objects and lists the text may hold one inside another. The deepest file the
// program writes is the recovery file: file, quote, lines, line, threads, thread, colour, 7
// levels (the settings file has 4), so 64 leaves room for any later version and any hand
// edit. At 64 levels every recursive walk of the tree uses a few kilobytes of stack and a
// pretty-printed line is indented by 128 blanks at most; the library would take a million
// levels and a recursive walk over them would end the program.
inline constexpr std::size_t kDeepestJson = 64;

struct JsonFault {
    enum class Kind { Syntax, NumberOutOfRange, RepeatedKey, TooDeep, Unreadable };
    Kind kind = Kind::Syntax;
    std::size_t line = 0, column = 0;  // where reading stopped (1-based, column in bytes)
    std::string detail;                // the repeated key, or the library's words

    // "JSON non valido alla riga 3, colonna 1", "campo 'nome' ripetuto", ...
    std::string message() const;
};

// Parses the whole text as one JSON value. Made for nlohmann::json and nlohmann::ordered_json
// (the latter keeps the keys in the file's order, for a file written back with keys this
// version does not know).
template <class BasicJson>
[[nodiscard]] std::expected<BasicJson, JsonFault> parse_strict_json(std::string_view text);

}  // namespace tavolinex
