// Whether anything is unsaved: the open quote, the customer card, the settings and machines,
// the invoice being prepared.

#include "ui/state/unsaved_work.hpp"

#include "ui/state/app_state.hpp"
#include "util/text.hpp"

namespace tavolinex {

bool quote_is_modified(const AppState& s) {
    // The defaulted comparison walks every field, the customer, each line with its threads and
    // the quote's own price list; doubles compare by value, so a NaN never equals itself.
    return !(s.open_quote == s.saved_quote);
}

bool open_quote_is_empty(const AppState& s) {
    const Preventivo& q = s.open_quote;
    const Cliente& c = q.cliente;
    const auto blank = [](std::string_view text) { return trim(text).empty(); };
    return q.numero.empty() && q.righe.empty() && c.id == 0 && blank(c.nome) && blank(c.indirizzo) &&
           blank(c.piva_cf) && blank(c.telefono) && blank(c.email) && blank(c.note) && blank(q.oggetto) &&
           blank(q.consegna) && blank(q.note) && q.avvio_ordine == 0;
}

bool customer_card_modified(const AppState& s) {
    const Cliente& card = s.customer_form;
    // The card's fiscal part is saved with it.
    if (customer_fiscal_changed(s.invoicing.forms, card.id)) return true;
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

bool settings_changed(const AppState& s) {
    // The margin switch belongs to the quote screen, which toggles the saved value; counting
    // it would show unsaved changes here that no "Salva" could clear.
    Impostazioni edit = s.settings_edit;
    edit.mostra_margine = s.store.settings.mostra_margine;
    return !(edit == s.store.settings);
}

bool production_settings_changed(const AppState& s) {
    return s.production.machines_edit != s.production.store.current.macchine ||
           s.production.settings_edit != s.production.store.current.impostazioni;
}

UnsavedWork unsaved_work(const AppState& s) {
    // The machines and the shop's fiscal data are edited on the settings screen too, though
    // saved apart.
    // An empty new quote holds nothing to lose, whatever its date or state.
    return {quote_is_modified(s) && !open_quote_is_empty(s), customer_card_modified(s),
            settings_changed(s) || production_settings_changed(s) || shop_fiscal_changed(s.invoicing.forms),
            s.invoicing.desk.draft.has_value()};
}

}  // namespace tavolinex
