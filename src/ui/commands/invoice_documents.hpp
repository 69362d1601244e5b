#pragma once
// The documents of issued invoices and of the register: the courtesy PDF of a row opened,
// sent by e-mail and printed as the quote is; the register as CSV for the accountant; the
// folder of the invoices opened for the upload to the exchange system.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "invoicing/invoice.hpp"
#include "ui/state/app_state.hpp"

namespace tavolinex {

// The issued document of the id ("2027/00001"), or null.
const invoicing::Fattura* find_invoice(const AppState& s, const std::string& id);

// The courtesy PDF in the invoices' folder: written when it is not there yet (an issued
// invoice never changes, so a copy there is the invoice's).
std::expected<std::filesystem::path, std::string> invoice_document(AppState& s, const std::string& id);

// The message of an invoice: the PDF's title ("Fattura n. 1/2027 del 04/01/2027") as its
// subject; greeting, the amount and the due date, the electronic invoice's way, greetings.
std::string invoice_email_subject(const invoicing::Fattura& f);
std::string invoice_email_body(const invoicing::Fattura& f, bool paid);
// xdg-email's argument vector, program name first; `address` empty: without one.
std::vector<std::string> invoice_email_command(const invoicing::Fattura& f, bool paid,
                                               const std::filesystem::path& pdf, const std::string& address);
// The customer's address in the book (by the invoice's customer id), when it can be used.
std::optional<std::string> invoice_email_address(const AppState& s, const invoicing::Fattura& f);

// The buttons of a row: "PDF", "E-mail", "Stampa".
void open_invoice_pdf(AppState& s, const std::string& id);
void send_invoice_by_email(AppState& s, const std::string& id);
void print_invoice(AppState& s, const std::string& id);

// "Esporta per il commercialista (CSV)": the register of the year; the status line says where.
void export_register_csv(AppState& s, std::uint32_t anno);
// "Apri la cartella delle fatture": made when missing, then opened.
void open_invoice_folder(AppState& s);

}  // namespace tavolinex
