#pragma once
// Sending quotes by e-mail: the mail program through xdg-email, started with an argument
// vector (never a shell) and never waited for by the window (ui/commands/desktop.hpp).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ui/state/app_state.hpp"
#include "ui/state/launches.hpp"

namespace tavolinex {

// What a message carries and says besides the quote itself.
struct EmailExtras {
    // The approval sheet, attached after the quote: the message asks for it back signed.
    std::optional<std::filesystem::path> approval_sheet;
    // The day the quote was sent before and has had no answer since ("%Y-%m-%d"): the
    // message says it writes again. Empty for a first message.
    std::string sent_before;
    // The day the message is written: a validity already over is not repeated to the customer.
    std::string today;
};

// "Preventivo {numero} - {ditta}" with the shop's name ("Preventivo {numero}" without one).
std::string email_subject(const Preventivo& q, const Impostazioni& settings);
// The short message: greeting, the quote with its total and how long it is valid, greetings;
// with the extras, the sheet to sign and the reminder of the earlier message.
std::string email_body(const Preventivo& q, const Impostazioni& settings, const EmailExtras& extras = {});
// The customer's address when it can be handed to the mail program, else nothing.
std::optional<std::string> email_address(const Cliente& c);
// xdg-email's argument vector, program name first; the sheet is a second attachment.
std::vector<std::string> email_command(const Preventivo& q, const Impostazioni& settings,
                                       const std::filesystem::path& pdf, const EmailExtras& extras = {});
// "Invia per e-mail" on the quote screen: saves the quote when it changed, writes its PDF
// afresh (so it shows the quote as saved) and opens a new message with the PDF attached;
// `with_approval_sheet` (the menu's "Il preventivo e il foglio di approvazione") writes the
// approval sheet afresh too and attaches it after the quote.
void send_open_quote_by_email(AppState& s, bool with_approval_sheet = false);
// The sheet can go along while a line has a readable design.
bool can_attach_approval_sheet(AppState& s);
// The menu's first line: "A: mario@example.it", or that the message opens without one.
std::string email_recipient_text(const AppState& s);
// "Invia per e-mail" on an archive row, the same for an archived quote (the quote alone).
void send_quote_by_email(AppState& s, const std::string& numero);

// The status line's words for a mail command that failed.
std::string email_failure_text(const FinishedRun& r);

}  // namespace tavolinex
