// "fili.json": reading the shop's thread list and adding to it without losing another
// computer's threads.

#include "storage/thread_list_store.hpp"

#include <cerrno>

#include <fmt/format.h>

#include "storage/archivio.hpp"
#include "util/file_safety.hpp"
#include "util/files.hpp"

namespace tavolinex {

namespace {

// A list of twenty thousand threads is under two megabytes.
constexpr std::uint64_t kLargestList = std::uint64_t{16} << 20;

struct OnDisk {
    std::vector<ShopThread> threads;
    bool damaged = false;  // there, readable, but no list
    std::string why;
};

// What the file holds now; an error when it is there but cannot be read.
std::expected<OnDisk, std::string> read_disk(const std::filesystem::path& file) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(file, ec);
    if (!std::filesystem::exists(status)) {
        if (ec && ec != std::errc::no_such_file_or_directory)
            return std::unexpected(fmt::format("non riesco a leggere {} ({})", file.string(), ec.message()));
        return OnDisk{};
    }
    auto text = read_outside_file(file, kLargestList);
    if (!text) return std::unexpected(fmt::format("non riesco a leggere {} ({})", file.string(), text.error()));
    auto list = thread_list_from_json(*text);
    if (!list) return OnDisk{{}, true, list.error()};
    return OnDisk{std::move(*list), false, {}};
}

// Nothing typed into a damaged file by hand is lost: it goes aside under a free name.
std::expected<std::string, std::string> put_damaged_file_aside(const std::filesystem::path& file) {
    for (int n = 1; n < 1000; ++n) {
        const std::string name = n == 1 ? "fili_danneggiato.json" : fmt::format("fili_danneggiato_{}.json", n);
        const auto moved = file_safety::move_no_replace(file, file.parent_path() / name);
        if (moved) return name;
        if (moved.error() != EEXIST)
            return std::unexpected(save_error_text(file.parent_path() / name, os_error_text(moved.error())));
    }
    return std::unexpected(save_error_text(file, os_error_text(EEXIST)));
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
        auto aside = put_damaged_file_aside(file);
        if (!aside) return std::unexpected(aside.error());
        out.note = fmt::format("Il vecchio elenco dei fili era danneggiato: è stato messo da parte come {}.", *aside);
    }
    if (auto written = replace_file_safely(file, thread_list_to_json(merged.list)); !written)
        return std::unexpected(written.error());
    out.threads = std::move(merged.list);
    out.added = merged.added;
    out.replaced = merged.replaced;
    return out;
}

}  // namespace tavolinex
