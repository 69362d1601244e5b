#include "util/strict_json.hpp"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace tavolinex {

namespace {

// Line and column (1-based, column in bytes) of a byte offset.
std::pair<std::size_t, std::size_t> line_and_column(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t last_nl = before.rfind('\n');
    const std::size_t column = last_nl == std::string_view::npos ? offset + 1 : offset - last_nl;
    return {line, column};
}

// The offset of the bracket that opens one level more than the limit, counting the brackets
// outside strings as the parser does; only looked for once the parser has stopped there.
std::size_t offset_past_deepest(std::string_view text) {
    std::size_t depth = 0;
    bool in_string = false, escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kDeepestJson) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return text.size();
}

// Builds the tree from the parser's events, as the library's own builder does, but with one
// lookup per key that also finds a repeated one, and no walk over an object's earlier members
// when a member ends (the library's builder with a callback makes one: a list of 60,000 empty
// objects took half a second). The parser itself keeps its nesting on the heap; this builder
// refuses a level past kDeepestJson before it is made.
template <class J>
class StrictTree {
public:
    using number_integer_t = typename J::number_integer_t;
    using number_unsigned_t = typename J::number_unsigned_t;
    using number_float_t = typename J::number_float_t;
    using string_t = typename J::string_t;
    using binary_t = typename J::binary_t;

    explicit StrictTree(J& root) : root_(root) { open_.reserve(16); }

    bool null() { return place(J(nullptr)), true; }
    bool boolean(bool b) { return place(J(b)), true; }
    bool number_integer(number_integer_t n) { return place(J(n)), true; }
    bool number_unsigned(number_unsigned_t n) { return place(J(n)), true; }
    bool number_float(number_float_t d, const string_t&) { return place(J(d)), true; }
    bool string(string_t& s) { return place(J(std::move(s))), true; }
    bool binary(binary_t&) { return false; }  // JSON text holds none

    bool start_object(std::size_t) { return open(J(J::value_t::object)); }
    bool start_array(std::size_t) { return open(J(J::value_t::array)); }
    bool end_object() { return open_.pop_back(), true; }
    bool end_array() { return open_.pop_back(), true; }

    bool key(string_t& k) {
        auto& members = *open_.back()->template get_ptr<typename J::object_t*>();
        auto [at, added] = members.emplace(k, J());
        if (!added) {
            fault_.kind = JsonFault::Kind::RepeatedKey;
            fault_.detail = k;
            return false;
        }
        slot_ = &at->second;
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
        // The parser counts from 1 and points at the last byte it read.
        fault_.kind = e.id == 406 ? JsonFault::Kind::NumberOutOfRange : JsonFault::Kind::Syntax;
        offset_ = position > 0 ? position - 1 : 0;
        return false;
    }

    // Why the parser stopped, located in `text`.
    JsonFault fault(std::string_view text) {
        if (too_deep_) {
            fault_.kind = JsonFault::Kind::TooDeep;
            offset_ = offset_past_deepest(text);
        }
        if (fault_.kind != JsonFault::Kind::RepeatedKey)
            std::tie(fault_.line, fault_.column) = line_and_column(text, offset_);
        return std::move(fault_);
    }

private:
    // A new value goes at the root, at the end of the open list, or under the key just read.
    J* place(J&& v) {
        if (open_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        J& parent = *open_.back();
        if (parent.is_array()) {
            auto& items = *parent.template get_ptr<typename J::array_t*>();
            items.push_back(std::move(v));
            return &items.back();
        }
        *slot_ = std::move(v);
        return slot_;
    }

    // Only the innermost open value ever grows, so the pointers to those around it stay good.
    bool open(J&& v) {
        if (open_.size() >= kDeepestJson) {
            too_deep_ = true;
            return false;
        }
        open_.push_back(place(std::move(v)));
        return true;
    }

    J& root_;
    std::vector<J*> open_;
    J* slot_ = nullptr;
    bool too_deep_ = false;
    std::size_t offset_ = 0;
    JsonFault fault_;
};

}  // namespace

std::string JsonFault::message() const {
    switch (kind) {
        case Kind::Syntax:
            return fmt::format("JSON non valido alla riga {}, colonna {}", line, column);
        case Kind::NumberOutOfRange:
            return "JSON non valido: numero fuori dall'intervallo";
        case Kind::RepeatedKey:
            return fmt::format("campo '{}' ripetuto", detail);
        case Kind::TooDeep:
            return fmt::format("JSON non valido alla riga {}, colonna {}: più di {} livelli uno dentro l'altro", line,
                               column, kDeepestJson);
        case Kind::Unreadable:
            return "lettura JSON non riuscita: " + detail;
    }
    return "JSON non valido";
}

template <class BasicJson>
std::expected<BasicJson, JsonFault> parse_strict_json(std::string_view text) {
    try {
        BasicJson root;
        StrictTree<BasicJson> tree(root);
        if (!BasicJson::sax_parse(text.begin(), text.end(), &tree)) return std::unexpected(tree.fault(text));
        return root;
    } catch (const std::exception& e) {
        // The parser reports through the builder; what is left is running out of memory.
        return std::unexpected(JsonFault{JsonFault::Kind::Unreadable, 0, 0, e.what()});
    }
}

template std::expected<nlohmann::json, JsonFault> parse_strict_json<nlohmann::json>(std::string_view);
template std::expected<nlohmann::ordered_json, JsonFault> parse_strict_json<nlohmann::ordered_json>(std::string_view);

}  // namespace tavolinex
