/*
 * Every field follows from `n` by fixed arithmetic, with no clock or random source, so a given `n`
 * yields the same quote in each run. Header fields cycle on remainders of `n`, while the lines mix
 * `n` with their own index so that they differ within a quote. `n` must not be negative, since its
 * remainders index the name tables.
 */
#pragma once
// A realistic quote of a shop (3 to 8 lines with threads), numbered `n + 1`: the archive's and
// the server's benchmarks read and write thousands of them.

#include <cstdint>

#include <fmt/format.h>

#include "costing/preventivo.hpp"

namespace tavolinex::bench {

inline Preventivo realistic_quote(int n) {
    static const char* kCustomers[] = {"Bar Sport Trento",  "ASD Calcio Rovereto",     "Hotel Alpino S.r.l.",
                                       "Pizzeria Da Mario", "Scuola di sci Paganella", "Ristorante Ai Tigli"};
    static const char* kGarments[] = {"Polo piquet blu", "Felpa con cappuccio nera", "Cappellino baseball",
                                      "Grembiule da cucina", "Giacca softshell"};
    Preventivo q;
    q.numero = fmt::format("P{:03}", n + 1);
    // Days stop at 28 so that each month, February included, gets a valid date: `n` = 13 gives
    // 2021-02-14.
    q.data = fmt::format("20{:02}-{:02}-{:02}", 20 + n % 6, 1 + n % 12, 1 + n % 28);
    q.cliente.id = static_cast<std::uint64_t>(1 + n % 400);
    q.cliente.nome = kCustomers[n % 6];
    q.cliente.indirizzo = "Via Roma 12, 38122 Trento (TN)";
    q.cliente.piva_cf = "01234567890";
    q.cliente.telefono = "0461 123456";
    q.cliente.email = "ordini@esempio.it";
    q.oggetto = fmt::format("{} capi con logo sul petto e scritta sul dorso", 10 + n % 90);
    q.consegna = "10 giorni lavorativi, ritiro in negozio";
    q.note = "Colori come da campione approvato.";
    q.stato = static_cast<QuoteState>(n % 4);
    q.pdf = fmt::format("/home/negozio/TAVOLINEX_DATI/PDF/Preventivo_{}.pdf", q.numero);
    // The customer's name uses the same remainder, so a name always comes with the same line
    // count: index 0 with 3, index 5 with 8.
    const int lines = 3 + n % 6;
    for (int i = 0; i < lines; ++i) {
        Riga r;
        r.nome = fmt::format("Logo {} posizione {}", q.cliente.nome, i + 1);
        r.file = fmt::format("/home/negozio/SCAMBIO_RICAMI/PREVENTIVATI/logo_{}_{}.dst", n, i);
        // Stays within 3,000 to 27,999: `n` = 1000, `i` = 2 gives 3000 + 38822 % 25000 = 16822.
        r.punti = static_cast<std::uint32_t>(3000 + (n * 37 + i * 911) % 25000);
        r.colori = static_cast<std::uint32_t>(1 + (n + i) % 8);
        r.larghezza_mm = 60.5 + i;
        r.altezza_mm = 42.25 + i;
        r.quantita = static_cast<std::uint32_t>(10 + (n + i) % 200);
        r.posizioni = static_cast<std::uint32_t>(1 + i % 2);
        if (i % 2 == 0) r.supplementi = {"Cappello", "Filo speciale"};
        r.punt_modo = static_cast<DigitizingMode>((n + i) % 4);
        r.n_modifiche = static_cast<std::uint32_t>(i % 3);
        r.capi_forniti = i % 3 == 0;
        r.descr_capo = kGarments[(n + i) % 5];
        r.prezzo_capo = 6.5;
        r.costo_capo = 4.2;
        r.note_colori = "1 bianco, 2 blu navy, 3 oro";
        // One thread per colour keeps `fili` in step with `colori`; at most 8 colours, the red
        // value peaks at 210 and fits its byte.
        for (std::uint32_t c = 0; c < r.colori; ++c)
            r.fili.push_back(
                {fmt::format("Colore {}", c + 1), "Madeira Polyneon", {static_cast<std::uint8_t>(c * 30), 80, 200}});
        q.righe.push_back(std::move(r));
    }
    return q;
}

}  // namespace tavolinex::bench
