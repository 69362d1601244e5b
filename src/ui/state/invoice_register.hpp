#pragma once
// How the register of invoices is being looked at: its filters, the part of the tab shown,
// the quotes picked for one invoice and the payment date being typed.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace tavolinex {

struct InvoiceRegisterView {
    std::optional<std::uint32_t> anno;  // nothing: the current year
    std::string cliente;                // the customer filter as typed
    bool solo_da_incassare = false;
    bool da_fatturare = false;          // the list of jobs still to invoice is shown
    std::set<std::string> selezionati;  // quotes picked for one invoice ("Da fatturare")
    // The invoice whose payment date is being typed (the popup), with the field's text.
    std::optional<std::string> incasso_di;
    std::string incasso_input;  // "gg/mm/aaaa"
};

}  // namespace tavolinex
