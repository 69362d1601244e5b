// Drafts from quotes, stamp duty, VAT summary and the checks of an invoice.

#include "invoicing/invoice.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "costing/calcolo.hpp"
#include "invoicing/latin.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tavolinex::invoicing {

namespace {

// The largest amount the format writes: eleven digits before the decimal point.
constexpr Cents kMostCents = 9'999'999'999'999;
// Together with the limit on the amount, this keeps quantity times price within 64 bits.
constexpr std::int64_t kMostQuantity = 1'000'000'000;

// default_riferimento gives this text for N1, and apply_stamp_duty writes it on the refund line it
// creates.
constexpr std::string_view kRifBollo = "Rimborso imposta di bollo, escluso da IVA (art. 29 D.Lgs. 10/2026)";
constexpr std::string_view kRifForfettario =
    "Operazione senza applicazione dell'IVA, regime forfetario (artt. 232-243 D.Lgs. 117/2026)";

// An amount compute_quote has already rounded to cents, as whole cents.
Cents to_cents(double euro) {
    // Rounding, not truncating, removes the binary error of the product: 1.15 * 100 is slightly
    // less than 115 as a double, and a plain cast would give 114.
    return static_cast<Cents>(std::llround(euro * 100.0));
}

// As soon as one side has an id, the ids decide, so a customer from the book and one without an id
// differ even under the same name. Names, without regard to case or outer spaces, count only when
// both ids are 0.
bool same_customer(const Cliente& a, const Cliente& b) {
    if (a.id != 0 || b.id != 0) return a.id == b.id;
    return to_lower(trim(a.nome)) == to_lower(trim(b.nome));
}

// The Nature on which the stamp duty is due: exempt, excluded, outside VAT, the forfettario
// and sales under a dichiarazione d'intento; not exports and intra-EU sales, nor reverse charge.
bool stamp_duty_counts(std::string_view natura) {
    return natura == "N1" || natura == "N2.1" || natura == "N2.2" || natura == "N3.5" || natura == "N3.6" ||
           natura == "N4" || natura == "N5";
}

// Split payment concerns VAT that exists, so a 0 % line is never split, even for a public body
// that uses it.
bool is_split(const Fattura& f, Aliquota a) {
    return a > 0 && f.cessionario.tipo == TipoCliente::PubblicaAmministrazione && f.cessionario.split_payment;
}

// Sums of a hand-made file with many huge lines stop at the largest amount instead of
// overflowing; check_invoice refuses such an invoice anyway.
Cents add_capped(Cents a, Cents b) {
    Cents out = 0;
    // The caps are symmetric: the smallest value of the type is never returned, so a sum can be
    // negated or passed to llabs, as summary and register_rows do, without overflowing.
    if (__builtin_add_overflow(a, b, &out)) return b > 0 ? std::numeric_limits<Cents>::max() : -std::numeric_limits<Cents>::max();
    if (out == std::numeric_limits<Cents>::min()) return -std::numeric_limits<Cents>::max();
    return out;
}

// The product is bounded by a division, so the test itself cannot overflow: with quantity 3 the
// price may reach 3,333,333,333,333 cents. The price limits come before llabs, and a quantity of 0
// skips the division.
bool line_in_range(const RigaFattura& r) {
    return r.quantita >= 0 && r.quantita <= kMostQuantity && r.prezzo_unitario >= -kMostCents &&
           r.prezzo_unitario <= kMostCents &&
           (r.quantita == 0 || std::llabs(r.prezzo_unitario) <= kMostCents / r.quantita);
}

}  // namespace

std::string_view codice_td(TipoDocumento t) {
    return t == TipoDocumento::NotaDiCredito ? "TD04" : "TD01";
}
std::optional<TipoDocumento> tipo_documento_from_code(std::string_view code) {
    if (code == "TD01") return TipoDocumento::Fattura;
    if (code == "TD04") return TipoDocumento::NotaDiCredito;
    return std::nullopt;
}
std::string_view etichetta(TipoDocumento t) {
    return t == TipoDocumento::NotaDiCredito ? "Nota di credito" : "Fattura";
}

Cents totale_riga(const RigaFattura& r) {
    // A line out of range is refused by check_invoice; here it must only not overflow.
    if (!line_in_range(r)) return 0;
    return r.quantita * r.prezzo_unitario;
}

// Both marks are needed. stamp_issue sets them and credit_note clears them, which is how a copied
// invoice becomes a draft again.
bool is_issued(const Fattura& f) {
    return !f.numero.empty() && f.sequenza > 0;
}

// Built from year and place in the series, not from the printed number, so a change of the number
// format does not touch it. Invoice 7 of 2026 is "2026/00007"; register_rows looks payments up
// under this key.
std::string invoice_id(const Fattura& f) {
    return fmt::format("{}/{:05}", f.anno, f.sequenza);
}

