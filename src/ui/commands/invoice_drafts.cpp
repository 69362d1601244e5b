// Invoices prepared from accepted quotes, their credit notes, and issuing them.

#include "ui/commands/invoice_drafts.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "invoicing/invoice_xml.hpp"
#include "pdf/invoice_copy.hpp"
#include "ui/commands/confirm.hpp"
#include "ui/commands/shop_logo.hpp"
#include "ui/state/status.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

using invoicing::Fattura;

// One line of text: a name pasted with its address must not break a sentence.
std::string one_line(std::string_view text) {
    // Trims first, so breaks at the ends vanish instead of becoming spaces. Inside, each character
    // is replaced by itself: "Bar\r\nSport" becomes "Bar  Sport", with two spaces.
    std::string out(trim(text));
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    return out;
}

// A draft already being prepared is never replaced: it is shown, and the sentence says so.
bool refused_for_open_draft(AppState& s) {
    // True tells the caller to stop. Both commands that prepare a draft ask this before any other
    // work, because open_draft overwrites whatever is there.
    if (!s.invoicing.desk.draft) return false;
    s.screen = Screen::Invoices;
    set_error(s, fmt::format("C'è già {}: emettila o scartala prima di prepararne un'altra.",
                             draft_name(s.invoicing.desk.draft->fattura)));
    return true;
}

// Puts the draft on the desk and shows it. Callers must have passed refused_for_open_draft first:
// the assignment below would silently drop a draft in progress.
void open_draft(AppState& s, Fattura f) {
    InvoiceDraft draft;
    // The entry fields for the next line start with the VAT rate and nature that new_line gives
    // for this invoice. Both must be read before f is moved away below.
    draft.typed.aliquota = invoicing::new_line(f).aliquota;
    draft.typed.natura = invoicing::new_line(f).natura;
    draft.fattura = std::move(f);
    s.invoicing.desk.draft = std::move(draft);
    s.screen = Screen::Invoices;
}

// The customer's fiscal data for a draft; when the customer has none yet, a record with the
// book's id only: the editor then says what is missing and the checks refuse to issue it.
invoicing::DatiCliente fiscal_customer(const AppState& s, const Cliente& c) {
    if (const invoicing::DatiCliente* found = find_fiscal_customer(s.invoicing.store, c.id)) return *found;
    invoicing::DatiCliente none;
    none.id = c.id;
    return none;
}

// Why a quote of the archive cannot go on an invoice; nothing when it can.
std::optional<std::string> quote_refusal(const AppState& s, const std::string& numero, const Preventivo* q) {
    // Must come first, since the later tests read the quote. The message uses the number asked
    // for, as there is no quote to take it from.
    if (q == nullptr) return fmt::format("Il preventivo {} non è nell'archivio: salvalo prima di fatturarlo.", numero);
    if (q->stato != QuoteState::Accettato && !quote_delivered(s, numero))
        return fmt::format("Il preventivo {} è \"{}\": si fattura solo un preventivo accettato.", numero,
                           to_text(q->stato));
    // Checked even for an accepted quote, so the same work is not invoiced twice.
    if (const Fattura* f = invoice_of_quote(s.invoicing.store, numero))
        return fmt::format("Il preventivo {} è già nella fattura n. {} del {}.", numero, f->numero,
                           iso_to_display(f->data));
    return std::nullopt;
}

}  // namespace

// The label of the document type comes first, then the customer on one line. A missing or blank
// name leaves out "per ..." altogether.
std::string draft_title(const Fattura& f) {
    const std::string what = fmt::format("{} in preparazione", invoicing::etichetta(f.tipo));
    const std::string customer = one_line(invoicing::customer_name(f));
    return customer.empty() ? what : fmt::format("{} per {}", what, customer);
}

// Lowers the title's first letter to put it after the article: 'F' is 70, and 70 - 65 + 97 = 102
// is 'f'. This holds only while the labels begin with a plain capital letter and take the article
// "la"; a new document type must fit both.
std::string draft_name(const Fattura& f) {
    std::string title = draft_title(f);
    title[0] = static_cast<char>(title[0] - 'A' + 'a');  // "Fattura", "Nota": plain letters
    return "la " + title;
}

