// The invoice editor's decisions: rates, Nature, typed lines, the stamp duty and the texts.

#include "ui/screens/invoice_editor.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "storage/invoicing/invoice_store.hpp"
#include "ui/state/status.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

using invoicing::Aliquota;
using invoicing::Fattura;
using invoicing::RigaFattura;

// Edits the invoice draft held in s.invoicing.desk.draft and turns it into the texts the editor
// shows. The setters for lines reach the draft through draft_of and line_of, leave everything
// alone when there is no draft or the line may not be edited, and finish by applying the stamp
// duty again, since that can change the list of lines. The fields for a new line live beside the
// invoice and enter it only through add_typed_line. The remaining functions read a Fattura or the
// state and build text. Rates are in hundredths of a percent, so 2200 is 22 %.
constexpr Aliquota kRates[] = {2200, 1000, 500, 400, 0};

Fattura* draft_of(AppState& s) {
    return s.invoicing.desk.draft ? &s.invoicing.desk.draft->fattura : nullptr;
}

// Null also for the refund line, which keeps the rate and Natura setters off it. The pointer goes
// into the righe vector, so it must not be used after a line is added or erased, and applying the
// stamp duty counts as such a change.
RigaFattura* line_of(AppState& s, std::size_t i) {
    Fattura* f = draft_of(s);
    if (f == nullptr || i >= f->righe.size() || f->righe[i].rimborso_bollo) return nullptr;
    return &f->righe[i];
}

std::int64_t whole_pieces(double q) {
    if (!std::isfinite(q) || q < 0) return 0;
    return static_cast<std::int64_t>(std::llround(std::min(q, 1e9)));
}

// Rounds to the nearest cent instead of cutting off, because a decimal price is seldom exact as a
// double. 12.5 gives 1250, and a negative amount keeps its sign: -3.5 gives -350.
invoicing::Cents cents_of(double euro) {
    if (!std::isfinite(euro)) return 0;
    return static_cast<invoicing::Cents>(std::llround(euro * 100.0));
}

// A line's rate and, at 0 %, its Natura with the reference that goes with it: the shop's and
// customer's own 0 % rule when there is one, else none until the shop chooses.
void give_rate(RigaFattura& r, Aliquota rate, const Fattura& f) {
    r.aliquota = rate;
    // Natura belongs to 0 % only, so any other rate takes it away together with its reference.
    if (rate != 0) {
        r.natura.clear();
        r.riferimento_normativo.clear();
        return;
    }
    // A Natura already on the line wins over the default: setting 0 % a second time does not undo
    // the shop's choice.
    if (!r.natura.empty()) return;
    if (const auto zero = invoicing::default_natura(f.cedente, f.cessionario)) {
        r.natura = zero->natura;
        r.riferimento_normativo = zero->riferimento;
    }
}

// Joins street and town, leaving out what is empty: "Via Roma 5, 20121 Milano (MI)". The outer
// trim removes the space that remains when one half of a pair is missing. The country is added
// only when it is filled and not IT. An address with nothing in it gives an empty string, which
// fiscal_facts tests to skip the entry.
std::string address_line(const invoicing::Sede& a) {
    std::string street = std::string(trim(fmt::format("{} {}", trim(a.indirizzo), trim(a.numero_civico))));
    std::string town = std::string(trim(fmt::format("{} {}", trim(a.cap), trim(a.comune))));
    if (!trim(a.provincia).empty()) town += fmt::format(" ({})", trim(a.provincia));
    if (!a.nazione.empty() && a.nazione != "IT") town += fmt::format(" - {}", a.nazione);
    std::vector<std::string> parts;
    for (std::string* p : {&street, &town})
        if (!p->empty()) parts.push_back(*p);
    return join(parts, ", ");
}

