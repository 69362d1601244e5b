/*
 * Checks the Italian texts, the summary rows and the margin panel that are built from a priced
 * quote. Quotes come from real compute_quote calls through priced(), so the expected figures rest
 * on the default values of Listino and Riga as well as on the wording functions, and a changed
 * default can move them. The one exception is a LineCost filled by hand. Texts and summaries sit
 * in tables whose label is printed on a mismatch, while the margin panel is compared field by
 * field.
 */
#include "costing/presentazione.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// Cases name only the fields they set; GCC 12 warns about the members a designated
// initializer leaves out even though they have their own defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tavolinex {
namespace {

// A priced line and the quote it belongs to, from the starting price list.
QuoteCost priced(const std::vector<Riga>& lines, const Listino& l = {}, double fee = 0) {
    // The fee goes in beside the lines, not inside one: the 3 passed by the fullest summary case
    // comes out as its own "Avvio ordine" row.
    return compute_quote(lines, l, fee);
}

TEST(PresentazioneTexts, MatchTheWordingForTheFigures) {
    // A rate of 1,00 per 1,000 stitches lies under the loss threshold of 1,10, which is what makes
    // the below-cost warning appear.
    const Listino cheap{.tariffa_1000 = 1.0};
    const QuoteCost banded = priced({{.punti = 12000, .colori = 5, .quantita = 30}});
    const QuoteCost minimum = priced({{.punti = 3000}});
    const QuoteCost below = priced({{.punti = 12000}}, cheap);
    // 3,000 stitches are at the minimum with the band of 30 pieces as without it; 5,400 are
    // above it only at the full rate, so the band lowered them to the minimum.
    const QuoteCost band_at_minimum = priced({{.punti = 3000, .quantita = 30}});
    const QuoteCost band_down_to_minimum = priced({{.punti = 5400, .quantita = 30}});
    // This list has a single band, 4.5% from 10 pieces, so 30 pieces fall into it. The embroidery
    // total is the discounted unit price times the pieces: 18,59 × 30 = 557,70.
    const QuoteCost decimal_band = priced({{.punti = 12000, .colori = 5, .quantita = 30}}, {.sconti = {{10, 4.5}}});
    LineCost half_band;
    // discount_note gets its percentage and flag directly here, so the 12,5% wording needs no
    // price list with such a band.
    half_band.discount_pct = 12.5;
    half_band.discount_applied = true;

    struct Case {
        const char* what;
        // Optional so that functions returning a plain string and those that may return nothing
        // share one table; nullopt means no text at all, which does not compare equal to an empty
        // string.
        std::optional<std::string> text;
        std::optional<std::string> expected;
    };
    // Some expected values are boundaries. Digitizing is free from exactly punt_gratis_da pieces
    // (5 of 5), and 35,00 spread over 3 garments is 11,67, while 0 garments must give no text
    // instead of a division. Amounts and discounts use a decimal comma, the VAT label a point.
    // Machine time is rounded to whole minutes before it is split: 119.6 becomes 120, so 2 h 00
    // and not 1 h 60. The value just under 0.5 catches rounding by adding 0.5 and truncating,
    // because that sum is 1.0 in double arithmetic.
    const Case cases[] = {
        {"detail with discount", line_detail(banded.lines[0]),
         "Per posizione € 17,60 (sconto 10%)  ·  per capo € 17,60  ·  ricamo € 528,00  ·  puntatura € 35,00"},
        {"detail without discount", line_detail(minimum.lines[0]),
         "Per posizione € 8,50  ·  per capo € 8,50  ·  ricamo € 8,50  ·  puntatura € 35,00"},
        {"a band's decimals as it states them", discount_note(half_band), " (sconto 12,5%)"},
        {"detail at the minimum with a band", line_detail(band_at_minimum.lines[0]),
         "Per posizione € 8,50  ·  per capo € 8,50  ·  ricamo € 255,00  ·  puntatura € 35,00"},
        {"document note at the minimum with a band", discount_applied_note(band_at_minimum.lines[0]), std::nullopt},
        {"a band the minimum cuts short still lowered the price", discount_note(band_down_to_minimum.lines[0]),
         " (sconto 10%)"},
        {"detail with a decimal band", line_detail(decimal_band.lines[0]),
         "Per posizione € 18,59 (sconto 4,5%)  ·  per capo € 18,59  ·  ricamo € 557,70  ·  puntatura € 35,00"},
        {"document note with a decimal band", discount_applied_note(decimal_band.lines[0]),
         "Sconto quantità 4,5% già applicato"},
        {"document note with a whole band", discount_applied_note(banded.lines[0]),
         "Sconto quantità 10% già applicato"},
        {"band percent with two decimals", band_percent(12.25), "12,25"},
        {"minimum note", minimum_note(minimum.lines[0], Listino{}), "vale il minimo per posizione (€ 7,50)"},
        {"no minimum note", minimum_note(banded.lines[0], Listino{}), std::nullopt},
        {"below-cost warning", below_cost_warning(below.lines[0], below.loss_threshold),
         "Attenzione: tariffa € 1,00/1.000 punti sotto la soglia di perdita (€ 1,10)"},
        {"no warning over the threshold", below_cost_warning(banded.lines[0], banded.loss_threshold), std::nullopt},
        {"free digitizing", free_digitizing_note(priced({{.quantita = 5}}, {.punt_gratis_da = 5}).lines[0]),
         "puntatura in omaggio per la quantità"},
        {"paid digitizing", free_digitizing_note(banded.lines[0]), std::nullopt},
        {"per-stitch mode", per_stitch_mode_label(Listino{}), "A punti (€ 3,00/1.000, min € 20,00)"},
        {"digitizing spread over garments",
         digitizing_per_piece({.quantita = 3, .punt_addebito = DigitizingCharge::Ripartita},
                              priced({{.quantita = 3}}).lines[0]),
         "Pari a circa € 11,67 per capo"},
        {"spread over no garments",
         digitizing_per_piece({.quantita = 0, .punt_addebito = DigitizingCharge::Ripartita},
                              priced({{.quantita = 0}}).lines[0]),
         std::nullopt},
        {"digitizing as one item", digitizing_per_piece({.quantita = 3}, priced({{.quantita = 3}}).lines[0]),
         std::nullopt},
        {"VAT whole", vat_label(22.0), "IVA 22%"},
        {"VAT with a half", vat_label(22.5), "IVA 22.5%"},
        {"VAT under ten", vat_label(4.5), "IVA 4.5%"},
        {"VAT zero", vat_label(0), "IVA 0%"},
        {"VAT never in exponent form", vat_label(1e20), "IVA 100000000000000000000%"},
        {"machine time rounds down", machine_time_text(119.4), "Tempo macchina: 1 h 59 min"},
        {"machine time rounds up", machine_time_text(119.6), "Tempo macchina: 2 h 00 min"},
        {"machine time half goes up", machine_time_text(0.5), "Tempo macchina: 0 h 01 min"},
        {"machine time just under a half", machine_time_text(0.49999999999999994), "Tempo macchina: 0 h 00 min"},
        {"machine time minutes two digits", machine_time_text(61), "Tempo macchina: 1 h 01 min"},
        {"machine time of a long job", machine_time_text(1200), "Tempo macchina: 20 h 00 min"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected) << c.what;
}

TEST(PresentazioneSummary, ShowsOptionalRowsOnlyAboveZero) {
    using Rows = std::vector<SummaryRow>;
    // The price list is stored beside the quote because quote_summary takes both; a case that
    // changes the VAT rate has to set it in both places.
    struct Case {
        const char* what;
        QuoteCost quote;
        Listino listino;
        Rows rows;
        // Index into rows of the first row below the separator; in both cases that is
        // "Imponibile", so it moves with the number of optional rows above it.
        std::size_t separator_before;
    };
    // The rows add up: 528 + 35 = 563, 22% of it is 123.86, total 686.86. With the optional rows,
    // 17 + 35 + 2 + 3 + 6 = 63; 4.5% of that is 2.835, expected as 2.84, and the total is built on
    // the rounded amount, 65.84.
    const Case cases[] = {
        {"embroidery and digitizing only",
         priced({{.punti = 12000, .colori = 5, .quantita = 30}}),
         {},
         {{"Ricamo", 528, false},
          {"Puntatura", 35, false},
          {"Imponibile", 563, false},
          {"IVA 22%", 123.86, false},
          {"TOTALE", 686.86, true}},
         2},
        {"every row",
         priced({{.quantita = 2, .capi_forniti = true, .prezzo_capo = 1}}, {.iva = 4.5}, 3),
         {.iva = 4.5},
         {{"Ricamo", 17, false},
          {"Puntatura", 35, false},
          {"Capi", 2, false},
          {"Avvio ordine", 3, false},
          {"Integrazione minimo", 6, false},
          {"Imponibile", 63, false},
          {"IVA 4.5%", 2.84, false},
          {"TOTALE", 65.84, true}},
         5},
    };
    for (const Case& c : cases) {
        const Summary s = quote_summary(c.quote, c.listino);
        EXPECT_EQ(s.rows, c.rows) << c.what;
        EXPECT_EQ(s.separator_before, c.separator_before) << c.what;
    }
}

TEST(PresentazioneMargin, PanelLinesAndLossColour) {
    const MarginPanel gain = margin_panel(priced({{.punti = 12000, .colori = 5, .quantita = 30}}));
    EXPECT_EQ(gain.heading, "Uso interno");
    EXPECT_EQ(gain.costs, "Costi stimati: € 448,00");
    // The margin is measured against the amount before VAT: 563 − 448 = 115, and 115 / 563 is
    // about 20.4%, shown without decimals.
    EXPECT_EQ(gain.margin, "Margine: € 115,00  (20%)");
    EXPECT_FALSE(gain.loss);
    EXPECT_EQ(gain.machine_time, "Tempo macchina: 20 h 00 min");
    EXPECT_EQ(gain.threshold, "Soglia di perdita: € 1,10 ogni 1.000 punti");

    // An outside digitizer dearer than the whole quote.
    const MarginPanel loss = margin_panel(priced({{.punt_modo = DigitizingMode::Nessuna, .punt_terzi = 100}}));
    // A loss can be larger than the quote itself, so the percentage goes below −100 and is not
    // clamped.
    EXPECT_EQ(loss.margin, "Margine: € -76,07  (-304%)");
    EXPECT_TRUE(loss.loss);
}

}  // namespace
}  // namespace tavolinex
