// The decisions of the shell and of the quote screen: tabs, dropped files, the design browser's
// opening and result, the line commands, the euro and date fields, the customer picker and the
// summary's buttons.

#include "ui/screens/quote_screen.hpp"
#include "ui/commands/email.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "exchange/scambio.hpp"
#include "logo/shop_logo.hpp"
#include "ui/sfoglia/folder_memory.hpp"
#include "ui/commands/shop_logo.hpp"
#include "ui/commands/production_jobs.hpp"
#include "ui/screens/fields.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

constexpr auto kRecheckEvery = std::chrono::seconds(2);

constexpr double kMoneyMax = 100000.0;

}  // namespace

// ---- Shell ----------------------------------------------------------------------------------

std::string tab_label(const AppState& s, Screen screen) {
    switch (screen) {
        case Screen::Quote:
            return "Preventivo";
        case Screen::Archive:
            return fmt::format("Archivio ({})", s.store.quotes.size());
        case Screen::Customers:
            return "Clienti";
        case Screen::Incoming:
            return s.incoming.empty() ? std::string("Ricami in arrivo")
                                      : fmt::format("Ricami in arrivo ({})", s.incoming.size());
        case Screen::PriceList:
            return "Listino e impostazioni";
        case Screen::Production:
            return std::string(PRODUCTION_TAB);
    }
    return {};
}

bool incoming_tab_attention(const AppState& s) {
    return !s.incoming.empty();
}

void click_tab(AppState& s, Screen screen) {
    if (screen == Screen::Incoming) refresh_incoming(s, true);
    if (screen == Screen::Archive) s.sends = read_send_memory(s.store.data_folder);
    // Unsaved edits of the settings screen are dropped, also when it is the current tab.
    if (screen == Screen::PriceList) {
        s.settings_edit = s.store.settings;
        begin_production_settings_edit(s);
        refresh_shop_logo(s);
        // Printers come and go, and another computer may have changed the shared choices.
        refresh_printers(s);
        s.sends = read_send_memory(s.store.data_folder);
    }
    if (screen == Screen::Production) refresh_production_file(s, true);
    s.screen = screen;
}

namespace {

// A design the user takes in: a new line's card is brought into view.
void import_and_reveal(AppState& s, const std::filesystem::path& path, LineTarget target) {
    const std::size_t before = s.open_quote.righe.size();
    import_design_file(s, path, target);
    if (s.open_quote.righe.size() > before) s.reveal_line = s.open_quote.righe.size() - 1;
}

}  // namespace

void take_dropped_files(AppState& s, std::span<const std::string> paths) {
    for (const std::string& p : paths) {
        if (p.empty()) continue;
        const std::filesystem::path path(p);
        // A picture on the welcome window or the settings screen is the shop's logo.
        if (is_logo_extension(path) && take_dropped_logo(s, path)) continue;
        if (is_design_extension(path))
            import_and_reveal(s, path, LineTarget{});
        else
            set_error(s, "Si possono trascinare solo file da ricamo (PES, DST, JEF, EXP, HUS, VP3...).");
    }
}

namespace {

// "a", "a e b", "a, b e c", "a, b e altri 3".
std::string listed_names(const std::vector<std::string>& names) {
    constexpr std::size_t kShown = 3;
    if (names.size() == 1) return names[0];
    if (names.size() <= kShown)
        return fmt::format("{} e {}", join(std::vector(names.begin(), names.end() - 1), ", "), names.back());
    return fmt::format("{} e altri {}", join(std::vector(names.begin(), names.begin() + kShown - 1), ", "),
                       names.size() - (kShown - 1));
}

}  // namespace

void take_command_line_files(AppState& s, std::span<const std::string> paths) {
    std::vector<std::string> not_designs, failed, read;
    for (const std::string& p : paths) {
        if (p.empty()) continue;
        const std::filesystem::path path(p);
        if (!is_design_extension(path)) {
            not_designs.push_back(utf8_repair(path.filename().native()));
            continue;
        }
        s.status.reset();
        import_design_file(s, path, LineTarget{});
        if (s.status) (s.status->is_error ? failed : read).push_back(s.status->text);
    }
    if (not_designs.empty() && failed.empty() && read.size() <= 1) return;  // the import's own message
    // What went wrong first, then what was read: the new cards show the designs themselves.
    std::vector<std::string> parts;
    if (failed.size() == 1)
        parts.push_back(failed[0]);
    else if (failed.size() == 2)
        parts.push_back(fmt::format("{} (e un altro ricamo non letto)", failed[0]));
    else if (failed.size() > 2)
        parts.push_back(fmt::format("{} (e altri {} ricami non letti)", failed[0], failed.size() - 1));
    if (!not_designs.empty())
        parts.push_back(fmt::format("{} {} file da ricamo.", listed_names(not_designs),
                                    not_designs.size() == 1 ? "non è un" : "non sono"));
    if (read.size() == 1)
        parts.push_back(read[0]);
    else if (read.size() > 1)
        parts.push_back(fmt::format("Letti {} ricami.", read.size()));
    const std::string text = join(parts, " ");
    if (not_designs.empty() && failed.empty())
        set_info(s, text);
    else
        set_error(s, text);
}

