#pragma once
// The production file "produzione.json" in the data folder: machines, jobs and their
// settings. Two computers may share the data folder, so every change is made to what is on
// disk at that moment: the file is read again, the one record being changed is checked
// against the version this computer last saw, and only then written. Changes of other
// records made elsewhere are kept; a change of the same record made elsewhere is never
// overwritten: this computer is told and sees the other's version.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "production/produzione.hpp"

namespace tavolinex {

inline constexpr const char* kProductionFile = "produzione.json";
inline constexpr const char* kProductionLock = "produzione.lock";

struct ProductionStore {
    std::filesystem::path file;
    Produzione current;  // what this computer shows
    Produzione base;     // the file as this computer last read or wrote it
    // Size and times of the file when it was last read, to notice another computer's write.
    struct Stamp {
        std::int64_t size = -1;
        std::int64_t modified_ns = 0;
        std::int64_t changed_ns = 0;
        std::uint64_t inode = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stamp;
    std::string load_problem;  // why the file could not be read, shown once on the tab
    // Where the last change put a damaged file aside before writing, for the status line; empty
    // when nothing was moved.
    std::string aside_note;
    // While one computer reads, changes and writes the file it holds "produzione.lock" beside
    // it; another waits this long for it. A lock older than `lock_stale` was left by a
    // computer that stopped halfway and is taken over.
    std::chrono::milliseconds lock_wait{1500};
    std::chrono::seconds lock_stale{30};
};

// Reads the file of `data_folder` (missing: empty production; damaged: empty, with the reason
// in load_problem, and the file is left for the first save to put aside).
ProductionStore load_production(const std::filesystem::path& data_folder);

// Reads the file again when its size or times changed; true when something was taken in.
bool refresh_production(ProductionStore& store);

// Which record a change touches.
namespace change {
struct Job {
    std::string numero;
};
struct Machines {};
struct Settings {};
}  // namespace change
using ChangeKey = std::variant<change::Job, change::Machines, change::Settings>;

// How a change ended: written, or refused because another computer changed the same record
// since this one read it (the store then shows that version), or failed to write.
struct Conflict {
    std::string message;
};
using ChangeResult = std::expected<void, std::variant<Conflict, std::string>>;

// Applies `edit` to the file's current content for the record `key` and writes it with the
// safe write. The edit sees the freshly read content; it changes only the record `key`.
[[nodiscard]] ChangeResult change_production(ProductionStore& store, const ChangeKey& key,
                                             const std::function<void(Produzione&)>& edit);

// The message of a failed change, for the status line.
std::string change_error_text(const std::variant<Conflict, std::string>& error);
// The refusal of a change to `key` that another computer changed first: "Un altro computer ha
// appena cambiato il lavoro P001: ora vedi la sua versione. Rifai la modifica se serve."
Conflict conflict_with(const ChangeKey& key);

// The job record of a quote number, or nothing.
const Lavoro* find_job(const Produzione& p, std::string_view numero);
Lavoro* find_job(Produzione& p, std::string_view numero);

// A free machine id: one more than the largest in use.
std::uint64_t next_machine_id(const Produzione& p);

}  // namespace tavolinex
