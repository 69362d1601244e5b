// The documents of issued invoices and of the register.

#include "ui/commands/invoice_documents.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "pdf/documento.hpp"
#include "pdf/invoice_copy.hpp"
#include "storage/invoicing/invoice_store.hpp"
#include "ui/commands/desktop.hpp"
#include "ui/commands/email.hpp"
#include "ui/commands/printing.hpp"
#include "ui/commands/shop_logo.hpp"
#include "ui/state/launches.hpp"
#include "ui/state/status.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tavolinex {

using namespace invoicing;

// Looks the invoice up again by id each time instead of keeping a pointer between clicks. Only
// issued documents count, even if another record has the same id. The result points into the
// store's list, so it is good only until that list changes.
const Fattura* find_invoice(const AppState& s, const std::string& id) {
    const auto& all = s.invoicing.store.fatture;
    const auto it =
        std::find_if(all.begin(), all.end(), [&](const Fattura& f) { return is_issued(f) && invoice_id(f) == id; });
    return it == all.end() ? nullptr : &*it;
}

// The common first step of opening, mailing and printing. A copy already in the folder is returned
// as it is, so a logo changed later does not reach it; only a missing one is built. The error is a
// full sentence that the callers put on the status line unchanged.
std::expected<std::filesystem::path, std::string> invoice_document(AppState& s, const std::string& id) {
    const Fattura* f = find_invoice(s, id);
    if (f == nullptr) return std::unexpected(std::string("Questa fattura non c'è più: la lista è stata riletta."));
    const std::filesystem::path folder = output_folder(s.invoicing.store);
    const std::string name = invoice_pdf_file_name(*f);
    std::error_code ec;
    // With the error code, a folder that cannot be read counts as "no copy yet" instead of
    // throwing, and write_pdf_file then reports what is wrong. A directory with the PDF's name is
    // not taken for the copy.
    if (std::filesystem::is_regular_file(folder / name, ec)) return folder / name;
    const DocumentLogo logo = document_logo(s, settings_for_documents(s.store.settings));
    return write_pdf_file(build_invoice_pdf(*f, logo), folder, name);
}

std::string invoice_email_subject(const Fattura& f) {
    return invoice_pdf_title(f);
}

// Adds the sentences in reading order, each with its own condition. An unpaid invoice by bank
// transfer gets the amount, the terms with the due date and the IBAN; a paid one gets the amount
// and the thanks; a credit note gets the invoice it corrects and the amount, with nothing about
// payment.
std::string invoice_email_body(const Fattura& f, bool paid) {
    const std::string nome = customer_name(f);
    const bool credit = f.tipo == TipoDocumento::NotaDiCredito;
    // A name made only of blanks counts as missing, so the greeting never reads "Gentile ,".
    std::string body = trim(nome).empty() ? "Buongiorno,\n\n" : fmt::format("Gentile {},\n\n", trim(nome));
    const Riepilogo sum = summary(f);
    if (credit)
        body += fmt::format("in allegato la copia di cortesia della nota di credito n. {} del {}", f.numero,
                            iso_to_display(f.data));
    else
        body += fmt::format("in allegato la copia di cortesia della fattura n. {} del {}", f.numero,
                            iso_to_display(f.data));
    // The date of the corrected invoice is optional: without it the sentence stops after the
    // number.
    if (credit && !f.collegata_numero.empty())
        body += fmt::format(", che corregge la fattura n. {}{}", f.collegata_numero,
                            f.collegata_data.empty() ? "" : fmt::format(" del {}", iso_to_display(f.collegata_data)));
    body += fmt::format(", per un importo di € {}.\n", euro_text(sum.da_pagare));
    // An empty due date switches off both payment lines below. A credit note or a paid invoice
    // gets one on purpose, so that nobody is asked to pay.
    const std::string due = credit || paid ? std::string() : scadenza(f.pagamento, f.data);
    if (!due.empty())
        body += fmt::format("Pagamento: {}, con scadenza il {}.\n", descrizione_termini(f.pagamento), iso_to_display(due));
    // The IBAN is of use only for a transfer still to be made, so other payment methods leave it
    // out even when the shop has one.
    if (!due.empty() && f.pagamento.modo == ModoPagamento::Bonifico && !trim(f.cedente.iban).empty())
        body += fmt::format("IBAN: {}\n", trim(f.cedente.iban));
    if (paid && !credit) body += "Il pagamento ci risulta già ricevuto: grazie.\n";
    body += "Il documento valido ai fini fiscali è la fattura elettronica, che riceve attraverso il Sistema di "
            "Interscambio.\n";
    body += "\nRestiamo a disposizione per qualsiasi domanda.\n\nCordiali saluti";
    // The business name comes first, else name and surname. Trimming drops the joining space when
    // one of the two is empty; with both empty nothing is left and the signature line is skipped.
    const std::string shop = f.cedente.denominazione.empty()
                                 ? std::string(trim(fmt::format("{} {}", f.cedente.nome, f.cedente.cognome)))
                                 : f.cedente.denominazione;
    if (!trim(shop).empty()) body += fmt::format("\n{}", trim(shop));
    return body;
}

