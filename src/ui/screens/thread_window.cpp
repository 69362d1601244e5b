// A line's threads on its card, and the "Fili..." window that gives each needle its thread.

#include "ui/screens/thread_window.hpp"

#include <algorithm>
#include <tuple>

#include <fmt/format.h>

#include "storage/thread_list_store.hpp"
#include "ui/commands/design_import.hpp"
#include "ui/commands/thread_list.hpp"
#include "ui/state/status.hpp"
#include "ui/state/thread_window_state.hpp"
#include "util/files.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

// A thread list's CSV is a few hundred kilobytes at most.
constexpr std::uint64_t kLargestCsv = std::uint64_t{4} << 20;

// Returns null for an index past the quote's lines, and null again when the cache gives none, so
// callers test one pointer for both cases.
const Design* design_of(AppState& s, std::size_t index) {
    return index < s.open_quote.righe.size() ? cached_design(s, s.open_quote.righe[index].file) : nullptr;
}

// Only exactly 1 takes the singular: 0 and 2 both take `many`, as in "0 righe scartate" and "1
// riga scartata".
std::string plural(std::size_t n, std::string_view one, std::string_view many) {
    return fmt::format("{} {}", group_thousands(std::to_string(n)), n == 1 ? one : many);
}

// Replaces text and error flag together, so an old error never colours a new message. An empty
// text clears the message.
void say(ThreadWindow& w, std::string text, bool error) {
    w.message = std::move(text);
    w.message_is_error = error;
}

// Stays on the last needle instead of wrapping round. The sum is on the left because size() - 1
// would wrap to a huge number for a design with no needles.
void next_needle(ThreadWindow& w) {
    if (w.needle + 1 < w.threads.size()) ++w.needle;
}

// What the design's file says of each needle, as the window counts them.
std::vector<Filo> file_threads(AppState& s, const ThreadWindow& w) {
    // The empty first argument leaves the line's own threads out, so only the design's file speaks
    // here.
    return threads_in_force({}, cached_design(s, w.file), w.threads.size());
}

}  // namespace

std::vector<NeedleThread> line_needles(AppState& s, std::size_t index) {
    if (index >= s.open_quote.righe.size()) return {};
    const Design* d = design_of(s, index);
    const Riga& r = s.open_quote.righe[index];
    // The same design pointer gives both the needle count and the threads, so the two cannot
    // disagree.
    return needle_threads(r.fili, r.note_colori, d, needle_count(r.fili, r.colori, d));
}

std::vector<Filo> line_drawing_threads(AppState& s, std::size_t index) {
    const Design* d = design_of(s, index);
    // This test also covers an index past the lines, since design_of gives null for it;
    // righe[index] below relies on that.
    if (d == nullptr) return {};
    // Every block of the design, also past the needles the window offers.
    return threads_in_force(s.open_quote.righe[index].fili, d, d->blocks.size());
}

// Compares how many needles have a known thread with how many of those are in the shop's list.
// Needles without a thread count for neither: with 5 needles, 4 known and 4 listed, the heading is
// still "dal tuo elenco"; with 2 listed it is "in parte".
std::string threads_heading(AppState& s, std::size_t index, std::span<const NeedleThread> needles) {
    std::size_t known = 0, listed = 0;
    for (const NeedleThread& n : needles) {
        if (!n.known) continue;
        ++known;
        if (in_thread_list(s, n.thread)) ++listed;
    }
    if (known == 0) return "Fili";
    if (listed == known) return "Fili (dal tuo elenco)";
    if (listed > 0) return "Fili (in parte dal tuo elenco)";
    // Threads that are not the line's own (its design's colour count changed) are the file's.
    const Riga& r = s.open_quote.righe.at(index);
    const Design* d = design_of(s, index);
    // With 3 threads on the line and 5 needles shown, the design's flag decides. With equal
    // counts, or no design to ask, the line's own flag does.
    const bool from_sheet = d != nullptr && r.fili.size() != needles.size() ? d->threads_from_sheet : r.fili_da_scheda;
    return from_sheet ? "Fili (dal file colori)" : "Fili (scritti nel ricamo)";
}

std::string no_threads_text(const Riga& line) {
    return line.file.empty() ? "non indicati" : "il file non dice quali fili usare";
}

// ---- The window -------------------------------------------------------------------------------

void open_thread_window(AppState& s, std::size_t line) {
    if (line >= s.open_quote.righe.size()) return;
    refresh_thread_list(s);
    const Riga& r = s.open_quote.righe[line];
    const Design* d = cached_design(s, r.file);
    ThreadWindow w;
    w.line = line;
    // Line number, quote generation and file together identify the line being edited;
    // keep_thread_window compares all three later.
    w.quote_generation = s.quote_generation;
    w.file = r.file;
    w.threads = threads_in_force(r.fili, d, needle_count(r.fili, r.colori, d));
    // A copy to compare with on "Fatto": finish_thread_window leaves the line alone when the
    // threads equal it.
    w.at_start = w.threads;
    // The first needle still without a thread is the one to start with.
    const auto open = std::find_if(w.threads.begin(), w.threads.end(), [](const Filo& f) { return !is_known(f); });
    // When every needle has a thread, or there are no needles, the selection starts at 0.
    w.needle = open == w.threads.end() ? 0 : static_cast<std::size_t>(open - w.threads.begin());
    if (!s.thread_list.problem.empty()) say(w, s.thread_list.problem, true);
    s.thread_window = std::move(w);
}

