// The data folder beside the program and what happens to it at start.

#include <sys/stat.h>
#include <system_error>

#include <fmt/format.h>

#include "storage/archivio.hpp"
#include "util/files.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

constexpr const char* kDataFolder = "TAVOLINEX_DATI";
constexpr const char* kOldDataFolder = "QUARNEVO_DATI";

// The folder that holds the program folder; the program folder itself at the root.
std::filesystem::path parent_of(std::filesystem::path folder) {
    // "/opt/tavolinex/" names the same folder as "/opt/tavolinex".
    while (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
    std::filesystem::path parent = folder.parent_path();
    if (parent.empty() || parent == folder) return folder;
    return parent;
}

bool metadata_readable(const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

}  // namespace

std::filesystem::path program_folder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path()) return ".";
    return exe.parent_path();
}

std::filesystem::path effective_pdf_folder(const DataStore& store) {
    const std::string& setting = store.settings.cartella_pdf;
    return setting.empty() ? store.data_folder / "PDF" : std::filesystem::path(setting);
}

std::filesystem::path effective_exchange_folder(const DataStore& store) {
    const std::string& setting = store.settings.cartella_scambio;
    // The data folder always lies in the program folder.
    return setting.empty() ? parent_of(store.data_folder.parent_path()) / "SCAMBIO_RICAMI"
                           : std::filesystem::path(setting);
}

DataStore load_data_store() {
    return load_data_store(program_folder());
}

DataStore load_data_store(const std::filesystem::path& program_dir) {
    const std::filesystem::path data = program_dir / kDataFolder;
    const std::filesystem::path old_data = program_dir / kOldDataFolder;
    std::error_code ec;

    // An earlier version kept everything under another name: move it once.
    if (!metadata_readable(data) && metadata_readable(old_data)) std::filesystem::rename(old_data, data, ec);
    std::filesystem::create_directories(data / "preventivi", ec);

    DataStore store;
    store.data_folder = data;
    if (auto text = read_whole_file(data / "impostazioni.json")) {
        if (auto settings = impostazioni_from_json(*text)) store.settings = std::move(*settings);
    }
    if (auto text = read_whole_file(data / "clienti.json")) {
        if (auto book = clienti_from_json(*text)) store.customers = std::move(*book);
    }

    Impostazioni& s = store.settings;
    // The defaults are written into the settings too, so the settings screen shows them.
    if (s.cartella_pdf.empty()) s.cartella_pdf = effective_pdf_folder(store).string();
    if (s.cartella_pdf.find(kOldDataFolder) != std::string::npos) {
        replace_all(s.cartella_pdf, kOldDataFolder, kDataFolder);
        (void)save_settings(store);
    }
    if (s.cartella_scambio.empty()) s.cartella_scambio = effective_exchange_folder(store).string();
    // A first start leaves a complete settings file for the user to find.
    if (!std::filesystem::exists(data / "impostazioni.json", ec)) (void)save_settings(store);

    reload_archive(store);
    return store;
}

std::string save_error_text(const std::filesystem::path& target, std::string_view why) {
    return fmt::format("non riesco a salvare {} ({})", target.string(), why);
}

Outcome save_record(const std::filesystem::path& target, const std::expected<std::string, std::string>& json) {
    if (!json) return std::unexpected(save_error_text(target, json.error()));
    return replace_file_safely(target, *json);
}

Outcome save_settings(const DataStore& store) {
    return save_record(store.data_folder / "impostazioni.json", impostazioni_to_json(store.settings));
}

}  // namespace tavolinex
