// Designs into the open quote: reading a file into a line, the designs of the lines kept, and
// the incoming list with its two buttons.

#include "ui/commands/design_import.hpp"

#include <sys/stat.h>
#include <algorithm>
#include <map>
#include <memory>

#include <fmt/format.h>

#include "exchange/scambio.hpp"
#include "ui/commands/confirm.hpp"
#include "threads/needle_threads.hpp"
#include "ui/commands/thread_list.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/status.hpp"
#include "ui/state/unsaved_work.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

constexpr auto kRescanInterval = std::chrono::seconds(5);
constexpr auto kRecheckEvery = std::chrono::seconds(2);

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The quote stores the path as UTF-8 text: any other name would come back with replacement
// characters and no longer find its design.
bool refuse_unstorable_name(AppState& s, const std::filesystem::path& path) {
    if (is_valid_utf8(path.native())) return false;
    set_error(s, fmt::format("{}: il nome del file contiene caratteri non validi; rinomina il file e riprova.",
                             utf8_repair(path.native())));
    return true;
}

// Puts a design already read into the open quote; `path` is where the quote will find it and
// `stamp` what the file looked like when it was read.
void import_read_design(AppState& s, const std::filesystem::path& path, DesignResult read, LineTarget target,
                        std::optional<FileStamp> stamp);

// An incoming design is read where it lies before anything moves: one that cannot be read
// stays listed, and neither the open quote nor the folders change.
DesignResult read_incoming(AppState& s, const std::filesystem::path& design) {
    DesignResult read = read_design(design);
    if (!read) set_error(s, fmt::format("{}: {}", design.string(), read.error()));
    return read;
}

void use_incoming(AppState& s, const std::filesystem::path& design, DesignResult read) {
    // When the move fails the design is still taken, from where it lies, and stays listed.
    const auto moved = take_incoming(s.store, design);
    // A move keeps the file's size and time.
    import_read_design(s, moved ? *moved : design, std::move(read), LineTarget{}, std::nullopt);
    if (!s.open_quote.righe.empty()) s.reveal_line = s.open_quote.righe.size() - 1;
    refresh_incoming(s, true);
}

}  // namespace

void refresh_incoming(AppState& s, bool force) {
    if (!s.store.settings.usa_scambio) {
        s.incoming.clear();
        return;
    }
    const Clock::time_point now = s.clock();
    if (!force && s.last_incoming_scan &&
        std::chrono::duration_cast<std::chrono::seconds>(now - *s.last_incoming_scan) < kRescanInterval)
        return;
    s.last_incoming_scan = now;

    // A design is read when it first shows up, and again whenever its size or time has changed
    // since: the digitizing program may still have been writing it. One stat per file.
    std::map<std::filesystem::path, IncomingDesign> known;
    for (auto& d : s.incoming) {
        auto path = d.path;
        known.emplace(std::move(path), std::move(d));
    }
    std::vector<IncomingDesign> fresh;
    for (auto& path : scan_incoming(s.store)) {
        // Looked at before reading: a change while it is read shows at the next scan.
        const std::optional<FileStamp> stamp = file_stamp(path);
        const auto cached = known.find(path);
        if (cached != known.end() && stamp && cached->second.stamp == stamp) {
            fresh.push_back(std::move(cached->second));
        } else {
            DesignResult design = read_design(path);
            fresh.push_back({std::move(path), std::move(design), stamp});
        }
    }
    s.incoming = std::move(fresh);
}

void import_design_file(AppState& s, const std::filesystem::path& path, LineTarget target) {
    if (refuse_unstorable_name(s, path)) return;
    const std::optional<FileStamp> stamp = file_stamp(path);
    import_read_design(s, path, read_design(path), target, stamp);
}

