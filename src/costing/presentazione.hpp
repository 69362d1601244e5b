#pragma once
// The texts that present a priced quote. The editor screens and the PDF both take them from
// here, so a wording or a condition is written down once.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "costing/calcolo.hpp"

namespace tavolinex {

// A percentage with no decimals, exact halves to the even neighbour: "20".
std::string whole_percent(double pct);

// The shortest decimal form of a rate, never in exponent notation: "22", "22.5", "4.5".
std::string shortest_decimal(double x);

// A band's percentage as the price list states it, with the decimal comma: "4,5", "10".
std::string band_percent(double pct);

// " (sconto 10%)" when the quantity band lowered the line's price, empty otherwise.
std::string discount_note(const LineCost& c);

// "Sconto quantità 10% già applicato", for the document, under the same condition.
std::optional<std::string> discount_applied_note(const LineCost& c);

// "Per posizione € 17,60 (sconto 10%)  ·  per capo € 17,60  ·  ricamo € 528,00  ·  puntatura € 35,00"
std::string line_detail(const LineCost& c);

// The hints under a line, each only when it applies.
std::optional<std::string> minimum_note(const LineCost& c, const Listino& l);
std::optional<std::string> free_digitizing_note(const LineCost& c);  // shown in green
std::optional<std::string> below_cost_warning(const LineCost& c, double loss_threshold);

// Label of the per-stitch digitizing mode in the line editor.
std::string per_stitch_mode_label(const Listino& l);

// "Pari a circa € {} per capo", for a line whose digitizing is spread over its garments.
std::optional<std::string> digitizing_per_piece(const Riga& r, const LineCost& c);

// "IVA 22%".
std::string vat_label(double iva);

struct SummaryRow {
    std::string label;
    double amount = 0;
    bool emphasised = false;
    bool operator==(const SummaryRow&) const = default;
};

struct Summary {
    std::vector<SummaryRow> rows;
    std::size_t separator_before = 0;  // index of the first row under the separator line
};

// The summary of a quote: Ricamo, Puntatura, then Capi, Avvio ordine and Integrazione minimo
// when above 0; a separator; Imponibile, IVA and the emphasised TOTALE.
Summary quote_summary(const QuoteCost& q, const Listino& l);

// "Tempo macchina: 2 h 00 min", from the total minutes.
std::string machine_time_text(double minutes);

// The internal-use panel next to the summary; never printed on the document.
struct MarginPanel {
    std::string heading;  // "Uso interno"
    std::string costs;    // "Costi stimati: € {}"
    std::string margin;   // "Margine: € {}  ({}%)"
    bool loss = false;    // the margin line is drawn red when true, green otherwise
    std::string machine_time;
    std::string threshold;  // "Soglia di perdita: € {} ogni 1.000 punti"
};

// "Soglia di perdita: € {} ogni 1.000 punti"; the margin panel and the settings screen.
std::string loss_threshold_text(double threshold);

MarginPanel margin_panel(const QuoteCost& q);

}  // namespace tavolinex
