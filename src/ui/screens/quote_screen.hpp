#pragma once
// The decisions of the window's shell and quote screen, as plain functions on AppState: the
// screens only draw and call these, so every rule here is tested without a window.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "logo/picture.hpp"
#include "ui/state/app_state.hpp"

namespace tavolinex {

// ---- Shell ----------------------------------------------------------------------------------

// "Preventivo", "Archivio (12)", "Clienti", "Ricami in arrivo (3)", "Listino e impostazioni".
std::string tab_label(const AppState& s, Screen screen);
// The incoming tab is drawn strong and orange while designs wait.
bool incoming_tab_attention(const AppState& s);
// A click on a tab (also the current one).
void click_tab(AppState& s, Screen screen);

// Files dropped on the window, in the toolkit's order: design files become new lines, a PNG or
// JPEG becomes the shop's logo while the welcome window is open or the settings screen is
// shown (see take_dropped_logo), anything else sets the drop error. Empty paths are skipped.
void take_dropped_files(AppState& s, std::span<const std::string> paths);
// Files given on the command line (a file manager's "Apri con"), before the first frame: the
// designs become new lines; the status line then names every file that is no design and every
// design that could not be read, and still says what was read, in one message.
void take_command_line_files(AppState& s, std::span<const std::string> paths);

// Opens the design browser for a target (a new line, or the line whose design is replaced).
void open_browser(AppState& s, LineTarget target);
// The browser returned a file: remembers its folder, closes the browser and imports the file
// into the target the browser was opened for (the logo browser's picture becomes the logo).
// The path is taken by value: it usually comes from the browser's own state, which closing the
// browser frees.
void browser_chose_file(AppState& s, std::filesystem::path file);
void close_browser(AppState& s);

// The logo of the "Credits" window: the embedded PNG decoded and scaled to at most 840 pixels
// wide with a linear filter; nothing when it does not decode.
std::optional<RgbaImage> decode_logo(std::span<const std::uint8_t> png);

// ---- Quote screen ---------------------------------------------------------------------------

// The design of a line's file for its picture: read once per path and kept (also filled by
// the import); nothing for an empty or unreadable file.
// A file changed on disk since (size or time) is read again: looked at every few seconds, or at
// once with `check_now` (before the design is printed).
const Design* cached_design(AppState& s, const std::string& file, bool check_now = false);
// The thread estimate of the line's design, worked out once; null without a readable design.
const ThreadUsage* cached_thread_usage(AppState& s, const std::string& file);

// Requests raised by the line cards while they are drawn, applied after the last card.
struct LineActions {
    std::optional<std::size_t> remove;
    std::optional<std::size_t> duplicate;
    std::optional<std::size_t> change_file;
};
// A removed line is gone at once; the status line then offers "Annulla" for it.
void apply_line_actions(AppState& s, const LineActions& actions);
// Whether the status line's "Annulla" still takes back what its message reports.
bool status_offers_undo(const AppState& s);

// "Aggiungi ricamo a mano".
void add_manual_line(AppState& s);

// Text typed into a euro field: "€ 1.234,50" -> 1234.5, "9.50" -> 9.5 (read_money_text);
// nothing when it is no number.
std::optional<double> parse_money_text(std::string_view typed);
// A euro field's value brought inside 0..100000 (a NaN becomes 0).
double clamp_money(double value);

// The date field, once per frame: while focused a typed date becomes the quote's date; while
// not focused the field shows the stored date.
void update_date_field(AppState& s, bool focused);
// The date field was left: a text that is no date is reported, and the stored date stays.
void leave_date_field(AppState& s);
// Whether the field's text reads as a date (then "oggi" is offered, else the hint).
bool date_input_is_valid(const AppState& s);
// "oggi".
void set_date_today(AppState& s);

// The customer picker copies the whole customer into the quote.
void pick_customer(AppState& s, const Cliente& c);
// "Salva in rubrica" is offered while the quote's customer has a name.
bool can_store_customer(const AppState& s);
void store_quote_customer(AppState& s);

// "Preventivo P001", or "Preventivo nuovo (P001)" while the quote has no number.
std::string quote_label(const AppState& s);
// "Salva e crea il PDF" needs at least one line.
bool can_create_pdf(const AppState& s);
// At least one line has a design that can be read.
bool can_create_approval_sheet(AppState& s);
// "Apri l'ultimo PDF" while the recorded document exists.
bool can_open_last_pdf(const AppState& s);
// "Manda a Guidatela" on an accepted quote with the exchange folder on.
bool can_send_to_machine(const AppState& s);
// The quote was priced with another price list than the current one.
bool uses_other_price_list(const AppState& s);
// "Usa il listino attuale".
void use_current_price_list(AppState& s);
// The settings were saved: a new quote that was never saved takes the saved price list, as if
// it were started now. That is no edit of it: no "Modifiche non salvate", no undo step. A
// quote with a number keeps the prices it was made with.
void new_quote_follows_price_list(AppState& s);

// A card's warning for a design larger than any hoop (more than 1000 mm a side): the file is
// likely damaged and its stitches and price not to be trusted. Nothing for a plausible size.
// The incoming card of such a design says the same.
std::optional<std::string> size_warning(const Riga& line);
std::optional<std::string> size_warning(double width_mm, double height_mm);

// A line card's supplement check box: ticking adds the name once, clearing removes it.
void set_supplement(Riga& line, const std::string& name, bool ticked);

}  // namespace tavolinex