// Takes the first that is not blank: the company name, the person's name and surname, then the
// name carried over from the quote. The outer trim removes the space left when only one of name
// and surname is given.
std::string customer_name(const Fattura& f) {
    const DatiCliente& c = f.cessionario;
    if (!trim(c.denominazione).empty()) return std::string(trim(c.denominazione));
    if (!trim(c.nome).empty() || !trim(c.cognome).empty())
        return std::string(trim(fmt::format("{} {}", trim(c.nome), trim(c.cognome))));
    return std::string(trim(f.nome_cliente));
}

std::string_view formato_trasmissione(const Fattura& f) {
    return f.cessionario.tipo == TipoCliente::PubblicaAmministrazione ? "FPA12" : "FPR12";
}

// The rate is in hundredths of a percent: 2200 on 10050 cents becomes 22.0 on 100.50, that is
// 22.11, or 2211 cents.
Cents imposta_per(Cents imponibile, Aliquota aliquota) {
    // The quote's own rounding: round_cents(iva * taxable / 100) on euro amounts.
    const double iva = static_cast<double>(aliquota) / 100.0;
    const double taxable = static_cast<double>(imponibile) / 100.0;
    return to_cents(round_cents(iva * taxable / 100.0));
}

// Groups the lines by rate and Natura in the order they first appear, then works out VAT on each
// group's sum. Rounding once per group matters: three lines of 33 cents at 22 % give 22 cents on
// 99, while rounding each line would give 21. check_invoice compares the saved groups by position,
// so this order must stay stable.
Riepilogo summary(const Fattura& f) {
    Riepilogo s;
    for (const RigaFattura& r : f.righe) {
        // A Natura left on a line with VAT is ignored, so that it does not split the group;
        // check_invoice reports it separately.
        const std::string natura = r.aliquota == 0 ? r.natura : std::string();
        auto it = std::find_if(s.righe.begin(), s.righe.end(),
                               [&](const RiepilogoIva& g) { return g.aliquota == r.aliquota && g.natura == natura; });
        if (it == s.righe.end()) {
            s.righe.push_back(RiepilogoIva{r.aliquota, natura, {}, 0, 0, is_split(f, r.aliquota) ? 'S' : 'I'});
            it = std::prev(s.righe.end());
        }
        // The group takes the first legal reference that is not empty; later lines with another
        // wording do not change it.
        if (it->riferimento_normativo.empty() && r.aliquota == 0) it->riferimento_normativo = r.riferimento_normativo;
        it->imponibile = add_capped(it->imponibile, totale_riga(r));
        // The refund line is itself a 0 % line with Natura N1 and would otherwise count towards
        // the threshold that creates it.
        if (r.aliquota == 0 && !r.rimborso_bollo && stamp_duty_counts(natura))
            s.soggetto_bollo = add_capped(s.soggetto_bollo, totale_riga(r));
    }
    Cents split_vat = 0;
    for (RiepilogoIva& g : s.righe) {
        // Amounts or rates out of range get no VAT, which keeps the conversion from floating point
        // back to cents within range; check_invoice reports them on their own.
        g.imposta = std::llabs(g.imponibile) > kMostCents || g.aliquota < 0 || g.aliquota > 10000
                        ? 0
                        : imposta_per(g.imponibile, g.aliquota);
        s.imponibile = add_capped(s.imponibile, g.imponibile);
        s.imposta = add_capped(s.imposta, g.imposta);
        if (g.esigibilita == 'S') split_vat = add_capped(split_vat, g.imposta);
    }
    s.totale = add_capped(s.imponibile, s.imposta);
    // The comparison is strict: lines that add up exactly to the threshold owe no stamp duty.
    s.bollo_dovuto = s.soggetto_bollo > kSogliaBollo;
    // Follows the flag stored on the invoice, not the result just computed, so check_invoice can
    // compare the two. The stamp itself is not in the total; it gets there only through a refund
    // line.
    s.importo_bollo = f.bollo_virtuale ? kImportoBollo : 0;
    // The VAT under split payment is part of the total but not of what this customer pays the
    // shop: 100.00 plus 22.00 of split VAT gives a total of 122.00 and 100.00 to pay.
    s.da_pagare = add_capped(s.totale, -split_vat);
    return s;
}

// Special wordings come first; other codes fall back to the description in the list of Nature,
// which is empty for an unknown code. The N3.5 text is built from the customer's declaration, so
// its number and date should be filled in before the draft is made.
std::string default_riferimento(std::string_view natura, const DatiCliente& customer) {
    if (natura == "N2.2") return std::string(kRifForfettario);
    if (natura == "N3.5")
        return fmt::format("Non imponibile a seguito di dichiarazione d'intento n. {} del {}",
                           trim(customer.dichiarazione_numero), iso_to_display(customer.dichiarazione_data));
    if (natura == "N1") return std::string(kRifBollo);
    if (natura == "N4") return "Operazione esente da IVA";
    const std::string_view d = descrizione_natura(natura);
    return std::string(d);
}

