// "Salva e crea il PDF" on the quote screen.

#include <fmt/format.h>

#include "pdf/documento.hpp"
#include "ui/app_state.hpp"

namespace tavolinex {

void create_quote_pdf(AppState& s) {
    // The document always shows a saved quote, so its number exists and matches the archive.
    if (!save_open_quote(s)) return;

    auto written = write_quote_pdf(s.open_quote, s.store.settings, effective_pdf_folder(s.store));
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
    open_with_desktop(*written);
    set_info(s, fmt::format("PDF creato: {}", written->string()));
}

}  // namespace tavolinex
