/*
 * Parses JSON text into a tree, reads typed values out of its objects, and writes trees back as
 * text. An ObjectReader joins one object with its path; its constructor makes sure there is an
 * object, and its read overloads check kind and range before handing a value over. Reading faults
 * are thrown as ReadError with the field and its place, while parse_strict and dump return theirs
 * as the error of a std::expected.
 */
#include "costing/json/json_read.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "util/strict_json.hpp"

namespace tavolinex::jsonio {

std::expected<Json, std::string> parse_strict(std::string_view text) {
    auto parsed = parse_strict_json<Json>(text);
    if (!parsed) return std::unexpected(parsed.error().message());
    return std::move(*parsed);
}

namespace {

// The path of the first number that is not finite, in writing order; nothing when all are.
bool find_non_finite(const OJson& j, std::string& path) {
    // At this point path already names the value being tested. Integers cannot be infinite and end
    // in the false below.
    if (j.is_number_float()) return !std::isfinite(j.get<double>());
    if (j.is_object()) {
        // One string is shared by the whole walk and cut back after each child. On a hit it is
        // left uncut, so the caller finds for example "righe[0].prezzo_capo" in it.
        const std::size_t length = path.size();
        for (const auto& [key, value] : j.items()) {
            if (!path.empty()) path += '.';
            path += key;
            if (find_non_finite(value, path)) return true;
            path.resize(length);
        }
    } else if (j.is_array()) {
        const std::size_t length = path.size();
        for (std::size_t i = 0; i < j.size(); ++i) {
            path += fmt::format("[{}]", i);
            if (find_non_finite(j[i], path)) return true;
            path.resize(length);
        }
    }
    return false;
}

}  // namespace

std::expected<std::string, std::string> dump(const OJson& j) {
    // Checked beforehand because the library writes NaN and infinity as null, which would lose the
    // value without a word and could not be read back as a number.
    if (std::string field; find_non_finite(j, field))
        return std::unexpected(fmt::format("numero non valido in {}", field));
    // Indents by two, leaves non-ASCII characters as they are, and puts the replacement character
    // for invalid UTF-8 instead of throwing.
    return j.dump(2, ' ', false, OJson::error_handler_t::replace);
}

// The checks use where_, because the parameter where has been moved from by then.
ObjectReader::ObjectReader(const Json& j, std::string where) : obj_(j), where_(std::move(where)) {
    if (obj_.is_object()) return;
    if (where_.empty()) throw ReadError{"il testo JSON non contiene un oggetto"};
    throw ReadError{fmt::format("campo '{}': atteso un oggetto", where_)};
}

// Null means the key is absent; a key whose value is JSON null still gives a pointer.
const Json* ObjectReader::find(const char* key) const {
    const auto it = obj_.find(key);
    return it == obj_.end() ? nullptr : &*it;
}

// With where_ "listino" and key "iva" this gives "listino.iva"; at the root it is just "iva",
// without a leading dot.
std::string ObjectReader::child(const char* key) const {
    return where_.empty() ? key : where_ + "." + key;
}

std::string ObjectReader::element(const char* key, std::size_t index) const {
    return fmt::format("{}[{}]", child(key), index);
}

// Throws on both paths, and the read overloads depend on that: they carry on after a check without
// a return.
void ObjectReader::fail(const char* key, std::string_view what) const {
    if (where_.empty()) throw ReadError{fmt::format("campo '{}': {}", key, what)};
    throw ReadError{fmt::format("campo '{}': {} (in {})", key, what, where_)};
}

void ObjectReader::fail_missing(const char* key) const {
    if (where_.empty()) throw ReadError{fmt::format("campo '{}' mancante", key)};
    throw ReadError{fmt::format("campo '{}' mancante (in {})", key, where_)};
}

void ObjectReader::read(const Json& v, const char* key, double& out) const {
    // Integer literals are floats too (7 reads as 7.0); the parser already refuses numbers
    // too large for a double, so every float here is finite.
    if (v.is_number_float()) {
        out = v.get<double>();
    } else if (v.is_number_unsigned()) {
        // Has to be tested before is_number_integer, which also holds for unsigned values; those
        // above the signed 64-bit range would come out negative there.
        out = static_cast<double>(v.get<std::uint64_t>());
    } else if (v.is_number_integer()) {
        out = static_cast<double>(v.get<std::int64_t>());
    } else {
        fail(key, "atteso un numero");
    }
}

namespace {

// A count is an integer literal within range. A float literal (5.0, 1e3) is not a count even
// when whole; -0 is the integer zero.
bool read_count(const Json& v, std::uint64_t max, std::uint64_t& out) {
    if (v.is_number_unsigned()) {
        out = v.get<std::uint64_t>();
        return out <= max;
    }
    if (v.is_number_integer() && v.get<std::int64_t>() == 0) {
        out = 0;
        return true;
    }
    return false;
}

}  // namespace

void ObjectReader::read(const Json& v, const char* key, std::uint32_t& out) const {
    std::uint64_t n = 0;
    if (!read_count(v, std::numeric_limits<std::uint32_t>::max(), n))
        fail(key, "atteso un numero intero da 0 a 4294967295");
    // Reached only with n within 32 bits, so the cast loses nothing.
    out = static_cast<std::uint32_t>(n);
}

void ObjectReader::read(const Json& v, const char* key, std::uint64_t& out) const {
    // The maximum is the type's own, so only the kind of value can fail: -1, 5.0 or a text.
    if (!read_count(v, std::numeric_limits<std::uint64_t>::max(), out))
        fail(key, "atteso un numero intero da 0 a 18446744073709551615");
}

void ObjectReader::read(const Json& v, const char* key, bool& out) const {
    if (!v.is_boolean()) fail(key, "atteso true o false");
    out = v.get<bool>();
}

void ObjectReader::read(const Json& v, const char* key, std::string& out) const {
    if (!v.is_string()) fail(key, "atteso un testo");
    out = v.get_ref<const std::string&>();
}

void ObjectReader::read(const Json& v, const char* key, std::vector<std::string>& out) const {
    if (!v.is_array()) fail(key, "attesa una lista di testi");
    // Collected apart and moved over at the end, so a wrong element leaves out as it was.
    std::vector<std::string> items;
    items.reserve(v.size());
    for (const auto& e : v) {
        if (!e.is_string()) fail(key, "attesa una lista di testi");
        items.push_back(e.get_ref<const std::string&>());
    }
    out = std::move(items);
}

void ObjectReader::read(const Json& v, const char* key, std::array<std::uint8_t, 3>& out) const {
    constexpr std::string_view what = "attesi tre numeri interi da 0 a 255";
    // The size is settled before the loop because indexing a const JSON array past its end is
    // undefined.
    if (!v.is_array() || v.size() != 3) fail(key, what);
    std::array<std::uint8_t, 3> rgb{};
    for (std::size_t i = 0; i < 3; ++i) {
        std::uint64_t n = 0;
        if (!read_count(v[i], 255, n)) fail(key, what);
        rgb[i] = static_cast<std::uint8_t>(n);
    }
    out = rgb;
}

}  // namespace tavolinex::jsonio
