// The decisions of the "Fatture" tab: the register and what is still to invoice.

#include "ui/screens/invoices_screen.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "storage/invoicing/invoice_store.hpp"
#include "ui/commands/invoice_drafts.hpp"
#include "ui/commands/production_jobs.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tavolinex {

using namespace invoicing;

// Builds the views of the register and of the quotes still to invoice, and keeps the picks made
// among them. The views are computed anew on each call from the loaded store and quotes, and their
// rows point into these, so they must not be kept across a reload. refresh_invoices therefore
// reloads first and then drops the picks and the open payment that no longer match. Invoices are
// made by create_invoice, and the picks are cleared only once a draft is open.
std::uint32_t year_of(std::string_view iso) {
    const auto d = parse_iso_date(iso);
    return d ? static_cast<std::uint32_t>(static_cast<int>(d->year())) : 0;
}

// A current year of 0, meaning no valid date, is left out, as are documents not issued. The sort
// must come before unique, which removes only neighbouring duplicates: 2027 with documents of
// 2026, 2027 and 2026 gives 2027, 2026.
std::vector<std::uint32_t> register_years(const InvoiceStore& store, std::uint32_t current) {
    std::vector<std::uint32_t> years;
    if (current != 0) years.push_back(current);
    for (const Fattura& f : store.fatture)
        if (is_issued(f) && f.anno != 0) years.push_back(f.anno);
    std::sort(years.begin(), years.end(), std::greater<>());
    years.erase(std::unique(years.begin(), years.end()), years.end());
    return years;
}

std::uint32_t shown_year(const AppState& s, std::string_view today) {
    return s.invoicing.desk.view.anno.value_or(year_of(today));
}

RegisterView register_view(const AppState& s, std::string_view today) {
    const InvoiceRegisterView& f = s.invoicing.desk.view;
    const InvoiceStore& store = s.invoicing.store;
    RegisterView v;
    v.anno = shown_year(s, today);
    v.anni = register_years(store, year_of(today));
    FiltroRegistro filter;
    filter.anno = v.anno;
    filter.solo_da_incassare = f.solo_da_incassare;
    v.rows = register_rows(store.fatture, store.incassi, today, filter);
    const std::string wanted = to_lower(trim(f.cliente));
    if (!wanted.empty())
        std::erase_if(v.rows, [&](const RigaRegistro& r) {
            // A row goes only when neither name contains the text; a match in one of them is
            // enough to keep it.
            return to_lower(customer_name(*r.fattura)).find(wanted) == std::string::npos &&
                   to_lower(r.fattura->nome_cliente).find(wanted) == std::string::npos;
        });
    // Computed after the customer filter, so totals and counts cover just the rows on show.
    v.totals = register_totals(v.rows);
    for (const RigaRegistro& r : v.rows) {
        // Credit notes are never counted as money to collect, and a payment date means the invoice
        // is paid.
        if (r.fattura->tipo != TipoDocumento::Fattura || !r.incassata_il.empty()) continue;
        ++v.da_incassare;
        // Uses the sum to pay, not the total: with a split payment the customer does not owe the
        // IVA to the shop.
        v.importo_da_incassare += summary(*r.fattura).da_pagare;
        if (r.scaduta) ++v.scadute;
    }
    return v;
}

std::string month_name(std::uint32_t mese) {
    static constexpr std::array<const char*, 12> kMonths = {"Gennaio", "Febbraio", "Marzo",     "Aprile",
                                                            "Maggio",  "Giugno",   "Luglio",    "Agosto",
                                                            "Settembre", "Ottobre", "Novembre", "Dicembre"};
    // Month 0, the row of the whole year in the totals, gives an empty name like any other number
    // outside 1 to 12.
    return mese >= 1 && mese <= 12 ? kMonths[mese - 1] : "";
}

std::string due_text(const RigaRegistro& r) {
    return r.scadenza.empty() ? std::string() : iso_to_display(r.scadenza);
}

std::string overdue_text(const RigaRegistro& r, std::string_view today) {
    if (!r.scaduta) return {};
    // Counted from the due date to today, so days past due are positive: due on 2027-02-28 and
    // seen on 2027-03-03 gives 3.
    const auto days = days_between(r.scadenza, today);
    // With no usable number of days the text still says the invoice is overdue, because the flag
    // of the row decides that.
    if (!days || *days <= 0) return "scaduta";
    return *days == 1 ? "scaduta da 1 giorno" : fmt::format("scaduta da {} giorni", *days);
}

std::string credit_note_text(const Fattura& f) {
    if (f.collegata_numero.empty()) return "Nota di credito";
    if (f.collegata_data.empty()) return fmt::format("Nota di credito che corregge la fattura n. {}", f.collegata_numero);
    return fmt::format("Nota di credito che corregge la fattura n. {} del {}", f.collegata_numero,
                       iso_to_display(f.collegata_data));
}

std::optional<Rgb> row_colour(const RigaRegistro& r) {
    // Tested before the due date, so a credit note is grey whatever its other flags say.
    if (r.fattura->tipo == TipoDocumento::NotaDiCredito) return palette::GREY;
    if (r.scaduta) return palette::RED;
    return std::nullopt;
}

