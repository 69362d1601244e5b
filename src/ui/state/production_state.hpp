#pragma once
// The production tab's working state inside AppState: the production file and what its
// screens are in the middle of.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "storage/produzione_store.hpp"

namespace tavolinex {

struct ProductionState {
    ProductionStore store;
    // When the file was last looked at for another computer's change.
    std::optional<std::chrono::steady_clock::time_point> last_check;
    // The delivery date asked for when the open quote becomes "Accettato".
    bool asking_delivery = false;
    std::string delivery_input;  // "gg/mm/aaaa"
    // The date chosen for the open quote, recorded with its job when the quote is saved.
    std::optional<std::string> delivery_for_open_quote;
    // Date fields of the list being typed into, by quote number; a date that could not be
    // taken (another computer changed the job meanwhile) stays here, shown in its field.
    std::map<std::string, std::string> date_inputs;
    // The job as its row showed it when typing into its date field began: the date typed is
    // written only over that.
    std::map<std::string, Lavoro> date_edits_from;
    // The machine section of the settings screen edits copies until "Salva le macchine".
    std::vector<Macchina> machines_edit;
    ImpostazioniProduzione settings_edit;
};

}  // namespace tavolinex