namespace {

void import_read_design(AppState& s, const std::filesystem::path& path, DesignResult read, LineTarget target,
                        std::optional<FileStamp> stamp) {
    if (!read) {
        set_error(s, fmt::format("{}: {}", path.string(), read.error()));
        return;
    }
    const Design& d = *read;
    const Sidecar sidecar = parse_sidecar(d.notes);
    Preventivo& q = s.open_quote;

    if (!target.line || *target.line >= q.righe.size()) {
        q.righe.push_back(new_line(q.listino));
        target.line = q.righe.size() - 1;
    }
    Riga& line = q.righe[*target.line];
    // The threads the shop gave this line, kept while the design's colour count stays the same.
    const std::vector<Filo> before = std::move(line.fili);
    // Only what the design says replaces the line; prices, quantities and names stay.
    const Riga from_design = line_from_design(q.listino, d, path.string(), line.nome);
    line.file = from_design.file;
    line.punti = from_design.punti;
    line.colori = from_design.colori;
    line.larghezza_mm = from_design.larghezza_mm;
    line.altezza_mm = from_design.altezza_mm;
    line.fili = from_design.fili;
    line.fili_da_scheda = from_design.fili_da_scheda;
    line.note_colori = std::string(trim(join(sidecar.colour_notes, "\n")));
    // Threads of the shop's list: those it gave before, and those the colour notes name.
    refresh_thread_list(s);
    if (auto chosen = threads_with_shop_choices(d, line.fili, before, line.note_colori, s.thread_list.threads)) {
        line.fili = std::move(*chosen);
        line.fili_da_scheda = true;
    }

    if (line.nome.empty()) {
        if (sidecar.ricamo) {
            line.nome = *sidecar.ricamo;
        } else {
            line.nome = path.stem().string();
            std::replace(line.nome.begin(), line.nome.end(), '_', ' ');
        }
    }
    // Counts: decimal digits with at most one leading plus, within 32 bits.
    if (sidecar.quantita)
        if (auto n = parse_u32(*sidecar.quantita, PlusSign::Allowed)) line.quantita = *n;
    if (sidecar.posizioni)
        if (auto n = parse_u32(*sidecar.posizioni, PlusSign::Allowed)) line.posizioni = *n;

    if (q.cliente.nome.empty() && sidecar.cliente) {
        const auto& book = s.store.customers;
        const auto known = std::find_if(book.begin(), book.end(), [&](const Cliente& c) {
            return equal_ignoring_ascii_case(c.nome, *sidecar.cliente);
        });
        if (known != book.end())
            q.cliente = *known;
        else
            q.cliente.nome = *sidecar.cliente;
    }
    if (q.oggetto.empty() && sidecar.oggetto) q.oggetto = *sidecar.oggetto;

    s.browser_folder = path.parent_path().string();
    s.screen = Screen::Quote;
    set_info(s, fmt::format("Letto {}: {} punti, {} colori, {:.1f} x {:.1f} mm.", path.filename().string(),
                            stitch_count_text(line.punti), line.colori, line.larghezza_mm, line.altezza_mm));
    // The line's picture, its thread estimate and the approval sheet come from this reading:
    // the file is not read a second time, and a file taken in again after a rewrite replaces
    // the older reading of the same path.
    s.preview_cache[line.file] = std::make_shared<const Design>(std::move(*read));
    s.preview_stamps[line.file] = PreviewStamp{stamp ? stamp : file_stamp(path), s.clock()};
}

}  // namespace

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

void use_incoming_in_new_quote(AppState& s, const std::filesystem::path& design) {
    if (quote_is_modified(s)) {
        set_error(s,
                  "Il preventivo aperto ha modifiche non salvate: salvalo prima, oppure usa \"Aggiungi al "
                  "preventivo aperto\".");
        return;
    }
    // Refused before anything starts or moves.
    if (refuse_unstorable_name(s, design)) return;
    DesignResult read = read_incoming(s, design);
    if (!read) return;
    perform_action(s, pending::NewQuote{});
    use_incoming(s, design, std::move(read));
}

void add_incoming_to_open_quote(AppState& s, const std::filesystem::path& design) {
    if (refuse_unstorable_name(s, design)) return;
    DesignResult read = read_incoming(s, design);
    if (!read) return;
    use_incoming(s, design, std::move(read));
}

const Design* cached_design(AppState& s, const std::string& file, bool check_now) {
    if (file.empty()) return nullptr;
    auto it = s.preview_cache.find(file);
    if (it != s.preview_cache.end()) {
        // A file rewritten on disk since it was read (the digitizer saved it again) is read
        // again: the card and the sheet the customer signs must show what the file holds.
        // Looked at every few seconds while drawn, and always before printing.
        const auto stamped = s.preview_stamps.find(file);
        const auto now = s.clock();
        if (stamped != s.preview_stamps.end() && (check_now || now - stamped->second.checked >= kRecheckEvery)) {
            stamped->second.checked = now;
            if (file_stamp(file) != stamped->second.stamp) {
                s.preview_cache.erase(it);
                it = s.preview_cache.end();
            }
        }
    }
    if (it == s.preview_cache.end()) {
        const std::optional<FileStamp> stamp = file_stamp(file);
        DesignResult read = read_design(file);
        std::shared_ptr<const Design> design;
        if (read) design = std::make_shared<const Design>(std::move(*read));
        it = s.preview_cache.insert_or_assign(file, std::move(design)).first;
        s.preview_stamps[file] = PreviewStamp{stamp, s.clock()};
    }
    return it->second.get();
}

const ThreadUsage* cached_thread_usage(AppState& s, const std::string& file) {
    // The estimate follows the design: a new reading makes a new estimate.
    if (cached_design(s, file) == nullptr) return nullptr;
    const std::shared_ptr<const Design>& design = s.preview_cache.at(file);
    auto& entry = s.thread_usage_cache[file];
    if (entry.first != design) entry = {design, thread_usage(*design)};
    return &entry.second;
}

}  // namespace tavolinex
