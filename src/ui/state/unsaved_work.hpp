#pragma once
// Unsaved work is never lost without a question: closing the window, or putting another
// customer into a customer card that has changes, asks first, naming what would be lost, with
// three answers: save and go on, go on without saving, stay. Here: what is unsaved, and the
// question's types (the shell asks it: ui/screens/shell.hpp).

#include <cstddef>
#include <string>

namespace tavolinex {

struct AppState;

struct UnsavedWork {
    bool quote = false;     // the open quote differs from its saved copy
    bool customer = false;  // the customer card differs from the book
    bool settings = false;  // the settings screen's working copy differs from the settings
    bool invoice_draft = false;  // an invoice is being prepared: it lives only until issued
    bool any() const { return quote || customer || settings || invoice_draft; }
};
UnsavedWork unsaved_work(const AppState& s);

// The open quote differs from its saved copy.
bool quote_is_modified(const AppState& s);
// A new quote with nothing in it yet: no number, no lines, no customer and no text typed
// (its date, state, signature box and price list do not count).
bool open_quote_is_empty(const AppState& s);
// "Changed": the working copy differs from the saved settings by value in anything but
// mostra_margine (the quote screen's switch, which saving here never changes). Enables "Salva"
// and "Annulla le modifiche" and shows "Modifiche non salvate".
bool settings_changed(const AppState& s);
// The machines' working copies differ from the production file's.
bool production_settings_changed(const AppState& s);

// The card differs from the customer of the book it shows, or its fiscal part from what it
// showed; a new card (id 0) as soon as anything was typed into it.
bool customer_card_modified(const AppState& s);

// What the question leads to once answered.
enum class AfterQuestion { CloseWindow, SelectCustomer, NewCustomer };
struct UnsavedQuestion {
    AfterQuestion then = AfterQuestion::CloseWindow;
    std::size_t customer_index = 0;  // for SelectCustomer
};

enum class UnsavedAnswer { Save, Discard, Stay };

}  // namespace tavolinex
