#pragma once
// The electronic invoice as FatturaPA 1.2.4 XML, written only after the checks of
// check_invoice pass, and the name its file takes.

#include <expected>
#include <string>

#include "invoicing/invoice.hpp"

namespace tavolinex::invoicing {

// The XML text of an issued invoice or credit note, UTF-8; refused with the first problem
// of check_invoice ("{campo}: {messaggio}") or when the invoice is still a draft.
[[nodiscard]] std::expected<std::string, std::string> invoice_xml(const Fattura& f);

// "IT{P.IVA}_{progressivo}.xml".
std::string xml_file_name(const Fattura& f);

// The first problem as the status line says it; empty for none.
std::string problem_text(const std::vector<Problema>& problems);

}  // namespace tavolinex::invoicing
