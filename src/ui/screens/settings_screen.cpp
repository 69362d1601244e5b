// The price list and settings screen: the working copy's Changed rule, saving and discarding
// it, the band and item lists, and the texts computed from the working copy.

#include "ui/screens/settings_screen.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "costing/calcolo.hpp"
#include "costing/presentazione.hpp"
#include "exchange/scambio.hpp"
#include "ui/commands/confirm.hpp"
#include "ui/commands/design_import.hpp"
#include "ui/screens/customers_screen.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/status.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

// The label of the first field of the working copy that holds no finite number.
std::optional<std::string_view> first_non_finite_field(const Listino& l) {
    const std::pair<std::string_view, double> fields[] = {
        {"Tariffa ogni 1.000 punti", l.tariffa_1000},
        {"Minimo per posizione", l.minimo_posizione},
        {"Avvio e incornicio (a posizione)", l.avvio_incornicio},
        {"Cambio colore", l.costo_cambio},
        {"Minimo ordine", l.minimo_ordine},
        {"IVA %", l.iva},
        {"Punti all'ora (per testa)", l.punti_ora},
        {"Costo orario macchina + operatore", l.costo_orario},
        {"Filo ogni 1.000 punti", l.filo_1000},
        {"Stabilizzatore a posizione", l.stabilizzatore},
        {"Minuti per cambio colore", l.min_cambio},
        {"Minuti di incornicio a posizione", l.min_incornicio},
        {"A punti: ogni 1.000 punti", l.punt_tariffa_1000},
        {"A punti: minimo", l.punt_minimo},
        {"Prova o modifica", l.prezzo_modifica},
    };
    for (const auto& [label, value] : fields)
        if (!std::isfinite(value)) return label;
    for (const Fascia& f : l.sconti)
        if (!std::isfinite(f.sconto)) return "Sconti per quantità";
    for (const Voce& v : l.supplementi)
        if (!std::isfinite(v.prezzo)) return "Supplementi per posizione";
    for (const Voce& v : l.forfait)
        if (!std::isfinite(v.prezzo)) return "Forfait";
    return std::nullopt;
}

template <typename T>
void erase_at(std::vector<T>& list, const std::optional<std::size_t>& index) {
    if (index && *index < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(*index));
}

}  // namespace

double sanitise_number(double value, double lo, double hi) {
    if (std::isnan(value)) return lo;
    return std::clamp(value, lo, hi);
}

std::uint32_t clamp_count(std::uint32_t value, const CountRange& r) {
    return std::clamp(value, r.lo, r.hi);
}

std::string pdf_folder_hint(const AppState& s) {
    return utf8_repair(default_pdf_folder(s.store.data_folder).native());
}

std::string exchange_folder_hint(const AppState& s) {
    return utf8_repair(default_exchange_folder(s.store.data_folder).native());
}

bool save_settings_edit(AppState& s) {
    // A NaN or an infinity is written as null, and a file holding one no longer reads.
    if (const auto field = first_non_finite_field(s.settings_edit.listino)) {
        set_error(s,
                  fmt::format("Il campo \"{}\" non contiene un numero valido: correggilo prima di salvare.", *field));
        return false;
    }
    const bool mostra_margine = s.store.settings.mostra_margine;
    Impostazioni mine = s.settings_edit;
    mine.mostra_margine = mostra_margine;
    Impostazioni before = std::exchange(s.store.settings, mine);
    if (auto saved = save_settings(s.store); !saved) {
        // Until a save succeeds new quotes keep the prices that the file holds, and the edits
        // stay unsaved on the screen, ready for another try. When another computer changed
        // the file its settings are now the saved ones (the margin switch stays as it is here).
        if (s.store.settings == mine) s.store.settings = std::move(before);
        s.store.settings.mostra_margine = mostra_margine;
        set_error(s, saved.error());
        return false;
    }
    if (s.store.settings.usa_scambio) {
        (void)ensure_exchange_tree(s.store);
        refresh_incoming(s, true);
    }
    new_quote_follows_price_list(s);
    set_info(s, "Listino e impostazioni salvati. Valgono per i nuovi preventivi.");
    add_status_note(s, s.store.settings_note);
    return true;
}

void discard_settings_edit(AppState& s) {
    s.settings_edit = s.store.settings;
}

void ask_reset_price_list(AppState& s) {
    ask_confirmation(s, pending::ResetPriceList{});
}

void add_band(std::vector<Fascia>& bands) {
    // Doubled in 64 bits: twice a count near the top of 32 bits must not wrap to a small one.
    const std::uint64_t from = bands.empty() ? 10 : 2 * std::uint64_t{bands.back().da_pezzi};
    const auto capped = std::clamp<std::uint64_t>(from, DA_PEZZI_RANGE.lo, DA_PEZZI_RANGE.hi);
    bands.push_back({static_cast<std::uint32_t>(capped), 0.0});
}

void add_item(std::vector<Voce>& items) {
    items.push_back({"Nuova voce", 0.0});
}

void apply_list_removals(AppState& s, const ListRemovals& removals) {
    Listino& l = s.settings_edit.listino;
    erase_at(l.sconti, removals.sconti);
    erase_at(l.supplementi, removals.supplementi);
    erase_at(l.forfait, removals.forfait);
}

std::string live_loss_threshold_text(const AppState& s) {
    return loss_threshold_text(loss_threshold(s.settings_edit.listino));
}

std::string prefix_hint(const AppState& s) {
    return fmt::format("es. {}001", s.settings_edit.prefisso);
}

std::string data_folder_text(const AppState& s) {
    return fmt::format("Dati del programma: {}", utf8_repair(s.store.data_folder.native()));
}

}  // namespace tavolinex
