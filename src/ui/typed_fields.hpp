#pragma once
// What the number fields of every screen show and how they read what the user types: euro
// amounts, whole counts and numbers with a fixed number of decimals. The window's fields only
// hold the text being typed; every rule about that text lives here.

#include <optional>
#include <string>
#include <string_view>

namespace tavolinex {

enum class FieldKind {
    Euro,    // "€ 1.234,50"; typed as the shop writes it ("1.234,5", "€ 12,50", "12,5")
    Count,   // a whole number; "12.000" is twelve thousand
    Number,  // decimals with a comma or a point ("22,5", "22.5")
};

struct FieldFormat {
    FieldKind kind = FieldKind::Number;
    double lo = 0;
    double hi = 0;
    int decimals = 0;              // Number: the decimals shown, and kept
    std::string_view suffix = "";  // Number: after the value, as " %"
};

inline constexpr FieldFormat EURO_FIELD{FieldKind::Euro, 0, 100000, 2, ""};
inline constexpr FieldFormat MM_FIELD{FieldKind::Number, 0, 2000, 1, ""};
inline constexpr FieldFormat count_format(double lo, double hi) {
    return FieldFormat{FieldKind::Count, lo, hi, 0, ""};
}

// The field's text for a value as it stands (a value outside the range is shown as it is, so
// a design read from a file shows what the file holds).
std::string field_text(const FieldFormat& format, double value);

// The text the user left in a field.
struct FieldReading {
    // The value to keep: inside the range, rounded to what the field shows; nothing when the
    // text is no number (the field's value then stays as it was).
    std::optional<double> value;
    // For the status line: why the text was refused, or that the value was brought inside the
    // range; empty when the text was taken as typed.
    std::string message;
    bool is_error = false;
};
// `old_value` names the value that stays when the text is refused.
FieldReading read_field_text(const FieldFormat& format, std::string_view typed, double old_value);

}  // namespace tavolinex
