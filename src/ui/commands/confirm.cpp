// Actions asked about first, and carrying them out once confirmed.

#include "ui/commands/confirm.hpp"

#include <type_traits>

#include <fmt/format.h>

#include "ui/commands/follow_up.hpp"
#include "ui/commands/invoice_drafts.hpp"
#include "ui/commands/production_jobs.hpp"
#include "ui/commands/quote_file.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/status.hpp"
#include "ui/state/unsaved_work.hpp"
#include "util/dates.hpp"

namespace tavolinex {

namespace {

// Decides whether an action on quotes, customers or prices must be asked about, and carries it
// out. An action either runs at once or waits in s.pending, a single slot where a later request
// replaces an earlier one. The answer empties that slot and, on yes, passes the action to
// perform_action. Question and effect are each picked by the action's type at compile time, so a
// new kind of action needs a look at both visitors.
constexpr const char* kUnsavedQuestion = "Il preventivo aperto ha modifiche non salvate. Vuoi lasciarle perdere?";

}  // namespace

// Types without a branch of their own, such as NewQuote, OpenQuote and RepeatOrder, fall to the
// last else and get the unsaved changes question. A new action type would compile and get that
// question too.
std::string confirmation_question(const PendingAction& action) {
    return std::visit(
        [](const auto& a) -> std::string {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, pending::DeleteQuote>)
                return fmt::format("Eliminare DEFINITIVAMENTE il preventivo {}?", a.numero);
            else if constexpr (std::is_same_v<A, pending::DeleteCustomer>)
                return "Eliminare questo cliente dalla rubrica?";
            else if constexpr (std::is_same_v<A, pending::ResetPriceList>)
                return "Rimettere tutti i valori di partenza del listino?";
            else if constexpr (std::is_same_v<A, pending::MarkSent>)
                return fmt::format("Il messaggio con il preventivo {} è pronto. Lo segno come \"Inviato\"?", a.numero);
            else if constexpr (std::is_same_v<A, pending::DiscardInvoiceDraft>)
                return fmt::format("Scartare {}? Le sue righe andrebbero perse.", a.name);
            else
                return kUnsavedQuestion;
        },
        action);
}

void request_quote_change(AppState& s, PendingAction action) {
    // An empty new quote has nothing to lose, whatever its date or state.
    if (quote_is_modified(s) && !open_quote_is_empty(s))
        s.pending = std::move(action);
    else
        perform_action(s, action);
}

void apply_chosen_quote_action(AppState& s, const ChosenQuoteAction& chosen) {
    if (chosen) request_quote_change(s, *chosen);
}

// Parks the action whatever the state of the open quote, unlike request_quote_change, which may
// perform it straight away.
void ask_confirmation(AppState& s, PendingAction action) {
    s.pending = std::move(action);
}

// Asks nothing itself and does not look at unsaved changes: that is settled before the call. In
// the two deletions an error leaves early, before the state in memory is touched.
void perform_action(AppState& s, const PendingAction& action) {
    std::visit(
        [&s](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            // A delivery date chosen for the quote that was open belongs to it only.
            if constexpr (std::is_same_v<A, pending::NewQuote> || std::is_same_v<A, pending::OpenQuote> ||
                          std::is_same_v<A, pending::RepeatOrder>)
                s.production.delivery_for_open_quote.reset();
            if constexpr (std::is_same_v<A, pending::NewQuote>) {
                start_new_quote(s);
            } else if constexpr (std::is_same_v<A, pending::OpenQuote>) {
                const Preventivo* found = find_quote(s.store, a.numero);
                if (found == nullptr) return;
                s.open_quote = *found;
                // Both copies start equal, so the quote counts as unmodified until it is edited.
                s.saved_quote = *found;
                ++s.quote_generation;
                s.screen = Screen::Quote;
            } else if constexpr (std::is_same_v<A, pending::RepeatOrder>) {
                const Preventivo* found = find_quote(s.store, a.numero);
                if (found == nullptr) return;
                s.open_quote = repeat_order(s.store, *found);
                // Compared with an empty quote, the repeat order shows as unsaved until saved.
                s.saved_quote = new_quote(starting_listino(), today_iso());
                ++s.quote_generation;
                s.screen = Screen::Quote;
                set_info(
                    s, "Riordino pronto: puntatura messa a zero e prezzi del listino attuale. Ricordati di salvarlo.");
            } else if constexpr (std::is_same_v<A, pending::DeleteQuote>) {
                // The store goes first: when it refuses, the open quote, the job and the send
                // memory stay as they were.
                if (auto done = delete_quote(s.store, a.numero); !done) {
                    set_error(s, done.error());
                    return;
                }
                // The open quote is compared by number and replaced without passing through
                // request_quote_change, so edits to a quote just deleted raise no second question.
                if (s.open_quote.numero == a.numero) start_new_quote(s);
                // Set before the send memory is updated, because add_status_note below adds to
                // this message.
                set_info(s, fmt::format("Preventivo {} eliminato.", a.numero));
                // A later quote given the same number must not inherit its job, nor the day it
                // was sent.
                forget_quote_job(s, a.numero);
                std::string aside;
                if (s.sends.inviati.contains(a.numero))
                    if (auto kept = update_send_memory(
                            s.store.data_folder, [&](SendMemory& m) { m.inviati.erase(a.numero); }, &aside)) {
                        s.sends = std::move(*kept);
                        add_status_note(s, aside);
                    }
            } else if constexpr (std::is_same_v<A, pending::DeleteCustomer>) {
                if (auto done = delete_customer(s.store, a.id); !done) {
                    set_error(s, done.error());
                    return;
                }
                s.customer_form = Cliente{};
                set_info(s, with_book_note(s, "Cliente eliminato (i preventivi gia' fatti restano)."));
            } else if constexpr (std::is_same_v<A, pending::ResetPriceList>) {
                // Only the copy being edited in the settings changes here; the values are kept
                // once the user saves.
                s.settings_edit.listino = starting_listino();
                set_info(s, "Valori di partenza rimessi. Premi \"Salva\" per tenerli.");
            } else if constexpr (std::is_same_v<A, pending::MarkSent>) {
                mark_quote_sent(s, a.numero);
            } else if constexpr (std::is_same_v<A, pending::DiscardInvoiceDraft>) {
                discard_draft(s);
            }
        },
        action);
}

void answer_confirmation(AppState& s, bool yes) {
    if (!s.pending) return;
    // Taken out of the slot before it runs: moving from the optional's value leaves the optional
    // engaged, so the reset is what closes the question, on no as well as yes. The local copy also
    // keeps the action alive while perform_action, which holds it by reference, changes the state.
    const PendingAction action = std::move(*s.pending);
    s.pending.reset();
    if (yes) perform_action(s, action);
}

}  // namespace tavolinex
