// Invoices prepared from accepted quotes.

#include "ui/commands/invoice_drafts.hpp"

namespace tavolinex {

void create_invoice(AppState& s, const std::vector<std::string>& numeri) {
    (void)numeri;
    s.screen = Screen::Invoices;
}

void create_credit_note(AppState& s, const std::string& id) {
    (void)id;
    s.screen = Screen::Invoices;
}

}  // namespace tavolinex