// The shop's regime is asked before the customer's status: a forfettario shop writes N2.2 even to
// an habitual exporter. No value means that the quote's own VAT rate applies.
std::optional<NaturaRiga> default_natura(const DatiNegozio& shop, const DatiCliente& customer) {
    if (shop.regime_fiscale == kRegimeForfettario) return NaturaRiga{"N2.2", default_riferimento("N2.2", customer)};
    if (customer.esportatore_abituale) return NaturaRiga{"N3.5", default_riferimento("N3.5", customer)};
    return std::nullopt;
}

// First checks the whole selection, then turns each quote's costs into lines and settles the stamp
// duty last. The draft has no number or date; stamp_issue gives it those. An error returns the
// sentence to show, and no partial draft gets out.
std::expected<Fattura, std::string> draft_from_quotes(std::span<const Preventivo> quotes, const DatiNegozio& shop,
                                                      const DatiCliente& customer) {
    if (quotes.empty()) return std::unexpected("Scegli almeno un preventivo accettato da fatturare.");
    for (std::size_t i = 0; i < quotes.size(); ++i) {
        const Preventivo& q = quotes[i];
        if (q.stato != QuoteState::Accettato)
            return std::unexpected(
                fmt::format("Il preventivo {} non è accettato: si fattura solo un preventivo accettato.", q.numero));
        // Comparing with the first quote is enough to establish that they all share one customer.
        if (!same_customer(q.cliente, quotes[0].cliente))
            return std::unexpected(fmt::format(
                "I preventivi {} e {} sono di clienti diversi: una fattura è per un cliente solo.", quotes[0].numero,
                q.numero));
        // The same quote chosen twice would be billed twice, so each number is compared with those
        // before it.
        for (std::size_t j = 0; j < i; ++j)
            if (quotes[j].numero == q.numero)
                return std::unexpected(fmt::format("Il preventivo {} è scelto due volte.", q.numero));
    }
    Fattura f;
    // The shop's and the customer's data are stored in the invoice, and the later steps, from
    // new_line to check_invoice, read them there and not from the settings.
    f.cedente = shop;
    f.cessionario = customer;
    f.nome_cliente = std::string(trim(quotes[0].cliente.nome));
    f.pagamento = shop.pagamento;
    const std::optional<NaturaRiga> zero = default_natura(shop, customer);
    const bool several = quotes.size() > 1;
    for (const Preventivo& q : quotes) {
        const double hundredths = q.listino.iva * 100.0;
        // Not-a-number makes the other comparisons false and would slip through, hence the finite
        // test. The small tolerance accepts rates such as 4.35, whose product with 100 is not
        // exactly 435, and still refuses 22.125, which gives 2212.5.
        if (!std::isfinite(hundredths) || hundredths < 0 || hundredths > 10000 ||
            std::fabs(hundredths - std::round(hundredths)) > 1e-6)
            return std::unexpected(fmt::format(
                "L'IVA del preventivo {} ({}%) non si può scrivere in fattura: serve un'aliquota tra 0 e 100 con al "
                "massimo due decimali.",
                q.numero, q.listino.iva));
        // A Natura from default_natura overrides the quote's rate: every line of the draft is then
        // at 0 %.
        const Aliquota rate = zero ? 0 : static_cast<Aliquota>(std::llround(hundredths));
        const QuoteCost cost = compute_quote(q.righe, q.listino, q.avvio_ordine);
        const std::string prefix = several ? fmt::format("Prev. {} - ", q.numero) : std::string();
        // Remembered to tell, at the end of the quote, whether it added any line at all.
        const std::size_t before = f.righe.size();
        // Lines are built here alone, so each carries its quote's number, the rate and, at 0 %,
        // the Natura with its legal reference; the prefix names the quote only when several are
        // invoiced together.
        const auto add = [&](std::string text, std::int64_t qty, Cents unit) {
            RigaFattura r;
            r.descrizione = prefix + text;
            r.quantita = qty;
            r.prezzo_unitario = unit;
            r.aliquota = rate;
            if (zero) {
                r.natura = zero->natura;
                r.riferimento_normativo = zero->riferimento;
            }
            r.preventivo = q.numero;
            f.righe.push_back(std::move(r));
        };
        // A line priced as a whole (a garment price with fractions of a cent) keeps its total
        // as one piece, so that quantity times price is still the amount.
        const auto add_priced = [&](std::string text, std::int64_t qty, Cents unit, Cents total) {
            // If 3 pieces at 3.34 would give 10.02 but the quote's total is 10.01, the invoice
            // shows one piece at 10.01 with "(3 pezzi)" in the text. A quantity of 0 with no
            // amount adds nothing.
            if (qty > 0 && unit * qty == total)
                add(std::move(text), qty, unit);
            else if (total != 0)
                add(fmt::format("{} ({} pezzi)", text, qty), 1, total);
        };
        for (std::size_t i = 0; i < q.righe.size() && i < cost.lines.size(); ++i) {
            const Riga& r = q.righe[i];
            const LineCost& c = cost.lines[i];
            const std::string_view name = trim(r.nome);
            std::string text = name.empty() ? std::string("Ricamo") : fmt::format("Ricamo: {}", name);
            text += fmt::format(" ({} punti, {} {}", group_thousands(std::to_string(r.punti)), r.colori,
                                r.colori == 1 ? "colore" : "colori");
            if (r.posizioni != 1) text += fmt::format(", {} posizioni per capo", r.posizioni);
            text += ")";
            // A line with pieces is kept even at price zero, so the work done still appears;
            // without pieces it needs an amount.
            if (r.quantita > 0 || to_cents(c.embroidery_total) != 0)
                add_priced(text, r.quantita, to_cents(c.price_per_piece), to_cents(c.embroidery_total));
            if (to_cents(c.digitizing) != 0)
                add(name.empty() ? std::string("Puntatura del disegno") : fmt::format("Puntatura del disegno {}", name),
                    1, to_cents(c.digitizing));
            if (r.capi_forniti && to_cents(c.garments_price) != 0) {
                const std::string_view garment = trim(r.descr_capo);
                // The unit price is rounded to cents only for display; if it no longer multiplies
                // to the total, add_priced falls back to the single piece.
                add_priced(garment.empty() ? std::string("Capi forniti da noi") : std::string(garment), r.quantita,
                           to_cents(round_cents(r.prezzo_capo)), to_cents(c.garments_price));
            }
        }
        // The order start and the top-up to the minimum belong to the whole quote, so they are
        // added once, after its lines.
        if (to_cents(cost.order_start) != 0) add("Avvio ordine", 1, to_cents(cost.order_start));
        if (to_cents(cost.minimum_topup) != 0) add("Integrazione al minimo d'ordine", 1, to_cents(cost.minimum_topup));
        // A quote that added no line stops the draft, as otherwise its number would be listed as
        // invoiced with nothing billed for it.
        if (f.righe.size() == before)
            return std::unexpected(fmt::format("Il preventivo {} non ha importi da fatturare.", q.numero));
        f.preventivi.push_back(q.numero);
    }
    if (several) {
        f.causale = fmt::format("Preventivi {}", join(f.preventivi, ", "));
    } else {
        f.causale = fmt::format("Preventivo {} del {}", quotes[0].numero, iso_to_display(quotes[0].data));
    }
    // Must come after all the lines are there, because the threshold is tested on their sum.
    apply_stamp_duty(f);
    return f;
}

