#pragma once
// The invoicing files as the window knows them, with the working state of the screens that
// use them: the fiscal data being typed (settings and customer card) and the invoices being
// prepared and looked at (the "Fatture" tab).

#include "storage/invoicing/invoice_store.hpp"
#include "ui/state/fiscal_forms.hpp"
#include "ui/state/invoice_desk.hpp"

namespace tavolinex {

struct InvoicingState {
    invoicing::InvoiceStore store;  // the invoicing files as last read or written
    FiscalForms forms;
    InvoiceDesk desk;
};

}  // namespace tavolinex
