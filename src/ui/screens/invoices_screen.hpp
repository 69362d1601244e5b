#pragma once
// The decisions of the "Fatture" tab: the register of a year with its filters, totals and
// payments, and the accepted jobs still to invoice with the quotes picked for one invoice.
// The documents of a row (PDF, e-mail, print), the CSV and the folder are
// ui/commands/invoice_documents.hpp; the payments ui/commands/invoice_payments.hpp.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "invoicing/invoice.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/palette.hpp"

namespace tavolinex {

// The year of a stored date ("2027-01-04" -> 2027); 0 when it is no date.
std::uint32_t year_of(std::string_view iso);

// The years the register offers: every year with an issued document and the current one,
// newest first.
std::vector<std::uint32_t> register_years(const invoicing::InvoiceStore& store, std::uint32_t current);
// The year shown: the one chosen, else the current one.
std::uint32_t shown_year(const AppState& s, std::string_view today);

struct RegisterView {
    std::uint32_t anno = 0;
    std::vector<std::uint32_t> anni;
    // The shown documents, pointing into s.invoicing.store.fatture: valid until it is read again.
    std::vector<invoicing::RigaRegistro> rows;
    std::vector<invoicing::TotaliPeriodo> totals;  // per month, then the year (mese 0)
    std::size_t da_incassare = 0;                  // invoices of the rows not paid yet
    invoicing::Cents importo_da_incassare = 0;
    std::size_t scadute = 0;
};
// The register of the shown year with the filters of s.invoicing.desk.view: the customer's
// text is looked for, lower-cased, in the invoice's customer name and the book's name.
RegisterView register_view(const AppState& s, std::string_view today);

// Texts and colours of a row.
std::string month_name(std::uint32_t mese);  // "Gennaio"; "Anno 2027" is the year's row
std::string due_text(const invoicing::RigaRegistro& r);  // "28/02/2027"; "" for a credit note
// "scaduta da 3 giorni" for an unpaid invoice past its due date, else "".
std::string overdue_text(const invoicing::RigaRegistro& r, std::string_view today);
// What a credit note corrects: "Nota di credito che corregge la fattura n. 1/2027 del 04/01/2027".
std::string credit_note_text(const invoicing::Fattura& f);
// Red for an unpaid invoice past its due date, grey for a credit note; nothing for the others.
std::optional<Rgb> row_colour(const invoicing::RigaRegistro& r);
// The register's summary line: "12 documenti · 3 da incassare (€ 1.234,56), 1 scaduta".
std::string register_summary_text(const RegisterView& v);
// The damaged files of the invoicing folder, for the tab; empty when none.
std::vector<std::string> register_problems(const AppState& s);

// A click on the tab: the invoicing files read again (another computer may have issued or
// marked a payment), the picks of quotes that are now invoiced dropped.
void refresh_invoices(AppState& s);
void choose_register_year(AppState& s, std::uint32_t anno);

// ---- "Da fatturare" ---------------------------------------------------------------------

struct ToInvoiceView {
    std::vector<invoicing::DaFatturare> rows;  // oldest first; pointers into s.store.quotes
    std::size_t picked = 0;
    invoicing::Cents picked_total = 0;
    std::string picked_customer;  // the customer of the picked quotes
};
// Every accepted quote no invoice carries; delivered ones as the production file says.
ToInvoiceView to_invoice_view(const AppState& s);
// The label of the part's toggle: "Da fatturare (3)".
std::string to_invoice_label(const AppState& s);
// Two quotes are of one customer when they carry the same id of the book, or (for a quote
// typed without the book) the same name.
bool same_customer(const Cliente& a, const Cliente& b);
// A quote may be picked while nothing is, or while the picked ones are of its customer.
bool can_pick(const AppState& s, const Preventivo& q);
void toggle_pick(AppState& s, const std::string& numero);
// "Crea fattura" on one quote, and "Una fattura per i selezionati" (oldest first).
void invoice_quote(AppState& s, const std::string& numero);
void invoice_picked(AppState& s);

}  // namespace tavolinex
