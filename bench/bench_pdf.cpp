// Building the quote document for quotes of 1, 20 and 200 lines, each line with a name,
// threads from the colour sheet, supplements, garments and spread digitizing, so that every
// row carries several detail lines to wrap. items_per_second counts lines; pages and bytes
// report the size of the document.
// The approval sheet of a quote with three designs of 100,000 stitches each (filled areas
// in 8 colours), against reading the same designs from their DST files (what the program does
// before it can build the sheet) and decoding them from memory, their thread usage alone and
// the quote document of the same three lines, in the same run. The sheet's goal is
// BM_ApprovalSheetThreeDesigns within 2.5x of BM_ReadThreeDesigns.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cstdint>
#include <string>
#include <vector>

#include "designs/consumo.hpp"
#include "designs/ricamo.hpp"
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

// One Tajima record: each axis as a sum of +-1, 3, 9, 27 and 81 (balanced ternary).
void append_dst_record(std::vector<std::uint8_t>& out, int dx, int dy, std::uint8_t type) {
    struct Bit {
        int weight;
        int byte;
        int plus_x, minus_x, plus_y, minus_y;
    };
    static constexpr Bit kBits[] = {{1, 0, 0x01, 0x02, 0x40, 0x80}, {3, 1, 0x01, 0x02, 0x40, 0x80},
                                    {9, 0, 0x04, 0x08, 0x10, 0x20}, {27, 1, 0x04, 0x08, 0x10, 0x20},
                                    {81, 2, 0x04, 0x08, 0x10, 0x20}};
    std::uint8_t b[3] = {0, 0, type};
    const auto put = [&](int v, bool is_y) {
        for (const Bit& bit : kBits) {
            int digit = ((v % 3) + 3) % 3;
            if (digit == 2) digit = -1;
            v = (v - digit) / 3;
            if (digit > 0) b[bit.byte] |= static_cast<std::uint8_t>(is_y ? bit.plus_y : bit.plus_x);
            if (digit < 0) b[bit.byte] |= static_cast<std::uint8_t>(is_y ? bit.minus_y : bit.minus_x);
        }
    };
    put(dx, false);
    put(-dy, true);  // the file's y grows upwards
    out.insert(out.end(), b, b + 3);
}

// Fill stitches in rows 0.4 mm apart, about 3 mm long, in 8 colour blocks with a jump to each
// new area: the shape of a dense logo of about 100 x 80 mm.
Design filled_design(int seed, std::vector<std::uint8_t>& dst) {
    DesignBuilder b("DST");
    constexpr int kStitches = 100'000, kBlocks = 8;
    dst.assign(512, ' ');
    int x = 0, y = 0;
    for (int k = 0; k < kBlocks; ++k) {
        if (k > 0) {
            b.colour_change();
            append_dst_record(dst, 0, 0, 0xC3);
        }
        // A jump can go 12.1 mm at most per record: long ones take several.
        int jx = -x + (k % 4) * 60, jy = -y + (k / 4) * 400;
        b.jump(jx, jy);
        while (jx != 0 || jy != 0) {
            const int sx = std::clamp(jx, -121, 121), sy = std::clamp(jy, -121, 121);
            append_dst_record(dst, sx, sy, 0x83);
            jx -= sx;
            jy -= sy;
        }
        x = (k % 4) * 60;
        y = (k / 4) * 400;
        for (int i = 0; i < kStitches / kBlocks; ++i) {
            const int row = i / 33;
            const int dx = (row % 2 ? -30 : 30) + (i + seed) % 3 - 1;
            const int dy = i % 33 == 32 ? 4 : 0;
            b.stitch(dx, dy);
            append_dst_record(dst, dx, dy, 0x03);
            x += dx;
            y += dy;
        }
    }
    append_dst_record(dst, 0, 0, 0xF3);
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
    std::vector<std::vector<std::uint8_t>> files;  // the same designs as DST bytes
    std::vector<std::filesystem::path> paths;       // and as files, for read_design
    std::filesystem::path folder;
    std::vector<const Design*> pointers;
    SheetInput() {
        files.resize(3);
        for (int i = 0; i < 3; ++i) designs.push_back(filled_design(i, files[static_cast<std::size_t>(i)]));
        for (const auto& d : designs) pointers.push_back(&d);
        folder = std::filesystem::temp_directory_path() / ("tavolinex_bench_sheet_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        for (std::size_t i = 0; i < files.size(); ++i) {
            paths.push_back(folder / ("logo" + std::to_string(i + 1) + ".dst"));
            std::ofstream(paths.back(), std::ios::binary)
                .write(reinterpret_cast<const char*>(files[i].data()), static_cast<std::streamsize>(files[i].size()));
        }
    }
    ~SheetInput() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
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

// Baselines: reading the same designs from their files (as the program does before it
// builds the sheet) and decoding them from memory, their thread usage, and the quote document of the
// same lines.
void BM_ReadThreeDesigns(benchmark::State& state) {
    const SheetInput& in = sheet_input();
    for (auto _ : state)
        for (std::size_t i = 0; i < in.paths.size(); ++i) {
            auto d = read_design(in.paths[i]);
            if (!d || d->stitches != in.designs[i].stitches) state.SkipWithError("bad read");
            benchmark::DoNotOptimize(d);
        }
}
BENCHMARK(BM_ReadThreeDesigns)->Unit(benchmark::kMillisecond);

// The decoding alone, from bytes already in memory: the strictest baseline.
void BM_DecodeThreeDesigns(benchmark::State& state) {
    const SheetInput& in = sheet_input();
    for (auto _ : state)
        for (std::size_t i = 0; i < in.files.size(); ++i) {
            auto d = decode_design(Bytes(in.files[i].data(), in.files[i].size()), "dst");
            if (!d || d->stitches != in.designs[i].stitches) state.SkipWithError("bad read");
            benchmark::DoNotOptimize(d);
        }
}
BENCHMARK(BM_DecodeThreeDesigns)->Unit(benchmark::kMillisecond);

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
