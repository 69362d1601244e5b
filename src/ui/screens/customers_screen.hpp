#pragma once
// The decisions of the customers, archive, settings and incoming screens, as plain functions
// on AppState. The window draws the rows these return and calls these actions; every rule
// worth a test lives here.
//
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

#include "ui/state/app_state.hpp"

namespace tavolinex {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The quote action (open, or repeat order) chosen in a list while it is drawn; at most one
// per frame, a later click replacing an earlier one.
using ChosenQuoteAction = std::optional<PendingAction>;
// After the list: the chosen action goes to request_quote_change, so a modified open quote is
// asked about first. Nothing chosen does nothing.
void apply_chosen_quote_action(AppState& s, const ChosenQuoteAction& chosen);

// ---- Customers ------------------------------------------------------------------------------

struct CustomerRow {
    std::size_t index = 0;  // into s.store.customers
    std::string label;      // "Bar Rosa", or "Bar Rosa  (2)" with the archived quotes
    bool selected = false;  // the customer shown in the card
};
// The book in its order, only the names containing `customer_search` (both lower-cased).
std::vector<CustomerRow> customer_list(const AppState& s);
// A click on a row: the customer goes into the card. An index out of range does nothing.
// While the card has unsaved edits of another customer, the unsaved question is asked first.
void select_customer(AppState& s, std::size_t index);
// "Nuovo cliente": an empty card with id 0 (asking first, as above).
void new_customer_form(AppState& s);

// "Nuovo cliente" while the card's customer is not in the book, else "Scheda cliente".
std::string_view customer_card_heading(const AppState& s);
// "Usa nel preventivo aperto", "Elimina" and the customer's quotes are shown only for a
// customer of the book (id not 0).
bool customer_card_is_stored(const AppState& s);

// "Salva cliente": refuses an empty name ("Scrivi il nome del cliente."), else stores the card
// and writes the given id back into it ("Cliente salvato." or the storage error). Returns
// whether it was stored.
bool save_customer_form(AppState& s);
// "Usa nel preventivo aperto": the whole customer into the open quote, without asking; the
// quote screen is selected.
void use_customer_in_quote(AppState& s);
// "Elimina": asks "Conferma" to delete the card's customer.
void ask_delete_customer(AppState& s);

struct CustomerQuoteLink {
    std::string numero;
    std::string label;  // "P003 del 05/03/2024 - € 1.234,50 - Accettato"
};
// "Preventivi di questo cliente": the archived quotes of the card's customer, in archive
// order; empty for a customer with id 0. A click chooses pending::OpenQuote{numero}.
std::vector<CustomerQuoteLink> customer_quotes(const AppState& s);

// ---- Archive --------------------------------------------------------------------------------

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

// The first `max_chars` characters of UTF-8 text; an invalid sequence counts as one character.
std::string first_characters(std::string_view text, std::size_t max_chars);

// ---- Price list and settings ----------------------------------------------------------------

// Ranges and drag steps of the screen's number and count fields (the euro fields use
// money_field, 0 to 100,000).
struct NumberRange {
    double lo, hi, step;
};
inline constexpr NumberRange IVA_RANGE{0, 50, 0.5};
inline constexpr NumberRange SCONTO_RANGE{0, 90, 0.5};
inline constexpr NumberRange PUNTI_ORA_RANGE{1000, 200000, 100};
inline constexpr NumberRange MIN_CAMBIO_RANGE{0, 30, 0.1};
inline constexpr NumberRange MIN_INCORNICIO_RANGE{0, 60, 0.1};
struct CountRange {
    std::uint32_t lo, hi;
};
inline constexpr CountRange DA_PEZZI_RANGE{1, 100000};
inline constexpr CountRange PUNT_GRATIS_DA_RANGE{0, 100000};
inline constexpr CountRange VALIDITA_RANGE{0, 365};

// A value from a number field brought inside its range: a NaN becomes `lo`, an infinity the
// nearest end. Every number field stores through this, so no NaN or infinity gets in.
double sanitise_number(double value, double lo, double hi);
inline double sanitise_number(double value, const NumberRange& r) {
    return sanitise_number(value, r.lo, r.hi);
}
// A value from a count field brought inside its range.
std::uint32_t clamp_count(std::uint32_t value, const CountRange& r);

// "Changed": the working copy differs from the saved settings by value in anything but
// mostra_margine (the quote screen's switch, which saving here never changes). Enables "Salva"
// and "Annulla le modifiche" and shows "Modifiche non salvate".
bool settings_changed(const AppState& s);
// "Salva": the working copy becomes the saved settings (keeping the saved mostra_margine) and
// is written; with the exchange on, its folders are made and the incoming list rescanned.
// A working copy holding a NaN or an infinity is refused with a message naming the field,
// and nothing changes. Returns whether the file was written.
bool save_settings_edit(AppState& s);
// "Annulla le modifiche".
void discard_settings_edit(AppState& s);
// The grey text in an empty folder field: the folder an empty setting stands for.
std::string pdf_folder_hint(const AppState& s);
std::string exchange_folder_hint(const AppState& s);
// "Rimetti i valori di partenza del listino": asks "Conferma" (pending::ResetPriceList).
void ask_reset_price_list(AppState& s);

// "+ fascia": a band from twice the last band's pieces (10 on an empty list) at 0 %, kept
// inside DA_PEZZI_RANGE.
void add_band(std::vector<Fascia>& bands);
// "+ voce": "Nuova voce" at € 0.
void add_item(std::vector<Voce>& items);

// "togli" clicks remembered while the rows are drawn, applied after the last row (indices of
// the rows as drawn; out of range does nothing).
struct ListRemovals {
    std::optional<std::size_t> sconti, supplementi, forfait;
};
void apply_list_removals(AppState& s, const ListRemovals& removals);

// "Soglia di perdita: € {} ogni 1.000 punti" from the working copy's price list.
std::string live_loss_threshold_text(const AppState& s);
// "es. P001" from the working copy's prefix.
std::string prefix_hint(const AppState& s);
// "Dati del programma: {}".
std::string data_folder_text(const AppState& s);

// ---- Incoming designs -----------------------------------------------------------------------

inline constexpr std::string_view INCOMING_HEADING = "Ricami in arrivo da Filoventa";
inline constexpr std::string_view INCOMING_OFF_TEXT =
    "La cartella di scambio è spenta. Si accende in \"Listino e impostazioni\".";
inline constexpr std::string_view INCOMING_EMPTY_TEXT =
    "Nessun ricamo da preventivare. Quando Filoventa (o tu) mette un file da ricamo (PES, DST, JEF...) in "
    "questa cartella, compare qui.";
inline constexpr std::string_view INCOMING_UNREADABLE_TEXT = "Non riesco a leggere questo file";

// "Cartella: {}" with the incoming folder (DA_PREVENTIVARE).
std::string incoming_folder_text(const AppState& s);
// "Apri la cartella": makes the exchange tree (a failure is ignored) and opens the folder.
void open_incoming_folder(AppState& s);
// "Controlla adesso" is refresh_incoming(s, true).

struct IncomingRow {
    std::size_t index = 0;  // into s.incoming
    std::filesystem::path path;
    std::string name;  // the file name
    // The design for its picture; null when it could not be read ("Non riesco a leggere
    // questo file" instead of the statistics). Valid until the incoming list changes.
    const Design* design = nullptr;
    std::string stats;  // "12.450 punti · 3 colori · 80.0 x 60.0 mm"; empty when unreadable
    // The quote card's warning for a design over a metre (most likely a damaged file).
    std::optional<std::string> warning;
    // Every key line of the sidecar in file order as "key: value", the key lower-cased; also
    // keys the import does not use, so the operator sees what came with the file. Empty for
    // an unreadable design.
    std::vector<std::string> key_lines;
};
std::vector<IncomingRow> incoming_rows(const AppState& s);

// The button clicked in a row, carried out after the rows.
struct IncomingChoice {
    std::filesystem::path path;
    bool new_quote = false;  // "Usa in un nuovo preventivo", else "Aggiungi al preventivo aperto"
};
void apply_incoming_choice(AppState& s, const std::optional<IncomingChoice>& choice);

}  // namespace tavolinex