// Gives one to three entries: the identifiers, the address and the notes. The first is there for
// every customer, because it starts from the label of the customer type; the other two are added
// only when they have text.
std::vector<std::string> fiscal_facts(const invoicing::DatiCliente& c) {
    std::vector<std::string> ids{std::string(invoicing::etichetta(c.tipo))};
    if (!c.partita_iva.empty()) ids.push_back(fmt::format("P.IVA {}", c.partita_iva));
    if (!c.codice_fiscale.empty()) ids.push_back(fmt::format("C.F. {}", c.codice_fiscale));
    // A public body is shown with its office code alone; a codice destinatario on the same record
    // is not listed, even when the office code is empty.
    if (c.tipo == invoicing::TipoCliente::PubblicaAmministrazione) {
        if (!c.codice_ufficio.empty()) ids.push_back(fmt::format("codice ufficio {}", c.codice_ufficio));
    } else if (!c.codice_destinatario.empty()) {
        ids.push_back(fmt::format("codice destinatario {}", c.codice_destinatario));
    }
    if (!c.pec.empty()) ids.push_back(fmt::format("PEC {}", c.pec));
    std::vector<std::string> out{join(ids, " · ")};
    if (const std::string a = address_line(c.sede); !a.empty()) out.push_back(a);
    std::vector<std::string> notes;
    if (c.split_payment) notes.push_back("split payment: l'IVA la versa l'ente");
    if (c.esportatore_abituale)
        notes.push_back(fmt::format("esportatore abituale, dichiarazione d'intento n. {} del {}",
                                    trim(c.dichiarazione_numero), iso_to_display(c.dichiarazione_data)));
    if (!notes.empty()) out.push_back(join(notes, " · "));
    return out;
}

std::string euro(invoicing::Cents c) {
    return fmt::format("€ {}", invoicing::euro_text(c));
}

}  // namespace

std::span<const Aliquota> common_rates() {
    return kRates;
}

std::string natura_choice_text(std::string_view code) {
    if (code.empty()) return "Scegli la Natura";
    const std::string_view d = invoicing::descrizione_natura(code);
    // A code without a description is still shown, bare, so that the choice does not look empty.
    return d.empty() ? std::string(code) : fmt::format("{} - {}", code, d);
}

bool is_refund_line(const Fattura& f, std::size_t i) {
    return i < f.righe.size() && f.righe[i].rimborso_bollo;
}

bool line_is_typed(const Fattura& f, std::size_t i) {
    if (i >= f.righe.size() || f.righe[i].rimborso_bollo) return false;
    // On an invoice, a line that carries a quote number keeps the quantity and price of that
    // quote; only a line without one is open to typing.
    return f.tipo == invoicing::TipoDocumento::NotaDiCredito || f.righe[i].preventivo.empty();
}

void lines_changed(AppState& s) {
    if (Fattura* f = draft_of(s)) invoicing::apply_stamp_duty(*f);
}

void set_line_rate(AppState& s, std::size_t i, Aliquota rate) {
    RigaFattura* r = line_of(s, i);
    if (r == nullptr) return;
    // line_of has just found a line, so the draft exists and can be dereferenced.
    give_rate(*r, rate, *draft_of(s));
    lines_changed(s);
}

void set_line_natura(AppState& s, std::size_t i, std::string_view code) {
    RigaFattura* r = line_of(s, i);
    // At any other rate give_rate has cleared the Natura, and it must stay empty there.
    if (r == nullptr || r->aliquota != 0) return;
    const auto& customer = draft_of(s)->cessionario;
    // A reference the shop typed stays; the one that came with the old Natura follows the new.
    const bool own_text = !trim(r->riferimento_normativo).empty() &&
                          r->riferimento_normativo != invoicing::default_riferimento(r->natura, customer);
    // Must come after own_text is worked out, which compares the reference with the default of the
    // Natura being replaced.
    r->natura = std::string(code);
    if (!own_text) r->riferimento_normativo = invoicing::default_riferimento(code, customer);
    lines_changed(s);
}

void set_line_quantity(AppState& s, std::size_t i, double quantity) {
    // line_is_typed checks the range and rules out the refund line, the same cases in which
    // line_of gives null, so the result below is used without a test.
    if (Fattura* f = draft_of(s); f == nullptr || !line_is_typed(*f, i)) return;
    line_of(s, i)->quantita = whole_pieces(quantity);
    lines_changed(s);
}

void set_line_price(AppState& s, std::size_t i, double euro_amount) {
    if (Fattura* f = draft_of(s); f == nullptr || !line_is_typed(*f, i)) return;
    line_of(s, i)->prezzo_unitario = cents_of(euro_amount);
    lines_changed(s);
}

