#pragma once
// Invoices prepared from accepted quotes: "Crea fattura", the credit note of an issued
// invoice, "Emetti" with its XML and courtesy PDF, and "Scarta la bozza".

#include <string>
#include <string_view>
#include <vector>

#include "invoicing/invoice.hpp"
#include "storage/invoicing/invoice_store.hpp"
#include "ui/state/app_state.hpp"

namespace tavolinex {

// "Crea fattura" on accepted quotes of one customer (by number): opens the draft on the
// "Fatture" tab, or says on the status line why it cannot. A quote counts as accepted when
// its state is "Accettato" or its job in production was delivered; none may be on an issued
// invoice already, and a draft already being prepared is never replaced.
void create_invoice(AppState& s, const std::vector<std::string>& numeri);
// "Crea fattura" on the quote screen: the open quote as saved; refused while it has unsaved
// edits (the invoice would not show them).
void create_invoice_from_open_quote(AppState& s);

// "Nota di credito" on an issued invoice (by its id): opens a draft credit note that refers
// to it, or says why it cannot.
void create_credit_note(AppState& s, const std::string& id);

// The issued invoice (not a credit note) that carries the quote, or null.
const invoicing::Fattura* invoice_of_quote(const invoicing::InvoiceStore& store, std::string_view numero);
// Production delivered the quote's job.
bool quote_delivered(const AppState& s, std::string_view numero);
// Whether "Crea fattura" is offered for a quote of the archive or of production: accepted
// (or delivered) and on no issued invoice yet.
bool offers_create_invoice(const AppState& s, const Preventivo& q);
// The same for the open quote as it was saved (a new quote has no number yet).
bool offers_create_invoice_for_open_quote(const AppState& s);
// "Fatturato con la fattura n. 1/2027 del 05/01/2027." for a saved quote on an issued
// invoice; empty otherwise.
std::string invoiced_text(const AppState& s, std::string_view numero);

// "Fattura in preparazione per Pizzeria Da Gino" (or "Nota di credito ..."): the editor's title.
std::string draft_title(const invoicing::Fattura& f);
// "la fattura in preparazione per Pizzeria Da Gino" (or "la nota di credito ..."), as the
// questions before losing work name it.
std::string draft_name(const invoicing::Fattura& f);

// "Emetti": numbers and dates the draft with `today` ("%Y-%m-%d"), writes it, then its XML
// and courtesy PDF into the invoices' folder. Any refusal keeps the draft, with the reason on
// the status line; once issued the draft is gone, whatever the writing of the copies says.
// Returns whether the invoice was issued.
bool issue_draft(AppState& s, std::string_view today);
// Writes the XML and the courtesy PDF of an issued invoice into the invoices' folder; the
// sentence for the status line, or why a file could not be written.
[[nodiscard]] std::expected<std::string, std::string> write_invoice_files(AppState& s, const invoicing::Fattura& f);

// "Scarta la bozza": asks first ("Conferma"); discard_draft is the answer "Sì".
void ask_discard_draft(AppState& s);
void discard_draft(AppState& s);

}  // namespace tavolinex
