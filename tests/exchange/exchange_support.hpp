#pragma once
// A data store whose exchange folder lies in a temporary folder, and folder listings.

#include <filesystem>
#include <set>
#include <string>

#include "storage/archivio.hpp"
#include "support/temp_dir.hpp"

namespace exchange_support {

inline tavolinex::DataStore store_in(const testing_support::TempDir& tmp) {
    tavolinex::DataStore store;
    store.data_folder = tmp / "prog" / "TAVOLINEX_DATI";
    store.settings.cartella_scambio = (tmp / "SCAMBIO_RICAMI").string();
    return store;
}

// Names directly inside a folder, whatever kind of entry.
inline std::set<std::string> names_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.insert(e.path().filename().string());
    return names;
}

// Every entry below a folder, as paths relative to it; links are not followed.
inline std::set<std::string> tree_of(const std::filesystem::path& root) {
    std::set<std::string> entries;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        entries.insert(std::filesystem::relative(it->path(), root).string());
    return entries;
}

}  // namespace exchange_support
