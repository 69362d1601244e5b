#pragma once
// Invoices being prepared and the register being looked at.

namespace tavolinex {

struct InvoiceDesk {};

}  // namespace tavolinex
