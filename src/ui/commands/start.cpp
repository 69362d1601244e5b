// The state a window starts with.

#include "ui/commands/start.hpp"

#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "exchange/scambio.hpp"
#include "ui/commands/production_jobs.hpp"
#include "ui/commands/quote_file.hpp"
#include "ui/commands/recovery.hpp"
#include "ui/commands/thread_list.hpp"
#include "ui/sfoglia/folder_memory.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/status.hpp"
#include "util/files.hpp"

namespace tavolinex {

namespace {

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

}  // namespace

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
    s.invoicing.store = invoicing::load_invoice_store(s.store.data_folder);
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

}  // namespace tavolinex