bool keep_thread_window(AppState& s) {
    if (!s.thread_window) return false;
    const ThreadWindow& w = *s.thread_window;
    // The range test must come before the file comparison, which indexes righe with the same line
    // number.
    if (w.quote_generation != s.quote_generation || w.line >= s.open_quote.righe.size() ||
        s.open_quote.righe[w.line].file != w.file) {
        s.thread_window.reset();
        return false;
    }
    return true;
}

std::string thread_window_title(const AppState& s) {
    if (!s.thread_window) return "Fili";
    const std::size_t line = s.thread_window->line;
    const std::string_view name =
        line < s.open_quote.righe.size() ? trim(s.open_quote.righe[line].nome) : std::string_view();
    if (name.empty()) return fmt::format("Fili del ricamo {}", line + 1);
    return fmt::format("Fili del ricamo {}: {}", line + 1, name);
}

std::string listed_thread_text(const ShopThread& t) {
    std::vector<std::string_view> parts;
    for (const std::string* s : {&t.marca, &t.codice, &t.nome})
        if (!trim(*s).empty()) parts.push_back(trim(*s));
    return join(parts, " ");
}

// The results are positions in the shop's whole list, as choose_listed_thread expects, so they
// hold only until that list is replaced. The search runs on the joined text, so "madeira 11" can
// match across marca and codice. Without a window or a search text, the whole list matches.
std::vector<std::size_t> matching_threads(const AppState& s) {
    std::vector<std::size_t> out;
    const auto& list = s.thread_list.threads;
    const std::string wanted = s.thread_window ? to_lower(trim(s.thread_window->search)) : std::string();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (wanted.empty() || to_lower(listed_thread_text(list[i])).find(wanted) != std::string::npos)
            out.push_back(i);
    return out;
}

void select_needle(AppState& s, std::size_t needle) {
    if (s.thread_window && needle < s.thread_window->threads.size()) s.thread_window->needle = needle;
}

void choose_listed_thread(AppState& s, std::size_t list_index) {
    if (!s.thread_window || list_index >= s.thread_list.threads.size()) return;
    ThreadWindow& w = *s.thread_window;
    if (w.needle >= w.threads.size()) return;
    // Only the window's copy changes; the quote's line gets the thread in finish_thread_window.
    w.threads[w.needle] = to_filo(s.thread_list.threads[list_index]);
    say(w, {}, false);
    next_needle(w);
}

void use_typed_thread(AppState& s) {
    if (!s.thread_window) return;
    ThreadWindow& w = *s.thread_window;
    if (w.needle >= w.threads.size()) return;
    // A refused entry returns before the fields are cleared, so what was typed stays there to be
    // corrected.
    auto typed = typed_thread(w.marca, w.codice, w.nome, w.colour);
    if (!typed) {
        say(w, typed.error(), true);
        return;
    }
    // Kept because next_needle moves the selection on, while the messages below must name the
    // needle that got the thread.
    const std::size_t needle = w.needle;
    w.threads[needle] = to_filo(*typed);
    w.marca.clear();
    w.codice.clear();
    w.nome.clear();
    w.colour.clear();
    next_needle(w);
    const ShopThread added[] = {*typed};
    auto written = add_to_thread_list(s.store.data_folder, added);
    if (!written) {
        // The needle has its thread all the same; only the list could not grow.
        say(w, fmt::format("Il filo va al colore {}, ma non entra nel tuo elenco: {}", needle + 1, written.error()),
            true);
        return;
    }
    // Only `threads` is moved out of the result, so its note can still be read below.
    set_thread_list(s, std::move(written->threads));
    s.thread_list.problem.clear();
    std::string done = fmt::format("{} va al colore {} ed è nel tuo elenco.", listed_thread_text(*typed), needle + 1);
    if (!written->note.empty()) done += " " + written->note;
    say(w, std::move(done), false);
}

// Asks file_threads the same question as reset_needle_thread, so the button's text agrees with
// what pressing it does.
std::string reset_needle_label(AppState& s) {
    if (!s.thread_window) return "Nessun filo";
    const std::vector<Filo> file = file_threads(s, *s.thread_window);
    const std::size_t needle = s.thread_window->needle;
    return needle < file.size() && is_known(file[needle]) ? "Come nel file" : "Nessun filo";
}

void reset_needle_thread(AppState& s) {
    if (!s.thread_window) return;
    const std::vector<Filo> file = file_threads(s, *s.thread_window);
    ThreadWindow& w = *s.thread_window;
    // Where the file names no thread for this needle, the entry copied is an unknown one, which
    // leaves the needle without a thread.
    if (w.needle < w.threads.size() && w.needle < file.size()) w.threads[w.needle] = file[w.needle];
    say(w, {}, false);
}

