#pragma once
// The decisions of the archive screen: the filter, the list and its rows.
// Lists and their actions: a click inside a list is only remembered while the list is drawn
// and carried out after the list. A save, a delete or "Aggiorna" re-reads the archive, and an
// incoming design that is used leaves its list, so nothing taken from a list may be used
// after such an action in the same frame.


#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/commands/confirm.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/palette.hpp"

namespace tavolinex {

// The state filter drop-down: its entries in order ("Tutti", "Bozza", "Inviato", "Accettato",
// "Rifiutato") and the text of one entry (also the closed text of the chosen one).
std::vector<StateFilter> archive_filter_choices();
std::string_view state_filter_text(StateFilter filter);

// The colour of a state's name in the list.
Rgb state_colour(QuoteState state);

// "Aggiorna": the archive is read again from disk.
void refresh_archive(AppState& s);

struct ArchiveList {
    std::string count_line;  // "{} preventivi · totale € {}"
    // The shown quotes, in archive order. They point into the archive: valid until it changes
    // (a save, a delete, "Aggiorna"), so use them for this frame's rows only.
    std::vector<const Preventivo*> quotes;
};
// The quotes matching `archive_filter` and `archive_search`. An empty list shows
// "Nessun preventivo.".
ArchiveList archive_list(const AppState& s);

// The texts of one row, copied out of the quote. Build it for the rows actually drawn: the
// "PDF" check looks at the disk.
struct ArchiveRow {
    std::string numero;
    std::string data;     // "05/03/2024"
    std::string cliente;  // the customer's name
    std::string oggetto;  // at most its first 50 characters (never a cut character)
    std::string totale;   // "€ 1.234,50"
    std::string stato;    // "Bozza", "Inviato", "Accettato", "Rifiutato"
    Rgb stato_colour;
    std::string pdf;  // the file "PDF" opens; empty when the button is not offered
};
ArchiveRow archive_row(const Preventivo& q);

// The row buttons. "Apri" and "Riordino" choose pending::OpenQuote / pending::RepeatOrder
// with the row's number into a ChosenQuoteAction; "PDF" calls open_with_desktop(s, row.pdf);
// "Elimina" asks "Conferma" at once (asking changes nothing in the archive).
void ask_delete_quote(AppState& s, const std::string& numero);

}  // namespace tavolinex
