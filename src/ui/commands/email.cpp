// Sending quotes by e-mail through xdg-email.

#include "ui/commands/email.hpp"

#include <fmt/format.h>

#include "costing/calcolo.hpp"
#include "pdf/documento.hpp"
#include "ui/commands/desktop.hpp"
#include "ui/commands/documents.hpp"
#include "ui/commands/follow_up.hpp"
#include "ui/state/launches.hpp"
#include "ui/state/status.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

// Shared last step of both send paths. The PDF, and the sheet if given, must already be written.
// It returns once the command is launched, and the outcome arrives later through
// take_finished_runs.
void start_email(AppState& s, const std::string& numero, const std::filesystem::path& pdf,
                 std::optional<std::filesystem::path> sheet = std::nullopt) {
    const Preventivo* q = find_quote(s.store, numero);
    if (q == nullptr) return;
    const auto address = email_address(q->cliente);
    FinishedRun run;
    run.kind = FinishedRun::Kind::Email;
    run.numero = numero;
    // Left empty without a usable address, which take_finished_runs reads as a message opened with
    // no recipient.
    run.what = address.value_or("");
    run.file = pdf.string();
    EmailExtras extras;
    extras.approval_sheet = std::move(sheet);
    extras.today = today_iso();
    // Empty unless the quote is marked sent with a recorded day before today, so a second message
    // on the same day keeps the first-message wording.
    extras.sent_before = unanswered_since(s, *q, extras.today);
    const std::vector<std::string> argv =
        email_command(*q, settings_for_documents(s.store.settings), pdf, extras);
    // Separates a missing address from one that was typed but refused, since email_address returns
    // nothing for both.
    const bool had_text = !trim(q->cliente.email).empty();
    // A command that cannot start is only queued here with code 127, so its error is shown later,
    // after the opening message set below.
    run_in_background(s, argv, std::move(run));
    if (!address)
        set_info(s, with_header_note(
                        s, had_text ? "L'e-mail del cliente non è un indirizzo valido: il messaggio si apre senza "
                                      "destinatario."
                                    : "Il cliente non ha un'e-mail: il messaggio si apre senza destinatario."));
    else if (extras.approval_sheet)
        set_info(s, with_header_note(s, fmt::format("Apro il programma di posta per {} (preventivo e foglio di "
                                                    "approvazione)...",
                                                    *address)));
    else
        set_info(s, with_header_note(s, fmt::format("Apro il programma di posta per {}...", *address)));
}


}  // namespace

std::string email_failure_text(const FinishedRun& r) {
    // The tail brings its own blank and brackets, so a command that wrote nothing leaves no empty
    // "()" before the full stop.
    const std::string why = reason_of(r.output);
    const std::string tail = why.empty() ? "" : fmt::format(" ({})", why);
    // 127 is also what run_in_background stores when the program could not be started; 2 and 3 are
    // xdg-email's own exit codes for a missing file and a missing tool.
    switch (r.code) {
        case 127:
            return "E-mail non preparata: manca xdg-email (si installa con il pacchetto xdg-utils).";
        case 3:
            // xdg-email's own words here only repeat the whole message.
            return "E-mail non preparata: nessun programma di posta risponde. Installane uno (es. Thunderbird).";
        case 2:
            return fmt::format("E-mail non preparata: il PDF da allegare non c'è più{}.", tail);
        default:
            return fmt::format("E-mail non preparata: xdg-email ha risposto {}{}.", r.code, tail);
    }
}

std::string email_subject(const Preventivo& q, const Impostazioni& settings) {
    const std::string_view ditta = trim(settings.ditta.nome);
    if (ditta.empty()) return fmt::format("Preventivo {}", q.numero);
    return fmt::format("Preventivo {} - {}", q.numero, ditta);
}

