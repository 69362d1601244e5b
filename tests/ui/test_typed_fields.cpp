// The number fields' texts: what they show and what typed text becomes.

#include <gtest/gtest.h>

#include "ui/typed_fields.hpp"

namespace tavolinex {
namespace {

// The two numbers bound the value, both ends included: typing 0 gives 1 and 1.234.567 gives
// 100000. A count also takes no decimals, so 12.5 is refused instead of being rounded.
const FieldFormat kQuantity = count_format(1, 100000);
// After the kind come the lowest value, the highest, the number of decimals and the text shown
// behind the value. One decimal turns 22,25 into 22.3.
const FieldFormat kVat{FieldKind::Number, 0, 50, 1, ""};
const FieldFormat kDiscount{FieldKind::Number, 0, 90, 1, " %"};

TEST(TypedFields, ShownTexts) {
    EXPECT_EQ(field_text(EURO_FIELD, 1234.5), "€ 1.234,50");
    EXPECT_EQ(field_text(kQuantity, 250), "250");
    EXPECT_EQ(field_text(kDiscount, 7.5), "7.5 %");
    // What a file holds is shown as it is, beyond the field's range.
    EXPECT_EQ(field_text(MM_FIELD, 2662), "2662.0");
    EXPECT_EQ(field_text(kQuantity, 3000000), "3000000");
}

TEST(TypedFields, TypedTextBecomesAValueInsideTheRange) {
    struct Case {
        const FieldFormat* format;
        const char* typed;
        std::optional<double> value;
        const char* message;  // empty: taken as typed
    };
    // The same point reads differently by field: 12.5 is 125 in euros, 22.5 stays 22.5 for kVat,
    // and a count takes it only between proper groups of three, so 12.000 is 12000 while 1234.567
    // is refused. The row of twenty nines is beyond any 64-bit integer and must still end at the
    // upper bound, not be refused or wrap.
    const Case cases[] = {
        {&EURO_FIELD, "12,50", 12.5, ""},
        {&EURO_FIELD, "€ 12,50", 12.5, ""},
        {&EURO_FIELD, "  €€ 1.234,56 ", 1234.56, ""},
        {&EURO_FIELD, "12.5", 125, ""},  // the point groups thousands, as on the price list
        {&EURO_FIELD, "2,219", 2.22, ""},  // kept to the cent: what is shown is what is stored
        {&EURO_FIELD, "0,005", 0.01, ""},
        {&EURO_FIELD, "-3", 0, "Il valore va da € 0,00 a € 100.000,00: messo € 0,00."},
        {&EURO_FIELD, "250.000", 100000, "Il valore va da € 0,00 a € 100.000,00: messo € 100.000,00."},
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
        {&kVat, "60", 50, "Il valore va da 0.0 a 50.0: messo 50.0."},
        {&kVat, "1e3", std::nullopt, "«1e3» non è un numero: resta 7.0."},
        {&kVat, "2,2,2", std::nullopt, "«2,2,2» non è un numero: resta 7.0."},
        {&kDiscount, "7,5 %", 7.5, ""},
        {&kDiscount, "7.5%", 7.5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The 7 is the value the field held before. A refusal keeps it and names it in the field's
        // own format, hence "€ 7,00", "7" and "7.0" in the expected messages.
        const FieldReading r = read_field_text(*c.format, c.typed, 7);
        EXPECT_EQ(r.value.has_value(), c.value.has_value());
        // EXPECT_EQ above does not stop the test, so both sides are checked again before either
        // optional is read.
        if (r.value && c.value) EXPECT_DOUBLE_EQ(*r.value, *c.value);
        EXPECT_EQ(r.message, c.message);
        // A value moved to a bound carries a message but is no error: 60 in kVat gives 50, a
        // message and is_error false. Only text that gives no value at all is an error.
        EXPECT_EQ(r.is_error, !c.value.has_value());
    }
}

}  // namespace
}  // namespace tavolinex
