/*
 * Checks quote calculation, cent rounding and euro formatting against fixed figures. The quote
 * cases form a table: each row gives a price list, order lines and a fee, and names through
 * pointers to members just the results it wants compared, so one loop serves every row. Rounding
 * and formatting use smaller tables of input and expected result. Where a row leaves out a price,
 * its figures rest on the defaults of Listino, so changing a default there means working out the
 * rows again.
 */
#include "costing/calcolo.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

// Cases name only the fields they set; GCC 12 warns about the members a designated
// initializer leaves out even though they have their own defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tavolinex {
namespace {

// One expected figure: a field of the quote, or of one of its lines.
struct QuoteFigure {
    const char* name;
    // A pointer to member, so that the loop can read whichever double the row names with q.*field.
    double QuoteCost::*field;
    double value;
};
struct LineFigure {
    // Index into the order lines of the same case, from 0; it must be smaller than their number,
    // as the loop does not check it.
    std::size_t line;
    const char* name;
    double LineCost::*field;
    double value;
};
// Flags need a type of their own because a pointer to a bool member cannot be held as a pointer to
// a double one.
struct LineFlag {
    std::size_t line;
    const char* name;
    bool LineCost::*field;
    bool value;
};

// The field is written once and used twice: as text for the failure message and as the pointer to
// member, so the two cannot drift apart.
#define Q(f, v)              \
    QuoteFigure {            \
#f, &QuoteCost::f, v \
    }
#define L(i, f, v)             \
    LineFigure {               \
        i, #f, &LineCost::f, v \
    }
#define F(i, f, v)             \
    LineFlag {                 \
        i, #f, &LineCost::f, v \
    }

// Rows are filled by position, so the order of these members is part of the table's format. The
// first four are the name and input, the last three the expectations.
struct QuoteCase {
    const char* name;
    Listino listino;
    std::vector<Riga> lines;
    double fee;
    // An empty list here or in the two below compares nothing; a result that no row names is not
    // tested by that case.
    std::vector<QuoteFigure> quote;
    std::vector<LineFigure> line;
    std::vector<LineFlag> flags;
};

// The rows cover ordinary quotes first and then the edges. In the free digitizing row 50 garments
// reach the limit and 49 do not, so the quote keeps the 35 of the second line alone. In the loss
// row 12000 and 7500 stitches at 1.0 per 1000 warn, as 7.5 only equals the minimum, while 3000
// stitches are lifted to it and do not.
TEST(CalcoloQuote, WorkedExamples) {
    // Used as a minimum price: 2000 stitches must still give a base of 3 and a price of 4, with no
    // NaN spreading into them.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The first row adds up as 17.6 x 30 = 528 for embroidery, plus 35 for digitizing = 563
    // taxable; 22% VAT is 123.86 and the total 686.86. Internal costs of 448 leave a margin of
    // 115. In the second, 20.2 + 30 = 50.2 is topped up by 4.8 to reach 55. In the third, 10.8 x 2
    // positions x 100 garments = 2160, and 650 for garments, 50 for digitizing and the fee of 15
    // make 2875.
    const QuoteCase cases[] = {
        {"band 10%, flat digitizing",
         {},
         {{.punti = 12000, .colori = 5, .quantita = 30}},
         0,
         {Q(embroidery, 528), Q(digitizing, 35), Q(minimum_topup, 0), Q(taxable, 563), Q(vat, 123.86), Q(total, 686.86),
          Q(internal_costs, 448), Q(margin, 115), Q(machine_minutes, 1200), Q(loss_threshold, 1.1)},
         {L(0, discount_pct, 10), L(0, rate_per_1000, 1.35), L(0, price_per_position, 17.6),
          L(0, price_per_piece, 17.6), L(0, embroidery_total, 528), L(0, machine_minutes, 40)},
         {F(0, minimum_applied, false), F(0, below_cost, false)}},
        {"minimum per position, supplement, per-stitch digitizing, top-up",
         {},
         {{.punti = 3000,
           .colori = 2,
           .quantita = 2,
           .supplementi = {"Cappello"},
           .punt_modo = DigitizingMode::APunti,
           .n_modifiche = 1}},
         0,
         {Q(embroidery, 20.2), Q(digitizing, 30), Q(minimum_topup, 4.8), Q(taxable, 55), Q(vat, 12.1), Q(total, 67.1),
          Q(internal_costs, 9.07)},
         {L(0, discount_pct, 0), L(0, base_per_position, 7.5), L(0, supplements_per_position, 1.5),
          L(0, price_per_position, 10.1)},
         {F(0, minimum_applied, true)}},
        {"two positions, manual digitizing, garments, outside digitizer, fee",
         {},
         {{.punti = 8000,
           .colori = 3,
           .quantita = 100,
           .posizioni = 2,
           .punt_modo = DigitizingMode::Manuale,
           .punt_manuale = 50,
           .punt_terzi = 30,
           .capi_forniti = true,
           .prezzo_capo = 6.5,
           .costo_capo = 4.2}},
         15,
         {Q(embroidery, 2160), Q(garments, 650), Q(order_start, 15), Q(minimum_topup, 0), Q(taxable, 2875),
          Q(vat, 632.5), Q(total, 3507.5), Q(internal_costs, 2490), Q(margin, 385)},
         {L(0, discount_pct, 20), L(0, price_per_position, 10.8), L(0, price_per_piece, 21.6),
          L(0, garments_cost, 420)},
         {}},
        {"no lines: fee only, no top-up",
         {},
         {},
         10,
         {Q(minimum_topup, 0), Q(taxable, 10), Q(vat, 2.2), Q(total, 12.2), Q(margin_pct, 100)},
         {},
         {}},
        {"nothing to price: the margin percentage is not divided by zero",
         {},
         {},
         0,
         {Q(taxable, 0), Q(margin_pct, 0)},
         {},
         {}},
        {"equal band starts: the later band wins",
         {.sconti = {{25, 10}, {25, 12}}},
         {{.quantita = 30}},
         0,
         {},
         {L(0, discount_pct, 12)},
         {}},
        {"a band from 0 garments applies to one",
         {.sconti = {{0, 3}}},
         {{.quantita = 1}},
         0,
         {},
         {L(0, discount_pct, 3)},
         {}},
        {"digitizing free from 50 garments, never when there is nothing to waive",
         {.punt_gratis_da = 50},
         {{.quantita = 50},
          {.quantita = 49},
          {.quantita = 50, .punt_modo = DigitizingMode::Nessuna},
          {.quantita = 50, .punt_forfait = "Logo enorme"}},
         0,
         {Q(digitizing, 35)},
         {L(0, digitizing, 0), L(1, digitizing, 35), L(2, digitizing, 0), L(3, digitizing, 0)},
         {F(0, digitizing_free, true), F(1, digitizing_free, false), F(2, digitizing_free, false),
          F(3, digitizing_free, false)}},
        {"unknown flat price: only the modifications are charged",
         {},
         {{.punt_forfait = "Logo enorme", .n_modifiche = 2}},
         0,
         {Q(digitizing, 20)},
         {},
         {}},
        {"rate under the loss threshold warns unless the minimum lifts the price (an equal one does not)",
         {.tariffa_1000 = 1.0},
         {{.punti = 12000}, {.punti = 3000}, {.punti = 7500}},
         0,
         {},
         {},
         {F(0, below_cost, true), F(0, minimum_applied, false), F(1, below_cost, false), F(1, minimum_applied, true),
          F(2, below_cost, true), F(2, minimum_applied, false)}},
        {"no stitch rate per hour: no machine time, thread and stabiliser only",
         {.punti_ora = 0},
         {{.punti = 12000, .colori = 5}},
         0,
         {Q(machine_minutes, 0), Q(loss_threshold, 0)},
         {L(0, machine_minutes, 0), L(0, internal_cost_per_position, 12 * 0.1 + 0.4)},
         {}},
        {"supplements: an item counts once, duplicates in the list both count, unknown names add nothing",
         {.supplementi = {{"Cappello", 1.5}, {"Filo speciale", 1.0}, {"Cappello", 0.25}}},
         {{.colori = 0, .supplementi = {"Cappello", "Cappello", "Paillettes"}}},
         0,
         {},
         {L(0, supplements_per_position, 1.75), L(0, price_per_position, 10.25)},
         {}},
        {"a minimum that is not a number leaves the stitch price",
         {.minimo_posizione = nan},
         {{.punti = 2000}},
         0,
         {},
         {L(0, base_per_position, 3), L(0, price_per_position, 4)},
         {F(0, minimum_applied, false)}},
    };
    for (const QuoteCase& c : cases) {
        // Adds the case name to each failure below, which would otherwise show only the field.
        SCOPED_TRACE(c.name);
        const QuoteCost q = compute_quote(c.lines, c.listino, c.fee);
        // Must be an ASSERT: it leaves the test before the loops below index a result line that
        // does not exist. The remaining cases are then not run.
        ASSERT_EQ(q.lines.size(), c.lines.size());
        // The tolerance absorbs binary fractions such as 0.1, which have no exact double; a NaN
        // result still fails.
        for (const auto& e : c.quote) EXPECT_NEAR(q.*e.field, e.value, 1e-9) << e.name;
        for (const auto& e : c.line) {
            EXPECT_NEAR(q.lines[e.line].*e.field, e.value, 1e-9) << e.name << " of line " << e.line;
        }
        for (const auto& e : c.flags) EXPECT_EQ(q.lines[e.line].*e.field, e.value) << e.name << " of line " << e.line;
    }
}

TEST(RoundCents, HalvesAwayFromZeroOnTheProductAsComputed) {
    struct Case {
        double x;
        double rounded;
    };
    // 0.125 is exact in binary, so it is a true half and tells rounding away from zero (0.13) from
    // rounding to even (0.12).
    const Case cases[] = {
        {1.005, 1.0},  // 1.005 * 100 is just below 100.5
        {-1.005, -1.0}, {0.125, 0.13}, {-0.125, -0.13}, {17.6000000001, 17.6},
        {-3.204, -3.2}, {0, 0},        {1e20, 1e20},  // far beyond any integer type: no saturation
    };
    // Compared exactly, without tolerance: the result has to be the very double that the literal
    // gives.
    for (const Case& c : cases) EXPECT_EQ(round_cents(c.x), c.rounded) << c.x;
    // NaN differs from itself, so an equality check could not pass.
    EXPECT_TRUE(std::isnan(round_cents(std::numeric_limits<double>::quiet_NaN())));
}

TEST(FormatEuro, GroupsThousandsAndKeepsTwoDecimals) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        std::string text;
    };
    // 999.995 shows that rounding comes before grouping, since the carry creates a new thousands
    // group. -0.001 rounds to nothing but keeps its sign.
    const Case cases[] = {
        {0, "0,00"},
        {0.07, "0,07"},
        {1234.5, "1.234,50"},
        {999.995, "1.000,00"},
        {1234567.891, "1.234.567,89"},
        {-3.2, "-3,20"},
        {-0.001, "-0,00"},
        {-1234567.5, "-1.234.567,50"},
        {100000, "100.000,00"},
        {1e20, "100.000.000.000.000.000.000,00"},
        {std::numeric_limits<double>::quiet_NaN(), "n.d."},
        {inf, "∞"},
        {-inf, "-∞"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_euro(c.x), c.text) << c.x;
    // The largest amounts overflow x*100 but still show their euros.
    EXPECT_TRUE(format_euro(std::numeric_limits<double>::max()).ends_with(".368,00"));
}

}  // namespace
}  // namespace tavolinex
