#include "storage/produzione_store.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

#include "storage/archivio.hpp"
#include "storage/safe_write.hpp"
#include "util/file_safety.hpp"
#include "util/files.hpp"

namespace tavolinex {

namespace {

ProductionStore::Stamp stamp_of(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return {};
    return {static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
            static_cast<std::uint64_t>(st.st_ino)};
}

// What the file holds now. Missing is an empty production; unreadable or damaged is an error.
struct DiskState {
    Produzione content;
    bool exists = false;
};
std::expected<DiskState, std::string> read_disk(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) && !ec) return DiskState{};
    auto text = read_whole_file(file);
    if (!text) return std::unexpected(fmt::format("non riesco a leggere {} ({})", file.string(), text.error()));
    auto parsed = produzione_from_json(*text);
    if (!parsed) return std::unexpected(fmt::format("il file {} è danneggiato ({})", file.string(), parsed.error()));
    return DiskState{std::move(*parsed), true};
}

bool same_record(const Produzione& a, const Produzione& b, const ChangeKey& key) {
    if (const auto* job = std::get_if<change::Job>(&key)) {
        const Lavoro* x = find_job(a, job->numero);
        const Lavoro* y = find_job(b, job->numero);
        if ((x == nullptr) != (y == nullptr)) return false;
        return x == nullptr || *x == *y;
    }
    if (std::holds_alternative<change::Machines>(key)) return a.macchine == b.macchine;
    return a.impostazioni == b.impostazioni;
}

std::string record_name(const ChangeKey& key) {
    if (const auto* job = std::get_if<change::Job>(&key)) return fmt::format("il lavoro {}", job->numero);
    if (std::holds_alternative<change::Machines>(key)) return "le macchine";
    return "le impostazioni della produzione";
}

// A damaged file is moved aside under a free name before the first write replaces it, so
// that nothing typed into it by hand is lost.
std::expected<void, std::string> put_damaged_file_aside(const std::filesystem::path& file) {
    for (int n = 1; n < 1000; ++n) {
        const std::filesystem::path aside =
            file.parent_path() /
            (n == 1 ? std::string("produzione_danneggiato.json") : fmt::format("produzione_danneggiato_{}.json", n));
        const auto moved = file_safety::move_no_replace(file, aside);
        if (moved) return {};
        if (moved.error() != EEXIST) return std::unexpected(save_error_text(aside, os_error_text(moved.error())));
    }
    return std::unexpected(save_error_text(file, os_error_text(EEXIST)));
}

// The lock beside the file, held from the reading to the rename of one change, so that two
// computers never both write what they read at the same moment; the same lock as the
// customer book's, stale by the folder's own clock.
std::expected<storage::FileLock, std::string> take_write_lock(const ProductionStore& store) {
    return storage::lock_beside(store.file, "un altro computer lo sta scrivendo, riprova tra un momento",
                                storage::LockTimes{store.lock_wait, store.lock_stale});
}

}  // namespace

ProductionStore load_production(const std::filesystem::path& data_folder) {
    ProductionStore store;
    store.file = data_folder / kProductionFile;
    store.stamp = stamp_of(store.file);
    if (auto disk = read_disk(store.file)) {
        store.current = std::move(disk->content);
        store.base = store.current;
    } else {
        store.load_problem = disk.error();
    }
    return store;
}

bool refresh_production(ProductionStore& store) {
    const ProductionStore::Stamp now = stamp_of(store.file);
    if (now == store.stamp) return false;
    auto disk = read_disk(store.file);
    if (!disk) return false;  // perhaps half-seen while another computer renames: tried again later
    store.stamp = now;
    if (disk->content == store.base) return false;
    store.current = std::move(disk->content);
    store.base = store.current;
    return true;
}

ChangeResult change_production(ProductionStore& store, const ChangeKey& key,
                               const std::function<void(Produzione&)>& edit) {
    auto lock = take_write_lock(store);
    if (!lock) return std::unexpected(lock.error());
    const ProductionStore::Stamp before = stamp_of(store.file);
    auto disk = read_disk(store.file);
    bool damaged = false;
    if (!disk) {
        std::error_code ec;
        // An unreadable file (a vanished folder, no permission) is not replaced blindly.
        if (!std::filesystem::is_regular_file(store.file, ec) || !read_whole_file(store.file).has_value())
            return std::unexpected(disk.error());
        damaged = true;
        disk = DiskState{};
    }
    if (!damaged && !same_record(disk->content, store.base, key)) {
        store.current = disk->content;
        store.base = std::move(disk->content);
        store.stamp = before;
        return std::unexpected(conflict_with(key));
    }
    Produzione next = disk->content;
    edit(next);
    const auto json = produzione_to_json(next);
    if (!json) return std::unexpected(save_error_text(store.file, json.error()));
    if (damaged)
        if (auto aside = put_damaged_file_aside(store.file); !aside) return std::unexpected(aside.error());
    if (auto written = replace_file_safely(store.file, *json); !written) return std::unexpected(written.error());
    store.current = next;
    store.base = std::move(next);
    store.stamp = stamp_of(store.file);
    store.load_problem.clear();
    return {};
}

Conflict conflict_with(const ChangeKey& key) {
    return Conflict{fmt::format(
        "Un altro computer ha appena cambiato {}: ora vedi la sua versione. Rifai la modifica se serve.",
        record_name(key))};
}

std::string change_error_text(const std::variant<Conflict, std::string>& error) {
    if (const auto* c = std::get_if<Conflict>(&error)) return c->message;
    return std::get<std::string>(error);
}

const Lavoro* find_job(const Produzione& p, std::string_view numero) {
    for (const Lavoro& l : p.lavori)
        if (l.numero == numero) return &l;
    return nullptr;
}

Lavoro* find_job(Produzione& p, std::string_view numero) {
    for (Lavoro& l : p.lavori)
        if (l.numero == numero) return &l;
    return nullptr;
}

std::uint64_t next_machine_id(const Produzione& p) {
    std::uint64_t top = 0;
    for (const Macchina& m : p.macchine) top = std::max(top, m.id);
    return top + 1;
}

}  // namespace tavolinex
