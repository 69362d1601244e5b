// Building the quote document for quotes of 1, 20 and 200 lines, each line with a name,
// threads from the colour sheet, supplements, garments and spread digitizing, so that every
// row carries several detail lines to wrap. items_per_second counts lines; pages and bytes
// report the size of the document.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "pdf/documento.hpp"

namespace {

using namespace tavolinex;

Preventivo quote_of(std::int64_t lines) {
    Preventivo q;
    q.numero = "P123";
    q.data = "2025-03-07";
    q.cliente.nome = "Società Sportiva Dilettantistica Val di Fiemme";
    q.cliente.indirizzo = "Via dello Stadio 4\n38033 Cavalese (TN)";
    q.cliente.piva_cf = "IT01234567890";
    q.oggetto = "Divise complete della stagione: polo, felpe e cappellini con logo e nomi dei giocatori";
    for (std::int64_t i = 0; i < lines; ++i) {
        Riga r;
        r.nome = "Logo della società, versione " + std::to_string(i + 1);
        r.punti = 8000 + static_cast<std::uint32_t>(i) * 137;
        r.colori = 6;
        r.larghezza_mm = 95;
        r.altezza_mm = 72;
        r.quantita = 40;
        r.posizioni = 2;
        r.supplementi = {"Cappello", "Filo speciale"};
        r.punt_modo = i % 2 ? DigitizingMode::APunti : DigitizingMode::Forfait;
        r.n_modifiche = 1;
        r.punt_addebito = DigitizingCharge::Ripartita;
        r.capi_forniti = true;
        r.descr_capo = "Polo piquet blu navy";
        r.prezzo_capo = 6.5;
        r.fili_da_scheda = true;
        r.fili = {{"Blu notte", "Madeira 1243", {10, 20, 60}},
                  {"Bianco", "Madeira 1001", {250, 250, 250}},
                  {"Oro", "Madeira Metallic 6", {200, 160, 40}}};
        q.righe.push_back(r);
    }
    q.consegna = "15 giorni lavorativi dall'approvazione della prova";
    q.note = "I nomi dei giocatori saranno forniti in un elenco separato.";
    return q;
}

void BM_BuildQuotePdf(benchmark::State& state) {
    const Preventivo q = quote_of(state.range(0));
    const Impostazioni s;
    std::string pdf;
    for (auto _ : state) {
        pdf = build_quote_pdf(q, s);
        benchmark::DoNotOptimize(pdf.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    std::size_t pages = 0;
    for (auto at = pdf.find("/Type /Page /"); at != std::string::npos; at = pdf.find("/Type /Page /", at + 1)) ++pages;
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["bytes"] = static_cast<double>(pdf.size());
}
BENCHMARK(BM_BuildQuotePdf)->Arg(1)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
