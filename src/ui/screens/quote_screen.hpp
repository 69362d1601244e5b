#pragma once
// The decisions of the window's shell and quote screen, as plain functions on AppState: the
// screens only draw and call these, so every rule here is tested without a window.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "logo/picture.hpp"
#include "ui/state/app_state.hpp"

namespace tavolinex {

// ---- Shell ----------------------------------------------------------------------------------

// ---- Quote screen ---------------------------------------------------------------------------

// Whether the status line's "Annulla" still takes back what its message reports.
bool status_offers_undo(const AppState& s);

// "Aggiungi ricamo a mano".
void add_manual_line(AppState& s);

// Text typed into a euro field: "€ 1.234,50" -> 1234.5, "9.50" -> 9.5 (read_money_text);
// nothing when it is no number.
std::optional<double> parse_money_text(std::string_view typed);
// A euro field's value brought inside 0..100000 (a NaN becomes 0).
double clamp_money(double value);

// The date field, once per frame: while focused a typed date becomes the quote's date; while
// not focused the field shows the stored date.
void update_date_field(AppState& s, bool focused);
// The date field was left: a text that is no date is reported, and the stored date stays.
void leave_date_field(AppState& s);
// Whether the field's text reads as a date (then "oggi" is offered, else the hint).
bool date_input_is_valid(const AppState& s);
// "oggi".
void set_date_today(AppState& s);

// The customer picker copies the whole customer into the quote.
void pick_customer(AppState& s, const Cliente& c);
// "Salva in rubrica" is offered while the quote's customer has a name.
bool can_store_customer(const AppState& s);
void store_quote_customer(AppState& s);

// "Preventivo P001", or "Preventivo nuovo (P001)" while the quote has no number.
std::string quote_label(const AppState& s);
// "Apri l'ultimo PDF" while the recorded document exists.
bool can_open_last_pdf(const AppState& s);
// "Manda a Guidatela" on an accepted quote with the exchange folder on.
bool can_send_to_machine(const AppState& s);
// The quote was priced with another price list than the current one.
bool uses_other_price_list(const AppState& s);
// "Usa il listino attuale".
void use_current_price_list(AppState& s);
// The settings were saved: a new quote that was never saved takes the saved price list, as if
// it were started now. That is no edit of it: no "Modifiche non salvate", no undo step. A
// quote with a number keeps the prices it was made with.
void new_quote_follows_price_list(AppState& s);


}  // namespace tavolinex
