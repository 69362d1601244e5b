/*
 * Turns a quote's lines and price list into customer prices, internal costs and margin, and writes
 * amounts as Italian-style text. compute_quote takes each line through discount, price per
 * position, digitizing, garments and machine time, adds the results into running sums, then
 * derives the quote's totals from those sums. The order matters, because later figures build on
 * ones already rounded to cents. Nothing is kept between calls.
 */
#include "costing/calcolo.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <fmt/format.h>

#include "util/text.hpp"

namespace tavolinex {

namespace {

// The band with the highest start not above the quantity; a later band wins a tie.
double band_discount(const std::vector<Fascia>& bands, std::uint32_t quantity) {
    // The bands need no sorting. With starts 10 and 50, a quantity of 60 takes the 50 band in
    // either order, and a quantity of 9 leaves the discount at 0.
    std::uint32_t best_start = 0;
    double best_pct = 0;
    for (const Fascia& f : bands) {
        if (quantity >= f.da_pezzi && f.da_pezzi >= best_start) {
            best_start = f.da_pezzi;
            best_pct = f.sconto;
        }
    }
    return best_pct;
}

// Every price-list item counts once when the line names it, however often it is named.
double supplements_sum(const std::vector<Voce>& items, const std::vector<std::string>& chosen) {
    double sum = 0;
    for (const Voce& v : items) {
        if (std::find(chosen.begin(), chosen.end(), v.nome) != chosen.end()) sum += v.prezzo;
    }
    return sum;
}

// The first item with the name wins; an unknown name costs 0 and raises no error.
double flat_price(const std::vector<Voce>& items, const std::string& name) {
    for (const Voce& v : items) {
        if (v.nome == name) return v.prezzo;
    }
    return 0;
}

}  // namespace

double round_cents(double x) {
    // Truncating in floating point keeps huge values and NaN well defined.
    const double shifted = x * 100 + (x >= 0 ? 0.5 : -0.5);
    return std::trunc(shifted) / 100;
}

double loss_threshold(const Listino& l) {
    // Written as a negation so that NaN also returns 0, as zero and negative rates do.
    if (!(l.punti_ora > 0)) return 0;
    return l.costo_orario / l.punti_ora * 1000 + l.filo_1000;
}

QuoteCost compute_quote(const std::vector<Riga>& lines, const Listino& L, double avvio_ordine) {
    QuoteCost q;
    q.lines.reserve(lines.size());
    const double threshold = loss_threshold(L);

    double embroidery = 0;
    double garments = 0;
    double digitizing = 0;
    double internal = 0;
    double minutes = 0;

    for (const Riga& r : lines) {
        LineCost c;
        const double quantity = static_cast<double>(r.quantita);
        const double positions = static_cast<double>(r.posizioni);

        // The count is unsigned, so 0 colours must not reach the subtraction, which would wrap to
        // a huge number.
        c.colour_changes = r.colori == 0 ? 0 : r.colori - 1;
        const double changes = static_cast<double>(c.colour_changes);
        const double thousands = static_cast<double>(r.punti) / 1000;

        c.discount_pct = band_discount(L.sconti, r.quantita);
        c.rate_per_1000 = L.tariffa_1000 * (1 - c.discount_pct / 100);
        const double stitch_price = thousands * c.rate_per_1000;
        c.base_per_position = std::fmax(stitch_price, L.minimo_posizione);
        c.minimum_applied = L.minimo_posizione > stitch_price;
        c.supplements_per_position = supplements_sum(L.supplementi, r.supplementi);

        // Rounding happens at position, piece and line level, so the shown prices multiply up
        // exactly: 3.333 becomes 3.33, two positions make 6.66 and ten pieces 66.60, not 66.66.
        c.price_per_position = round_cents((L.costo_cambio * changes) + (L.avvio_incornicio + c.base_per_position) +
                                           c.supplements_per_position);
        if (c.discount_pct != 0) {
            // The same position at the full rate, by the same steps, minimum included.
            const double full_base = std::fmax(thousands * L.tariffa_1000, L.minimo_posizione);
            const double full_price = round_cents((L.costo_cambio * changes) + (L.avvio_incornicio + full_base) +
                                                  c.supplements_per_position);
            // With 5,000 stitches at 1.00, a 10% band and a minimum of 6.00, both 4.50 and 5.00
            // rise to 6.00, so the flag stays false.
            c.discount_applied = c.price_per_position < full_price;
        }
        c.price_per_piece = round_cents(c.price_per_position * positions);
        c.embroidery_total = round_cents(c.price_per_piece * quantity);

        double charge = 0;
        if (r.punt_modo != DigitizingMode::Nessuna) {
            double amount = 0;
            switch (r.punt_modo) {
                case DigitizingMode::Forfait:
                    amount = flat_price(L.forfait, r.punt_forfait);
                    break;
                case DigitizingMode::APunti:
                    amount = std::fmax(L.punt_tariffa_1000 * thousands, L.punt_minimo);
                    break;
                case DigitizingMode::Manuale:
                    amount = r.punt_manuale;
                    break;
                case DigitizingMode::Nessuna:
                    break;
            }
            // Changes are charged on top in every mode except Nessuna, which skips this block.
            charge = static_cast<double>(r.n_modifiche) * L.prezzo_modifica + amount;
            // A free-from quantity of 0 turns the offer off. The waiver covers the changes too,
            // and the flag is set only when there was a charge to drop.
            if (L.punt_gratis_da >= 1 && r.quantita >= L.punt_gratis_da && charge > 0) {
                charge = 0;
                c.digitizing_free = true;
            }
        }
        c.digitizing = round_cents(charge);

        if (r.capi_forniti) {
            c.garments_price = round_cents(r.prezzo_capo * quantity);
            c.garments_cost = round_cents(r.costo_capo * quantity);
        }

        // Without a stitch rate the minutes stay 0, colour changes and hooping included, and the
        // internal cost keeps only thread and stabilizer.
        if (L.punti_ora > 0) {
            c.machine_minutes =
                changes * L.min_cambio + static_cast<double>(r.punti) / L.punti_ora * 60 + L.min_incornicio;
        }
        c.internal_cost_per_position =
            thousands * L.filo_1000 + c.machine_minutes / 60 * L.costo_orario + L.stabilizzatore;
        // Unlike the selling price, the cost per position is multiplied unrounded and rounded once
        // here.
        c.internal_embroidery_cost = round_cents((quantity * positions) * c.internal_cost_per_position);

        // When the minimum sets the price, the rate per 1,000 is not what the customer pays, so it
        // is not compared.
        c.below_cost = threshold > c.rate_per_1000 && !c.minimum_applied;

        embroidery += c.embroidery_total;
        garments += c.garments_price;
        digitizing += c.digitizing;
        // Third-party digitizing is counted even when the customer's digitizing charge was waived.
        internal += (c.garments_cost + c.internal_embroidery_cost) + r.punt_terzi;
        minutes += quantity * c.machine_minutes * positions;

        q.lines.push_back(c);
    }

    q.embroidery = round_cents(embroidery);
    q.garments = round_cents(garments);
    q.digitizing = round_cents(digitizing);
    q.order_start = round_cents(avvio_ordine);
    // Only embroidery and garments count toward the minimum order, and only on a real order.
    if (!lines.empty()) q.minimum_topup = round_cents(std::fmax(L.minimo_ordine - (q.garments + q.embroidery), 0.0));
    // With a minimum order of 50, embroidery and garments of 35, a start fee of 10 and digitizing
    // of 20, the top-up is 15 and the taxable amount 80.
    q.taxable = round_cents(q.digitizing + ((q.order_start + (q.garments + q.embroidery)) + q.minimum_topup));
    q.vat = round_cents(L.iva * q.taxable / 100);
    q.total = round_cents(q.vat + q.taxable);
    q.internal_costs = round_cents(internal);
    q.margin = round_cents(q.taxable - q.internal_costs);
    // A zero or negative taxable amount gives 0 instead of a division without meaning.
    q.margin_pct = q.taxable > 0 ? q.margin / q.taxable * 100 : 0;
    q.machine_minutes = minutes;
    q.loss_threshold = threshold;
    return q;
}

std::string format_euro(double x) {
    if (std::isnan(x)) return "n.d.";
    const char* sign = x < 0 ? "-" : "";
    if (std::isinf(x)) return fmt::format("{}∞", sign);

    // Cents stay a whole double: converting a huge amount to an integer type would overflow,
    // and "{:.0f}" writes a whole double's exact digits.
    const double cents = std::round(std::fabs(x) * 100);
    // A finite amount can overflow once multiplied by 100; its whole digits are then written with
    // two zeros as the cents.
    std::string digits = std::isinf(cents) ? fmt::format("{:.0f}00", std::fabs(x)) : fmt::format("{:.0f}", cents);
    // At least three digits are needed for the split below: 0.05 gives "5", padded to "005" and
    // written "0,05".
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');

    const std::size_t euro_digits = digits.size() - 2;
    std::string out = sign;
    out += group_thousands(std::string_view(digits).substr(0, euro_digits));
    out += ',';
    out.append(digits, euro_digits, 2);
    return out;
}

}  // namespace tavolinex