// Returns the first match in the store's order, as a pointer into that list. Credit notes are
// passed over, so they neither count as carrying the quote nor free it: a quote whose invoice was
// credited still counts as invoiced.
const Fattura* invoice_of_quote(const invoicing::InvoiceStore& store, std::string_view numero) {
    for (const Fattura& f : store.fatture) {
        if (!is_issued(f) || f.tipo != invoicing::TipoDocumento::Fattura) continue;
        // The quote may be named in the invoice's own list or on a single line, and either is
        // enough.
        const bool listed = std::find(f.preventivi.begin(), f.preventivi.end(), numero) != f.preventivi.end();
        const bool on_line = std::any_of(f.righe.begin(), f.righe.end(),
                                         [&](const invoicing::RigaFattura& r) { return r.preventivo == numero; });
        if (listed || on_line) return &f;
    }
    return nullptr;
}

bool quote_delivered(const AppState& s, std::string_view numero) {
    const auto& jobs = s.production.store.current.lavori;
    return std::any_of(jobs.begin(), jobs.end(),
                       [&](const Lavoro& l) { return l.numero == numero && l.stato == JobState::Consegnato; });
}

// Must agree with quote_refusal, which create_invoice applies after the click: a condition changed
// in only one of them would offer a button that then refuses, or hide one that would work.
bool offers_create_invoice(const AppState& s, const Preventivo& q) {
    // Without this, an empty number would be compared with the lines' quote numbers and would
    // match a line that names no quote.
    if (q.numero.empty()) return false;
    if (q.stato != QuoteState::Accettato && !quote_delivered(s, q.numero)) return false;
    return invoice_of_quote(s.invoicing.store, q.numero) == nullptr;
}

bool offers_create_invoice_for_open_quote(const AppState& s) {
    // Looks at the quote as last saved, so a state changed on screen but not saved does not bring
    // up the button.
    return offers_create_invoice(s, s.saved_quote);
}

std::string invoiced_text(const AppState& s, std::string_view numero) {
    // An empty number would match an invoice line that names no quote, and a new quote would
    // appear as invoiced.
    if (numero.empty()) return {};
    const Fattura* f = invoice_of_quote(s.invoicing.store, numero);
    if (f == nullptr) return {};
    return fmt::format("Fatturato con la fattura n. {} del {}.", f->numero, iso_to_display(f->data));
}

// All or nothing: the first quote that cannot be invoiced stops the command with its reason, and
// no draft is opened for the others.
void create_invoice(AppState& s, const std::vector<std::string>& numeri) {
    if (refused_for_open_draft(s)) return;
    std::vector<Preventivo> quotes;
    for (const std::string& numero : numeri) {
        const Preventivo* q = find_quote(s.store, numero);
        // Also covers a null q, so the copy below can dereference it.
        if (auto why = quote_refusal(s, numero, q)) {
            set_error(s, std::move(*why));
            return;
        }
        // A copy, so that the state set below stays out of the archive.
        quotes.push_back(*q);
        // A delivered job is invoiced even where its quote's state was changed since.
        quotes.back().stato = QuoteState::Accettato;
    }
    // Must come before quotes.front() below, which needs at least one quote.
    if (quotes.empty()) {
        set_error(s, "Scegli almeno un preventivo accettato da fatturare.");
        return;
    }
    // The invoice's customer is looked up through the first quote alone. Quotes that cannot share
    // an invoice are for draft_from_quotes to refuse, and its error is shown as it is.
    auto draft =
        invoicing::draft_from_quotes(quotes, s.invoicing.store.negozio, fiscal_customer(s, quotes.front().cliente));
    if (!draft) {
        set_error(s, draft.error());
        return;
    }
    // Taken before the draft is moved into the editor.
    const std::string title = draft_title(*draft);
    open_draft(s, std::move(*draft));
    set_info(s, fmt::format("{}: controlla le righe e premi \"Emetti\".", title));
}

void create_invoice_from_open_quote(AppState& s) {
    if (quote_is_modified(s)) {
        set_error(s, "Il preventivo ha modifiche non salvate: salvalo prima di creare la fattura.");
        return;
    }
    // Hands over only the number: create_invoice reads the quote again from the archive, which is
    // why unsaved edits are refused above.
    create_invoice(s, {s.saved_quote.numero});
}

