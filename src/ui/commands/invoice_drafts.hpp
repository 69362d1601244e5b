#pragma once
// Invoices prepared from accepted quotes: "Crea fattura", the edits of the draft, "Emetti".

#include <string>
#include <vector>

#include "ui/state/app_state.hpp"

namespace tavolinex {

// "Crea fattura" on accepted quotes of one customer (by number): opens the draft on the
// "Fatture" tab, or says on the status line why it cannot.
void create_invoice(AppState& s, const std::vector<std::string>& numeri);

// "Nota di credito" on an issued invoice (by its id): opens a draft credit note that refers
// to it, or says why it cannot.
void create_credit_note(AppState& s, const std::string& id);

}  // namespace tavolinex