void remove_line(AppState& s, std::size_t i) {
    Fattura* f = draft_of(s);
    // Refuses the refund line and, on an invoice, the lines of a quote: those cannot be taken out
    // one by one.
    if (f == nullptr || !line_is_typed(*f, i)) return;
    f->righe.erase(f->righe.begin() + static_cast<std::ptrdiff_t>(i));
    lines_changed(s);
    set_info(s, "Riga tolta dalla fattura.");
}

bool add_typed_line(AppState& s) {
    if (!s.invoicing.desk.draft) return false;
    InvoiceDraft& d = *s.invoicing.desk.draft;
    TypedLine& t = d.typed;
    if (trim(t.descrizione).empty()) {
        set_error(s, "Scrivi la descrizione della riga da aggiungere.");
        return false;
    }
    // The test is on the rounded number, the one that will be stored: 0.4 is refused, while 0.5
    // goes in as one piece.
    if (whole_pieces(t.quantita) == 0) {
        set_error(s, "La riga da aggiungere deve avere almeno un pezzo.");
        return false;
    }
    RigaFattura r = invoicing::new_line(d.fattura);
    r.descrizione = std::string(trim(t.descrizione));
    r.quantita = whole_pieces(t.quantita);
    r.prezzo_unitario = cents_of(t.prezzo_euro);
    // The rate and Natura chosen in the fields, not the ones new_line starts from.
    r.natura = t.aliquota == 0 ? t.natura : std::string();
    // The reference has to be filled here, because give_rate returns early when a Natura is
    // already set and would leave it empty.
    r.riferimento_normativo =
        r.natura.empty() ? std::string() : invoicing::default_riferimento(r.natura, d.fattura.cessionario);
    // Completes the two cases left open: 0 % with no Natura chosen takes the default of shop and
    // customer, if there is one, and the rate itself is written to the line.
    give_rate(r, t.aliquota, d.fattura);
    d.fattura.righe.push_back(std::move(r));
    invoicing::apply_stamp_duty(d.fattura);  // the refund line goes back to the end
    // Asked again once the line is in, so the emptied fields start from the rate and Natura that
    // new_line proposes and not from those of the line just added.
    const RigaFattura next = invoicing::new_line(d.fattura);
    t = TypedLine{};
    t.aliquota = next.aliquota;
    t.natura = next.natura;
    set_info(s, "Riga aggiunta alla fattura.");
    return true;
}

// Touches the input fields only, so the stamp duty needs no update. No reference is kept here:
// add_typed_line looks it up from the Natura. Going from 0 % to 22 % and back forgets the Natura
// chosen before and proposes the default again.
void set_typed_rate(AppState& s, Aliquota rate) {
    if (!s.invoicing.desk.draft) return;
    InvoiceDraft& d = *s.invoicing.desk.draft;
    d.typed.aliquota = rate;
    if (rate != 0) {
        d.typed.natura.clear();
    } else if (d.typed.natura.empty()) {
        if (const auto zero = invoicing::default_natura(d.fattura.cedente, d.fattura.cessionario))
            d.typed.natura = zero->natura;
    }
}

bool stamp_applies(const Fattura& f) {
    return invoicing::summary(f).bollo_dovuto;
}

// Looks for the refund line itself, not at the setting bollo_a_carico_cliente: the two can differ,
// for instance when the customer is to pay but no refund line is present.
bool stamp_charged(const Fattura& f) {
    return std::any_of(f.righe.begin(), f.righe.end(), [](const RigaFattura& r) { return r.rimborso_bollo; });
}

void set_stamp_charged(AppState& s, bool charged) {
    Fattura* f = draft_of(s);
    if (f == nullptr) return;
    // The choice is written to the draft's own copy of the shop's data; the saved data in the
    // store keep theirs.
    f->cedente.bollo_a_carico_cliente = charged;
    invoicing::apply_stamp_duty(*f);
}

