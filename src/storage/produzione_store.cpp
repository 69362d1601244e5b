#include "storage/produzione_store.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

#include "storage/archivio.hpp"
#include "storage/data_files.hpp"
#include "storage/safe_write.hpp"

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

// What the file holds now. Missing is an empty production; damaged (not a production, or past
// the size limit) and unreadable are errors with their message, told apart: a damaged file may
// be put aside and replaced, one that cannot be read never.
struct DiskState {
    Produzione content;
    bool exists = false;
};
struct DiskProblem {
    bool damaged = false;
    std::string message;
};
std::expected<DiskState, DiskProblem> read_disk(const std::filesystem::path& file) {
    const DataFile read = read_data_file(file, PRODUCTION_FILE_LIMIT);
    switch (read.state) {
        case DataFile::State::Missing:
            return DiskState{};
        case DataFile::State::Unreadable:
            return std::unexpected(
                DiskProblem{false, fmt::format("non riesco a leggere {} ({})", file.string(), read.why)});
        case DataFile::State::TooLarge:
            return std::unexpected(
                DiskProblem{true, fmt::format("il file {} è danneggiato ({})", file.string(), read.why)});
        case DataFile::State::Read:
            break;
    }
    auto parsed = produzione_from_json(read.text);
    if (!parsed)
        return std::unexpected(
            DiskProblem{true, fmt::format("il file {} è danneggiato ({})", file.string(), parsed.error())});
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
        store.load_problem = disk.error().message;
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
        // An unreadable file (a vanished folder, no permission) is not replaced blindly.
        if (!disk.error().damaged) return std::unexpected(disk.error().message);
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
    // A damaged file is moved aside under a free name before the write replaces it, so that
    // nothing typed into it by hand is lost.
    auto aside = put_aside_if_damaged(store.file, damaged);
    if (!aside) return std::unexpected(aside.error());
    store.aside_note = std::move(*aside);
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
