#pragma once
// Small builders shared by the storage tests: program folders, quote files, folder listings,
// rewrites that keep a file's time.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "storage/archivio.hpp"
#include "support/temp_dir.hpp"

namespace storage_support {

// A program folder "prog" inside the temporary folder, loaded as at start.
inline tavolinex::DataStore start_in(const testing_support::TempDir& tmp) {
    return tavolinex::load_data_store(tmp / "prog");
}

inline tavolinex::Preventivo quote(std::string numero, std::string data = "2024-03-05", std::string cliente = "",
                                   std::string oggetto = "") {
    tavolinex::Preventivo q;
    q.numero = std::move(numero);
    q.data = std::move(data);
    q.cliente.nome = std::move(cliente);
    q.oggetto = std::move(oggetto);
    return q;
}

// Writes a quote file under its own safe name, as another copy of the program would.
inline std::filesystem::path put_quote(const tavolinex::DataStore& store, const tavolinex::Preventivo& q) {
    const auto path = tavolinex::quote_file_path(store, q.numero);
    testing_support::write_file(path, tavolinex::preventivo_to_json(q).value());
    return path;
}

inline std::set<std::string> names_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.insert(e.path().filename().string());
    return names;
}

// Rewrites a file in place (same inode) keeping its modification time, as a drive that keeps
// times to a second or two does for a rewrite within that tick.
inline void rewrite_keeping_time(const std::filesystem::path& path, const std::string& bytes) {
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    testing_support::write_file(path, bytes);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace storage_support
