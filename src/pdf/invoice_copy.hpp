#pragma once
// The courtesy copy of an electronic invoice as an A4 PDF in the house style of the quote:
// the shop's header with its fiscal data, the customer's, the lines, the VAT summary, the
// stamp duty, the payment terms with IBAN and due date, marked as a courtesy copy.

#include <string>

#include "invoicing/invoice.hpp"
#include "pdf/documento.hpp"

namespace tavolinex {

// "Fattura n. 1/2026 del 10/03/2026" (or "Nota di credito n. ..."): the document's title.
std::string invoice_pdf_title(const invoicing::Fattura& f);
// The document's bytes; pure.
std::string build_invoice_pdf(const invoicing::Fattura& f, const DocumentLogo& logo = nullptr);
// "Fattura_1-2026_Bar_Sport.pdf": letters and digits of the number and of the customer's name.
std::string invoice_pdf_file_name(const invoicing::Fattura& f);

}  // namespace tavolinex