void open_browser(AppState& s, LineTarget target) {
    const bool exchange = s.store.settings.usa_scambio;
    // The shortcut to the incoming folder needs the tree; a failure only loses the shortcut.
    if (exchange) (void)ensure_exchange_tree(s.store);
    std::error_code ec;
    const std::filesystem::path remembered(s.browser_folder);
    const std::filesystem::path home = home_folder();
    const std::filesystem::path start =
        !remembered.empty() && std::filesystem::is_directory(remembered, ec) ? remembered : home;
    std::optional<std::filesystem::path> incoming;
    if (exchange) incoming = incoming_folder(s.store);
    // Opened again while open: the browser it replaces hands its thumbnails' textures to the
    // new one, for the window to delete with the new browser's own dropped ones.
    std::vector<std::uint64_t> replaced;
    if (s.browser) replaced = all_textures(s.browser->state);
    s.browser = OpenBrowser{open_file_browser(start, s.store.data_folder, incoming, home, s.wake_window), target};
    auto& released = s.browser->state.released_textures;
    released.insert(released.end(), replaced.begin(), replaced.end());
}

void browser_chose_file(AppState& s, std::filesystem::path file) {
    if (s.browser && s.browser->state.purpose == BrowserPurpose::Logo) {
        logo_picker_chose_file(s, std::move(file));
        return;
    }
    LineTarget target;
    if (s.browser) {
        target = s.browser->target;
        choose_design(s.browser->state, file);  // the file's folder becomes the last folder
        // The memory only spares the user some clicks next time: the import goes on without it,
        // and its own message takes the status line anyway.
        (void)save_browser_memory(s.browser->state);
    }
    s.browser.reset();
    import_and_reveal(s, file, target);
}

void close_browser(AppState& s) {
    s.browser.reset();
}

// ---- Quote screen ---------------------------------------------------------------------------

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

void apply_line_actions(AppState& s, const LineActions& actions) {
    std::vector<Riga>& lines = s.open_quote.righe;
    // No request is an index past every line, which is ignored like any other out of range.
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    const std::size_t remove = actions.remove.value_or(none);
    std::size_t duplicate = actions.duplicate.value_or(none);
    std::size_t change_file = actions.change_file.value_or(none);

    if (remove < lines.size()) {
        const std::string name = lines[remove].nome;
        // Any edit of this frame is a step of its own, so that "Annulla" takes back the
        // removal alone.
        note_quote_edits(s, false);
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(remove));
        note_quote_edits(s, false);
        set_info(s, name.empty() ? fmt::format("Riga {} tolta.", remove + 1) : fmt::format("Riga «{}» tolta.", name));
        s.status->undo_serial = s.history.serial;
        // Indices are those of the lines as they were drawn: they follow their line up, and a
        // request on the removed line itself is dropped.
        for (std::size_t* i : {&duplicate, &change_file}) {
            if (*i == remove)
                *i = none;
            else if (*i > remove && *i != none)
                --*i;
        }
    }
    if (duplicate < lines.size()) {
        Riga copy = lines[duplicate];
        copy.nome = fmt::format("{} (copia)", copy.nome);
        // The design is digitized once, whatever the number of lines that sew it.
        copy.punt_modo = DigitizingMode::Nessuna;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(duplicate) + 1, std::move(copy));
        if (change_file > duplicate && change_file != none) ++change_file;
    }
    if (change_file < lines.size()) open_browser(s, LineTarget{change_file});
}

bool status_offers_undo(const AppState& s) {
    const auto shown = visible_status(s);
    return shown && shown->undo_serial && *shown->undo_serial == s.history.serial && can_undo(s) &&
           s.history.at + 1 == s.history.steps.size();
}

