// The decisions of the shell and of the quote screen: tabs, dropped files, the design browser's
// opening and result, the line commands, the euro and date fields, the customer picker and the
// summary's buttons.

#include "ui/screens/quote_screen.hpp"
#include <algorithm>
#include <cmath>
#include <limits>
#include <fmt/format.h>

#include "ui/commands/email.hpp"

#include "exchange/scambio.hpp"
#include "logo/shop_logo.hpp"
#include "ui/commands/production_jobs.hpp"
#include "ui/commands/shop_logo.hpp"
#include "ui/commands/undo.hpp"
#include "ui/screens/fields.hpp"
#include "ui/sfoglia/folder_memory.hpp"
#include "ui/state/quote_history.hpp"
#include "ui/state/status.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

constexpr double kMoneyMax = 100000.0;

}  // namespace

// ---- Shell ----------------------------------------------------------------------------------

namespace {

}  // namespace

namespace {

}  // namespace

// ---- Quote screen ---------------------------------------------------------------------------

bool status_offers_undo(const AppState& s) {
    const auto shown = visible_status(s);
    return shown && shown->undo_serial && *shown->undo_serial == s.history.serial && can_undo(s) &&
           s.history.at + 1 == s.history.steps.size();
}

void add_manual_line(AppState& s) {
    s.open_quote.righe.push_back(new_manual_line(s.open_quote));
}

std::optional<double> parse_money_text(std::string_view typed) {
    if (const auto n = read_money_text(typed)) return n->value;
    return std::nullopt;
}

double clamp_money(double value) {
    // Also turns a NaN and a negative zero into a plain 0.
    if (!(value > 0)) return 0.0;
    return std::min(value, kMoneyMax);
}

void update_date_field(AppState& s, bool focused) {
    if (focused) {
        if (auto date = parse_typed_date(s.date_input)) s.open_quote.data = *date;
    } else {
        s.date_input = iso_to_display(s.open_quote.data);
    }
}

void leave_date_field(AppState& s) {
    if (parse_typed_date(s.date_input)) return;
    set_error(s, fmt::format("«{}» non è una data (gg/mm/aaaa, l'anno con quattro cifre): resta il {}.",
                             trim(s.date_input), iso_to_display(s.open_quote.data)));
    s.date_input = iso_to_display(s.open_quote.data);
}

bool date_input_is_valid(const AppState& s) {
    return parse_typed_date(s.date_input).has_value();
}

void set_date_today(AppState& s) {
    s.open_quote.data = today_iso();
    s.date_input = iso_to_display(s.open_quote.data);
}

void pick_customer(AppState& s, const Cliente& c) {
    s.open_quote.cliente = c;
}

bool can_store_customer(const AppState& s) {
    return !trim(s.open_quote.cliente.nome).empty();
}

void store_quote_customer(AppState& s) {
    const auto id = upsert_customer(s.store, s.open_quote.cliente);
    if (!id) {
        set_error(s, id.error());
        return;
    }
    s.open_quote.cliente.id = *id;
    set_info(s, with_book_note(s, "Cliente salvato nella rubrica."));
}

std::string quote_label(const AppState& s) {
    if (s.open_quote.numero.empty()) return fmt::format("Preventivo nuovo ({})", next_quote_number(s.store));
    return fmt::format("Preventivo {}", s.open_quote.numero);
}

bool can_open_last_pdf(const AppState& s) {
    if (s.open_quote.pdf.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(s.open_quote.pdf, ec);
}

bool can_send_to_machine(const AppState& s) {
    return s.open_quote.stato == QuoteState::Accettato && s.store.settings.usa_scambio;
}

bool uses_other_price_list(const AppState& s) {
    // Field by field like the unsaved-changes check: a NaN never matches.
    return !(s.open_quote.listino == s.store.settings.listino);
}

void use_current_price_list(AppState& s) {
    s.open_quote.listino = s.store.settings.listino;
}

void new_quote_follows_price_list(AppState& s) {
    if (!s.open_quote.numero.empty()) return;
    const Listino& current = s.store.settings.listino;
    s.open_quote.listino = current;
    // Its saved copy is the quote as started (it has no number either): it follows too, so
    // that only what the user did shows as unsaved.
    if (s.saved_quote.numero.empty()) s.saved_quote.listino = current;
    // The undo steps are this same quote: taking one back must not bring the old prices back.
    QuoteHistory& h = s.history;
    if (h.generation != s.quote_generation) return;
    for (Preventivo& step : h.steps) {
        h.bytes -= approximate_bytes(step);
        step.listino = current;
        h.bytes += approximate_bytes(step);
    }
}

}  // namespace tavolinex
