#pragma once
// Printing documents through CUPS' lp, and this computer's printer and copies (invii.json).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/state/app_state.hpp"
#include "ui/state/launches.hpp"

namespace tavolinex {

// lp's argument vector for a file on the chosen printer with the copies.
std::vector<std::string> print_command(const PrinterChoice& choice, const std::filesystem::path& file);
// "Stampa" > the quote: saved and written as for the e-mail, then sent to the printer.
void print_open_quote(AppState& s);
// "Stampa" > the approval sheet of the open quote.
void print_open_approval_sheet(AppState& s);

// The printers from lpstat; the settings screen reads them when it is shown.
PrinterList read_printers();
void refresh_printers(AppState& s);
// This computer's printer and copies, and changing them (written to invii.json at once).
PrinterChoice printer_choice(const AppState& s);
void set_printer(AppState& s, const std::string& name);
void set_copies(AppState& s, std::uint32_t copies);
// The printer drop-down's text: the chosen printer, or "Predefinita del sistema (...)".
std::string printer_choice_text(const AppState& s);
std::string default_printer_text(const AppState& s);

// The status line's words for a print command that ended.
std::string print_failure_text(const FinishedRun& r);
std::string print_done_text(const FinishedRun& r);
// Whether the print service (CUPS) is not running, asked of lpstat: lp answers "the printer
// does not exist" for both.
bool print_service_down();

}  // namespace tavolinex
