#pragma once
// The decisions of the incoming designs screen (DA_PREVENTIVARE): its texts, rows and buttons.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/state/app_state.hpp"

namespace tavolinex {

inline constexpr std::string_view INCOMING_HEADING = "Ricami in arrivo da Filoventa";
inline constexpr std::string_view INCOMING_OFF_TEXT =
    "La cartella di scambio è spenta. Si accende in \"Listino e impostazioni\".";
inline constexpr std::string_view INCOMING_EMPTY_TEXT =
    "Nessun ricamo da preventivare. Quando Filoventa (o tu) mette un file da ricamo (PES, DST, JEF...) in "
    "questa cartella, compare qui.";
inline constexpr std::string_view INCOMING_UNREADABLE_TEXT = "Non riesco a leggere questo file";

// "Cartella: {}" with the incoming folder (DA_PREVENTIVARE).
std::string incoming_folder_text(const AppState& s);
// "Apri la cartella": makes the exchange tree (a failure is ignored) and opens the folder.
void open_incoming_folder(AppState& s);
// "Controlla adesso" is refresh_incoming(s, true).

struct IncomingRow {
    std::size_t index = 0;  // into s.incoming
    std::filesystem::path path;
    std::string name;  // the file name
    // The design for its picture; null when it could not be read ("Non riesco a leggere
    // questo file" instead of the statistics). Valid until the incoming list changes.
    const Design* design = nullptr;
    std::string stats;  // "12.450 punti · 3 colori · 80.0 x 60.0 mm"; empty when unreadable
    // The quote card's warning for a design over a metre (most likely a damaged file).
    std::optional<std::string> warning;
    // Every key line of the sidecar in file order as "key: value", the key lower-cased; also
    // keys the import does not use, so the operator sees what came with the file. Empty for
    // an unreadable design.
    std::vector<std::string> key_lines;
};
std::vector<IncomingRow> incoming_rows(const AppState& s);

// The button clicked in a row, carried out after the rows.
struct IncomingChoice {
    std::filesystem::path path;
    bool new_quote = false;  // "Usa in un nuovo preventivo", else "Aggiungi al preventivo aperto"
};
void apply_incoming_choice(AppState& s, const std::optional<IncomingChoice>& choice);

}  // namespace tavolinex
