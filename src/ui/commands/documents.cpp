// The documents: the quote's PDF and the approval sheet.

#include "ui/commands/documents.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "pdf/approvazione.hpp"
#include "pdf/documento.hpp"
#include "ui/commands/design_import.hpp"
#include "ui/commands/desktop.hpp"
#include "ui/commands/quote_file.hpp"
#include "ui/commands/shop_logo.hpp"
#include "ui/state/status.hpp"
#include "ui/state/unsaved_work.hpp"

namespace tavolinex {

void create_quote_pdf(AppState& s) {
    // The document always shows a saved quote, so its number exists and matches the archive.
    if (!save_open_quote(s)) return;

    const Impostazioni settings = settings_for_documents(s.store.settings);
    auto written =
        write_quote_pdf(s.open_quote, settings, effective_pdf_folder(s.store), document_logo(s, settings));
    if (!written) {
        // The quote stays saved and keeps its previous `pdf`.
        set_error(s, written.error());
        return;
    }

    s.open_quote.pdf = written->string();
    Preventivo stored = s.open_quote;
    // Remembering the path is a convenience: a failure here is not worth an error, since the
    // document itself was written and the quote was saved a moment ago.
    (void)save_quote(s.store, stored);
    s.open_quote = stored;
    s.saved_quote = stored;
    open_with_desktop(s, *written);
    set_info(s, with_header_note(s, fmt::format("PDF creato: {}", written->string())));
}

std::expected<std::filesystem::path, std::string> write_open_approval_sheet(AppState& s) {
    std::vector<const Design*> designs;
    designs.reserve(s.open_quote.righe.size());
    for (const Riga& r : s.open_quote.righe) designs.push_back(cached_design(s, r.file, true));
    const Impostazioni settings = settings_for_documents(s.store.settings);
    return write_approval_pdf(s.open_quote, settings, designs, effective_pdf_folder(s.store),
                              document_logo(s, settings));
}

void create_approval_sheet(AppState& s) {
    if (!can_create_approval_sheet(s)) {
        set_error(s, "Nessuna riga ha un ricamo leggibile: non c'è niente da approvare.");
        return;
    }
    // The sheet shows the quote's number, so the quote is saved first, and the status line
    // says so: a new quote claims its number here.
    const bool had_changes = quote_is_modified(s) || s.open_quote.numero.empty();
    if (!save_open_quote(s)) return;

    auto written = write_open_approval_sheet(s);
    if (!written) {
        set_error(s, written.error());
        return;
    }
    open_with_desktop(s, *written);
    if (had_changes)
        set_info(s, with_header_note(s, fmt::format("Preventivo {} salvato. Foglio di approvazione creato: {}",
                                                    s.open_quote.numero, written->string())));
    else
        set_info(s, with_header_note(s, fmt::format("Foglio di approvazione creato: {}", written->string())));
}

bool can_create_pdf(const AppState& s) {
    return !s.open_quote.righe.empty();
}

bool can_create_approval_sheet(AppState& s) {
    return std::any_of(s.open_quote.righe.begin(), s.open_quote.righe.end(),
                       [&](const Riga& r) { return cached_design(s, r.file) != nullptr; });
}

std::string with_header_note(const AppState& s, std::string_view done) {
    if (!is_starting_ditta(s.store.settings.ditta)) return with_logo_note(s, done);
    // First: the status line is one line, and a document's path is long.
    return fmt::format("Senza intestazione: mancano i dati della ditta (in \"Listino e impostazioni\"). {}", done);
}

std::expected<std::filesystem::path, std::string> quote_document(AppState& s, const std::string& numero) {
    const Preventivo* found = find_quote(s.store, numero);
    if (found == nullptr) return std::unexpected(fmt::format("Il preventivo {} non è più nell'archivio.", numero));
    Preventivo q = *found;
    const Impostazioni settings = settings_for_documents(s.store.settings);
    auto written = write_quote_pdf(q, settings, effective_pdf_folder(s.store), document_logo(s, settings));
    if (!written) return std::unexpected(written.error());
    if (q.pdf != written->string()) {
        const bool open_is_this = s.open_quote.numero == numero;
        const bool open_unchanged = open_is_this && !quote_is_modified(s);
        q.pdf = written->string();
        // Remembering the path is a convenience: the document itself is written.
        (void)save_quote(s.store, q);
        if (open_is_this) {
            s.saved_quote.pdf = q.pdf;
            if (open_unchanged) s.open_quote.pdf = q.pdf;
        }
    }
    return *written;
}

std::optional<std::filesystem::path> open_quote_document(AppState& s) {
    if (!can_create_pdf(s)) {
        set_error(s, "Il preventivo non ha righe: non c'è niente da mandare.");
        return std::nullopt;
    }
    const bool changed = quote_is_modified(s) || s.open_quote.numero.empty();
    if (changed && !save_open_quote(s)) return std::nullopt;
    auto pdf = quote_document(s, s.open_quote.numero);
    if (!pdf) {
        set_error(s, pdf.error());
        return std::nullopt;
    }
    return *pdf;
}

}  // namespace tavolinex
