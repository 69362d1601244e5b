// The number fields' texts: what they show and how typed text becomes a value.

#include "ui/screens/fields.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "costing/calcolo.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

// Converts between a field's number and its text, in both directions. read_field_text trims what
// was typed, picks a reader by the field's kind, rounds, brings the result inside the range and
// words the message; field_text writes values for the field and for those messages. Money and
// decimal numbers share read_typed_number, which settles what points and commas mean and flags a
// reading that could be meant otherwise. Counts have a stricter reader of their own.
constexpr std::string_view kEuro = "\xE2\x82\xAC";

// Halves go away from zero: 1.236 with 2 decimals becomes 123.6, then 124, then 1.24.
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
    // The bound includes s.size() so that an empty text, or the end after a last full stop as in
    // "12.", gives one empty group and is refused.
    for (std::size_t begin = 0; begin <= s.size();) {
        const std::size_t stop = std::min(s.find('.', begin), s.size());
        const std::string_view group = s.substr(begin, stop - begin);
        const bool last = stop == s.size();
        // A lone group may have any length, so "12000" passes, but "1234.567" is refused because
        // its first group is too long to be followed by another.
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

// A decimal number after its unit, if typed ("22,5 %").
std::optional<TypedNumber> read_number(std::string_view s, std::string_view suffix) {
    const std::string_view unit = trim(suffix);
    // The unit is compared without its surrounding spaces, so with the suffix " %" both "22,5%"
    // and "22,5 %" leave "22,5".
    if (!unit.empty() && s.ends_with(unit)) s = trim(s.substr(0, s.size() - unit.size()));
    return read_typed_number(s);
}

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "1.234", "12.345.678": a first group of one to three digits that does not start with 0, then
// groups of exactly three, joined by points.
bool in_thousands_groups(std::string_view s) {
    constexpr auto npos = std::string_view::npos;
    std::size_t stop = s.find('.');
    if (stop == npos) return false;
    const std::string_view head = s.substr(0, stop);
    // all_digits also refuses an empty head, as in ".234", and must come before front() is read.
    // The leading 0 is refused so that "0.805" stays a decimal number.
    if (head.size() > 3 || !all_digits(head) || head.front() == '0') return false;
    for (std::size_t begin = stop + 1;; begin = stop + 1) {
        stop = s.find('.', begin);
        const std::string_view group = s.substr(begin, stop == npos ? npos : stop - begin);
        if (group.size() != 3 || !all_digits(group)) return false;
        if (stop == npos) return true;
    }
}

void append_without_points(std::string& out, std::string_view s) {
    for (char c : s)
        if (c != '.') out.push_back(c);
}

}  // namespace

