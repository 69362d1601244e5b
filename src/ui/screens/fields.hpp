#pragma once
// What the number fields of every screen show and how they read what the user types: euro
// amounts, whole counts and numbers with a fixed number of decimals. The window's fields only
// hold the text being typed; every rule about that text lives here.

#include <optional>
#include <string>
#include <string_view>

namespace tavolinex {

enum class FieldKind {
    Euro,    // "€ 1.234,50"; typed as the shop writes it ("1.234,5", "€ 12,50", "12,5", "9.50")
    Count,   // a whole number; "12.000" is twelve thousand
    Number,  // "22,5"; typed like an amount ("22,5", "22.5", "1.234,5"), shown with its comma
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

// A decimal number as typed on the keyboard or on its numeric keypad, whose key writes a point.
// The comma is the decimal separator and points group thousands ("1.234,50"). Without a comma
// a point groups thousands only where the text is written in groups of three ("1.234",
// "1.234.567"), else it is the decimal separator ("9.50", "12.5", "0.805", "1234.5"); after
// groups of three, a last point with one or two digits is the decimal one ("1.234.56").
// Ambiguous, so the field says how it read them: a single point with exactly three digits
// after it ("1.234", "250.000": the keypad's 1,234 and 250,000 look the same), and the mixed
// "1.234.56" (a digit missing from "1.234.567"?). A thousands group never starts with 0, so
// "0.805" is not ambiguous.
struct TypedNumber {
    double value = 0;
    bool ambiguous = false;
};
// `with_exponent`: "1e3" reads as 1000 (the euro fields have always taken it).
std::optional<TypedNumber> read_typed_number(std::string_view text, bool with_exponent = false);
// The same after any number of leading "€" signs with the blanks after them.
std::optional<TypedNumber> read_money_text(std::string_view typed);

// The value with at most `max_decimals` decimals after a comma, no trailing zeros and no
// thousands points: "333,3", "750", "4,5".
std::string decimal_text(double value, int max_decimals);

// The field's text for a value as it stands (a value outside the range is shown as it is, so
// a design read from a file shows what the file holds).
std::string field_text(const FieldFormat& format, double value);

// The text the user left in a field.
struct FieldReading {
    // The value to keep: inside the range, rounded to what the field shows; nothing when the
    // text is no number (the field's value then stays as it was).
    std::optional<double> value;
    // For the status line: why the text was refused, how an ambiguous text was read, or that
    // the value was brought inside the range; empty when the text was taken as typed.
    std::string message;
    bool is_error = false;
};
// `old_value` names the value that stays when the text is refused.
FieldReading read_field_text(const FieldFormat& format, std::string_view typed, double old_value);

}  // namespace tavolinex
