#pragma once
// Quotes, quote lines and customers.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "costing/listino.hpp"

namespace tavolinex {

enum class DigitizingMode { Nessuna, Forfait, APunti, Manuale };
enum class DigitizingCharge { VoceUnica, Ripartita };
enum class QuoteState { Bozza, Inviato, Accettato, Rifiutato };

// The stored texts ("Nessuna", "VoceUnica", "Bozza", ...).
std::string_view to_text(DigitizingMode m);
std::string_view to_text(DigitizingCharge c);
std::string_view to_text(QuoteState s);

// One quote line: one design sewn on one kind of garment.
struct Riga {
    std::string nome;
    std::string file;
    std::uint32_t punti = 0;
    std::uint32_t colori = 1;
    double larghezza_mm = 0;
    double altezza_mm = 0;
    std::uint32_t quantita = 1;
    std::uint32_t posizioni = 1;
    std::vector<std::string> supplementi;
    DigitizingMode punt_modo = DigitizingMode::Forfait;
    std::string punt_forfait = "Logo medio";
    double punt_manuale = 0;
    std::uint32_t n_modifiche = 0;
    DigitizingCharge punt_addebito = DigitizingCharge::VoceUnica;
    double punt_terzi = 0;
    bool capi_forniti = false;
    std::string descr_capo;
    double prezzo_capo = 0;
    double costo_capo = 0;
    std::string note_colori;
    std::vector<Filo> fili;
    bool fili_da_scheda = false;
    bool operator==(const Riga&) const = default;
};

struct Cliente {
    std::uint64_t id = 0;
    std::string nome;
    std::string indirizzo;
    std::string piva_cf;
    std::string telefono;
    std::string email;
    std::string note;
    bool operator==(const Cliente&) const = default;
};

struct Preventivo {
    std::string numero;
    std::string data;  // "%Y-%m-%d"
    Cliente cliente;
    std::string oggetto;
    std::vector<Riga> righe;
    double avvio_ordine = 0;
    std::string consegna;
    std::string note;
    bool firma = true;
    QuoteState stato = QuoteState::Bozza;
    Listino listino;  // starting_listino() when read from a file without one
    std::string pdf;
    double totale = 0;
    bool operator==(const Preventivo&) const = default;
};

// A new quote dated `today_iso` with a copy of the current price list.
Preventivo new_quote(const Listino& current, const std::string& today_iso);

// A new line: start values, with the flat price named after the list's second item.
Riga new_line(const Listino& quote_listino);

// A line typed by hand, named "Ricamo {n}" with n = the line count after adding it.
Riga new_manual_line(const Preventivo& q);

// A line made from a design that was read from `path`.
Riga line_from_design(const Listino& quote_listino, const Design& d, const std::string& path, const std::string& name);

// The reorder copy of a saved quote: digitizing set to zero, today's date, current prices.
Preventivo reorder_copy(const Preventivo& source, const Listino& current, const std::string& today_iso);

// JSON forms. Writing refuses a NaN or infinite number with "numero non valido in {field}"
// ("righe[0].prezzo_capo").
[[nodiscard]] std::expected<std::string, std::string> preventivo_to_json(const Preventivo& q);
[[nodiscard]] std::expected<std::string, std::string> clienti_to_json(const std::vector<Cliente>& book);
[[nodiscard]] std::expected<Preventivo, std::string> preventivo_from_json(std::string_view text,
                                                                          const std::string& today_iso);
[[nodiscard]] std::expected<Cliente, std::string> cliente_from_json(std::string_view text);
[[nodiscard]] std::expected<std::vector<Cliente>, std::string> clienti_from_json(std::string_view text);

}  // namespace tavolinex
