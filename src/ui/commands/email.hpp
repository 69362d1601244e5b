#pragma once
// Sending, printing and following up quotes, as plain functions on AppState: the mail
// program through xdg-email, the printer through CUPS' lp, the PDF folder through xdg-open.
// Every command is started with an argument vector (never a shell) and never waited for by
// the window: a waiter reports its end, which take_finished_runs turns into the status line.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ui/state/app_state.hpp"

namespace tavolinex {

// ---- E-mail ---------------------------------------------------------------------------------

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
// The day an archived quote was sent and still waits for an answer: "Inviato", with a day in
// invii.json before `today`. Empty otherwise.
std::string unanswered_since(const AppState& s, const Preventivo& q, const std::string& today);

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

// ---- Printing -------------------------------------------------------------------------------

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

// ---- Folder ---------------------------------------------------------------------------------

// "Apri la cartella dei PDF": made when missing, then opened with xdg-open.
void open_pdf_folder(AppState& s);

// ---- Follow-up ------------------------------------------------------------------------------

// The follow-up delay in days (settings, default 7) and changing it.
std::uint32_t follow_up_days(const AppState& s);
void set_follow_up_days(AppState& s, std::uint32_t days);

struct FollowUp {
    const Preventivo* quote = nullptr;  // into the archive: valid until it changes
    std::string sent_on;                // the day it was sent, stored form
    long long days = 0;                 // waited since then
    bool from_quote_date = false;       // sent before the program kept the day: counted from the quote's date
};
// "Da sollecitare": quotes marked "Inviato" more than N days before `today` (neither accepted
// nor refused), oldest first, also matching the archive's search text.
std::vector<FollowUp> follow_up_list(const AppState& s, const std::string& today);
// "{} preventivi · totale € {}" of the follow-up list.
std::string follow_up_count_line(const std::vector<FollowUp>& list);
// The state cell of a follow-up row: "Inviato da {} giorni".
std::string follow_up_text(const FollowUp& f);

// Remembers that the quote was sent on `day` (invii.json); an error is reported.
bool record_sent(AppState& s, const std::string& numero, const std::string& day);
// The question's "Sì": a draft becomes "Inviato" (saved) and the day is remembered; a quote
// accepted or refused meanwhile is left as it is.
void mark_quote_sent(AppState& s, const std::string& numero);
// "Inviato il {data}" for a sent quote whose day is known, else nothing.
std::optional<std::string> sent_on_text(const AppState& s);

// Every frame: mail and print commands that ended become status messages, and a message
// that opened asks once whether to mark its quote as sent.
void take_finished_runs(AppState& s);
// For tests and the end of a run: waits until no mail or print command is running.
bool wait_for_runs(AppState& s, std::chrono::milliseconds limit);

}  // namespace tavolinex
