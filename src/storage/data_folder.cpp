// The data folder beside the program and what happens to it at start.

#include <sys/stat.h>
#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "storage/archivio.hpp"
#include "storage/data_files.hpp"
#include "storage/safe_write.hpp"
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

// What the start says of a data file it could not use; "" for one it used, or that is not there.
std::string start_problem(const std::filesystem::path& file, const DataFile& read, std::string_view instead,
                          std::string_view first_save) {
    if (read.why.empty()) return {};
    if (read.state == DataFile::State::Unreadable) return unreadable_file_note(file, read.why, instead);
    return damaged_file_note(file, read.why, instead, first_save);
}

bool metadata_readable(const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

// A default folder goes into the setting, so that the settings screen shows it, when JSON text
// can hold its path as it is. A path with bytes that are not UTF-8 would be written with
// U+FFFD in their place, and read back as a twin folder beside the real one: the setting stays
// empty, which means the same default. A setting an earlier version stored that way is taken
// back to empty.
void fill_default(std::string& setting, const std::filesystem::path& folder) {
    const std::string& text = folder.native();
    if (is_valid_utf8(text)) {
        if (setting.empty()) setting = text;
    } else if (setting == utf8_repair(text)) {
        setting.clear();
    }
}

}  // namespace

std::filesystem::path program_folder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path()) return ".";
    return exe.parent_path();
}

std::filesystem::path data_folder_in(const std::filesystem::path& program_dir) {
    return program_dir / kDataFolder;
}

std::filesystem::path default_pdf_folder(const std::filesystem::path& data_folder) {
    return data_folder / "PDF";
}

std::filesystem::path default_exchange_folder(const std::filesystem::path& data_folder) {
    // The data folder always lies in the program folder.
    return parent_of(data_folder.parent_path()) / "SCAMBIO_RICAMI";
}

std::filesystem::path effective_pdf_folder(const DataStore& store) {
    const std::string& setting = store.settings.cartella_pdf;
    return setting.empty() ? default_pdf_folder(store.data_folder) : std::filesystem::path(setting);
}

std::filesystem::path effective_exchange_folder(const DataStore& store) {
    const std::string& setting = store.settings.cartella_scambio;
    return setting.empty() ? default_exchange_folder(store.data_folder) : std::filesystem::path(setting);
}

DataStore load_data_store() {
    return load_data_store(program_folder());
}

DataStore load_data_store(const std::filesystem::path& program_dir) {
    const std::filesystem::path data = data_folder_in(program_dir);
    const std::filesystem::path old_data = program_dir / kOldDataFolder;
    std::error_code ec;

    // An earlier version kept everything under another name: move it once.
    if (!metadata_readable(data) && metadata_readable(old_data)) std::filesystem::rename(old_data, data, ec);
    std::filesystem::create_directories(data / "preventivi", ec);
    // What a program stopped halfway left behind, here or on another computer sharing the folder.
    for (const std::filesystem::path& folder : {data, data / "preventivi"}) (void)storage::remove_old_leftovers(folder);

    DataStore store;
    store.data_folder = data;
    store.settings_file.known = true;
    // A file that cannot be used leaves the starting values, and the start says why: the
    // shop would otherwise find its prices or its customers gone without a word.
    const std::filesystem::path settings_path = data / "impostazioni.json";
    DataFile settings = read_data_file(settings_path, SETTINGS_FILE_LIMIT);
    if (settings.state == DataFile::State::Read) {
        if (auto read = impostazioni_from_json(settings.text))
            store.settings = std::move(*read);
        else
            settings.why = read.error();
        store.settings_file.text = std::move(settings.text);
    }
    store.settings_problem =
        start_problem(settings_path, settings, "valgono i valori di partenza del listino e delle impostazioni",
                      "Al primo salvataggio delle impostazioni");
    const std::filesystem::path book_path = data / "clienti.json";
    DataFile book = read_data_file(book_path, CUSTOMER_BOOK_LIMIT);
    if (book.state == DataFile::State::Read) {
        if (auto read = clienti_from_json(book.text))
            store.customers = std::move(*read);
        else
            book.why = read.error();
    }
    store.customers_problem =
        start_problem(book_path, book, "la rubrica dei clienti parte vuota", "Al primo cliente salvato");
    store.customers_file = store.customers;

    Impostazioni& s = store.settings;
    // The defaults are written into the settings too, so the settings screen shows them.
    fill_default(s.cartella_pdf, default_pdf_folder(data));
    if (s.cartella_pdf.find(kOldDataFolder) != std::string::npos) {
        replace_all(s.cartella_pdf, kOldDataFolder, kDataFolder);
        (void)save_settings(store);
    }
    fill_default_folders(store);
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

namespace {

void fill_default_folders(const std::filesystem::path& data_folder, Impostazioni& s) {
    fill_default(s.cartella_pdf, default_pdf_folder(data_folder));
    fill_default(s.cartella_scambio, default_exchange_folder(data_folder));
}

}  // namespace

void fill_default_folders(DataStore& store) {
    fill_default_folders(store.data_folder, store.settings);
}

Outcome save_settings(DataStore& store) {
    const std::filesystem::path target = store.data_folder / "impostazioni.json";
    const auto json = impostazioni_to_json(store.settings);
    if (!json) return std::unexpected(save_error_text(target, json.error()));
    auto lock = storage::lock_beside(target, "le impostazioni sono in uso su un altro computer: riprova");
    if (!lock) return std::unexpected(lock.error());
    store.settings_note.clear();
    DataFile now = read_data_file(target, SETTINGS_FILE_LIMIT);
    if (now.state == DataFile::State::Unreadable) return std::unexpected(unreadable_save_error(target, now.why));
    std::optional<Impostazioni> theirs;
    if (now.state == DataFile::State::Read) {
        if (auto read = impostazioni_from_json(now.text)) {
            theirs = std::move(*read);
            fill_default_folders(store.data_folder, *theirs);
        }
    }
    if (store.settings_file.known && theirs) {
        // Another computer saved since we read: never replace what nobody here has seen. A file
        // damaged since holds no settings to go on with: it is put aside below.
        if (now.text != store.settings_file.text) {
            if (!(*theirs == store.settings)) {
                store.settings_file.text = std::move(now.text);
                store.settings = std::move(*theirs);
                return std::unexpected(
                    fmt::format("impostazioni.json e' stato cambiato da un altro computer dopo che l'hai letto: ora "
                                "valgono le sue impostazioni e le tue non sono state salvate. Premi di nuovo "
                                "\"Salva\" per mettere le tue al loro posto, oppure \"Annulla le modifiche\" per "
                                "tenere le sue."));
            }
        }
    }
    // A damaged file holds no settings to take over, but perhaps what a person typed: it is
    // kept under another name.
    const bool damaged = now.state == DataFile::State::TooLarge || (now.state == DataFile::State::Read && !theirs);
    auto aside = put_aside_if_damaged(target, damaged);
    if (!aside) return std::unexpected(aside.error());
    // Said even when the write then fails: the file is no longer under its name.
    store.settings_note = std::move(*aside);
    if (auto saved = replace_file_safely(target, *json); !saved)
        return std::unexpected(store.settings_note.empty() ? saved.error()
                                                           : fmt::format("{}. {}", saved.error(), store.settings_note));
    store.settings_file.text = *json;
    store.settings_problem.clear();
    return {};
}

}  // namespace tavolinex