// Rewrites the text into one plain form for from_chars. With a comma, points can only group
// thousands: "1.234,50" becomes "1234.50". Without one, "1.234" is read as 1234 and "9.50" as 9.5.
// The flag ambiguous marks the readings where the point could have been meant the other way.
std::optional<TypedNumber> read_typed_number(std::string_view s, bool with_exponent) {
    constexpr auto npos = std::string_view::npos;
    bool negative = false;
    if (s.starts_with('+') || s.starts_with('-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Refuses a second sign here, since "+-5" would otherwise reach from_chars as "-5" and be
    // read.
    if (s.empty() || s.starts_with('+') || s.starts_with('-')) return std::nullopt;
    // The number with '.' before its decimals and nothing between its thousands.
    std::string plain = negative ? "-" : "";
    bool ambiguous = false;
    const std::size_t comma = s.find(','), first_point = s.find('.'), last_point = s.rfind('.');
    if (comma != npos) {
        const std::string_view whole = s.substr(0, comma), decimals = s.substr(comma + 1);
        if (decimals.find_first_of(".,") != npos) return std::nullopt;
        // Points before the comma must form proper groups, so "12.34,5" is refused, while "1234,5"
        // without points is fine.
        if (first_point != npos && !in_thousands_groups(whole)) return std::nullopt;
        append_without_points(plain, whole);
        plain += '.';
        plain += decimals;
    } else if (first_point == npos) {
        plain += s;
    } else if (in_thousands_groups(s)) {
        append_without_points(plain, s);
        // Only a single point leaves a doubt: "1.234" may have been meant as 1,234, but
        // "1.234.567" can only be thousands.
        ambiguous = first_point == last_point;
    } else if (first_point == last_point) {
        plain += s;  // the decimal point: "9.50", "0.805"
    } else {
        const std::string_view whole = s.substr(0, last_point), decimals = s.substr(last_point + 1);
        // "1.234.50" is read as 1234.50, its last point taken for the decimal one. More than two
        // digits after it, or none, is refused, because the groups then make no sense.
        if (decimals.size() > 2 || !all_digits(decimals) || !in_thousands_groups(whole)) return std::nullopt;
        append_without_points(plain, whole);
        plain += '.';
        plain += decimals;
        ambiguous = true;
    }
    double value = 0;
    const char* end = plain.data() + plain.size();
    const auto [stop, ec] = std::from_chars(plain.data(), end, value,
                                            with_exponent ? std::chars_format::general : std::chars_format::fixed);
    // The whole text must be used up, which refuses "12abc", and the finite check refuses "inf"
    // and "nan", which from_chars accepts.
    if (ec != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return TypedNumber{value, ambiguous};
}

std::optional<TypedNumber> read_money_text(std::string_view typed) {
    std::string_view rest = trim(typed);
    // The euro sign is taken off only at the front, before the number's sign: "€ -5" is read, "-€
    // 5" is not.
    while (rest.starts_with(kEuro)) {
        rest.remove_prefix(kEuro.size());
        rest = trim(rest);
    }
    return read_typed_number(rest, true);
}

std::string decimal_text(double value, int max_decimals) {
    std::string s = fmt::format("{:.{}f}", value, max_decimals);
    // Zeros are stripped only behind a decimal point; with max_decimals 0 the text "100" would
    // otherwise shrink to "1".
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A small negative such as -0.001 with 2 decimals is printed "-0.00" and stripped to "-0".
    if (s == "-0") return "0";
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

std::string field_text(const FieldFormat& format, double value) {
    switch (format.kind) {
        case FieldKind::Euro:
            return "€ " + format_euro(value);
        case FieldKind::Count:
            return fmt::format("{:.0f}", value);
        case FieldKind::Number:
            break;
    }
    // With 1 decimal and the suffix " %", 22.5 gives "22,5 %", a text that read_number takes back.
    std::string number = fmt::format("{:.{}f}", value, format.decimals);
    std::replace(number.begin(), number.end(), '.', ',');
    return number + std::string(format.suffix);
}

FieldReading read_field_text(const FieldFormat& format, std::string_view typed, double old_value) {
    const std::string_view text = trim(typed);
    std::optional<double> value;
    bool ambiguous = false;
    switch (format.kind) {
        case FieldKind::Euro:
            if (const auto n = read_money_text(text)) {
                value = round_cents(n->value);
                ambiguous = n->ambiguous;
            }
            break;
        case FieldKind::Count:
            value = read_count(text);
            break;
        case FieldKind::Number:
            if (const auto n = read_number(text, format.suffix)) {
                // Rounding comes before the range check: with 1 decimal and a limit of 100, 100.04
                // becomes 100 and is accepted without a message.
                value = round_to(n->value, format.decimals);
                ambiguous = n->ambiguous;
            }
            break;
    }
    FieldReading out;
    if (!value) {
        // Set only for text that cannot be read. A value moved to a limit or an ambiguous one is
        // still taken, with a message.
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
    // Rounding can leave -0.0, as from "-0,001" with 2 decimals, which would be shown with a
    // minus.
    const double read = *value == 0 ? 0.0 : *value;  // no negative zero
    // The reading is kept apart from the clamped value so the message can name both: in a field
    // from 0 to 100, "1.234" is read as 1234 and 100 is put in.
    double v = read;
    if (v < format.lo || v > format.hi) {
        v = v < format.lo ? format.lo : format.hi;
        const std::string lo = field_text(format, format.lo), hi = field_text(format, format.hi);
        if (ambiguous)
            out.message = fmt::format("Letto come {}: il valore va da {} a {}, messo {}.", field_text(format, read), lo,
                                      hi, field_text(format, v));
        else
            out.message = fmt::format("Il valore va da {} a {}: messo {}.", lo, hi, field_text(format, v));
    } else if (ambiguous) {
        out.message = fmt::format("Letto come {} (per i decimali usa la virgola).", field_text(format, v));
    }
    out.value = v;
    return out;
}

}  // namespace tavolinex
