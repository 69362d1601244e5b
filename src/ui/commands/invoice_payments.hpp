#pragma once
// Payments of issued invoices (incassi.json): one click for today, another day typed in the
// program's date form, or the mark taken back.

#include <string>
#include <string_view>

#include "ui/state/app_state.hpp"

namespace tavolinex {

// Marks the invoice paid on `day` ("%Y-%m-%d"; today when empty) and says so on the status
// line, or why it could not.
void mark_invoice_paid(AppState& s, const std::string& id, std::string_view day = {});
// Takes the mark back: the invoice is to be paid again.
void mark_invoice_unpaid(AppState& s, const std::string& id);

// The small window for another day: opened with the day it was paid, or today.
void begin_payment_date(AppState& s, const std::string& id);
// Why the typed day cannot be taken ("" when it can): no date, or a day still to come.
std::string payment_date_problem(std::string_view typed, std::string_view today);
// "Segna incassata" in that window: the typed day, when it can be taken.
void confirm_payment_date(AppState& s);
// "Non incassata" in that window.
void take_back_payment(AppState& s);
void cancel_payment_date(AppState& s);

}  // namespace tavolinex