void add_manual_line(AppState& s) {
    s.open_quote.righe.push_back(new_manual_line(s.open_quote));
}

std::optional<double> parse_money_text(std::string_view typed) {
    if (const auto n = read_money_text(typed)) return n->value;
    return std::nullopt;
}

double clamp_money(double value) {
    // Also turns a NaN and a negative zero into a plain 0.
    if (!(value > 0)) return 0.0;
    return std::min(value, kMoneyMax);
}

void update_date_field(AppState& s, bool focused) {
    if (focused) {
        if (auto date = parse_typed_date(s.date_input)) s.open_quote.data = *date;
    } else {
        s.date_input = iso_to_display(s.open_quote.data);
    }
}

void leave_date_field(AppState& s) {
    if (parse_typed_date(s.date_input)) return;
    set_error(s, fmt::format("«{}» non è una data (gg/mm/aaaa, l'anno con quattro cifre): resta il {}.",
                             trim(s.date_input), iso_to_display(s.open_quote.data)));
    s.date_input = iso_to_display(s.open_quote.data);
}

bool date_input_is_valid(const AppState& s) {
    return parse_typed_date(s.date_input).has_value();
}

void set_date_today(AppState& s) {
    s.open_quote.data = today_iso();
    s.date_input = iso_to_display(s.open_quote.data);
}

void pick_customer(AppState& s, const Cliente& c) {
    s.open_quote.cliente = c;
}

bool can_store_customer(const AppState& s) {
    return !trim(s.open_quote.cliente.nome).empty();
}

void store_quote_customer(AppState& s) {
    const auto id = upsert_customer(s.store, s.open_quote.cliente);
    if (!id) {
        set_error(s, id.error());
        return;
    }
    s.open_quote.cliente.id = *id;
    set_info(s, with_book_note(s, "Cliente salvato nella rubrica."));
}

std::string quote_label(const AppState& s) {
    if (s.open_quote.numero.empty()) return fmt::format("Preventivo nuovo ({})", next_quote_number(s.store));
    return fmt::format("Preventivo {}", s.open_quote.numero);
}

bool can_create_pdf(const AppState& s) {
    return !s.open_quote.righe.empty();
}

bool can_create_approval_sheet(AppState& s) {
    return std::any_of(s.open_quote.righe.begin(), s.open_quote.righe.end(),
                       [&](const Riga& r) { return cached_design(s, r.file) != nullptr; });
}

bool can_open_last_pdf(const AppState& s) {
    if (s.open_quote.pdf.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(s.open_quote.pdf, ec);
}

bool can_send_to_machine(const AppState& s) {
    return s.open_quote.stato == QuoteState::Accettato && s.store.settings.usa_scambio;
}

bool uses_other_price_list(const AppState& s) {
    // Field by field like the unsaved-changes check: a NaN never matches.
    return !(s.open_quote.listino == s.store.settings.listino);
}

void use_current_price_list(AppState& s) {
    s.open_quote.listino = s.store.settings.listino;
}

void new_quote_follows_price_list(AppState& s) {
    if (!s.open_quote.numero.empty()) return;
    const Listino& current = s.store.settings.listino;
    s.open_quote.listino = current;
    // Its saved copy is the quote as started (it has no number either): it follows too, so
    // that only what the user did shows as unsaved.
    if (s.saved_quote.numero.empty()) s.saved_quote.listino = current;
    // The undo steps are this same quote: taking one back must not bring the old prices back.
    QuoteHistory& h = s.history;
    if (h.generation != s.quote_generation) return;
    for (Preventivo& step : h.steps) {
        h.bytes -= approximate_bytes(step);
        step.listino = current;
        h.bytes += approximate_bytes(step);
    }
}

std::optional<std::string> size_warning(const Riga& line) {
    return size_warning(line.larghezza_mm, line.altezza_mm);
}

std::optional<std::string> size_warning(double width_mm, double height_mm) {
    constexpr double kLargest = 1000.0;
    if (!(width_mm > kLargest || height_mm > kLargest)) return std::nullopt;
    return fmt::format("Attenzione: {:.1f} x {:.1f} mm è più di un metro: il file potrebbe essere danneggiato, "
                       "controlla punti e misure prima di dare il prezzo.",
                       width_mm, height_mm);
}

void set_supplement(Riga& line, const std::string& name, bool ticked) {
    auto& list = line.supplementi;
    if (ticked) {
        if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
    } else {
        std::erase(list, name);
    }
}

}  // namespace tavolinex