// A line added by hand takes its VAT treatment from the first ordinary line. The stamp duty refund
// is skipped, since its N1 would be the wrong model; with no ordinary line, the shop and customer
// decide as they do for a draft.
RigaFattura new_line(const Fattura& f) {
    RigaFattura r;
    const auto first = std::find_if(f.righe.begin(), f.righe.end(), [](const RigaFattura& x) { return !x.rimborso_bollo; });
    if (first != f.righe.end()) {
        r.aliquota = first->aliquota;
        r.natura = first->natura;
        r.riferimento_normativo = first->riferimento_normativo;
    } else if (const auto zero = default_natura(f.cedente, f.cessionario)) {
        r.aliquota = 0;
        r.natura = zero->natura;
        r.riferimento_normativo = zero->riferimento;
    }
    return r;
}

// To be called again whenever the lines change: the old refund is removed and the duty recomputed,
// so repeated calls never leave two. With 80.00 at N2.2, above the 77.47 of the check's message,
// the flag is set and a line of 2.00 added; the flag is set even when the shop does not charge the
// customer.
void apply_stamp_duty(Fattura& f) {
    std::erase_if(f.righe, [](const RigaFattura& r) { return r.rimborso_bollo; });
    const Riepilogo s = summary(f);
    f.bollo_virtuale = s.bollo_dovuto;
    if (s.bollo_dovuto && f.cedente.bollo_a_carico_cliente) {
        RigaFattura r;
        r.descrizione = "Rimborso imposta di bollo";
        r.quantita = 1;
        r.prezzo_unitario = kImportoBollo;
        r.aliquota = 0;
        r.natura = "N1";
        r.riferimento_normativo = std::string(kRifBollo);
        r.rimborso_bollo = true;
        f.righe.push_back(std::move(r));
    }
}

