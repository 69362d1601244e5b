// The number fields' texts: what they show and what typed text becomes.

#include <gtest/gtest.h>

#include "ui/screens/fields.hpp"

namespace tavolinex {
namespace {

const FieldFormat kQuantity = count_format(1, 100000);
const FieldFormat kVat{FieldKind::Number, 0, 50, 1, ""};
const FieldFormat kDiscount{FieldKind::Number, 0, 90, 1, " %"};
const FieldFormat kSpeed{FieldKind::Number, 0, 5000, 0, ""};

TEST(TypedFields, ShownTexts) {
    EXPECT_EQ(field_text(EURO_FIELD, 1234.5), "€ 1.234,50");
    EXPECT_EQ(field_text(kQuantity, 250), "250");
    EXPECT_EQ(field_text(kDiscount, 7.5), "7,5 %");  // the decimal comma, as the euro fields
    EXPECT_EQ(field_text(kVat, 22), "22,0");
    // What a file holds is shown as it is, beyond the field's range.
    EXPECT_EQ(field_text(MM_FIELD, 2662), "2662,0");
    EXPECT_EQ(field_text(kQuantity, 3000000), "3000000");
}

TEST(TypedFields, TypedTextBecomesAValueInsideTheRange) {
    struct Case {
        const FieldFormat* format;
        const char* typed;
        std::optional<double> value;
        const char* message;  // empty: taken as typed
    };
    const Case cases[] = {
        {&EURO_FIELD, "12,50", 12.5, ""},
        {&EURO_FIELD, "€ 12,50", 12.5, ""},
        {&EURO_FIELD, "  €€ 1.234,56 ", 1234.56, ""},
        // The numeric keypad's point before one or two digits is the decimal separator.
        {&EURO_FIELD, "12.5", 12.5, ""},
        {&EURO_FIELD, "9.50", 9.5, ""},
        {&EURO_FIELD, "0.80", 0.8, ""},
        // Before three digits it groups thousands, and the field says so.
        {&EURO_FIELD, "1.234", 1234, "Letto come € 1.234,00 (per i decimali usa la virgola)."},
        {&EURO_FIELD, "1.234.567", 100000, "Il valore va da € 0,00 a € 100.000,00: messo € 100.000,00."},
        {&EURO_FIELD, "1.234.56", 1234.56, "Letto come € 1.234,56 (per i decimali usa la virgola)."},
        {&EURO_FIELD, "0.805", 0.81, ""},  // no thousands group starts with 0
        {&EURO_FIELD, "12.5,3", std::nullopt, "«12.5,3» non è un importo: resta € 7,00."},
        {&EURO_FIELD, "2,219", 2.22, ""},  // kept to the cent: what is shown is what is stored
        {&EURO_FIELD, "0,005", 0.01, ""},
        {&EURO_FIELD, "-3", 0, "Il valore va da € 0,00 a € 100.000,00: messo € 0,00."},
        {&EURO_FIELD, "250.000", 100000,
         "Letto come € 250.000,00: il valore va da € 0,00 a € 100.000,00, messo € 100.000,00."},
        {&EURO_FIELD, "abc", std::nullopt, "«abc» non è un importo: resta € 7,00."},
        {&EURO_FIELD, "   ", std::nullopt, "Il campo è vuoto: resta € 7,00."},
        {&EURO_FIELD, "nan", std::nullopt, "«nan» non è un importo: resta € 7,00."},
        {&kQuantity, "250", 250, ""},
        {&kQuantity, "+12", 12, ""},
        {&kQuantity, "12.000", 12000, ""},
        {&kQuantity, "1.234.567", 100000, "Il valore va da 1 a 100000: messo 100000."},
        {&kQuantity, "0", 1, "Il valore va da 1 a 100000: messo 1."},
        {&kQuantity, "-5", 1, "Il valore va da 1 a 100000: messo 1."},
        {&kQuantity, "99999999999999999999", 100000, "Il valore va da 1 a 100000: messo 100000."},
        {&kQuantity, "12.5", std::nullopt, "«12.5» non è un numero intero: resta 7."},
        {&kQuantity, "12,5", std::nullopt, "«12,5» non è un numero intero: resta 7."},
        {&kQuantity, "1234.567", std::nullopt, "«1234.567» non è un numero intero: resta 7."},
        {&kQuantity, "12.", std::nullopt, "«12.» non è un numero intero: resta 7."},
        {&kQuantity, "dieci", std::nullopt, "«dieci» non è un numero intero: resta 7."},
        {&kVat, "22", 22, ""},
        {&kVat, "22,5", 22.5, ""},
        {&kVat, "22.5", 22.5, ""},
        {&kVat, "22,25", 22.3, ""},  // the field shows one decimal
        {&kVat, "60", 50, "Il valore va da 0,0 a 50,0: messo 50,0."},
        {&kVat, "-5", 0, "Il valore va da 0,0 a 50,0: messo 0,0."},
        {&kVat, "1e3", std::nullopt, "«1e3» non è un numero: resta 7,0."},
        {&kVat, "2,2,2", std::nullopt, "«2,2,2» non è un numero: resta 7,0."},
        {&kVat, "abc", std::nullopt, "«abc» non è un numero: resta 7,0."},
        {&kVat, "1.234", 50, "Letto come 1234,0: il valore va da 0,0 a 50,0, messo 50,0."},
        {&kDiscount, "7,5 %", 7.5, ""},
        {&kDiscount, "7.5%", 7.5, ""},
        {&kDiscount, "4,5 %", 4.5, ""},
        {&kDiscount, "12.5", 12.5, ""},
        {&kDiscount, "1.234 %", 90, "Letto come 1234,0 %: il valore va da 0,0 % a 90,0 %, messo 90,0 %."},
        {&kSpeed, "45.000", 5000, "Letto come 45000: il valore va da 0 a 5000, messo 5000."},
        {&kSpeed, "1.500", 1500, "Letto come 1500 (per i decimali usa la virgola)."},
        {&kSpeed, "1.500,4", 1500, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const FieldReading r = read_field_text(*c.format, c.typed, 7);
        EXPECT_EQ(r.value.has_value(), c.value.has_value());
        if (r.value && c.value) EXPECT_DOUBLE_EQ(*r.value, *c.value);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.is_error, !c.value.has_value());
    }
}

// The one reading rule of the euro and number fields, on its own: where each point and comma
// goes, and which texts could be read two ways.
TEST(TypedFields, PointsAndCommasOfATypedNumber) {
    struct Case {
        const char* typed;
        std::optional<double> value;
        bool ambiguous;
    };
    const Case cases[] = {
        {"9.50", 9.5, false},
        {"12.5", 12.5, false},
        {"0.80", 0.8, false},
        {".5", 0.5, false},
        {"12.", 12, false},
        {"-9.5", -9.5, false},
        {"+9.50", 9.5, false},
        {"0.805", 0.805, false},
        {"1234.5", 1234.5, false},
        {"1234.567", 1234.567, false},  // no thousands group has four digits
        {"3.14159", 3.14159, false},
        {"1.234", 1234, true},  // or 1,234
        {"250.000", 250000, true},
        {"-1.234", -1234, true},
        {"1.234.567", 1234567, false},  // two points cannot both be decimal
        {"1.234.56", 1234.56, true},  // or 1.234.567 with a digit missing
        {"1.234,56", 1234.56, false},
        {"1.234.567,5", 1234567.5, false},
        {"12,5", 12.5, false},
        {",5", 0.5, false},
        {"1.234.5678", std::nullopt, false},
        {"1.23.456", std::nullopt, false},
        {"12.34.56", std::nullopt, false},
        {"1.234.", std::nullopt, false},
        {"12.5,3", std::nullopt, false},
        {"1,234.5", std::nullopt, false},
        {"1,2,3", std::nullopt, false},
        {"1.2.3", std::nullopt, false},
        {"..5", std::nullopt, false},
        {".", std::nullopt, false},
        {",", std::nullopt, false},
        {"-", std::nullopt, false},
        {"+-2", std::nullopt, false},
        {"1e3", std::nullopt, false},
        {"nan", std::nullopt, false},
        {"9,50 €", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto n = read_typed_number(c.typed);
        ASSERT_EQ(n.has_value(), c.value.has_value());
        if (!n) continue;
        EXPECT_DOUBLE_EQ(n->value, *c.value);
        EXPECT_EQ(n->ambiguous, c.ambiguous);
    }
    // The euro fields also take leading euro signs and, as always, an exponent.
    EXPECT_DOUBLE_EQ(read_money_text(" €€ 9.50 ")->value, 9.5);
    EXPECT_DOUBLE_EQ(read_money_text("1e3")->value, 1000);
    EXPECT_TRUE(read_money_text("€ 1.234")->ambiguous);
}

// What a field shows reads back as the same value without a word, so a shown text edited in
// part is read as the rest of it says.
TEST(TypedFields, AShownTextReadsBackAsItsValue) {
    const std::pair<const FieldFormat*, double> cases[] = {
        {&EURO_FIELD, 0},    {&EURO_FIELD, 9.5},   {&EURO_FIELD, 1234.5}, {&EURO_FIELD, 100000},
        {&kVat, 22},         {&kVat, 4.5},         {&kDiscount, 12.5},    {&kSpeed, 1234},
        {&kSpeed, 333},      {&MM_FIELD, 1999.9},  {&MM_FIELD, 0.1},      {&kQuantity, 12000},
    };
    for (const auto& [format, value] : cases) {
        const std::string shown = field_text(*format, value);
        SCOPED_TRACE(shown);
        const FieldReading r = read_field_text(*format, shown, 7);
        ASSERT_TRUE(r.value);
        EXPECT_DOUBLE_EQ(*r.value, value);
        EXPECT_EQ(r.message, "");
    }
}

TEST(TypedFields, DecimalText) {
    EXPECT_EQ(decimal_text(1000.0 / 3.0, 1), "333,3");
    EXPECT_EQ(decimal_text(750, 1), "750");
    EXPECT_EQ(decimal_text(4.5, 2), "4,5");
    EXPECT_EQ(decimal_text(-0.01, 1), "0");
    EXPECT_EQ(decimal_text(12345.67, 1), "12345,7");
}

}  // namespace
}  // namespace tavolinex
