#pragma once
// The threads of a line: what its card shows, and the "Fili..." window where the shop gives
// each needle a thread from its own list or typed in (a typed thread joins the list), and
// imports threads from a CSV file. Plain functions on AppState; the window only draws them.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "threads/needle_threads.hpp"
#include "ui/state/app_state.hpp"

namespace tavolinex {

// The needles of a line as its card shows them (the design read from its file, when it reads).
std::vector<NeedleThread> line_needles(AppState& s, std::size_t index);
// The colours the line's design is painted in on its card.
std::vector<Filo> line_drawing_threads(AppState& s, std::size_t index);
// The heading over a card's threads: "Fili (scritti nel ricamo)", "Fili (dal file colori)",
// "Fili (dal tuo elenco)", "Fili (in parte dal tuo elenco)", or "Fili" when none is known.
std::string threads_heading(AppState& s, std::size_t index, std::span<const NeedleThread> needles);
// Beside the heading when no thread is known.
std::string no_threads_text(const Riga& line);

// ---- The "Fili..." window ----------------------------------------------------------------------

void open_thread_window(AppState& s, std::size_t line);
// Closes the window when its line is gone (removed, its design replaced, another quote
// opened); whether it is still open.
bool keep_thread_window(AppState& s);
// "Fili del ricamo 2: Logo petto".
std::string thread_window_title(const AppState& s);
// The list's threads the search matches (marca, codice and nome, case aside), by position.
std::vector<std::size_t> matching_threads(const AppState& s);
// "Madeira 1147 Rosso".
std::string listed_thread_text(const ShopThread& t);
void select_needle(AppState& s, std::size_t needle);
// The needle being edited takes the list's thread; the next needle is selected.
void choose_listed_thread(AppState& s, std::size_t list_index);
// The typed thread goes to the needle and into the shop's list.
void use_typed_thread(AppState& s);
// The needle goes back to what the design's file says of it (nothing, for most formats).
void reset_needle_thread(AppState& s);
// "Come nel file" where the file names the needle's thread, else "Nessun filo".
std::string reset_needle_label(AppState& s);
// "Fatto": the line takes the needles' threads; "Annulla" drops them.
void finish_thread_window(AppState& s);
void cancel_thread_window(AppState& s);

// "Importa fili da CSV...": a path typed, the file read and shown, then its threads added.
void open_thread_csv(AppState& s);
void read_thread_csv_file(AppState& s);
void add_thread_csv(AppState& s);
void close_thread_csv(AppState& s);
// "Nel file: 12 fili da aggiungere, 2 righe scartate."
std::string thread_csv_summary(const ThreadCsv& csv);
// "riga 4: manca la marca (;1147;Rosso;200;30;30)".
std::string refused_row_text(const RefusedRow& row);

}  // namespace tavolinex