// The note starts as a full copy, lines, customer and stamp duty flag included, with its identity
// and frozen totals cleared. The amounts stay positive: the document type makes it a credit, and
// register_rows turns the sign.
std::expected<Fattura, std::string> credit_note(const Fattura& issued) {
    if (!is_issued(issued)) return std::unexpected("Una nota di credito si fa solo su una fattura emessa.");
    if (issued.tipo != TipoDocumento::Fattura)
        return std::unexpected("Una nota di credito corregge una fattura, non un'altra nota di credito.");
    Fattura n = issued;
    n.tipo = TipoDocumento::NotaDiCredito;
    n.numero.clear();
    n.data.clear();
    n.anno = 0;
    n.sequenza = 0;
    n.progressivo_invio.clear();
    n.riepilogo.clear();
    n.totale = 0;
    // check_invoice requires this number and date on a credit note, and uses the date to refuse a
    // note older than its invoice.
    n.collegata_numero = issued.numero;
    n.collegata_data = issued.data;
    n.causale = fmt::format("Storno della fattura n. {} del {}", issued.numero, iso_to_display(issued.data));
    return n;
}

// With the format "{numero}/{anno}", place 7 of 2026 gives "7/2026". The number is not padded, and
// a format without the year simply leaves it out.
std::string format_number(std::string_view formato, std::uint32_t sequenza, std::uint32_t anno) {
    std::string out(formato);
    replace_all(out, "{numero}", std::to_string(sequenza));
    replace_all(out, "{anno}", std::to_string(anno));
    return out;
}

std::expected<std::string, std::string> progressivo_for(std::uint32_t anno, std::uint32_t sequenza) {
    // Two characters for the year and three for the place in its series, in base 36: unique
    // for every invoice of 2000 to 3295, up to 46,655 a year, without a counter of its own.
    constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Two base-36 digits cover 36 * 36 = 1296 years, and the subtraction below needs a year of at
    // least 2000, as the type is unsigned.
    if (anno < 2000 || anno >= 2000 + 36 * 36)
        return std::unexpected(fmt::format("L'anno {} non si può numerare.", anno));
    if (sequenza == 0 || sequenza >= 36 * 36 * 36)
        return std::unexpected(fmt::format("Il numero {} supera le 46.655 fatture dell'anno.", sequenza));
    std::string out(5, '0');
    std::uint32_t y = anno - 2000, s = sequenza;
    // Each part is filled from its last digit backwards: 2026 is 26 after 2000, written "0Q", and
    // place 7 is "007", so the result is "0Q007".
    for (int i = 1; i >= 0; --i, y /= 36) out[static_cast<std::size_t>(i)] = kDigits[y % 36];
    for (int i = 4; i >= 2; --i, s /= 36) out[static_cast<std::size_t>(i)] = kDigits[s % 36];
    return out;
}

// Gives a draft its identity and freezes its totals. The steps build on each other: the year comes
// from the date, the number and the transmission code from the year. A wrong date leaves year 0
// and an empty code, which check_invoice then reports, so run that check after this one.
void stamp_issue(Fattura& f, std::uint32_t sequenza, std::string_view data_iso) {
    const auto date = parse_iso_date(data_iso);
    f.data = std::string(data_iso);
    f.anno = date ? static_cast<std::uint32_t>(static_cast<int>(date->year())) : 0;
    f.sequenza = sequenza;
    f.numero = format_number(f.cedente.formato_numero, sequenza, f.anno);
    f.progressivo_invio = progressivo_for(f.anno, sequenza).value_or("");
    // Saved as they are at issue, so that check_invoice can tell later whether the lines still
    // give the same amounts.
    const Riepilogo s = summary(f);
    f.riepilogo = s.righe;
    f.totale = s.totale;
}

