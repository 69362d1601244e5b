// The archive screen: the state filter, the count line and the texts of the table's rows.

#include "ui/screens/archive_screen.hpp"

#include <system_error>

#include <fmt/format.h>

#include "costing/calcolo.hpp"
#include "storage/archivio.hpp"  // iso_to_display
#include "ui/commands/confirm.hpp"
#include "ui/screens/customers_screen.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/palette.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

// Turns the loaded archive into what its screen draws: a list with its count line, the texts of
// each row and the state cell. The drop-down has two modes, a state filter or the follow-up list,
// and archive_follow_up tells which one holds. shown_archive builds the list for that mode, and
// state_cell reads the waiting entries by the row's index, so both must work on the same
// ArchiveShown.
constexpr std::size_t kObjectChars = 50;

}  // namespace

std::vector<StateFilter> archive_filter_choices() {
    return {std::nullopt, QuoteState::Bozza, QuoteState::Inviato, QuoteState::Accettato, QuoteState::Rifiutato};
}

std::string_view state_filter_text(StateFilter filter) {
    return filter ? to_text(*filter) : "Tutti";
}

Rgb state_colour(QuoteState state) {
    switch (state) {
        case QuoteState::Bozza:
            return palette::GREY;
        case QuoteState::Inviato:
            return palette::BLUE;
        case QuoteState::Accettato:
            return palette::GREEN;
        case QuoteState::Rifiutato:
            return palette::RED;
    }
    // Reached only by a value outside the four states, so that such a value still gets a colour.
    return palette::GREY;
}

void refresh_archive(AppState& s) {
    reload_archive(s.store);
    // The days quotes were sent, as another computer on the shared folder may have added them.
    s.sends = read_send_memory(s.store.data_folder);
}

ArchiveList archive_list(const AppState& s) {
    ArchiveView view = filter_archive(s.store, s.archive_filter, s.archive_search);
    // Braces evaluate left to right: count and total are formatted before the quotes are moved out
    // of the view.
    return {fmt::format("{} preventivi · totale € {}", view.count, format_euro(view.total)), std::move(view.quotes)};
}

ArchiveRow archive_row(const Preventivo& q) {
    ArchiveRow row;
    row.numero = q.numero;
    row.data = iso_to_display(q.data);
    row.cliente = q.cliente.nome;
    row.oggetto = first_characters(q.oggetto, kObjectChars);
    row.totale = fmt::format("€ {}", format_euro(q.totale));
    row.stato = std::string(to_text(q.stato));
    row.stato_colour = state_colour(q.stato);
    // A document moved or deleted by hand is not offered.
    std::error_code ec;
    // With the error_code a failed look at the disk counts as no file instead of throwing while
    // the rows are drawn.
    if (!q.pdf.empty() && std::filesystem::is_regular_file(q.pdf, ec)) row.pdf = q.pdf;
    return row;
}

void ask_delete_quote(AppState& s, const std::string& numero) {
    ask_confirmation(s, pending::DeleteQuote{numero});
}

std::string archive_filter_text(const AppState& s) {
    return s.archive_follow_up ? std::string("Da sollecitare") : std::string(state_filter_text(s.archive_filter));
}

void choose_state_filter(AppState& s, StateFilter filter) {
    s.archive_filter = filter;
    s.archive_follow_up = false;
}

void choose_follow_up(AppState& s) {
    // The state filter is cleared as well, so the two modes are not both set and a state chosen
    // earlier does not linger behind the follow-up list.
    s.archive_filter.reset();
    s.archive_follow_up = true;
}

ArchiveShown shown_archive(const AppState& s, const std::string& today) {
    ArchiveShown shown{archive_list(s), {}, {}};
    if (!s.archive_follow_up) return shown;
    shown.waiting = follow_up_list(s, today);
    shown.list.quotes.clear();
    // One pointer for each waiting entry, in the same order: row i and waiting[i] must be the same
    // quote. Sorting or filtering one without the other would put the wrong days on a row.
    for (const FollowUp& f : shown.waiting) shown.list.quotes.push_back(f.quote);
    shown.list.count_line = follow_up_count_line(shown.waiting);
    shown.explanation = fmt::format(
        "Inviati da più di {} giorni e ancora senza risposta, dal più vecchio (i giorni si cambiano in \"Listino e "
        "impostazioni\").",
        follow_up_days(s));
    return shown;
}

StateCell state_cell(const ArchiveShown& shown, std::size_t i, const ArchiveRow& row) {
    // Nothing waits in the state-filter mode, so the plain state is shown. Otherwise i must be
    // below waiting.size(), which is not checked here.
    if (shown.waiting.empty()) return {row.stato, row.stato_colour, std::nullopt};
    const FollowUp& f = shown.waiting[i];
    StateCell cell{follow_up_text(f), row.stato_colour, std::nullopt};
    if (f.from_quote_date) cell.hover = "Il giorno dell'invio non è registrato: conto dalla data del preventivo.";
    return cell;
}

bool offers_repeat_order(const AppState& s) {
    return !s.archive_follow_up;
}

}  // namespace tavolinex
