#pragma once
// The shop's and the customers' fiscal data while they are typed: the settings screen's
// section "Dati fiscali" (saved by its own button) and the customer card's "Dati per la
// fattura" (saved with the card). Each keeps what it showed first, so that only what the user
// changed counts as unsaved (a form filled in from what the shop typed elsewhere does not).

#include <cstdint>
#include <string>

#include "invoicing/fiscal_data.hpp"

namespace tavolinex {

struct FiscalForms {
    // The shop's section; `shop_started` once it was filled from the store.
    bool shop_started = false;
    invoicing::DatiNegozio shop;
    invoicing::DatiNegozio shop_shown;
    // After a save was tried, a field left empty shows its message too.
    bool shop_save_tried = false;

    // The card's part; `customer_started` once it was filled for the card's customer, whose id
    // `customer.id` holds (0 for a new card).
    bool customer_started = false;
    invoicing::DatiCliente customer;
    invoicing::DatiCliente customer_shown;
    bool customer_stored = false;  // clienti_fiscali.json holds this customer
    std::string declaration_date_text;  // the date of the dichiarazione as typed (gg/mm/aaaa)
    bool customer_save_tried = false;
    bool customer_open = false;  // the card shows the part (its header was clicked open)
};

// The shop's section differs from what it showed.
inline bool shop_fiscal_changed(const FiscalForms& f) {
    return f.shop_started && !(f.shop == f.shop_shown);
}
// The card's part differs from what it showed, for the card's customer `card_id`.
inline bool customer_fiscal_changed(const FiscalForms& f, std::uint64_t card_id) {
    return f.customer_started && f.customer.id == card_id && !(f.customer == f.customer_shown);
}

}  // namespace tavolinex