// Collects all the problems and changes nothing. It serves both drafts and issued invoices: the
// number, date and saved totals are examined only once some sign of an issue is present.
std::vector<Problema> check_invoice(const Fattura& f) {
    std::vector<Problema> out;
    const auto add = [&](std::string campo, std::string msg) { out.push_back({std::move(campo), std::move(msg)}); };
    for (Problema& p : check_negozio(f.cedente)) add("Dati del negozio: " + p.campo, std::move(p.messaggio));
    for (Problema& p : check_cliente(f.cessionario)) add("Dati del cliente: " + p.campo, std::move(p.messaggio));
    // The name is tested after conversion to Latin text, so one that leaves nothing behind counts
    // as missing.
    if (to_latin(customer_name(f)).empty()) add("Cliente", "Manca il nome del cliente.");
    if (f.tipo == TipoDocumento::NotaDiCredito &&
        (trim(f.collegata_numero).empty() || !parse_iso_date(f.collegata_data)))
        add("Fattura collegata", "Una nota di credito deve indicare il numero e la data della fattura che corregge.");
    if (f.righe.empty()) add("Righe", "La fattura non ha righe.");
    if (f.righe.size() > 9999) add("Righe", "Una fattura può avere al massimo 9.999 righe.");
    const bool forfettario = f.cedente.regime_fiscale == kRegimeForfettario;
    int refunds = 0;
    for (std::size_t i = 0; i < f.righe.size(); ++i) {
        const RigaFattura& r = f.righe[i];
        const std::string where = fmt::format("Riga {}", i + 1);
        if (to_latin(r.descrizione).empty()) add(where + ": descrizione", "Manca la descrizione.");
        if (!line_in_range(r))
            add(where + ": importo", "Quantità o prezzo fuori misura (quantità da 0 a un miliardo, importo della riga "
                                     "sotto i 100 miliardi di euro).");
        if (r.aliquota < 0 || r.aliquota > 10000) add(where + ": aliquota IVA", "L'aliquota va da 0 a 100 %.");
        if (r.aliquota == 0) {
            // Only the first of the two faults is reported: a missing Natura, or one that is not
            // in the list.
            if (r.natura.empty())
                add(where + ": natura",
                    "Una riga allo 0 % deve avere la Natura (N2.2 forfettario, N3.5 esportatore abituale, N4 esente...).");
            else if (descrizione_natura(r.natura).empty())
                add(where + ": natura", fmt::format("La Natura {} non esiste o non vale più.", r.natura));
            if (trim(r.riferimento_normativo).empty())
                add(where + ": riferimento normativo", "Manca il riferimento normativo della riga allo 0 %.");
            // Checked on each line, since N3.5 can also be set by hand for a customer who is not
            // marked as an habitual exporter.
            if (r.natura == "N3.5" && (trim(f.cessionario.dichiarazione_numero).empty() ||
                                       !parse_iso_date(f.cessionario.dichiarazione_data)))
                add(where + ": natura",
                    "La Natura N3.5 vale solo con la dichiarazione d'intento del cliente (numero e data).");
        } else {
            if (!r.natura.empty()) add(where + ": natura", "La Natura va solo sulle righe allo 0 %.");
            if (forfettario)
                add(where + ": aliquota IVA",
                    "In regime forfettario le righe non hanno IVA: aliquota 0 % con Natura N2.2.");
        }
        if (r.rimborso_bollo) ++refunds;
    }
    const Riepilogo s = summary(f);
    if (std::llabs(s.imponibile) > kMostCents || std::llabs(s.totale) > kMostCents)
        add("Totale documento", "Il totale è fuori misura.");
    if (s.totale < 0)
        add("Totale documento",
            "Il totale non può essere negativo: per togliere importi da una fattura emessa fai una nota di credito.");
    // Catches both directions: a duty that is owed but not flagged, and a flag left behind after
    // the lines fell below the threshold.
    if (f.bollo_virtuale != s.bollo_dovuto)
        add("Bollo", s.bollo_dovuto ? "Le righe senza IVA superano € 77,47: serve il bollo virtuale di € 2,00."
                                    : "Il bollo virtuale va solo quando le righe senza IVA superano € 77,47.");
    if (refunds > 1 || (refunds == 1 && !f.bollo_virtuale))
        add("Bollo", "La riga di rimborso del bollo va una volta sola, e solo con il bollo virtuale.");
    // One of number or date is enough to require the rest, so a half-filled record is not treated
    // as a draft.
    if (is_issued(f) || !f.numero.empty() || !f.data.empty()) {
        const std::string latin = to_latin(f.numero);
        // The number must survive the conversion unchanged, so the printed and the transmitted
        // number are the same.
        if (latin.empty() || latin.size() > 20 || latin != f.numero)
            add("Numero", "Il numero della fattura deve avere da 1 a 20 caratteri senza accenti.");
        if (!parse_iso_date(f.data)) add("Data", "La data della fattura non è valida.");
        else if (f.tipo == TipoDocumento::NotaDiCredito && f.collegata_data > f.data)
            add("Data", "La nota di credito non può essere anteriore alla fattura che corregge.");
        if (f.progressivo_invio.size() != 5 ||
            !std::all_of(f.progressivo_invio.begin(), f.progressivo_invio.end(),
                         [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }))
            add("Progressivo di invio", "Il progressivo del file deve avere 5 lettere o cifre.");
        // What was frozen at issue must still be what the lines give: a changed file is refused.
        if (f.riepilogo.size() != s.righe.size()) {
            add("Riepilogo IVA", "Il riepilogo per aliquota salvato non corrisponde alle righe.");
        } else {
            for (std::size_t i = 0; i < s.righe.size(); ++i) {
                const RiepilogoIva& a = f.riepilogo[i];
                const RiepilogoIva& b = s.righe[i];
                const std::string where = fmt::format("Riepilogo IVA {}{}", rate_display(b.aliquota),
                                                      b.natura.empty() ? "" : " " + b.natura);
                // Each group reports its first difference only: a different rate or Natura makes
                // comparing the amounts pointless, and a different taxable amount usually explains
                // the VAT.
                if (a.aliquota != b.aliquota || a.natura != b.natura)
                    add(where, "Le aliquote salvate non corrispondono alle righe.");
                else if (a.imponibile != b.imponibile)
                    add(where + ": imponibile", fmt::format("L'imponibile salvato (€ {}) non torna con le righe (€ {}).",
                                                            euro_text(a.imponibile), euro_text(b.imponibile)));
                else if (a.imposta != b.imposta)
                    add(where + ": imposta", fmt::format("L'imposta salvata (€ {}) non è quella dell'aliquota (€ {}).",
                                                         euro_text(a.imposta), euro_text(b.imposta)));
            }
        }
        if (f.totale != s.totale)
            add("Totale documento", fmt::format("Il totale salvato (€ {}) non è la somma di imponibile e imposta (€ {}).",
                                                euro_text(f.totale), euro_text(s.totale)));
    }
    return out;
}

