#pragma once
// The invoice (or credit note) being prepared from accepted quotes, until it is issued, with
// the line the shop is typing by hand before "Aggiungi una riga".

#include <string>

#include "invoicing/invoice.hpp"

namespace tavolinex {

// The fields of "Aggiungi una riga": what is typed, kept apart from the invoice until added.
struct TypedLine {
    std::string descrizione;
    double quantita = 1;     // whole pieces, read by the count field
    double prezzo_euro = 0;  // read by the euro field
    invoicing::Aliquota aliquota = 2200;
    std::string natura;  // 0 % only
};

struct InvoiceDraft {
    invoicing::Fattura fattura;
    TypedLine typed;
};

}  // namespace tavolinex
