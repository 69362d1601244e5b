#pragma once
// What the state keeps of the recovery file: the work it holds, the offer made at start and
// the writer's handle (ui/commands/recovery.hpp writes and reads the file).

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "costing/listino.hpp"
#include "costing/preventivo.hpp"

namespace tavolinex {

class RecoveryWriter;

// How long a change waits before it is written: long enough that typing a word is one write.
inline constexpr std::chrono::seconds kRecoveryDelay{2};

// What the recovery file holds: only the parts that had unsaved changes.
struct RecoveryContent {
    // The open quote and the copy it is compared with ("Modifiche non salvate").
    std::optional<Preventivo> quote;
    std::optional<Preventivo> saved_quote;
    std::optional<Cliente> customer;
    std::optional<Impostazioni> settings;
    bool operator==(const RecoveryContent&) const = default;
};

// The offer made at start: "Ripristina il preventivo non salvato del {data} {ora}".
struct RecoveryOffer {
    RecoveryContent content;
    std::string button;               // the text above
    std::vector<std::string> details;  // what it holds, and a warning when the quote was saved again
};

struct RecoveryState {
    std::filesystem::path file;
    std::optional<RecoveryOffer> offer;
    // A damaged file that could not be put aside: it is never written over.
    bool blocked = false;
    // What the file on disk holds (or is about to hold); nothing when there is no file.
    std::optional<RecoveryContent> written;
    // Since when the unsaved work differs from what was written.
    std::optional<std::chrono::steady_clock::time_point> changed_since;
    bool error_shown = false;
    std::shared_ptr<RecoveryWriter> writer;
};

}  // namespace tavolinex
