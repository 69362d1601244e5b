// "Salva e crea il PDF" and "Crea il foglio di approvazione" on the quote screen.

#include <vector>

#include <fmt/format.h>

#include "pdf/approvazione.hpp"
#include "pdf/documento.hpp"
#include "ui/state/app_state.hpp"
#include "ui/commands/shop_logo.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/screens/welcome.hpp"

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

}  // namespace tavolinex
