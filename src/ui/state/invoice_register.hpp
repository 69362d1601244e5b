#pragma once
// How the register of invoices is being looked at: its filters.

namespace tavolinex {

struct InvoiceRegisterView {};

}  // namespace tavolinex
