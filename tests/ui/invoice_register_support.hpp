#pragma once
// A shop that invoices, for the tests of the "Fatture" tab: its fiscal data, customers in the
// book with their fiscal data, accepted quotes in the archive and invoices issued through the
// store on chosen days, all in a real data folder.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "invoicing/invoice.hpp"
#include "invoicing/fiscal_data.hpp"
#include "storage/archivio.hpp"
#include "storage/invoicing/invoice_store.hpp"
#include "ui/state/app_state.hpp"
#include "util/dates.hpp"

namespace invoice_register_support {

using namespace tavolinex;
using namespace tavolinex::invoicing;

// Ten digits and the P.IVA's check digit after them.
inline std::string with_check_digit(const std::string& ten) {
    int sum = 0;
    for (std::size_t i = 0; i < 10; ++i) {
        int d = ten[i] - '0';
        if (i % 2 == 1) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
        sum += d;
    }
    return ten + std::to_string((10 - sum % 10) % 10);
}

inline DatiNegozio shop_data() {
    DatiNegozio d;
    d.denominazione = "Ricami Dolomiti di Marta Zanella";
    d.partita_iva = "01234567897";
    d.regime_fiscale = "RF01";
    d.sede = Sede{"Via Roma", "12", "38122", "Trento", "TN", "IT"};
    d.email = "info@ricamidolomiti.it";
    d.iban = "IT60X0542811101000000123456";
    d.pagamento = TerminiPagamento{ModoPagamento::Bonifico, 30, true};
    return d;
}

// The shop's fiscal data saved, so that invoices can be issued.
inline void set_up_shop(AppState& s) {
    if (!save_shop_fiscal_data(s.invoicing.store, shop_data())) throw std::runtime_error("shop not saved");
}

// A customer in the book (with an e-mail) and its fiscal data, a company with a P.IVA.
inline Cliente add_customer(AppState& s, const std::string& name, int n) {
    Cliente c;
    c.nome = name;
    c.email = fmt::format("amministrazione{}@example.it", n);
    const auto id = upsert_customer(s.store, c);
    if (!id) throw std::runtime_error(id.error());
    c.id = *id;
    DatiCliente f;
    f.id = c.id;
    f.tipo = TipoCliente::Azienda;
    f.denominazione = name;
    f.partita_iva = with_check_digit(fmt::format("{:010}", 3000000000ull + static_cast<unsigned>(n) * 7919u));
    f.codice_destinatario = "M5UXCR1";
    f.sede = Sede{"Corso Italia", fmt::format("{}", n), "20122", "Milano", "MI", "IT"};
    if (auto r = save_customer_fiscal_data(s.invoicing.store, f); !r) throw std::runtime_error(r.error());
    return c;
}

// An accepted quote of the customer saved in the archive on `day`, with one embroidery line.
inline Preventivo add_quote(AppState& s, const Cliente& c, const std::string& day, std::uint32_t stitches = 9000,
                            std::uint32_t quantity = 20) {
    Preventivo q;
    q.data = day;
    q.cliente = c;
    q.oggetto = "Ricamo logo";
    q.stato = QuoteState::Accettato;
    q.listino = s.store.settings.listino;
    Riga r;
    r.nome = "Logo petto";
    r.punti = stitches;
    r.colori = 4;
    r.quantita = quantity;
    q.righe.push_back(r);
    if (auto saved = save_quote(s.store, q); !saved) throw std::runtime_error("quote not saved");
    return q;
}

// Issues one invoice of the quotes on `day` (days must follow one another within a year).
inline Fattura issue(AppState& s, const std::vector<Preventivo>& quotes, const std::string& day) {
    const DatiCliente* c = find_fiscal_customer(s.invoicing.store, quotes.at(0).cliente.id);
    if (c == nullptr) throw std::runtime_error("no fiscal data");
    auto draft = draft_from_quotes(quotes, s.invoicing.store.negozio, *c);
    if (!draft) throw std::runtime_error(draft.error());
    draft->nome_cliente = quotes.at(0).cliente.nome;
    auto issued = issue_invoice(s.invoicing.store, *draft, day);
    if (!issued) throw std::runtime_error(issued.error());
    return *issued;
}

inline Fattura issue_credit_note(AppState& s, const Fattura& of, const std::string& day) {
    auto note = credit_note(of);
    if (!note) throw std::runtime_error(note.error());
    auto issued = issue_invoice(s.invoicing.store, *note, day);
    if (!issued) throw std::runtime_error(issued.error());
    return *issued;
}

// Last year: an invoice paid, one overdue, a credit note of the first; this year: one of
// today, not due yet. Besides them a quote accepted and not invoiced.
struct Register {
    std::uint32_t year = 0;
    Fattura paid, overdue, note, current;
    Preventivo open_quote;
    Cliente bar, pizzeria, hotel;
};

inline Register build_register(AppState& s) {
    Register r;
    r.year = static_cast<std::uint32_t>(std::stoi(today_iso().substr(0, 4)));
    const std::uint32_t last = r.year - 1;
    set_up_shop(s);
    r.bar = add_customer(s, "Bar Sport S.r.l.", 1);
    r.pizzeria = add_customer(s, "Pizzeria Da Gino", 2);
    r.hotel = add_customer(s, "Hotel Alpino S.n.c.", 3);
    const auto day = [&](const char* md) { return fmt::format("{}-{}", last, md); };
    r.paid = issue(s, {add_quote(s, r.bar, day("02-20"))}, day("03-04"));
    r.overdue = issue(s, {add_quote(s, r.pizzeria, day("09-30"), 12000)}, day("10-06"));
    r.note = issue_credit_note(s, r.paid, day("10-28"));
    r.current = issue(s, {add_quote(s, r.bar, day("12-20"))}, today_iso());
    if (!mark_paid(s.invoicing.store, invoice_id(r.paid), day("04-30"))) throw std::runtime_error("not paid");
    r.open_quote = add_quote(s, r.hotel, day("12-10"), 8000, 25);
    return r;
}

}  // namespace invoice_register_support
