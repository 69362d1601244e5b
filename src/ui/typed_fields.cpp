// The number fields' texts: what they show and how typed text becomes a value.

#include "ui/typed_fields.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "costing/calcolo.hpp"
#include "ui/quote_editor.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

double round_to(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// A whole number with an optional sign, its thousands grouped by full stops or not at all:
// "12000", "12.000", "+3"; "12.5" is refused, being no whole number.
std::optional<double> read_count(std::string_view s) {
    bool negative = false;
    if (s.starts_with('+') || s.starts_with('-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Groups between full stops: the first of one to three digits, every other of three.
    std::string digits;
    std::size_t groups = 0;
    for (std::size_t begin = 0; begin <= s.size();) {
        const std::size_t stop = std::min(s.find('.', begin), s.size());
        const std::string_view group = s.substr(begin, stop - begin);
        const bool last = stop == s.size();
        if (group.empty() || (groups > 0 && group.size() != 3) || (groups == 0 && !last && group.size() > 3))
            return std::nullopt;
        for (char c : group)
            if (c < '0' || c > '9') return std::nullopt;
        digits += group;
        ++groups;
        begin = stop + 1;
    }
    // Beyond any range a field has: kept as a large number, then brought inside the range.
    const auto value = parse_decimal(digits.size() > 15 ? std::string_view("999999999999999") : digits,
                                     999999999999999ULL);
    if (!value) return std::nullopt;
    return negative ? -static_cast<double>(*value) : static_cast<double>(*value);
}

// A decimal number with a comma or a full stop before the decimals: "22,5", "22.5", "-1".
std::optional<double> read_number(std::string_view s, std::string_view suffix) {
    const std::string_view unit = trim(suffix);
    if (!unit.empty() && s.ends_with(unit)) s = trim(s.substr(0, s.size() - unit.size()));
    std::string text(s);
    for (char& c : text)
        if (c == ',') c = '.';
    std::string_view v = text;
    if (v.starts_with('+') && v.size() > 1 && v[1] != '-' && v[1] != '+') v.remove_prefix(1);
    if (v.empty()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

std::string field_text(const FieldFormat& format, double value) {
    switch (format.kind) {
        case FieldKind::Euro:
            return "€ " + format_euro(value);
        case FieldKind::Count:
            return fmt::format("{:.0f}", value);
        case FieldKind::Number:
            break;
    }
    return fmt::format("{:.{}f}{}", value, format.decimals, format.suffix);
}

FieldReading read_field_text(const FieldFormat& format, std::string_view typed, double old_value) {
    const std::string_view text = trim(typed);
    std::optional<double> value;
    switch (format.kind) {
        case FieldKind::Euro:
            value = parse_money_text(text);
            if (value) value = round_cents(*value);
            break;
        case FieldKind::Count:
            value = read_count(text);
            break;
        case FieldKind::Number:
            value = read_number(text, format.suffix);
            if (value) value = round_to(*value, format.decimals);
            break;
    }
    FieldReading out;
    if (!value) {
        out.is_error = true;
        const std::string kept = field_text(format, old_value);
        if (text.empty())
            out.message = fmt::format("Il campo è vuoto: resta {}.", kept);
        else if (format.kind == FieldKind::Euro)
            out.message = fmt::format("«{}» non è un importo: resta {}.", text, kept);
        else if (format.kind == FieldKind::Count)
            out.message = fmt::format("«{}» non è un numero intero: resta {}.", text, kept);
        else
            out.message = fmt::format("«{}» non è un numero: resta {}.", text, kept);
        return out;
    }
    double v = *value == 0 ? 0.0 : *value;  // no negative zero
    if (v < format.lo || v > format.hi) {
        v = v < format.lo ? format.lo : format.hi;
        out.message = fmt::format("Il valore va da {} a {}: messo {}.", field_text(format, format.lo),
                                  field_text(format, format.hi), field_text(format, v));
    }
    out.value = v;
    return out;
}

}  // namespace tavolinex
