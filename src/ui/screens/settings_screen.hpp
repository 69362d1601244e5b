#pragma once
// The decisions of the price list and settings screen: field ranges, saving the working copy,
// the lists' rows and the hints.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/state/app_state.hpp"
#include "ui/state/unsaved_work.hpp"

namespace tavolinex {

// Ranges and drag steps of the screen's number and count fields (the euro fields use
// money_field, 0 to 100,000).
struct NumberRange {
    double lo, hi, step;
};
inline constexpr NumberRange IVA_RANGE{0, 50, 0.5};
inline constexpr NumberRange SCONTO_RANGE{0, 90, 0.5};
inline constexpr NumberRange PUNTI_ORA_RANGE{1000, 200000, 100};
inline constexpr NumberRange MIN_CAMBIO_RANGE{0, 30, 0.1};
inline constexpr NumberRange MIN_INCORNICIO_RANGE{0, 60, 0.1};
struct CountRange {
    std::uint32_t lo, hi;
};
inline constexpr CountRange DA_PEZZI_RANGE{1, 100000};
inline constexpr CountRange PUNT_GRATIS_DA_RANGE{0, 100000};
inline constexpr CountRange VALIDITA_RANGE{0, 365};

// A value from a number field brought inside its range: a NaN becomes `lo`, an infinity the
// nearest end. Every number field stores through this, so no NaN or infinity gets in.
double sanitise_number(double value, double lo, double hi);
inline double sanitise_number(double value, const NumberRange& r) {
    return sanitise_number(value, r.lo, r.hi);
}
// A value from a count field brought inside its range.
std::uint32_t clamp_count(std::uint32_t value, const CountRange& r);

// "Salva": the working copy becomes the saved settings (keeping the saved mostra_margine) and
// is written; with the exchange on, its folders are made and the incoming list rescanned.
// A working copy holding a NaN or an infinity is refused with a message naming the field,
// and nothing changes. Returns whether the file was written.
bool save_settings_edit(AppState& s);
// "Annulla le modifiche".
void discard_settings_edit(AppState& s);
// The grey text in an empty folder field: the folder an empty setting stands for.
std::string pdf_folder_hint(const AppState& s);
std::string exchange_folder_hint(const AppState& s);
// "Rimetti i valori di partenza del listino": asks "Conferma" (pending::ResetPriceList).
void ask_reset_price_list(AppState& s);

// "+ fascia": a band from twice the last band's pieces (10 on an empty list) at 0 %, kept
// inside DA_PEZZI_RANGE.
void add_band(std::vector<Fascia>& bands);
// "+ voce": "Nuova voce" at € 0.
void add_item(std::vector<Voce>& items);

// "togli" clicks remembered while the rows are drawn, applied after the last row (indices of
// the rows as drawn; out of range does nothing).
struct ListRemovals {
    std::optional<std::size_t> sconti, supplementi, forfait;
};
void apply_list_removals(AppState& s, const ListRemovals& removals);

// "Soglia di perdita: € {} ogni 1.000 punti" from the working copy's price list.
std::string live_loss_threshold_text(const AppState& s);
// "es. P001" from the working copy's prefix.
std::string prefix_hint(const AppState& s);
// "Dati del programma: {}".
std::string data_folder_text(const AppState& s);

}  // namespace tavolinex
