// Building the quote document for quotes of 1, 20 and 200 lines, each line with a name,
// threads from the colour sheet, supplements, garments and spread digitizing, so that every
// row carries several detail lines to wrap. items_per_second counts lines; pages and bytes
// report the size of the document.
// The approval sheet of a quote with three designs of 100,000 stitches each (filled areas
// in 8 colours), against reading those designs' thread usage alone and the quote document
// of the same three lines, in the same run.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "designs/consumo.hpp"
#include "pdf/approvazione.hpp"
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

// Fill stitches in rows 0.4 mm apart, about 3 mm long, in 8 colour blocks with a jump to each
// new area: the shape of a dense logo of about 100 x 80 mm.
Design filled_design(int seed) {
    DesignBuilder b("DST");
    constexpr int kStitches = 100'000, kBlocks = 8;
    int x = 0, y = 0;
    for (int k = 0; k < kBlocks; ++k) {
        if (k > 0) b.colour_change();
        b.jump(-x + (k % 4) * 60, -y + (k / 4) * 400);
        x = (k % 4) * 60;
        y = (k / 4) * 400;
        for (int i = 0; i < kStitches / kBlocks; ++i) {
            const int row = i / 33;
            const int dx = (row % 2 ? -30 : 30) + (i + seed) % 3 - 1;
            const int dy = i % 33 == 32 ? 4 : 0;
            b.stitch(dx, dy);
            x += dx;
            y += dy;
        }
    }
    Design d = b.finish();
    for (int k = 0; k < kBlocks; ++k)
        d.threads.push_back({"Colore " + std::to_string(k + 1),
                             "Madeira Polyneon",
                             {static_cast<std::uint8_t>(30 * k), 90, static_cast<std::uint8_t>(200 - 20 * k)}});
    return d;
}

struct SheetInput {
    Preventivo quote = quote_of(3);
    std::vector<Design> designs;
    std::vector<const Design*> pointers;
    SheetInput() {
        for (int i = 0; i < 3; ++i) designs.push_back(filled_design(i));
        for (const auto& d : designs) pointers.push_back(&d);
    }
};
const SheetInput& sheet_input() {
    static const SheetInput input;
    return input;
}

void BM_ApprovalSheetThreeDesigns(benchmark::State& state) {
    const SheetInput& in = sheet_input();
    const Impostazioni s;
    std::string pdf;
    for (auto _ : state) {
        pdf = build_approval_pdf(in.quote, s, in.pointers);
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["bytes"] = static_cast<double>(pdf.size());
    state.counters["stitches"] = 3.0 * in.designs[0].stitches;
}
BENCHMARK(BM_ApprovalSheetThreeDesigns)->Unit(benchmark::kMillisecond);

// Baselines: the thread usage of the same designs, and the quote document of the same lines.
void BM_ThreadUsageThreeDesigns(benchmark::State& state) {
    const SheetInput& in = sheet_input();
    for (auto _ : state)
        for (const auto& d : in.designs) benchmark::DoNotOptimize(thread_usage(d).total.top_mm);
}
BENCHMARK(BM_ThreadUsageThreeDesigns)->Unit(benchmark::kMillisecond);

void BM_QuotePdfThreeLines(benchmark::State& state) {
    const SheetInput& in = sheet_input();
    const Impostazioni s;
    for (auto _ : state) benchmark::DoNotOptimize(build_quote_pdf(in.quote, s).size());
}
BENCHMARK(BM_QuotePdfThreeLines)->Unit(benchmark::kMillisecond);

}  // namespace
