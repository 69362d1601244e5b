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
#include "ui/commands/follow_up.hpp"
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

// The filter drop-down beside the states: "Da sollecitare", the sent quotes still waiting
// for an answer (ui/commands/follow_up.hpp). Its closed text, and choosing an entry.
std::string archive_filter_text(const AppState& s);
void choose_state_filter(AppState& s, StateFilter filter);
void choose_follow_up(AppState& s);

// What the archive shows: the filtered list, or with "Da sollecitare" the follow-up list (its
// rows one for one with `waiting`) and the line that says what it holds.
struct ArchiveShown {
    ArchiveList list;
    std::vector<FollowUp> waiting;
    std::string explanation;  // empty but for the follow-up list
};
ArchiveShown shown_archive(const AppState& s, const std::string& today);

// The state cell of shown row `i`: the state, or in the follow-up list the days waited, with
// a note when the day of sending was not kept.
struct StateCell {
    std::string text;
    Rgb colour;
    std::optional<std::string> hover;
};
StateCell state_cell(const ArchiveShown& shown, std::size_t i, const ArchiveRow& row);
// "Riordino" is offered but in the follow-up list: a quote still waiting for an answer is not
// one to repeat (its row keeps the room for the days waited).
bool offers_repeat_order(const AppState& s);

}  // namespace tavolinex
