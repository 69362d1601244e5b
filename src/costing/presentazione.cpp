/*
 * Turns the ready figures of LineCost and QuoteCost into Italian text, choosing notes and rows by
 * the flags and amounts those records carry. VAT and discount percentages go through
 * shortest_decimal, the discounts by way of band_percent, which adds the decimal comma; money goes
 * through format_euro. A note that does not apply comes back empty or as nullopt, so a caller can
 * test the result instead of repeating the condition. No state is kept between calls, so the
 * functions can be called in any order.
 */
#include "costing/presentazione.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace tavolinex {

std::string whole_percent(double pct) {
    return fmt::format("{:.0f}", pct);
}

std::string shortest_decimal(double x) {
    // NaN has to leave here: it never compares equal to itself, so the loop below would not end.
    if (!std::isfinite(x)) return fmt::format("{}", x);
    // fmt's shortest form switches to exponents for very large or small values; fixed notation
    // with the fewest decimals that still read back as x is the same text for ordinary rates.
    for (int decimals = 0;; ++decimals) {
        // 22.5 first gives "22", which reads back as a different number, then "22.5", which
        // matches. The loop ends because a finite double has a finite decimal expansion.
        std::string s = fmt::format("{:.{}f}", x, decimals);
        double back = 0;
        std::from_chars(s.data(), s.data() + s.size(), back);
        if (back == x) return s;
    }
}

std::string band_percent(double pct) {
    std::string s = shortest_decimal(pct);
    // Fixed notation without digit grouping holds at most one point, so only the decimal separator
    // changes.
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

// A band is only news to the customer when it changed the price: at the minimum per position
// the discounted and the full price are the same.
std::string discount_note(const LineCost& c) {
    if (!c.discount_applied) return {};
    return fmt::format(" (sconto {}%)", band_percent(c.discount_pct));
}

std::optional<std::string> discount_applied_note(const LineCost& c) {
    if (!c.discount_applied) return std::nullopt;
    return fmt::format("Sconto quantità {}% già applicato", band_percent(c.discount_pct));
}

std::string line_detail(const LineCost& c) {
    return fmt::format("Per posizione € {}{}  ·  per capo € {}  ·  ricamo € {}  ·  puntatura € {}",
                       format_euro(c.price_per_position), discount_note(c), format_euro(c.price_per_piece),
                       format_euro(c.embroidery_total), format_euro(c.digitizing));
}

std::optional<std::string> minimum_note(const LineCost& c, const Listino& l) {
    if (!c.minimum_applied) return std::nullopt;
    return fmt::format("vale il minimo per posizione (€ {})", format_euro(l.minimo_posizione));
}

std::optional<std::string> free_digitizing_note(const LineCost& c) {
    if (!c.digitizing_free) return std::nullopt;
    return "puntatura in omaggio per la quantità";
}

std::optional<std::string> below_cost_warning(const LineCost& c, double loss_threshold) {
    if (!c.below_cost) return std::nullopt;
    return fmt::format("Attenzione: tariffa € {}/1.000 punti sotto la soglia di perdita (€ {})",
                       format_euro(c.rate_per_1000), format_euro(loss_threshold));
}

std::string per_stitch_mode_label(const Listino& l) {
    return fmt::format("A punti (€ {}/1.000, min € {})", format_euro(l.punt_tariffa_1000), format_euro(l.punt_minimo));
}

std::optional<std::string> digitizing_per_piece(const Riga& r, const LineCost& c) {
    // The zero check keeps the division below defined. The charge is shared by garments, not by
    // positions: 35 over 20 garments is 1.75 each, however many positions a garment has.
    if (r.punt_addebito != DigitizingCharge::Ripartita || r.quantita == 0) return std::nullopt;
    return fmt::format("Pari a circa € {} per capo", format_euro(c.digitizing / static_cast<double>(r.quantita)));
}

std::string vat_label(double iva) {
    return fmt::format("IVA {}%", shortest_decimal(iva));
}

Summary quote_summary(const QuoteCost& q, const Listino& l) {
    Summary s;
    s.rows.reserve(8);
    s.rows.push_back({"Ricamo", q.embroidery, false});
    s.rows.push_back({"Puntatura", q.digitizing, false});
    if (q.garments > 0) s.rows.push_back({"Capi", q.garments, false});
    if (q.order_start > 0) s.rows.push_back({"Avvio ordine", q.order_start, false});
    if (q.minimum_topup > 0) s.rows.push_back({"Integrazione minimo", q.minimum_topup, false});
    // Taken after the optional rows, so the index follows however many of them were added: 2 with
    // none, 5 with all three.
    s.separator_before = s.rows.size();
    s.rows.push_back({"Imponibile", q.taxable, false});
    s.rows.push_back({vat_label(l.iva), q.vat, false});
    s.rows.push_back({"TOTALE", q.total, true});
    return s;
}

std::string machine_time_text(double minutes) {
    if (!std::isfinite(minutes)) return "Tempo macchina: n.d.";
    // Nearest whole minute with halves up; floor(x + 0.5) would turn 0.49999999999999994 into 1.
    double total = std::floor(minutes);
    // Rounding comes before the split into hours and minutes, so 119.6 becomes 120 and reads "2 h
    // 00 min", not "1 h 60 min".
    if (minutes - total >= 0.5) total += 1;
    // Whole hours and minutes stay doubles so that no amount of time overflows an integer.
    const char* sign = total < 0 ? "-" : "";
    // The sign was taken above, because fmod on a negative total would give negative minutes as
    // well.
    total = std::fabs(total);
    const double mins = std::fmod(total, 60);
    const double hours = (total - mins) / 60;
    return fmt::format("Tempo macchina: {}{:.0f} h {:02.0f} min", sign, hours, mins);
}

std::string loss_threshold_text(double threshold) {
    return fmt::format("Soglia di perdita: € {} ogni 1.000 punti", format_euro(threshold));
}

MarginPanel margin_panel(const QuoteCost& q) {
    MarginPanel p;
    p.heading = "Uso interno";
    p.costs = fmt::format("Costi stimati: € {}", format_euro(q.internal_costs));
    p.margin = fmt::format("Margine: € {}  ({}%)", format_euro(q.margin), whole_percent(q.margin_pct));
    // A margin of exactly zero is not a loss.
    p.loss = q.margin < 0;
    p.machine_time = machine_time_text(q.machine_minutes);
    p.threshold = loss_threshold_text(q.loss_threshold);
    return p;
}

}  // namespace tavolinex
