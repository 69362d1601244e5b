// Payments of issued invoices.

#include "ui/commands/invoice_payments.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "storage/invoicing/invoice_store.hpp"
#include "ui/state/status.hpp"
#include "util/dates.hpp"

namespace tavolinex {

namespace {

// Null when the id is unknown or not issued. The pointer leads into the store's list and must not
// be kept across a change to it.
const invoicing::Fattura* find_issued(const AppState& s, const std::string& id) {
    const auto& all = s.invoicing.store.fatture;
    const auto it = std::find_if(all.begin(), all.end(), [&](const invoicing::Fattura& f) {
        return invoicing::is_issued(f) && invoicing::invoice_id(f) == id;
    });
    return it == all.end() ? nullptr : &*it;
}

// The invoice's number for the status line ("1/2027"), or its id when it is gone.
std::string shown_number(const AppState& s, const std::string& id) {
    const invoicing::Fattura* f = find_issued(s, id);
    return f != nullptr ? f->numero : id;
}

}  // namespace

void mark_invoice_paid(AppState& s, const std::string& id, std::string_view day) {
    // Settled once, so the day stored and the day shown are the same even around midnight.
    const std::string when = day.empty() ? today_iso() : std::string(day);
    if (find_issued(s, id) == nullptr) {
        set_error(s, "Questa fattura non c'è più: la lista è stata riletta.");
        return;
    }
    // Kept as text before the change, so the message does not depend on the list after mark_paid.
    const std::string numero = shown_number(s, id);
    if (auto r = invoicing::mark_paid(s.invoicing.store, id, when); !r) {
        set_error(s, r.error());
        return;
    }
    set_info(s, fmt::format("Fattura n. {} incassata il {}.", numero, iso_to_display(when)));
    add_status_note(s, s.invoicing.store.nota);
}

void mark_invoice_unpaid(AppState& s, const std::string& id) {
    const std::string numero = shown_number(s, id);
    // An empty day is how mark_paid is told to remove the mark. There is no lookup to refuse a
    // missing invoice here: the message falls back to the id and mark_paid has the last word.
    if (auto r = invoicing::mark_paid(s.invoicing.store, id, ""); !r) {
        set_error(s, r.error());
        return;
    }
    set_info(s, fmt::format("Fattura n. {} di nuovo da incassare.", numero));
    add_status_note(s, s.invoicing.store.nota);
}

void begin_payment_date(AppState& s, const std::string& id) {
    InvoiceRegisterView& v = s.invoicing.desk.view;
    v.incasso_di = id;
    const auto it = s.invoicing.store.incassi.find(id);
    v.incasso_input = iso_to_display(it != s.invoicing.store.incassi.end() ? it->second : today_iso());
}

std::string payment_date_problem(std::string_view typed, std::string_view today) {
    const auto day = parse_typed_date(typed);
    if (!day) return "Scrivi la data come gg/mm/aaaa.";
    // Days in the form "%Y-%m-%d" sort as text in calendar order: "2027-01-10" is after
    // "2027-01-09". Today itself is accepted.
    if (*day > today) return "La data dell'incasso non può essere nel futuro.";
    return {};
}

void confirm_payment_date(AppState& s) {
    InvoiceRegisterView& v = s.invoicing.desk.view;
    if (!v.incasso_di) return;
    const std::string problem = payment_date_problem(v.incasso_input, today_iso());
    // A refused day leaves the window open with the typed text, ready to be corrected.
    if (!problem.empty()) {
        set_error(s, problem);
        return;
    }
    // Copied first, because the reset that closes the window also clears the id.
    const std::string id = *v.incasso_di;
    v.incasso_di.reset();
    // Parsing again cannot fail: the text has not changed since payment_date_problem accepted it.
    mark_invoice_paid(s, id, *parse_typed_date(v.incasso_input));
}

void take_back_payment(AppState& s) {
    InvoiceRegisterView& v = s.invoicing.desk.view;
    if (!v.incasso_di) return;
    // A copy again, as closing the window clears the original.
    const std::string id = *v.incasso_di;
    v.incasso_di.reset();
    mark_invoice_unpaid(s, id);
}

void cancel_payment_date(AppState& s) {
    s.invoicing.desk.view.incasso_di.reset();
}

}  // namespace tavolinex
