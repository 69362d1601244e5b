#pragma once
// The customer quote as an A4 PDF document, and writing it into the PDF folder.

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "costing/listino.hpp"
#include "costing/preventivo.hpp"

namespace tavolinex {

struct PdfDocument;
struct PdfImage;

// The shop's logo as the documents draw it in their company header; null for none.
using DocumentLogo = std::shared_ptr<const PdfImage>;

// The document's bytes: company header (when the settings ask for it, with the logo when one
// is given), quote and customer blocks, subject, the priced table, totals, notes, signature
// and a footer on every page. Pure: writes nothing.
std::string build_quote_pdf(const Preventivo& quote, const Impostazioni& settings, const DocumentLogo& logo = nullptr);

// The settings every document is built with. The starting header is an example, not the
// shop's: while it is unchanged the documents go out on a plain sheet whose footer names no
// company, rather than under a made-up name, address and VAT number.
Impostazioni settings_for_documents(const Impostazioni& settings);

// "Preventivo_{numero}_{customer}.pdf", or "Preventivo_{numero}.pdf" when the customer's
// name has no letter or digit in its first 30 characters. A '/' or NUL in the number
// becomes '_' so that the file always lands inside the PDF folder.
std::string quote_pdf_file_name(const Preventivo& quote);

// The same name for another document of the quote: "{kind}_{numero}_{customer}.pdf".
std::string quote_document_file_name(std::string_view kind, const Preventivo& quote);

// The company name and lines of the settings with a rule under them, drawn from `top` down
// as the quote's header; returns the height where the page continues. A logo stands at the
// right, its top level with the name's capitals, at most 25 mm high and 60 mm wide and clear
// of the header's texts, the rule going under it when it reaches lower than they do; where
// the texts leave it too little room it stands above them at the left.
float draw_company_header(PdfDocument& doc, const Ditta& ditta, float top, const DocumentLogo& logo = nullptr);

// Writes a finished document as `name` into `folder` (created with its parents when missing)
// through a hidden file renamed over the target. Returns the path or the Italian message.
[[nodiscard]] std::expected<std::filesystem::path, std::string> write_pdf_file(const std::string& bytes,
                                                                               const std::filesystem::path& folder,
                                                                               const std::string& name);

// Builds the document of a saved quote and writes it into `folder`, the PDF folder in use
// (created with its parents when missing), replacing any earlier file of the same name.
// Returns the file's path, or the Italian message for the status line.
[[nodiscard]] std::expected<std::filesystem::path, std::string> write_quote_pdf(const Preventivo& saved_quote,
                                                                                const Impostazioni& settings,
                                                                                const std::filesystem::path& folder,
                                                                                const DocumentLogo& logo = nullptr);

}  // namespace tavolinex
