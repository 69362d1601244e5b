// Pricing quotes of 0, 1, 50 and 500 lines against a large price list (50 bands, 20
// supplements, 20 flat prices), as the editor does every frame. items_per_second counts
// lines; allocs_per_call counts operator new calls inside compute_quote and should stay
// at 1 (the list of line results) or 0 for an empty quote.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "costing/calcolo.hpp"

namespace {
std::size_t g_allocations = 0;  // benchmarks run on one thread
}  // namespace

// Counting replacements for the global allocation functions of this binary only; the other
// forms (arrays, nothrow) forward to these in the standard library.
void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Out of line, so that GCC does not see a pointer from new reach free() and call it mismatched.
[[gnu::noinline]] static void release(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}

namespace {

using namespace tavolinex;

Listino big_listino() {
    Listino l;
    l.sconti.clear();
    for (std::uint32_t i = 0; i < 50; ++i) l.sconti.push_back({i * 10, 0.5 * i});
    l.supplementi.clear();
    l.forfait.clear();
    for (int i = 0; i < 20; ++i) {
        l.supplementi.push_back({"Supplemento di posizione " + std::to_string(i), 0.25 * i});
        l.forfait.push_back({"Puntatura forfettaria " + std::to_string(i), 15.0 + i});
    }
    return l;
}

std::vector<Riga> lines_for(std::int64_t n) {
    std::vector<Riga> lines;
    for (std::int64_t i = 0; i < n; ++i) {
        Riga r;
        r.nome = "Ricamo " + std::to_string(i + 1);
        r.punti = static_cast<std::uint32_t>(2000 + (i * 733) % 30000);
        r.colori = static_cast<std::uint32_t>(1 + i % 9);
        r.quantita = static_cast<std::uint32_t>(1 + (i * 37) % 600);
        r.posizioni = static_cast<std::uint32_t>(1 + i % 3);
        // Two or three supplements per line, some near the end of the list.
        for (std::int64_t k = 0; k < 2 + i % 2; ++k) {
            r.supplementi.push_back("Supplemento di posizione " + std::to_string((i * 7 + k * 6) % 20));
        }
        r.punt_modo = static_cast<DigitizingMode>(i % 4);
        r.punt_forfait = "Puntatura forfettaria " + std::to_string((i * 3) % 21);  // 20 matches no item
        r.punt_manuale = 40;
        r.n_modifiche = static_cast<std::uint32_t>(i % 3);
        r.punt_terzi = i % 5 == 0 ? 25 : 0;
        r.capi_forniti = i % 2 == 0;
        r.prezzo_capo = 6.5;
        r.costo_capo = 4.2;
        lines.push_back(std::move(r));
    }
    return lines;
}

void BM_ComputeQuote(benchmark::State& state) {
    const Listino listino = big_listino();
    const std::vector<Riga> lines = lines_for(state.range(0));
    const std::size_t before = g_allocations;
    for (auto _ : state) {
        QuoteCost q = compute_quote(lines, listino, 15.0);
        benchmark::DoNotOptimize(q);
    }
    const std::size_t allocations = g_allocations - before;
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["allocs_per_call"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    if (state.range(0) > 0) {
        state.counters["time_per_line"] =
            benchmark::Counter(static_cast<double>(state.range(0)),
                               benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
}
BENCHMARK(BM_ComputeQuote)->Arg(0)->Arg(1)->Arg(50)->Arg(500);

}  // namespace
