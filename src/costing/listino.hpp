#pragma once
// The shop's price list and the program's settings, with their starting values.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "designs/ricamo.hpp"  // Filo

namespace tavolinex {

// One quantity discount band.
struct Fascia {
    std::uint32_t da_pezzi = 0;
    double sconto = 0;
    bool operator==(const Fascia&) const = default;
};

// A named price item (position supplement or flat digitizing price).
struct Voce {
    std::string nome;
    double prezzo = 0;
    bool operator==(const Voce&) const = default;
};

// Default construction gives the starting price list.
struct Listino {
    double tariffa_1000 = 1.5;
    double minimo_posizione = 7.5;
    double avvio_incornicio = 1.0;
    double costo_cambio = 0.1;
    double minimo_ordine = 25.0;
    std::vector<Fascia> sconti{{10, 5.0}, {25, 10.0}, {50, 15.0}, {100, 20.0}};
    std::vector<Voce> supplementi{{"Cappello", 1.5},      {"Tessuto difficile", 1.0}, {"Posizione scomoda", 1.0},
                                  {"Filo speciale", 1.0}, {"Applicazione", 3.0},      {"Ricamo 3D (puff)", 3.0}};
    std::vector<Voce> forfait{{"Testo", 20.0}, {"Logo medio", 35.0}, {"Logo complesso", 60.0}, {"Dorso", 90.0}};
    double punt_tariffa_1000 = 3.0;
    double punt_minimo = 20.0;
    double prezzo_modifica = 10.0;
    std::uint32_t punt_gratis_da = 0;
    double punti_ora = 20000.0;
    double costo_orario = 20.0;
    double filo_1000 = 0.1;
    double stabilizzatore = 0.4;
    double min_cambio = 0.5;
    double min_incornicio = 2.0;
    double iva = 22.0;
    // Field by field, lists element by element, floats compared as numbers.
    bool operator==(const Listino&) const = default;
};

// Company header printed on the quote document.
struct Ditta {
    std::string nome = "Ricami Dolomiti di Marta Zanella";
    std::string righe =
        "Via Roma 12, 38122 Trento (TN) - tel. 0461 123456\nwww.ricamidolomiti.it - info@ricamidolomiti.it";
    std::string piede = "Ricami Dolomiti di Marta Zanella - P.IVA 01234567890";
    bool operator==(const Ditta&) const = default;
};

// Default construction gives the starting settings.
struct Impostazioni {
    Listino listino;
    Ditta ditta;
    std::string prefisso = "P";
    std::string cartella_pdf;
    std::string cartella_scambio;
    bool usa_scambio = true;
    bool intestazione = true;
    std::uint32_t validita_giorni = 30;
    bool mostra_margine = true;
    std::string note_fisse =
        "Prezzi IVA esclusa salvo dove indicato. I tempi di consegna decorrono dall'approvazione della prova di "
        "ricamo.";
    bool operator==(const Impostazioni&) const = default;
};

// Starting values ("valori di partenza"): the default-constructed records.
inline Listino starting_listino() {
    return Listino{};
}
inline Ditta starting_ditta() {
    return Ditta{};
}
// The starting header is an example, nobody's real company: a header still exactly like it
// was never written by the shop.
inline bool is_starting_ditta(const Ditta& d) {
    return d == Ditta{};
}
inline Impostazioni starting_impostazioni() {
    return Impostazioni{};
}

// JSON forms: two-space pretty printing, keys in their fixed order, no trailing line end.
// A NaN or infinite number is refused: "numero non valido in {field}" ("listino.iva").
[[nodiscard]] std::expected<std::string, std::string> listino_to_json(const Listino& l);
[[nodiscard]] std::expected<std::string, std::string> impostazioni_to_json(const Impostazioni& s);

// Reading: missing keys take starting values, unknown keys are skipped; a repeated key or
// a value of the wrong type fails with an Italian message naming the field.
[[nodiscard]] std::expected<Listino, std::string> listino_from_json(std::string_view text);
[[nodiscard]] std::expected<Impostazioni, std::string> impostazioni_from_json(std::string_view text);

}  // namespace tavolinex
