// The customer list and card: search, quote counts, saving, using and deleting a customer,
// and the links to the customer's quotes.

#include "ui/screens/customers_screen.hpp"

#include <unordered_map>

#include <fmt/format.h>

#include "costing/calcolo.hpp"
#include "storage/archivio.hpp"  // iso_to_display
#include "ui/commands/confirm.hpp"
#include "ui/screens/fiscal_data.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/status.hpp"
#include "ui/state/unsaved_work.hpp"
#include "util/text.hpp"

namespace tavolinex {

std::vector<CustomerRow> customer_list(const AppState& s) {
    // Customers with id 0 were never stored in the book and own no quotes.
    std::unordered_map<std::uint64_t, std::size_t> quote_count;
    for (const Preventivo& q : s.store.quotes)
        if (q.cliente.id != 0) ++quote_count[q.cliente.id];

    const std::string search = to_lower(s.customer_search);
    std::vector<CustomerRow> rows;
    const auto& book = s.store.customers;
    for (std::size_t i = 0; i < book.size(); ++i) {
        const Cliente& c = book[i];
        if (!search.empty() && to_lower(c.nome).find(search) == std::string::npos) continue;
        const auto count = c.id == 0 ? quote_count.end() : quote_count.find(c.id);
        std::string label = count == quote_count.end() ? c.nome : fmt::format("{}  ({})", c.nome, count->second);
        rows.push_back({i, std::move(label), c.id == s.customer_form.id});
    }
    return rows;
}

void select_customer(AppState& s, std::size_t index) {
    if (index >= s.store.customers.size()) return;
    // The card's unsaved edits are not dropped without a question; its own row again keeps them.
    if (customer_card_modified(s)) {
        if (s.store.customers[index].id == s.customer_form.id) return;
        s.unsaved_question = UnsavedQuestion{AfterQuestion::SelectCustomer, index};
        return;
    }
    s.customer_form = s.store.customers[index];
    load_card_fiscal(s);
}

void new_customer_form(AppState& s) {
    if (customer_card_modified(s)) {
        s.unsaved_question = UnsavedQuestion{AfterQuestion::NewCustomer};
        return;
    }
    s.customer_form = Cliente{};
    load_card_fiscal(s);
}

std::string_view customer_card_heading(const AppState& s) {
    return customer_card_is_stored(s) ? "Scheda cliente" : "Nuovo cliente";
}

bool customer_card_is_stored(const AppState& s) {
    return s.customer_form.id != 0;
}

bool save_customer_form(AppState& s) {
    if (trim(s.customer_form.nome).empty()) {
        set_error(s, "Scrivi il nome del cliente.");
        return false;
    }
    const std::uint64_t old_id = s.customer_form.id;
    const auto id = upsert_customer(s.store, s.customer_form);
    if (!id) {
        // The card keeps its edits, and a new customer its id 0, for another try.
        set_error(s, id.error());
        return false;
    }
    s.customer_form.id = *id;
    // The card's fiscal part goes into its own file by the customer's id; refused, it stays
    // on the card as typed, unsaved.
    const CardFiscalSave fiscal = save_card_fiscal(s, old_id, *id);
    if (fiscal == CardFiscalSave::Refused) return false;
    set_info(s, with_book_note(s, fiscal == CardFiscalSave::Saved ? "Cliente salvato, con i dati per la fattura."
                                                                  : "Cliente salvato."));
    add_status_note(s, fiscal == CardFiscalSave::Saved ? s.invoicing.store.nota : std::string());
    return true;
}

void use_customer_in_quote(AppState& s) {
    s.open_quote.cliente = s.customer_form;
    s.screen = Screen::Quote;
}

void ask_delete_customer(AppState& s) {
    ask_confirmation(s, pending::DeleteCustomer{s.customer_form.id});
}

std::vector<CustomerQuoteLink> customer_quotes(const AppState& s) {
    std::vector<CustomerQuoteLink> links;
    const std::uint64_t id = s.customer_form.id;
    if (id == 0) return links;
    for (const Preventivo& q : s.store.quotes) {
        if (q.cliente.id != id) continue;
        links.push_back({q.numero, fmt::format("{} del {} - € {} - {}", q.numero, iso_to_display(q.data),
                                               format_euro(q.totale), to_text(q.stato))});
    }
    return links;
}

}  // namespace tavolinex