DraftCustomer draft_customer(const AppState& s) {
    DraftCustomer out;
    if (!s.invoicing.desk.draft) return out;
    const Fattura& f = s.invoicing.desk.draft->fattura;
    out.name = invoicing::customer_name(f);
    const invoicing::DatiCliente* saved = find_fiscal_customer(s.invoicing.store, f.cessionario.id);
    const bool credit = f.tipo == invoicing::TipoDocumento::NotaDiCredito;
    // A credit note goes on without saved data, since it shows the facts it carries itself. An
    // invoice stops here, so further down saved is not null whenever credit is false.
    if (saved == nullptr && !credit) {
        out.missing = f.cessionario.id == 0
                          ? "Il cliente non è nella rubrica: salvalo in rubrica e completa i suoi dati fiscali nella "
                            "scheda del cliente."
                          : "Mancano i dati fiscali del cliente: completali nella scheda del cliente.";
        return out;
    }
    out.facts = fiscal_facts(f.cessionario);
    if (!credit) {
        // A copy, because the stamp choice of the draft is put into it before comparing. Without
        // that, ticking the stamp box alone would offer a refresh.
        invoicing::DatiNegozio shop = s.invoicing.store.negozio;
        shop.bollo_a_carico_cliente = f.cedente.bollo_a_carico_cliente;
        out.can_refresh = !(*saved == f.cessionario) || !(shop == f.cedente);
    }
    return out;
}

void refresh_fiscal_data(AppState& s) {
    Fattura* f = draft_of(s);
    if (f == nullptr || f->tipo != invoicing::TipoDocumento::Fattura) return;
    // Kept aside because the next assignment replaces the whole cedente, and with it the stamp
    // choice made for this draft.
    const bool charged = f->cedente.bollo_a_carico_cliente;
    f->cedente = s.invoicing.store.negozio;
    f->cedente.bollo_a_carico_cliente = charged;
    // Without saved data for this customer the draft keeps what it has; the shop's data are
    // renewed either way.
    if (const invoicing::DatiCliente* saved = find_fiscal_customer(s.invoicing.store, f->cessionario.id))
        f->cessionario = *saved;
    lines_changed(s);
    set_info(s, "Dati fiscali del negozio e del cliente ripresi da quelli salvati.");
}

std::vector<DraftSummaryRow> draft_summary(const Fattura& f) {
    const invoicing::Riepilogo r = invoicing::summary(f);
    std::vector<DraftSummaryRow> out;
    out.push_back({"Imponibile", euro(r.imponibile)});
    for (const invoicing::RiepilogoIva& g : r.righe) {
        // Groups at 0 % are told apart by their Natura, and "Natura?" marks the one where it has
        // still to be chosen. Their tax is written as zero instead of being read from the group.
        if (g.aliquota == 0)
            out.push_back(
                {fmt::format("Senza IVA ({}) su {}", g.natura.empty() ? "Natura?" : g.natura, euro(g.imponibile)),
                 euro(0)});
        else
            out.push_back({fmt::format("IVA {} su {}", invoicing::rate_display(g.aliquota), euro(g.imponibile)),
                           euro(g.imposta)});
    }
    out.push_back({"Totale", euro(r.totale), true});
    // Shown after the total as information; the amount is not added to the total here. The label
    // depends on whether a refund line is present.
    if (f.bollo_virtuale)
        out.push_back({stamp_charged(f) ? "Bollo virtuale (addebitato nella riga di rimborso)"
                                        : "Bollo virtuale (a carico del negozio)",
                       euro(invoicing::kImportoBollo)});
    // Appears whenever the sum to pay differs from the total. With a total of 122.00 and 100.00 to
    // pay, the first row shows -22.00 and the second 100.00.
    if (r.da_pagare != r.totale) {
        out.push_back({"IVA versata dall'ente (split payment)", euro(r.da_pagare - r.totale)});
        out.push_back({"Netto a pagare", euro(r.da_pagare), true});
    }
    return out;
}

std::string payment_text(const Fattura& f, std::string_view today) {
    const std::string due = invoicing::scadenza(f.pagamento, today);
    return fmt::format("{}: scadenza il {} se emessa oggi.", invoicing::descrizione_termini(f.pagamento),
                       iso_to_display(due));
}

std::vector<std::string> draft_problems(const Fattura& f) {
    std::vector<std::string> out;
    for (const invoicing::Problema& p : invoicing::check_invoice(f))
        out.push_back(fmt::format("{}: {}", p.campo, p.messaggio));
    return out;
}

}  // namespace tavolinex
