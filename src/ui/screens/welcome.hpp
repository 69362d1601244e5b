#pragma once
// The first start: until the shop has written its own company header, the settings hold the
// starting example, which no document may print as the shop's. The window asks for the
// shop's name, address, VAT number and logo once; "Più tardi" puts the question off for good (a
// file of its own in the data folder says so), and meanwhile the documents go out without a
// header and their status line says why.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "costing/listino.hpp"
#include "ui/state/app_state.hpp"

namespace tavolinex {

// The file whose presence says that the shop answered "Più tardi".
std::filesystem::path welcome_postponed_file(const DataStore& store);

// Whether the welcome window is to be shown: the header is still the starting example, not in
// place of a settings file that could not be used, and the shop never put the question off.
bool wants_welcome(const DataStore& store);
// Opens the welcome window when it is wanted; the window calls it once, after the state is made.
void offer_welcome(AppState& s);

// A VAT number as typed: blanks and a leading "IT" are dropped; empty stays empty. Otherwise
// it must be 11 digits whose last one is the check digit of the other ten; the message says
// what is wrong.
std::expected<std::string, std::string> read_partita_iva(std::string_view typed);

// The header the welcome window's fields make: the name, the address lines (each trimmed,
// empty ones at the ends dropped) and the footer "{name} - P.IVA {number}" (the name alone
// without a number). Refuses an empty name or a wrong VAT number with the message.
std::expected<Ditta, std::string> ditta_from_welcome(const WelcomeForm& form);

// "Salva": the header goes into the settings and impostazioni.json (the rest of the settings
// as they are saved), and the logo, when one was given, into the data folder (a path typed
// and not yet taken is taken first); the window closes. On a refusal or a failed save the
// window stays with the message on the status line. Returns whether it was saved.
bool save_welcome(AppState& s);
// "Più tardi": the window closes and does not come back at the next start; the starting
// header stays in the settings. A file that cannot be written is reported, and the window
// comes back at the next start.
void postpone_welcome(AppState& s);

}  // namespace tavolinex
