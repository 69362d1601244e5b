// Designs into the open quote: reading a file into a line, the incoming list and its two
// buttons, and sending an accepted quote to the machine folder.

#include <algorithm>
#include <map>
#include <memory>

#include <fmt/format.h>

#include "exchange/scambio.hpp"
#include "ui/app_state.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

constexpr auto kRescanInterval = std::chrono::seconds(5);

// A sidecar count: decimal digits with at most one leading plus, within 32 bits.
std::optional<std::uint32_t> sidecar_count(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(ch - '0');
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(x) == lower(y);
           });
}

std::string join_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out.push_back('\n');
        out += lines[i];
    }
    return out;
}

void use_incoming(AppState& s, const std::filesystem::path& design) {
    // When the move fails the design is still taken, from where it lies, and stays listed.
    const auto moved = take_incoming(s.store, design);
    import_design_file(s, moved ? *moved : design, LineTarget{});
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

    // A design is read once, when it first shows up; its result stays while it is listed.
    std::map<std::filesystem::path, DesignResult> known;
    for (auto& d : s.incoming) known.emplace(std::move(d.path), std::move(d.design));
    std::vector<IncomingDesign> fresh;
    for (auto& path : scan_incoming(s.store)) {
        auto cached = known.find(path);
        DesignResult design = cached != known.end() ? std::move(cached->second) : read_design(path);
        fresh.push_back({std::move(path), std::move(design)});
    }
    s.incoming = std::move(fresh);
}

void import_design_file(AppState& s, const std::filesystem::path& path, LineTarget target) {
    DesignResult read = read_design(path);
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
    // Only what the design says replaces the line; prices, quantities and names stay.
    const Riga from_design = line_from_design(q.listino, d, path.string(), line.nome);
    line.file = from_design.file;
    line.punti = from_design.punti;
    line.colori = from_design.colori;
    line.larghezza_mm = from_design.larghezza_mm;
    line.altezza_mm = from_design.altezza_mm;
    line.fili = from_design.fili;
    line.fili_da_scheda = from_design.fili_da_scheda;
    line.note_colori = std::string(trim(join_lines(sidecar.colour_notes)));

    if (line.nome.empty()) {
        if (sidecar.ricamo) {
            line.nome = *sidecar.ricamo;
        } else {
            line.nome = path.stem().string();
            std::replace(line.nome.begin(), line.nome.end(), '_', ' ');
        }
    }
    if (sidecar.quantita)
        if (auto n = sidecar_count(*sidecar.quantita)) line.quantita = *n;
    if (sidecar.posizioni)
        if (auto n = sidecar_count(*sidecar.posizioni)) line.posizioni = *n;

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
    // The line's picture comes from this reading: the file is not read a second time. A first
    // reading is kept as it is, unless that one had failed.
    auto& cached = s.preview_cache[line.file];
    if (!cached) cached = std::make_shared<const Design>(std::move(*read));
}

void use_incoming_in_new_quote(AppState& s, const std::filesystem::path& design) {
    if (quote_is_modified(s)) {
        set_error(s,
                  "Il preventivo aperto ha modifiche non salvate: salvalo prima, oppure usa \"Aggiungi al "
                  "preventivo aperto\".");
        return;
    }
    perform_action(s, pending::NewQuote{});
    use_incoming(s, design);
}

void add_incoming_to_open_quote(AppState& s, const std::filesystem::path& design) { use_incoming(s, design); }

void send_open_quote_to_machine(AppState& s) {
    const auto sent = send_to_machine(s.store, s.open_quote);
    if (!sent)
        set_error(s, sent.error());
    else if (*sent == 0)
        set_error(s, "Nessun ricamo con il file da mandare.");
    else
        set_info(s, fmt::format("{} ricami copiati in PER_MACCHINA.", *sent));
}

}  // namespace tavolinex