std::string email_body(const Preventivo& q, const Impostazioni& settings, const EmailExtras& extras) {
    const std::string_view nome = trim(q.cliente.nome);
    // An earlier send day switches the whole message to the reminder wording.
    const bool again = !extras.sent_before.empty();
    std::string body = nome.empty() ? "Buongiorno,\n\n" : fmt::format("Gentile {},\n\n", nome);
    if (again)
        body += fmt::format("Le riscrivo per il preventivo {} del {} che Le avevo inviato il {}, per un totale di € {} "
                            "IVA compresa: lo trova di nuovo in allegato.\n",
                            q.numero, iso_to_display(q.data), iso_to_display(extras.sent_before),
                            format_euro(q.totale));
    else
        body += fmt::format("in allegato il preventivo {} del {}, per un totale di € {} IVA compresa.\n", q.numero,
                            iso_to_display(q.data), format_euro(q.totale));
    if (settings.validita_giorni > 0) {
        // ISO dates sort as text, so plain comparison works. A quote of 2025-03-01 valid 30 days
        // gives 2025-03-31: a reminder on 2025-04-02 drops the sentence, one on 2025-03-31 keeps
        // it. A first message states the date even when it is past.
        const std::string until = iso_plus_days(q.data, settings.validita_giorni);
        // Written again after the quote ran out, the old date would only confuse.
        const bool over = again && !extras.today.empty() && until < extras.today;
        if (!until.empty() && !over) body += fmt::format("Il preventivo è valido fino al {}.\n", iso_to_display(until));
    }
    if (extras.approval_sheet)
        body += "In allegato trova anche il foglio di approvazione dei ricami: se va tutto bene, ce lo rimandi "
                "firmato.\n";
    if (again) body += "Quando ha un momento, mi farebbe piacere sapere cosa ne pensa.\n";
    body += "\nRestiamo a disposizione per qualsiasi domanda.\n\nCordiali saluti";
    if (const std::string_view ditta = trim(settings.ditta.nome); !ditta.empty()) body += fmt::format("\n{}", ditta);
    return body;
}

std::optional<std::string> email_address(const Cliente& c) {
    const std::string_view a = trim(c.email);
    // One address, as the mail program takes it: something@something, no blanks or controls,
    // nothing that an option parser could take for an option.
    if (a.empty() || a.front() == '-') return std::nullopt;
    // Both sides of the @ must hold something: "@example.it" and "mario@" are refused.
    const std::size_t at = a.find('@');
    if (at == 0 || at == std::string_view::npos || at + 1 == a.size()) return std::nullopt;
    // Unsigned, because bytes of accented letters can be negative as plain char and would then be
    // refused as controls. Commas and semicolons would join several addresses, and angle brackets
    // belong to the "Name <address>" form.
    for (unsigned char ch : a)
        if (ch <= ' ' || ch == 0x7F || ch == ',' || ch == ';' || ch == '<' || ch == '>') return std::nullopt;
    return std::string(a);
}

std::vector<std::string> email_command(const Preventivo& q, const Impostazioni& settings,
                                       const std::filesystem::path& pdf, const EmailExtras& extras) {
    // Each element reaches the program as one argument, so line breaks and quotes in the body need
    // no escaping.
    std::vector<std::string> argv{"xdg-email", "--utf8", "--subject", email_subject(q, settings),
                                  "--body",    email_body(q, settings, extras), "--attach", pdf.string()};
    if (extras.approval_sheet) {
        argv.push_back("--attach");
        argv.push_back(extras.approval_sheet->string());
    }
    // Same check as in start_email, so the recipient passed here and the one reported on the
    // status line agree.
    if (auto address = email_address(q.cliente)) {
        argv.push_back("--to");
        argv.push_back(*address);
    }
    return argv;
}

void send_open_quote_by_email(AppState& s, bool with_approval_sheet) {
    // Tested before anything is saved, so a refusal neither stores the quote nor claims a number
    // for it.
    if (with_approval_sheet && !can_attach_approval_sheet(s)) {
        set_error(s, "Nessuna riga ha un ricamo leggibile: non c'è un foglio di approvazione da allegare.");
        return;
    }
    // Must come before the sheet, which shows the saved quote's number. On failure the status line
    // is already set.
    const auto pdf = open_quote_document(s);
    if (!pdf) return;
    std::optional<std::filesystem::path> sheet;
    if (with_approval_sheet) {
        auto written = write_open_approval_sheet(s);
        // No message goes out without the requested sheet, though the quote stays saved and its
        // PDF written.
        if (!written) {
            set_error(s, written.error());
            return;
        }
        sheet = std::move(*written);
    }
    // The number is read only now, because a new quote receives it during the save above.
    start_email(s, s.open_quote.numero, *pdf, std::move(sheet));
}

bool can_attach_approval_sheet(AppState& s) {
    return can_create_approval_sheet(s);
}

// Reads the customer as currently edited on screen, which is what sending would save first.
std::string email_recipient_text(const AppState& s) {
    if (const auto address = email_address(s.open_quote.cliente)) return fmt::format("A: {}", *address);
    return trim(s.open_quote.cliente.email).empty() ? "Senza destinatario: il cliente non ha un'e-mail."
                                                    : "Senza destinatario: l'e-mail del cliente non è valida.";
}

// Works from the archived copy, so unsaved edits to the same quote on screen are not sent.
void send_quote_by_email(AppState& s, const std::string& numero) {
    auto pdf = quote_document(s, numero);
    if (!pdf) {
        set_error(s, pdf.error());
        return;
    }
    start_email(s, numero, *pdf);
}
}  // namespace tavolinex
