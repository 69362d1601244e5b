#pragma once
// Invoices being prepared and the register being looked at.

#include <optional>

#include "ui/state/invoice_draft.hpp"
#include "ui/state/invoice_register.hpp"

namespace tavolinex {

struct InvoiceDesk {
    std::optional<InvoiceDraft> draft;  // the invoice being prepared, while there is one
    InvoiceRegisterView view;
};

}  // namespace tavolinex