std::vector<std::string> invoice_email_command(const Fattura& f, bool paid, const std::filesystem::path& pdf,
                                               const std::string& address) {
    std::vector<std::string> argv{"xdg-email", "--utf8",   "--subject",  invoice_email_subject(f),
                                  "--body",    invoice_email_body(f, paid), "--attach", pdf.string()};
    // No address, no "--to": the mail program opens the message and the user fills in the
    // recipient.
    if (!address.empty()) {
        argv.push_back("--to");
        argv.push_back(address);
    }
    return argv;
}

// Reads the address from the customer book as it is now, matched by id, so a customer renamed
// since is still found. The first match decides, even when its address cannot be used. An id of 0
// means the invoice is tied to nobody in the book.
std::optional<std::string> invoice_email_address(const AppState& s, const Fattura& f) {
    if (f.cessionario.id == 0) return std::nullopt;
    for (const Cliente& c : s.store.customers)
        if (c.id == f.cessionario.id) return email_address(c);
    return std::nullopt;
}

void open_invoice_pdf(AppState& s, const std::string& id) {
    auto pdf = invoice_document(s, id);
    if (!pdf) {
        set_error(s, pdf.error());
        return;
    }
    open_with_desktop(s, *pdf);
    set_info(s, with_logo_note(s, fmt::format("PDF della fattura: {}", pdf->string())));
}

void send_invoice_by_email(AppState& s, const std::string& id) {
    auto pdf = invoice_document(s, id);
    if (!pdf) {
        set_error(s, pdf.error());
        return;
    }
    // invoice_document has just found this id, which is why the lookup is dereferenced without a
    // test.
    const Fattura& f = *find_invoice(s, id);
    const auto address = invoice_email_address(s, f);
    FinishedRun run;
    run.kind = FinishedRun::Kind::Email;
    // No quote: the question whether to mark a quote sent is not asked.
    run.what = address.value_or("");
    run.file = pdf->string();
    // Having an entry under the invoice's id is what counts as paid; the day itself is not needed
    // here.
    const bool paid = s.invoicing.store.incassi.contains(id);
    run_in_background(s, invoice_email_command(f, paid, *pdf, address.value_or("")), std::move(run));
    // A missing address is no failure: the message has been started either way, and only the
    // sentence differs.
    if (address)
        set_info(s, fmt::format("Apro il programma di posta per {}...", *address));
    else
        set_info(s, "Il cliente non ha un'e-mail valida nella rubrica: il messaggio si apre senza destinatario.");
}

void print_invoice(AppState& s, const std::string& id) {
    auto pdf = invoice_document(s, id);
    if (!pdf) {
        set_error(s, pdf.error());
        return;
    }
    const PrinterChoice choice = printer_choice(s);
    FinishedRun run;
    run.kind = FinishedRun::Kind::Print;
    // Stays empty when no printer was chosen; print_done_text and print_failure_text then speak of
    // the default one.
    run.what = choice.stampante;
    run.file = pdf->string();
    run_in_background(s, print_command(choice, *pdf), std::move(run));
    set_info(s, fmt::format("Mando in stampa {} ({})...", pdf->filename().string(),
                            choice.copie == 1 ? std::string("1 copia") : fmt::format("{} copie", choice.copie)));
}

void export_register_csv(AppState& s, std::uint32_t anno) {
    auto written = write_register_csv(s.invoicing.store, anno);
    if (!written) {
        set_error(s, written.error());
        return;
    }
    set_info(s, fmt::format("Registro {} esportato per il commercialista: {}", anno, written->string()));
}

void open_invoice_folder(AppState& s) {
    const std::filesystem::path folder = output_folder(s.invoicing.store);
    std::error_code ec;
    // A folder that is already there is not an error, so this can run on every click.
    std::filesystem::create_directories(folder, ec);
    // Two failures meet here: a set error code gives the system's reason, while a clear one with
    // no directory means that something else has the name.
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        set_error(s, fmt::format("Non riesco a creare la cartella delle fatture {} ({}).", folder.string(),
                                 ec ? ec.message() : std::string("c'è un file con quel nome")));
        return;
    }
    open_with_desktop(s, folder);
}

}  // namespace tavolinex