std::string register_summary_text(const RegisterView& v) {
    if (v.rows.empty()) return "Nessun documento";
    std::string t = v.rows.size() == 1 ? "1 documento" : fmt::format("{} documenti", v.rows.size());
    if (v.da_incassare == 0) return t + " · tutto incassato";
    t += fmt::format(" · {} da incassare (€ {})", v.da_incassare, euro_text(v.importo_da_incassare));
    if (v.scadute > 0) t += fmt::format(", {} {}", v.scadute, v.scadute == 1 ? "scaduta" : "scadute");
    return t;
}

std::vector<std::string> register_problems(const AppState& s) {
    return s.invoicing.store.problemi;
}

void refresh_invoices(AppState& s) {
    // Has to come first: both the list of quotes to invoice and the check of the open payment
    // below read the reloaded documents.
    reload_invoice_store(s.invoicing.store);
    // What production delivered says which jobs to invoice first.
    refresh_production_file(s, true);
    InvoiceRegisterView& v = s.invoicing.desk.view;
    // A pick of a quote another computer invoiced meanwhile would make a second invoice.
    const ToInvoiceView open = to_invoice_view(s);
    std::erase_if(v.selezionati, [&](const std::string& numero) {
        return std::none_of(open.rows.begin(), open.rows.end(),
                            [&](const DaFatturare& d) { return d.preventivo->numero == numero; });
    });
    // The payment being entered is closed when its document is no longer in the store. It is held
    // by id and not by pointer, so it can be looked up again after the reload.
    if (v.incasso_di) {
        const auto& all = s.invoicing.store.fatture;
        if (std::none_of(all.begin(), all.end(), [&](const Fattura& f) { return invoice_id(f) == *v.incasso_di; }))
            v.incasso_di.reset();
    }
}

void choose_register_year(AppState& s, std::uint32_t anno) {
    s.invoicing.desk.view.anno = anno;
}

// ---- "Da fatturare" ---------------------------------------------------------------------

ToInvoiceView to_invoice_view(const AppState& s) {
    std::vector<std::string> delivered;
    for (const Lavoro& l : s.production.store.current.lavori)
        if (l.stato == JobState::Consegnato) delivered.push_back(l.numero);
    ToInvoiceView v;
    v.rows = to_be_invoiced(s.store.quotes, delivered, s.invoicing.store.fatture);
    for (const DaFatturare& d : v.rows) {
        // Only picks that are still in the list count; a number left in selezionati without a row
        // adds nothing to the total.
        if (!s.invoicing.desk.view.selezionati.contains(d.preventivo->numero)) continue;
        ++v.picked;
        v.picked_total += d.totale;
        // The last picked row gives the name, which is enough because can_pick keeps the picks to
        // one customer.
        v.picked_customer = d.preventivo->cliente.nome;
    }
    return v;
}

std::string to_invoice_label(const AppState& s) {
    const std::size_t n = to_invoice_view(s).rows.size();
    return n == 0 ? std::string("Da fatturare") : fmt::format("Da fatturare ({})", n);
}

bool same_customer(const Cliente& a, const Cliente& b) {
    // With two ids the names do not matter: a renamed customer is still the same one.
    if (a.id != 0 && b.id != 0) return a.id == b.id;
    // Here at least one id is 0. If the other is not, the quotes count as different customers,
    // even under the same name.
    if (a.id != b.id) return false;
    const std::string x = to_lower(trim(a.nome));
    // Two quotes without a name are not taken for the same customer.
    return !x.empty() && x == to_lower(trim(b.nome));
}

bool can_pick(const AppState& s, const Preventivo& q) {
    const auto& picked = s.invoicing.desk.view.selezionati;
    // A quote already picked is always allowed, whatever the others are.
    if (picked.empty() || picked.contains(q.numero)) return true;
    // The first picked quote found stands for the rest, since each was compared in the same way
    // when it was added.
    for (const Preventivo& other : s.store.quotes)
        if (picked.contains(other.numero)) return same_customer(other.cliente, q.cliente);
    return true;
}

void toggle_pick(AppState& s, const std::string& numero) {
    auto& picked = s.invoicing.desk.view.selezionati;
    // Taking a pick away comes before the checks, so it works even when the quote is no longer in
    // the list.
    if (picked.erase(numero) > 0) return;
    const auto q = std::find_if(s.store.quotes.begin(), s.store.quotes.end(),
                                [&](const Preventivo& p) { return p.numero == numero; });
    if (q == s.store.quotes.end() || !can_pick(s, *q)) return;
    picked.insert(numero);
}

void invoice_quote(AppState& s, const std::string& numero) {
    create_invoice(s, {numero});
}

// Goes through the rows of the view and not through selezionati itself: the quotes are passed in
// the order of the list, and a pick that has left it is not invoiced.
void invoice_picked(AppState& s) {
    std::vector<std::string> numeri;
    for (const DaFatturare& d : to_invoice_view(s).rows)
        if (s.invoicing.desk.view.selezionati.contains(d.preventivo->numero)) numeri.push_back(d.preventivo->numero);
    if (numeri.empty()) return;
    create_invoice(s, numeri);
    // Kept while no draft opened: the status line says why, and the picks are still there.
    if (s.invoicing.desk.draft) s.invoicing.desk.view.selezionati.clear();
}

}  // namespace tavolinex
