#pragma once
// The decisions of the customers screen: the book's list, the customer card and its quotes.
// Lists and their actions: a click inside a list is only remembered while the list is drawn
// and carried out after the list. A save, a delete or "Aggiorna" re-reads the archive, and an
// incoming design that is used leaves its list, so nothing taken from a list may be used
// after such an action in the same frame.


#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/commands/confirm.hpp"
#include "ui/state/app_state.hpp"

namespace tavolinex {

struct CustomerRow {
    std::size_t index = 0;  // into s.store.customers
    std::string label;      // "Bar Rosa", or "Bar Rosa  (2)" with the archived quotes
    bool selected = false;  // the customer shown in the card
};
// The book in its order, only the names containing `customer_search` (both lower-cased).
std::vector<CustomerRow> customer_list(const AppState& s);
// A click on a row: the customer goes into the card. An index out of range does nothing.
// While the card has unsaved edits of another customer, the unsaved question is asked first.
void select_customer(AppState& s, std::size_t index);
// "Nuovo cliente": an empty card with id 0 (asking first, as above).
void new_customer_form(AppState& s);

// "Nuovo cliente" while the card's customer is not in the book, else "Scheda cliente".
std::string_view customer_card_heading(const AppState& s);
// "Usa nel preventivo aperto", "Elimina" and the customer's quotes are shown only for a
// customer of the book (id not 0).
bool customer_card_is_stored(const AppState& s);

// "Salva cliente": refuses an empty name ("Scrivi il nome del cliente."), else stores the card
// and writes the given id back into it ("Cliente salvato." or the storage error), then the
// card's fiscal part when it was changed (see save_card_fiscal). Returns whether both were
// stored.
bool save_customer_form(AppState& s);
// "Usa nel preventivo aperto": the whole customer into the open quote, without asking; the
// quote screen is selected.
void use_customer_in_quote(AppState& s);
// "Elimina": asks "Conferma" to delete the card's customer.
void ask_delete_customer(AppState& s);

struct CustomerQuoteLink {
    std::string numero;
    std::string label;  // "P003 del 05/03/2024 - € 1.234,50 - Accettato"
};
// "Preventivi di questo cliente": the archived quotes of the card's customer, in archive
// order; empty for a customer with id 0. A click chooses pending::OpenQuote{numero}.
std::vector<CustomerQuoteLink> customer_quotes(const AppState& s);

}  // namespace tavolinex
