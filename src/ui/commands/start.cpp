// The application state: creation, the status line, confirmed actions and saving the quote.

#include "ui/state/app_state.hpp"
#include "ui/commands/production_jobs.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <type_traits>

#include <fmt/format.h>

#include "exchange/scambio.hpp"
#include "ui/sfoglia/folder_memory.hpp"
#include "ui/commands/email.hpp"
#include "ui/screens/thread_window.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

extern char** environ;

namespace tavolinex {

namespace {

constexpr auto kStatusVisible = std::chrono::seconds(12);

constexpr const char* kUnsavedQuestion = "Il preventivo aperto ha modifiche non salvate. Vuoi lasciarle perdere?";

// Where the design browser starts: the folder last chosen from, else the incoming designs,
// else home.
std::filesystem::path start_folder(const DataStore& store) {
    std::error_code ec;
    if (auto memory = read_folder_memory(folder_memory_file(store.data_folder)); memory && memory->last_folder) {
        if (std::filesystem::is_directory(*memory->last_folder, ec)) return *memory->last_folder;
    }
    const std::filesystem::path incoming = incoming_folder(store);
    if (std::filesystem::exists(incoming, ec)) return incoming;
    return home_folder();
}

void start_new_quote(AppState& s) {
    s.open_quote = new_quote(s.store.settings.listino, today_iso());
    s.saved_quote = s.open_quote;
    ++s.quote_generation;
    s.screen = Screen::Quote;
}

}  // namespace

std::filesystem::path home_folder() {
    for (const char* name : {"USERPROFILE", "HOME"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return ".";
}

AppState create_app_state(DataStore store, ClockFn clock, RecoveryUse recovery) {
    AppState s;
    if (clock) s.clock = std::move(clock);
    s.store = std::move(store);
    start_new_quote(s);
    s.browser_folder = start_folder(s.store).string();
    s.settings_edit = s.store.settings;
    s.production.store = load_production(s.store.data_folder);
    begin_production_settings_edit(s);
    std::string sends_problem;
    s.sends = read_send_memory(s.store.data_folder, &sends_problem);
    refresh_thread_list(s);
    // Only sending to the machine reports a tree that cannot be made.
    if (s.store.settings.usa_scambio) (void)ensure_exchange_tree(s.store);
    // Without a file name the recovery file is neither offered, nor written, nor removed.
    if (recovery == RecoveryUse::On) look_for_recovery(s);
    // A data file that could not be used is said when the window opens, before anything the
    // recovery had to say: the shop would otherwise find its prices, customers or sent dates
    // gone without a word.
    std::string text;
    for (const std::string* n : {&s.store.settings_problem, &s.store.customers_problem, &sends_problem})
        if (!n->empty()) text += text.empty() ? *n : " " + *n;
    if (!text.empty()) set_error(s, s.status ? fmt::format("{} {}", text, s.status->text) : std::move(text));
    return s;
}

std::string with_book_note(const AppState& s, std::string_view done) {
    if (s.store.customers_note.empty()) return std::string(done);
    return fmt::format("{} {}", done, s.store.customers_note);
}

void set_info(AppState& s, std::string text) {
    s.status = StatusMessage{std::move(text), false, s.clock(), std::nullopt};
}

void set_error(AppState& s, std::string text) {
    s.status = StatusMessage{std::move(text), true, s.clock(), std::nullopt};
}

void add_status_note(AppState& s, std::string_view note) {
    if (note.empty()) return;
    if (!visible_status(s)) {
        set_info(s, std::string(note));
        return;
    }
    s.status->text = fmt::format("{} {}", s.status->text, note);
}

std::optional<StatusMessage> visible_status(const AppState& s) {
    if (!s.status) return std::nullopt;
    // Whole seconds: a message set at second 0 is still shown at 11.9 s.
    const auto shown_for = std::chrono::duration_cast<std::chrono::seconds>(s.clock() - s.status->set_at);
    if (shown_for >= kStatusVisible) return std::nullopt;
    return s.status;
}

std::string confirmation_question(const PendingAction& action) {
    return std::visit(
        [](const auto& a) -> std::string {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, pending::DeleteQuote>)
                return fmt::format("Eliminare DEFINITIVAMENTE il preventivo {}?", a.numero);
            else if constexpr (std::is_same_v<A, pending::DeleteCustomer>)
                return "Eliminare questo cliente dalla rubrica?";
            else if constexpr (std::is_same_v<A, pending::ResetPriceList>)
                return "Rimettere tutti i valori di partenza del listino?";
            else if constexpr (std::is_same_v<A, pending::MarkSent>)
                return fmt::format("Il messaggio con il preventivo {} è pronto. Lo segno come \"Inviato\"?", a.numero);
            else
                return kUnsavedQuestion;
        },
        action);
}

bool quote_is_modified(const AppState& s) {
    // The defaulted comparison walks every field, the customer, each line with its threads and
    // the quote's own price list; doubles compare by value, so a NaN never equals itself.
    return !(s.open_quote == s.saved_quote);
}

void request_quote_change(AppState& s, PendingAction action) {
    // An empty new quote has nothing to lose, whatever its date or state.
    if (quote_is_modified(s) && !open_quote_is_empty(s))
        s.pending = std::move(action);
    else
        perform_action(s, action);
}

void ask_confirmation(AppState& s, PendingAction action) {
    s.pending = std::move(action);
}

void perform_action(AppState& s, const PendingAction& action) {
    std::visit(
        [&s](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            // A delivery date chosen for the quote that was open belongs to it only.
            if constexpr (std::is_same_v<A, pending::NewQuote> || std::is_same_v<A, pending::OpenQuote> ||
                          std::is_same_v<A, pending::RepeatOrder>)
                s.production.delivery_for_open_quote.reset();
            if constexpr (std::is_same_v<A, pending::NewQuote>) {
                start_new_quote(s);
            } else if constexpr (std::is_same_v<A, pending::OpenQuote>) {
                const Preventivo* found = find_quote(s.store, a.numero);
                if (found == nullptr) return;
                s.open_quote = *found;
                s.saved_quote = *found;
                ++s.quote_generation;
                s.screen = Screen::Quote;
            } else if constexpr (std::is_same_v<A, pending::RepeatOrder>) {
                const Preventivo* found = find_quote(s.store, a.numero);
                if (found == nullptr) return;
                s.open_quote = repeat_order(s.store, *found);
                // Compared with an empty quote, the repeat order shows as unsaved until saved.
                s.saved_quote = new_quote(starting_listino(), today_iso());
                ++s.quote_generation;
                s.screen = Screen::Quote;
                set_info(
                    s, "Riordino pronto: puntatura messa a zero e prezzi del listino attuale. Ricordati di salvarlo.");
            } else if constexpr (std::is_same_v<A, pending::DeleteQuote>) {
                if (auto done = delete_quote(s.store, a.numero); !done) {
                    set_error(s, done.error());
                    return;
                }
                if (s.open_quote.numero == a.numero) start_new_quote(s);
                set_info(s, fmt::format("Preventivo {} eliminato.", a.numero));
                // A later quote given the same number must not inherit its job, nor the day it
                // was sent.
                forget_quote_job(s, a.numero);
                std::string aside;
                if (s.sends.inviati.contains(a.numero))
                    if (auto kept = update_send_memory(
                            s.store.data_folder, [&](SendMemory& m) { m.inviati.erase(a.numero); }, &aside)) {
                        s.sends = std::move(*kept);
                        add_status_note(s, aside);
                    }
            } else if constexpr (std::is_same_v<A, pending::DeleteCustomer>) {
                if (auto done = delete_customer(s.store, a.id); !done) {
                    set_error(s, done.error());
                    return;
                }
                s.customer_form = Cliente{};
                set_info(s, with_book_note(s, "Cliente eliminato (i preventivi gia' fatti restano)."));
            } else if constexpr (std::is_same_v<A, pending::ResetPriceList>) {
                s.settings_edit.listino = starting_listino();
                set_info(s, "Valori di partenza rimessi. Premi \"Salva\" per tenerli.");
            } else if constexpr (std::is_same_v<A, pending::MarkSent>) {
                mark_quote_sent(s, a.numero);
            }
        },
        action);
}

void answer_confirmation(AppState& s, bool yes) {
    if (!s.pending) return;
    const PendingAction action = std::move(*s.pending);
    s.pending.reset();
    if (yes) perform_action(s, action);
}

namespace {

std::string launch_failure_text(const std::filesystem::path& path, int status) {
    std::error_code ec;
    const bool folder = std::filesystem::is_directory(path, ec);
    const char* missing = folder ? "un programma per le cartelle (un gestore di file)" : "un programma che lo apra";
    if (status == 127)
        return fmt::format("Non riesco ad aprire {}: manca xdg-open (si installa con il pacchetto xdg-utils).",
                           path.string());
    return fmt::format("Non riesco ad aprire {}: il sistema non ha {} (xdg-open ha risposto {}).", path.string(),
                       missing, status);
}

}  // namespace

void open_with_desktop(AppState& s, const std::filesystem::path& path) {
    std::string program = "xdg-open";
    std::string argument = path.string();
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // An argument vector, no shell: a path with blanks or quotes arrives as it is.
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        set_error(s, launch_failure_text(path, 127));
        return;
    }
    // Never waited for by the window: a detached waiter reaps it, so no zombie remains, and
    // reports a failure back.
    try {
        std::thread([pid, path, reports = s.launches, wake = s.wake_window] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            if (code == 0) return;
            {
                const std::lock_guard lock(reports->mutex);
                reports->failed.emplace_back(path, code);
            }
            if (wake) wake();
        }).detach();
    } catch (const std::system_error&) {
    }
}

