#pragma once
// The invoice being prepared from accepted quotes, until it is issued.

#include "invoicing/fattura.hpp"

namespace tavolinex {

struct InvoiceDraft {
    invoicing::Fattura fattura;
};

}  // namespace tavolinex