void finish_thread_window(AppState& s) {
    // Guarantees that w.line is in range and still has the same file, which the indexing below
    // needs.
    if (!keep_thread_window(s)) return;
    // Moved out first, since the reset on the next line destroys the window's state.
    const ThreadWindow w = std::move(*s.thread_window);
    s.thread_window.reset();
    if (w.threads == w.at_start) return;
    Riga& r = s.open_quote.righe[w.line];
    const Design* d = cached_design(s, r.file);
    // Tested before storing, because a choice that matches the file must not be recorded as made
    // for this job. The design's own list is then stored, not w.threads, whose length follows the
    // needle count.
    if (w.threads == threads_in_force({}, d, w.threads.size())) {
        // Back to what the file says: the line holds the design's own threads again.
        r.fili = d != nullptr ? d->threads : std::vector<Filo>{};
        r.fili_da_scheda = d != nullptr && d->threads_from_sheet;
    } else {
        // Named for this job, as a colour sheet names them: the quote lists them too.
        r.fili = w.threads;
        // threads_heading reads this flag too, so chosen threads of which none is in the shop's
        // list appear under "dal file colori".
        r.fili_da_scheda = true;
    }
    set_info(s, fmt::format("Fili del ricamo {} aggiornati.", w.line + 1));
}

void cancel_thread_window(AppState& s) {
    s.thread_window.reset();
}

// ---- CSV import -----------------------------------------------------------------------------

void open_thread_csv(AppState& s) {
    // An import already open is kept, as a fresh one would drop its typed path and the rows read.
    if (s.thread_window && !s.thread_window->csv) s.thread_window->csv = ThreadCsvImport{};
}

void close_thread_csv(AppState& s) {
    if (s.thread_window) s.thread_window->csv.reset();
}

void read_thread_csv_file(AppState& s) {
    if (!s.thread_window || !s.thread_window->csv) return;
    ThreadCsvImport& c = *s.thread_window->csv;
    // Dropped before anything can fail: after an empty path or an unreadable file, add_thread_csv
    // finds nothing to add from an earlier read.
    c.read.reset();
    std::string path(trim(c.path));
    if (path.empty()) {
        c.message = "Scrivi dove si trova il file CSV, per esempio ~/Documenti/fili.csv.";
        c.message_is_error = true;
        return;
    }
    // "~/Documenti/fili.csv" loses its "~" and keeps "/Documenti/fili.csv" after the home folder.
    // A form like "~nome/fili.csv" is left as typed.
    if (path == "~" || path.starts_with("~/")) path = home_folder().string() + path.substr(1);
    auto text = read_outside_file(path, kLargestCsv);
    if (!text) {
        c.message = fmt::format("Non riesco a leggere {} ({}).", path, text.error());
        c.message_is_error = true;
        return;
    }
    c.read = read_thread_csv(*text);
    c.message = thread_csv_summary(*c.read);
    // A file that was read but gave no usable thread counts as an error, though `read` stays set
    // with its refused rows.
    c.message_is_error = c.read->taken.empty();
}

void add_thread_csv(AppState& s) {
    if (!s.thread_window || !s.thread_window->csv || !s.thread_window->csv->read) return;
    ThreadCsvImport& c = *s.thread_window->csv;
    if (c.read->taken.empty()) return;
    // On failure `read` is kept, so adding can be tried again without reading the file anew.
    auto written = add_to_thread_list(s.store.data_folder, c.read->taken);
    if (!written) {
        c.message = fmt::format("Non riesco ad aggiungere i fili: {}", written.error());
        c.message_is_error = true;
        return;
    }
    set_thread_list(s, std::move(written->threads));
    s.thread_list.problem.clear();
    const auto count = [](std::size_t n) { return group_thousands(std::to_string(n)); };
    // The total comes from the state's list, because written->threads was moved from just above.
    c.message = fmt::format("Fili nuovi nel tuo elenco: {}; aggiornati: {}; ora sono {} in tutto.",
                            count(written->added), count(written->replaced), count(s.thread_list.threads.size()));
    if (!written->note.empty()) c.message += " " + written->note;
    c.message_is_error = false;
    // With `read` gone, a second press adds nothing until a file is read again.
    c.read.reset();
}

std::string thread_csv_summary(const ThreadCsv& csv) {
    // Refused rows are partly kept one by one and partly only counted; the summary needs both, so
    // 20 kept and 5 more give "25 righe scartate".
    const std::size_t refused = csv.refused.size() + csv.more_refused;
    if (csv.taken.empty() && refused == 0) return "Nel file non c'è nessun filo.";
    return fmt::format("Nel file: {} da aggiungere, {}.", plural(csv.taken.size(), "filo", "fili"),
                       plural(refused, "riga scartata", "righe scartate"));
}

std::string refused_row_text(const RefusedRow& row) {
    return fmt::format("riga {}: {} ({})", row.line, row.reason, row.text);
}

}  // namespace tavolinex