void take_launch_failures(AppState& s) {
    std::vector<std::pair<std::filesystem::path, int>> failed;
    {
        const std::lock_guard lock(s.launches->mutex);
        failed.swap(s.launches->failed);
    }
    for (const auto& [path, code] : failed) set_error(s, launch_failure_text(path, code));
    take_finished_runs(s);
}

bool open_quote_is_empty(const AppState& s) {
    const Preventivo& q = s.open_quote;
    const Cliente& c = q.cliente;
    const auto blank = [](std::string_view text) { return trim(text).empty(); };
    return q.numero.empty() && q.righe.empty() && c.id == 0 && blank(c.nome) && blank(c.indirizzo) &&
           blank(c.piva_cf) && blank(c.telefono) && blank(c.email) && blank(c.note) && blank(q.oggetto) &&
           blank(q.consegna) && blank(q.note) && q.avvio_ordine == 0;
}

bool save_open_quote(AppState& s) {
    if (open_quote_is_empty(s)) {
        set_info(s, "Il preventivo è vuoto: niente da salvare.");
        return false;
    }
    Preventivo saved = s.open_quote;
    const Preventivo* before = saved.numero.empty() ? nullptr : find_quote(s.store, saved.numero);
    const bool was_sent = before != nullptr && before->stato == QuoteState::Inviato;
    const bool was_accepted = before != nullptr && before->stato == QuoteState::Accettato;
    // Against the quote as it was opened or last saved here: what another computer saved
    // since is never replaced unseen, and the edits stay on the screen.
    if (auto done = save_quote(s.store, saved, &s.saved_quote); !done) {
        set_error(s, done.error());
        return false;
    }
    s.open_quote = saved;
    s.saved_quote = std::move(saved);
    const std::string done = fmt::format("Preventivo {} salvato.", s.open_quote.numero);
    set_info(s, s.store.quote_note.empty() ? done : fmt::format("{} {}", done, s.store.quote_note));
    record_open_quote_job(s, was_accepted);
    // Marked "Inviato" by hand: the day it became so is the day it was sent.
    if (s.open_quote.stato == QuoteState::Inviato && (!was_sent || !s.sends.inviati.contains(s.open_quote.numero)))
        record_sent(s, s.open_quote.numero, today_iso());
    return true;
}

}  // namespace tavolinex
