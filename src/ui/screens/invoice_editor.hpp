#pragma once
// The decisions of the invoice editor (the draft on the "Fatture" tab): the rates and Nature
// a line may take, the lines added by hand and taken away, the stamp-duty choice, and the
// texts of the customer, the summary and the problems that stop "Emetti". Every change of
// lines or rates puts the stamp duty right again.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "invoicing/invoice.hpp"
#include "ui/state/app_state.hpp"

namespace tavolinex {

// The rates of the line's drop-down: 22, 10, 5, 4 and 0 %.
std::span<const invoicing::Aliquota> common_rates();
// "N2.2 - Non soggette - altri casi": an entry of the Natura drop-down; "Scegli la Natura"
// for none.
std::string natura_choice_text(std::string_view code);

// A line whose quantity and price the shop types, and may take away: one added by hand, or any
// line of a credit note (cut down to the part it corrects). Never the stamp-duty refund line,
// which the invoice keeps by itself.
bool line_is_typed(const invoicing::Fattura& f, std::size_t i);
bool is_refund_line(const invoicing::Fattura& f, std::size_t i);

void set_line_rate(AppState& s, std::size_t i, invoicing::Aliquota rate);
void set_line_natura(AppState& s, std::size_t i, std::string_view code);
void set_line_quantity(AppState& s, std::size_t i, double quantity);
void set_line_price(AppState& s, std::size_t i, double euro);
void remove_line(AppState& s, std::size_t i);
// Whatever the window changed in the lines directly (a description typed): the stamp duty
// is put right. Harmless to call every time.
void lines_changed(AppState& s);

// "Aggiungi una riga": the typed line goes in before the stamp-duty refund; refused (status
// line) without a description or a quantity. The fields are then ready for the next one.
bool add_typed_line(AppState& s);
void set_typed_rate(AppState& s, invoicing::Aliquota rate);

// "Addebita il bollo al cliente", offered when the stamp duty applies.
bool stamp_applies(const invoicing::Fattura& f);
bool stamp_charged(const invoicing::Fattura& f);
void set_stamp_charged(AppState& s, bool charged);

// The customer as the editor shows it: the name, the fiscal facts in a line or two, and what
// is missing (the customer has no fiscal data yet) or changed since the draft was made.
struct DraftCustomer {
    std::string name;
    std::vector<std::string> facts;
    std::string missing;       // "Mancano i dati fiscali del cliente: ..."; empty when there
    bool can_refresh = false;  // "Aggiorna i dati fiscali": the saved data differ from the draft's
};
DraftCustomer draft_customer(const AppState& s);
// "Aggiorna i dati fiscali": the shop's and the customer's saved fiscal data into the draft
// (an invoice only; a credit note keeps the parties of the invoice it corrects).
void refresh_fiscal_data(AppState& s);

// The summary, live: imponibile, IVA per rate, the stamp duty, totale and, with a split
// payment, the netto a pagare.
struct DraftSummaryRow {
    std::string label;
    std::string amount;  // "€ 1.234,56"
    bool emphasised = false;
};
std::vector<DraftSummaryRow> draft_summary(const invoicing::Fattura& f);
// "Pagamento: Bonifico bancario a 30 giorni fine mese, scadenza 28/02/2027 se emessa oggi."
std::string payment_text(const invoicing::Fattura& f, std::string_view today);

// What stops "Emetti", one sentence each with its field: "Riga 3: natura: ...".
std::vector<std::string> draft_problems(const invoicing::Fattura& f);

}  // namespace tavolinex
