// The question before unsaved work is lost: closing the window, or replacing the customer card.

#include "ui/state/unsaved_work.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "ui/state/app_state.hpp"
#include "ui/commands/production_jobs.hpp"
#include "ui/commands/recovery.hpp"
#include "ui/screens/customers_screen.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

// "il preventivo P004 per Pizzeria Da Gino", "il preventivo nuovo per ...", "il preventivo P004".
std::string quote_name(const AppState& s) {
    std::string name = s.open_quote.numero.empty() ? std::string("il preventivo nuovo")
                                                   : fmt::format("il preventivo {}", s.open_quote.numero);
    // The name as one line: an address pasted into it must not break the question.
    std::string customer(trim(s.open_quote.cliente.nome));
    std::replace_if(customer.begin(), customer.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    if (!customer.empty()) name += fmt::format(" per {}", customer);
    return name;
}

std::string card_name(const AppState& s) {
    const std::string name(trim(s.customer_form.nome));
    return name.empty() ? std::string("la scheda cliente") : fmt::format("la scheda cliente «{}»", name);
}

// "a", "a e b", "a, b e c".
std::string listed(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += i + 1 == parts.size() ? " e " : ", ";
        out += parts[i];
    }
    return out;
}

void go_on(AppState& s, const UnsavedQuestion& q) {
    switch (q.then) {
        case AfterQuestion::CloseWindow:
            s.quit = true;
            break;
        case AfterQuestion::SelectCustomer:
            if (q.customer_index < s.store.customers.size()) s.customer_form = s.store.customers[q.customer_index];
            break;
        case AfterQuestion::NewCustomer:
            s.customer_form = Cliente{};
            break;
    }
}

}  // namespace

bool customer_card_modified(const AppState& s) {
    const Cliente& card = s.customer_form;
    if (card.id == 0) {
        Cliente empty;
        return !(card == empty);
    }
    for (const Cliente& c : s.store.customers)
        if (c.id == card.id) return !(c == card);
    // Its customer left the book (deleted here or by another computer): what the card shows
    // is kept only by the card.
    return !trim(card.nome).empty();
}

UnsavedWork unsaved_work(const AppState& s) {
    // The machines are edited on the settings screen too, though saved apart.
    // An empty new quote holds nothing to lose, whatever its date or state.
    return {quote_is_modified(s) && !open_quote_is_empty(s), customer_card_modified(s),
            settings_changed(s) || production_settings_changed(s)};
}

UnsavedQuestionTexts unsaved_question_texts(const AppState& s, const UnsavedQuestion& q) {
    if (q.then != AfterQuestion::CloseWindow)
        return {"Modifiche non salvate",
                fmt::format("Le modifiche al cliente «{}» non sono salvate.", trim(s.customer_form.nome)),
                "Salva e cambia cliente", "Lascia perdere le modifiche", "Resta su questo cliente"};
    const UnsavedWork w = unsaved_work(s);
    std::vector<std::string> parts;
    if (w.quote) parts.push_back(quote_name(s));
    if (w.customer) parts.push_back(card_name(s));
    if (w.settings) parts.push_back("il listino e le impostazioni");
    return {"Chiudere TAVOLINEX?",
            fmt::format("Ci sono modifiche non salvate: {}.\nChiudendo senza salvare andrebbero perse.", listed(parts)),
            "Salva e chiudi", "Chiudi senza salvare", "Resta"};
}

void request_close(AppState& s) {
    if (unsaved_work(s).any())
        s.unsaved_question = UnsavedQuestion{AfterQuestion::CloseWindow};
    else
        s.quit = true;
}

void answer_unsaved(AppState& s, UnsavedAnswer answer) {
    if (!s.unsaved_question) return;
    const UnsavedQuestion q = *s.unsaved_question;
    s.unsaved_question.reset();
    if (answer == UnsavedAnswer::Stay) return;
    if (answer == UnsavedAnswer::Save) {
        // Each part is saved in turn; the first that fails stops everything, with its message,
        // and the window stays open.
        if (q.then == AfterQuestion::CloseWindow) {
            const UnsavedWork w = unsaved_work(s);
            if (w.quote && !save_open_quote(s)) return;
            if (w.customer && !save_customer_form(s)) return;
            if (settings_changed(s) && !save_settings_edit(s)) return;
            if (production_settings_changed(s) && !save_production_settings(s)) return;
        } else if (customer_card_modified(s) && !save_customer_form(s)) {
            return;
        }
    } else if (q.then == AfterQuestion::CloseWindow) {
        // Closing without saving is a choice: the recovery file goes with the work.
        s.discarding = true;
    }
    go_on(s, q);
}

}  // namespace tavolinex
