// "fili.json": reading the shop's thread list and adding to it without losing another
// computer's threads.

#include "storage/thread_list_store.hpp"

#include <cerrno>

#include <fmt/format.h>

#include "storage/archivio.hpp"
#include "storage/data_files.hpp"

namespace tavolinex {

namespace {

struct OnDisk {
    std::vector<ShopThread> threads;
    bool damaged = false;  // there, but no list (or past the size limit)
    std::string why;
};

// What the file holds now; an error when it is there but cannot be read.
std::expected<OnDisk, std::string> read_disk(const std::filesystem::path& file) {
    const DataFile read = read_data_file(file, THREAD_LIST_LIMIT);
    switch (read.state) {
        case DataFile::State::Missing:
            return OnDisk{};
        case DataFile::State::Unreadable:
            return std::unexpected(fmt::format("non riesco a leggere {} ({})", file.string(), read.why));
        case DataFile::State::TooLarge:
            return OnDisk{{}, true, read.why};
        case DataFile::State::Read:
            break;
    }
    auto list = thread_list_from_json(read.text);
    if (!list) return OnDisk{{}, true, list.error()};
    return OnDisk{std::move(*list), false, {}};
}

}  // namespace

std::filesystem::path thread_list_file(const std::filesystem::path& data_folder) {
    return data_folder / kThreadListFile;
}

ThreadListFile read_thread_list(const std::filesystem::path& data_folder) {
    const std::filesystem::path file = thread_list_file(data_folder);
    auto disk = read_disk(file);
    if (!disk) return {{}, disk.error()};
    if (disk->damaged)
        return {{}, fmt::format("l'elenco dei fili {} è danneggiato ({}): al prossimo filo aggiunto sarà messo da parte",
                                file.string(), disk->why)};
    return {std::move(disk->threads), {}};
}

std::expected<ThreadListAddition, std::string> add_to_thread_list(const std::filesystem::path& data_folder,
                                                                  std::span<const ShopThread> threads,
                                                                  storage::LockTimes times) {
    const std::filesystem::path file = thread_list_file(data_folder);
    auto lock = storage::lock_beside(file, "l'elenco dei fili è in uso su un altro computer: riprova", times);
    if (!lock) return std::unexpected(lock.error());
    auto disk = read_disk(file);
    if (!disk) return std::unexpected(disk.error());

    ThreadListMerge merged = merge_threads(std::move(disk->threads), threads);
    ThreadListAddition out;
    if (disk->damaged) {
        // Nothing typed into a damaged file by hand is lost: it goes aside under a free name.
        auto aside = put_damaged_file_aside(file);
        if (!aside) return std::unexpected(aside.error());
        out.note = fmt::format("Il vecchio elenco dei fili era danneggiato: è stato messo da parte come {}.",
                               aside->filename().string());
    }
    if (auto written = replace_file_safely(file, thread_list_to_json(merged.list)); !written)
        return std::unexpected(written.error());
    out.threads = std::move(merged.list);
    out.added = merged.added;
    out.replaced = merged.replaced;
    return out;
}

}  // namespace tavolinex