// Each row points at its invoice instead of copying it, so the invoices must outlive the rows and
// not move meanwhile. Drafts are left out, and the amounts are recomputed from the lines.
std::vector<RigaRegistro> register_rows(std::span<const Fattura> invoices, const Incassi& paid, std::string_view today,
                                        const FiltroRegistro& filter) {
    std::vector<RigaRegistro> rows;
    for (const Fattura& f : invoices) {
        if (!is_issued(f)) continue;
        if (filter.anno && f.anno != *filter.anno) continue;
        if (filter.cliente && f.cessionario.id != *filter.cliente) continue;
        RigaRegistro r;
        r.fattura = &f;
        r.id = invoice_id(f);
        const Riepilogo s = summary(f);
        // Credit notes count as negative, so that the sums of the register come out net.
        const Cents sign = f.tipo == TipoDocumento::NotaDiCredito ? -1 : 1;
        r.imponibile = sign * s.imponibile;
        r.imposta = sign * s.imposta;
        r.totale = sign * s.totale;
        if (f.tipo == TipoDocumento::Fattura) {
            r.scadenza = scadenza(f.pagamento, f.data);
            if (auto it = paid.find(r.id); it != paid.end()) r.incassata_il = it->second;
            // An invoice due today is not yet overdue. With an empty `today`, as register_csv
            // passes it, nothing is overdue, because no text sorts before the empty one.
            r.scaduta = r.incassata_il.empty() && !r.scadenza.empty() && r.scadenza < today;
        }
        // A credit note is nothing to collect, so this filter leaves out notes as well as paid
        // invoices.
        if (filter.solo_da_incassare && (f.tipo != TipoDocumento::Fattura || !r.incassata_il.empty())) continue;
        rows.push_back(std::move(r));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const RigaRegistro& a, const RigaRegistro& b) {
        if (a.fattura->anno != b.fattura->anno) return a.fattura->anno < b.fattura->anno;
        return a.fattura->sequenza < b.fattura->sequenza;
    });
    return rows;
}

std::vector<TotaliPeriodo> register_totals(std::span<const RigaRegistro> rows) {
    // The map's order is the order of the result: by year, then month, with 13 standing for the
    // whole year so that it sorts after December.
    std::map<std::pair<std::uint32_t, std::uint32_t>, TotaliPeriodo> by;
    for (const RigaRegistro& r : rows) {
        const auto date = parse_iso_date(r.fattura->data);
        const std::uint32_t month = date ? static_cast<unsigned>(date->month()) : 0;
        // A month row, and the year's row after its twelve months.
        for (const std::uint32_t m : {month, 13u}) {
            if (m == 0) continue;
            TotaliPeriodo& t = by[{r.fattura->anno, m}];
            t.anno = r.fattura->anno;
            // Outside this function the year's row is recognised by month 0; the 13 never leaves
            // it.
            t.mese = m == 13 ? 0 : m;
            t.imponibile = add_capped(t.imponibile, r.imponibile);
            t.imposta = add_capped(t.imposta, r.imposta);
            t.totale = add_capped(t.totale, r.totale);
            ++t.documenti;
        }
    }
    std::vector<TotaliPeriodo> out;
    for (auto& [key, t] : by) out.push_back(t);
    return out;
}