void create_credit_note(AppState& s, const std::string& id) {
    if (refused_for_open_draft(s)) return;
    const auto& all = s.invoicing.store.fatture;
    const auto found = std::find_if(all.begin(), all.end(), [&](const Fattura& f) { return invoice_id(f) == id; });
    if (found == all.end()) {
        set_error(s, fmt::format("La fattura {} non è nel registro: forse un altro computer l'ha tolta.", id));
        return;
    }
    // Whether this document can be credited is decided here, and the refusal goes to the status
    // line unchanged.
    auto note = invoicing::credit_note(*found);
    if (!note) {
        set_error(s, note.error());
        return;
    }
    // Worked out before the editor opens, so the note is shown with its stamp duty already
    // settled.
    invoicing::apply_stamp_duty(*note);
    const std::string numero = found->numero;
    open_draft(s, std::move(*note));
    set_info(s, fmt::format("Pronta la nota di credito della fattura n. {}: togli le righe che non correggi e premi "
                            "\"Emetti\".",
                            numero));
}

// The XML goes first: if it fails, no PDF is tried, and if only the PDF fails the message says
// that the XML is there. The texts start in lower case because issue_draft joins them to its own
// sentence, as in "Fattura n. 1/2027 emessa, ma il PDF...".
std::expected<std::string, std::string> write_invoice_files(AppState& s, const Fattura& f) {
    const auto xml = write_invoice_xml(s.invoicing.store, f);
    if (!xml) return std::unexpected(fmt::format("il file XML non è scritto: {}", xml.error()));
    const std::string pdf = build_invoice_pdf(f, document_logo(s, s.store.settings));
    const std::filesystem::path folder = output_folder(s.invoicing.store);
    if (auto written = write_pdf_file(pdf, folder, invoice_pdf_file_name(f)); !written)
        return std::unexpected(
            fmt::format("il file {} è scritto, il PDF no: {}", xml->filename().string(), written.error()));
    return fmt::format("file {} e PDF nella cartella {}", xml->filename().string(), folder.filename().string());
}

// The order matters: checks, folder, number, and only then the draft is dropped and the copies
// written. Up to issue_invoice every failure returns false with the draft still on the desk; after
// it the answer is true even if a copy fails.
bool issue_draft(AppState& s, std::string_view today) {
    if (!s.invoicing.desk.draft) return false;
    // A reference into the desk's draft, dead after the reset below. Texts needed later come from
    // `what`, which is a copy, or from the issued invoice.
    const Fattura& draft = s.invoicing.desk.draft->fattura;
    const std::string what(invoicing::etichetta(draft.tipo));
    if (const auto problems = invoicing::check_invoice(draft); !problems.empty()) {
        set_error(s, fmt::format("{} non emessa. {}", what, invoicing::problem_text(problems)));
        return false;
    }
    // The copies' folder is made first: a folder that cannot be there stops the issue before a
    // number is taken, so that an issued invoice always gets its XML.
    const std::filesystem::path folder = output_folder(s.invoicing.store);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder)) {
        set_error(s, fmt::format("{} non emessa: non riesco a creare la cartella delle fatture {} ({}).", what,
                                 folder.string(), ec ? ec.message() : std::string("c'è un file con quel nome")));
        return false;
    }
    auto issued = issue_invoice(s.invoicing.store, draft, today);
    if (!issued) {
        set_error(s, fmt::format("{} non emessa: {}", what, issued.error()));
        return false;
    }
    // Issued: it stands as written, whatever happens to its copies.
    s.invoicing.desk.draft.reset();
    const std::string done = fmt::format("{} n. {} emessa", what, issued->numero);
    // A failed copy is shown as an error, but the sentence still begins with the number taken, so
    // that nobody issues the invoice a second time.
    if (auto files = write_invoice_files(s, *issued))
        set_info(s, fmt::format("{}: {}.", done, *files));
    else
        set_error(s, fmt::format("{}, ma {}", done, files.error()));
    add_status_note(s, s.invoicing.store.nota);
    return true;
}

void ask_discard_draft(AppState& s) {
    if (!s.invoicing.desk.draft) return;
    // The question carries the draft's name as text, so it needs nothing from the draft while it
    // waits for an answer.
    ask_confirmation(s, pending::DiscardInvoiceDraft{draft_name(s.invoicing.desk.draft->fattura)});
}

void discard_draft(AppState& s) {
    // Tested again, because the draft may have gone between the question and the answer.
    if (!s.invoicing.desk.draft) return;
    // Read before the reset, which destroys the draft. Numbers are taken only by issue_invoice, so
    // discarding leaves no gap in the sequence.
    const std::string what(invoicing::etichetta(s.invoicing.desk.draft->fattura.tipo));
    s.invoicing.desk.draft.reset();
    set_info(s, fmt::format("{} in preparazione scartata: nessun numero è stato preso.", what));
}

}  // namespace tavolinex
