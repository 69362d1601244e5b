#pragma once
// The documents of the open quote and of archived ones: the quote's PDF and the approval
// sheet, written into the PDF folder.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ui/state/app_state.hpp"

namespace tavolinex {

// "Salva e crea il PDF": saves the open quote, writes its document into the PDF folder,
// records the file in the quote, saves again and opens the document.
void create_quote_pdf(AppState& s);

// "Crea il foglio di approvazione": saves the open quote, writes the approval sheet of its
// designs into the PDF folder and opens it. The quote's own document is not touched.
void create_approval_sheet(AppState& s);
// Writes the approval sheet of the open quote as it stands (already saved) into the PDF folder.
std::expected<std::filesystem::path, std::string> write_open_approval_sheet(AppState& s);

// The archived quote's PDF, written afresh and recorded in it. A document written earlier may
// show the quote as it was before a later "Salva": what is sent or printed is what is saved.
std::expected<std::filesystem::path, std::string> quote_document(AppState& s, const std::string& numero);
// The open quote saved when it changed, and its document; the status line says what failed.
std::optional<std::filesystem::path> open_quote_document(AppState& s);

// "Salva e crea il PDF" needs at least one line.
bool can_create_pdf(const AppState& s);

// At least one line has a design that can be read.
bool can_create_approval_sheet(AppState& s);

// `done`, after the reminder that the document went out without a header while the settings
// hold the starting one.
std::string with_header_note(const AppState& s, std::string_view done);

}  // namespace tavolinex
