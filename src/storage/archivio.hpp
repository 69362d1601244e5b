#pragma once
// The data folder beside the program: settings, customer book and the archive of quotes.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "costing/listino.hpp"
#include "costing/preventivo.hpp"
#include "util/dates.hpp"

namespace tavolinex {

using Outcome = std::expected<void, std::string>;

struct DataStore {
    std::filesystem::path data_folder;
    Impostazioni settings;
    std::vector<Cliente> customers;  // sorted by lower-cased name, stable
    std::vector<Preventivo> quotes;  // newest first
};

// Folder of the running executable (/proc/self/exe), else ".".
std::filesystem::path program_folder();

// The folders in use. A setting saved empty means its default, never the working folder:
// "PDF" inside the data folder, and "SCAMBIO_RICAMI" in the folder holding the program folder
// (the program folder itself at the root).
std::filesystem::path effective_pdf_folder(const DataStore& store);
std::filesystem::path effective_exchange_folder(const DataStore& store);

// Start-up: finds or creates the data folder beside the program and loads everything.
// Never fails; problems fall back to starting values.
DataStore load_data_store();
DataStore load_data_store(const std::filesystem::path& program_dir);

// Writes `bytes` to `target` through a sibling ".tmp" file that is flushed to disk and then
// renamed over the target; the folder is flushed too. On failure the target is untouched
// and the message is "non riesco a salvare {target} ({system error})".
[[nodiscard]] Outcome replace_file_safely(const std::filesystem::path& target, std::string_view bytes);

// "non riesco a salvare {target} ({why})", the message of every file the storage cannot save.
std::string save_error_text(const std::filesystem::path& target, std::string_view why);

// Writes a record's JSON text by safe replacement. A record its writer refused (a number
// that is not finite) writes nothing and fails with the writer's reason in the message.
[[nodiscard]] Outcome save_record(const std::filesystem::path& target,
                                  const std::expected<std::string, std::string>& json);

[[nodiscard]] Outcome save_settings(const DataStore& store);
[[nodiscard]] Outcome save_customers(const DataStore& store);
[[nodiscard]] std::expected<std::uint64_t, std::string> upsert_customer(DataStore& store, Cliente c);
[[nodiscard]] Outcome delete_customer(DataStore& store, std::uint64_t id);

// Quote archive.
void reload_archive(DataStore& store);
std::string next_quote_number(const DataStore& store);
std::string safe_file_name(std::string_view numero);
std::filesystem::path quote_file_path(const DataStore& store, std::string_view numero);
// On success `q` holds its (possibly new) number and recomputed total.
[[nodiscard]] Outcome save_quote(DataStore& store, Preventivo& q);
[[nodiscard]] Outcome delete_quote(DataStore& store, std::string_view numero);
const Preventivo* find_quote(const DataStore& store, std::string_view numero);
Preventivo repeat_order(const DataStore& store, const Preventivo& archived);

// The state filter of the archive list: nothing means "Tutti".
using StateFilter = std::optional<QuoteState>;
struct ArchiveView {
    std::vector<const Preventivo*> quotes;  // in archive order
    std::size_t count = 0;
    double total = 0;
};
ArchiveView filter_archive(const DataStore& store, StateFilter state, std::string_view search);

}  // namespace tavolinex