// Lists the accepted quotes that no issued invoice names. Drafts and credit notes do not count, so
// a quote stays invoiced even after its invoice has been credited. Each entry points into
// `quotes`, which must outlive the result.
std::vector<DaFatturare> to_be_invoiced(std::span<const Preventivo> quotes, std::span<const std::string> delivered,
                                        std::span<const Fattura> invoices) {
    std::vector<DaFatturare> out;
    for (const Preventivo& q : quotes) {
        if (q.stato != QuoteState::Accettato) continue;
        const bool invoiced = std::any_of(invoices.begin(), invoices.end(), [&](const Fattura& f) {
            return is_issued(f) && f.tipo == TipoDocumento::Fattura &&
                   std::find(f.preventivi.begin(), f.preventivi.end(), q.numero) != f.preventivi.end();
        });
        if (invoiced) continue;
        const QuoteCost c = compute_quote(q.righe, q.listino, q.avvio_ordine);
        // Delivery is only noted beside the quote; one not yet delivered is listed too.
        out.push_back({&q, to_cents(c.total), std::find(delivered.begin(), delivered.end(), q.numero) != delivered.end()});
    }
    std::stable_sort(out.begin(), out.end(), [](const DaFatturare& a, const DaFatturare& b) {
        if (a.preventivo->data != b.preventivo->data) return a.preventivo->data < b.preventivo->data;
        return a.preventivo->numero < b.preventivo->numero;
    });
    return out;
}

namespace {

// Quotes a field only when it needs it: for the separator, a quote mark, a line break or an outer
// space. Inner quote marks are doubled, so a;b"c is written as "a;b""c".
std::string csv_field(std::string_view text) {
    const bool quote = text.find_first_of(";\"\r\n") != std::string_view::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string digits_with_sign(Cents c, char decimal, bool thousands) {
    const bool negative = c < 0;
    // The magnitude is taken by way of c + 1 because the smallest value of the type has no
    // positive counterpart. The sign is written separately, or -5 cents would lose it: the whole
    // part is 0, and the result must be -0,05.
    const std::uint64_t a = negative ? static_cast<std::uint64_t>(-(c + 1)) + 1 : static_cast<std::uint64_t>(c);
    std::string whole = std::to_string(a / 100);
    if (thousands) whole = group_thousands(whole);
    return fmt::format("{}{}{}{:02}", negative ? "-" : "", whole, decimal, a % 100);
}

}  // namespace

std::string euro_text(Cents c) {
    return digits_with_sign(c, ',', true);
}
std::string xml_amount(Cents c) {
    return digits_with_sign(c, '.', false);
}
std::string csv_amount(Cents c) {
    return digits_with_sign(c, ',', false);
}
// The form with a point and always two decimals: 2200 gives "22.00" and 450 gives "4.50".
std::string rate_text(Aliquota a) {
    return fmt::format("{}.{:02}", a / 100, a % 100);
}
// The form for reading drops needless zeros: 2200 gives "22%", 450 gives "4,5%" and 405 gives
// "4,05%".
std::string rate_display(Aliquota a) {
    if (a % 100 == 0) return fmt::format("{}%", a / 100);
    if (a % 10 == 0) return fmt::format("{},{}%", a / 100, (a % 100) / 10);
    return fmt::format("{},{:02}%", a / 100, a % 100);
}

std::string register_csv(std::span<const Fattura> invoices, const Incassi& paid) {
    // The UTF-8 byte order mark lets spreadsheet programs recognise the encoding, so that accented
    // names read correctly.
    std::string out = "\xEF\xBB\xBF";
    out += "Numero;Data;Tipo;Cliente;Partita IVA;Codice fiscale;Aliquota IVA;Natura;Imponibile;Imposta;"
           "Totale documento;Scadenza;Incassata il\r\n";
    for (const RigaRegistro& row : register_rows(invoices, paid, "")) {
        const Fattura& f = *row.fattura;
        const Riepilogo s = summary(f);
        const Cents sign = f.tipo == TipoDocumento::NotaDiCredito ? -1 : 1;
        for (const RiepilogoIva& g : s.righe) {
            // The order must match the header above. There is one row for each rate of an invoice,
            // and the document total repeats on each, so only the taxable and VAT columns can be
            // added up.
            const std::vector<std::string> fields{
                csv_field(f.numero),
                iso_to_display(f.data),
                std::string(etichetta(f.tipo)),
                csv_field(customer_name(f)),
                csv_field(f.cessionario.partita_iva),
                csv_field(f.cessionario.codice_fiscale),
                csv_amount(g.aliquota),
                g.natura,
                csv_amount(sign * g.imponibile),
                csv_amount(sign * g.imposta),
                csv_amount(row.totale),
                iso_to_display(row.scadenza),
                iso_to_display(row.incassata_il),
            };
            out += join(fields, ";");
            out += "\r\n";
        }
    }
    return out;
}

}  // namespace tavolinex::invoicing
