#pragma once
// Shared pieces of the JSON forms of the costing records: a strict parser (repeated keys
// fail), typed field readers with Italian messages, and the writer's output settings.
// Internal to the costing JSON files; callers use listino.hpp and preventivo.hpp.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "costing/listino.hpp"
#include "costing/preventivo.hpp"
#include "designs/ricamo.hpp"

namespace tavolinex::jsonio {

using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;

// A read stops at the first bad value; this unwinds to the public function, which turns it
// into its Italian message. It never leaves the costing JSON files.
struct ReadError {
    std::string message;
};

// Parses the whole text as one JSON value through the program's strict reading
// (util/strict_json): fails with its message on invalid JSON, on a key given twice in one
// object and on text nested deeper than any file the program writes. Throws nothing.
[[nodiscard]] std::expected<Json, std::string> parse_strict(std::string_view text);

// Pretty text of a written record: two-space indentation, invalid UTF-8 replaced by U+FFFD
// (texts from outside, such as file names, may hold it), no trailing line end. JSON has no
// NaN or infinity (the library would write null, which no reader takes back): such a number
// fails the write with "numero non valido in {field}", the field named by its path
// ("listino.sconti[2].sconto").
[[nodiscard]] std::expected<std::string, std::string> dump(const OJson& j);

// Runs a record reader on parsed text, turning read errors and library exceptions into the
// message of a failed read.
template <class T, class F>
[[nodiscard]] std::expected<T, std::string> read_text(std::string_view text, F&& reader) {
    try {
        auto parsed = parse_strict(text);
        if (!parsed) return std::unexpected(std::move(parsed.error()));
        return reader(*parsed);
    } catch (const ReadError& e) {
        return std::unexpected(e.message);
    } catch (const std::exception& e) {
        return std::unexpected(std::string("lettura JSON non riuscita: ") + e.what());
    }
}

// One JSON object being read into a record. `where` locates the object in the file for the
// messages ("listino.sconti[2]"); it is empty at the top level.
class ObjectReader {
public:
    ObjectReader(const Json& j, std::string where);

    // The value of a key, or nullptr when the key is missing.
    const Json* find(const char* key) const;

    // Optional keys leave `out` at its start value when missing.
    template <class T>
    void optional(const char* key, T& out) const {
        if (const Json* v = find(key)) read(*v, key, out);
    }
    // Required keys fail the read when missing.
    template <class T>
    void required(const char* key, T& out) const {
        const Json* v = find(key);
        if (!v) fail_missing(key);
        read(*v, key, out);
    }

    // Location of a nested value, for the readers of nested records.
    std::string child(const char* key) const;
    std::string element(const char* key, std::size_t index) const;

    [[noreturn]] void fail(const char* key, std::string_view what) const;
    [[noreturn]] void fail_missing(const char* key) const;

private:
    void read(const Json& v, const char* key, double& out) const;
    void read(const Json& v, const char* key, std::uint32_t& out) const;
    void read(const Json& v, const char* key, std::uint64_t& out) const;
    void read(const Json& v, const char* key, bool& out) const;
    void read(const Json& v, const char* key, std::string& out) const;
    void read(const Json& v, const char* key, std::vector<std::string>& out) const;
    void read(const Json& v, const char* key, std::array<std::uint8_t, 3>& out) const;

    const Json& obj_;
    std::string where_;
};

// The elements of a list field, each read by `element_reader(json, where)`.
template <class T, class F>
void read_list(const ObjectReader& r, const char* key, std::vector<T>& out, F&& element_reader) {
    const Json* v = r.find(key);
    if (!v) return;
    if (!v->is_array()) r.fail(key, "attesa una lista");
    std::vector<T> items;
    items.reserve(v->size());
    for (std::size_t i = 0; i < v->size(); ++i) items.push_back(element_reader((*v)[i], r.element(key, i)));
    out = std::move(items);
}

// An enumeration: its exact text, or an object whose only key is that text with the value
// null. `names` lists the texts in the order of the enumeration's values.
template <class E, std::size_t N>
void read_enum(const ObjectReader& r, const char* key, E& out, const std::array<std::string_view, N>& names) {
    const Json* v = r.find(key);
    if (!v) return;
    const std::string* text = nullptr;
    if (v->is_string()) {
        text = v->get_ptr<const std::string*>();
    } else if (v->is_object() && v->size() == 1 && v->begin().value().is_null()) {
        text = &v->begin().key();
    }
    if (text) {
        for (std::size_t i = 0; i < N; ++i)
            if (*text == names[i]) {
                out = static_cast<E>(i);
                return;
            }
    }
    std::string allowed;
    for (std::size_t i = 0; i < N; ++i) (allowed += i ? ", " : "") += names[i];
    r.fail(key, "atteso uno tra " + allowed);
}

// Record forms shared by the two costing JSON files.
OJson filo_to_ojson(const Filo& f);
Filo read_filo(const Json& j, const std::string& where);
OJson listino_to_ojson(const Listino& l);
Listino read_listino(const Json& j, const std::string& where);

// A quote file is read twice over at most: first by the quick reader, which builds the record
// straight from the parser's events and gives nothing for any text it does not take as the
// writer would have written it; then, for those, by the complete reader through a JSON tree,
// which has every message. Both give the same record for every text the quick one takes.
std::optional<Preventivo> quick_preventivo(std::string_view text, const std::string& today_iso);
std::expected<Preventivo, std::string> complete_preventivo(std::string_view text, const std::string& today_iso);

}  // namespace tavolinex::jsonio
