// The shop's logo on a document, as each document pays for it: logo_ditta.png read and
// decoded, made a PDF picture (its rows predicted and packed) and drawn, against the same
// one-line quote without a logo in the same run. The logo is a worst case: 600 x 300 pixels of
// grainy shades with a soft transparent edge, as a scaled photograph would be. The picked
// picture's own reading (a 12-million-pixel photograph decoded and scaled) is measured too,
// as the shop waits for it once when choosing the logo.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "logo/shop_logo.hpp"
#include "pdf/documento.hpp"
#include "pdf/pdf.hpp"
#include "util/png.hpp"

namespace {

using namespace tavolinex;

// Shades with a photograph's grain (a few levels of noise on every channel).
std::vector<std::uint8_t> shades(int w, int h) {
    std::vector<std::uint8_t> rgba;
    rgba.reserve(static_cast<std::size_t>(w) * h * 4);
    std::uint32_t seed = 12345;
    const auto grain = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>(seed >> 29);  // 0 ... 7
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            rgba.push_back(static_cast<std::uint8_t>(x * 240 / w + grain()));
            rgba.push_back(static_cast<std::uint8_t>(y * 240 / h + grain()));
            rgba.push_back(static_cast<std::uint8_t>((x * 7 + y * 3) % 240 + grain()));
            rgba.push_back(static_cast<std::uint8_t>(x < 40 ? x * 6 : 255));
        }
    return rgba;
}

struct Folder {
    std::filesystem::path path;
    Folder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tavolinex-bench-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) std::abort();
        path = tmpl;
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

Preventivo one_line() {
    Preventivo q;
    q.numero = "P001";
    q.data = "2025-03-07";
    q.cliente.nome = "Pizzeria Da Gino";
    Riga r;
    r.nome = "Logo petto";
    r.punti = 8000;
    r.colori = 4;
    r.quantita = 30;
    q.righe = {r};
    return q;
}

Impostazioni with_header() {
    Impostazioni s;
    s.ditta = {"Ricami Bianchi di Anna Bianchi", "Via Verdi 3\n20121 Milano (MI)", "Ricami Bianchi - P.IVA 00159560366"};
    return s;
}

void BM_QuotePdfWithoutLogo(benchmark::State& state) {
    const Preventivo q = one_line();
    const Impostazioni s = with_header();
    for (auto _ : state) benchmark::DoNotOptimize(build_quote_pdf(q, s));
}
BENCHMARK(BM_QuotePdfWithoutLogo)->Unit(benchmark::kMicrosecond);

void BM_QuotePdfWithLogo(benchmark::State& state) {
    const Folder data;
    const RgbaImage logo{600, 300, shades(600, 300)};
    if (!store_shop_logo(data.path, logo)) std::abort();
    const Preventivo q = one_line();
    const Impostazioni s = with_header();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto kept = read_shop_logo(data.path);
        auto image = make_pdf_image((*kept)->pixels, (*kept)->width, (*kept)->height);
        const std::string pdf = build_quote_pdf(q, s, std::make_shared<const PdfImage>(std::move(*image)));
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(data.path / "logo_ditta.png"));
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_QuotePdfWithLogo)->Unit(benchmark::kMicrosecond);

void BM_PickAPhotograph(benchmark::State& state) {
    const Folder folder;
    const std::string png = encode_png_rgba_small(shades(4000, 3000), 4000, 3000);
    const std::filesystem::path file = folder.path / "foto.png";
    {
        FILE* f = std::fopen(file.c_str(), "wb");
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
    }
    for (auto _ : state) benchmark::DoNotOptimize(read_logo_picture(file));
}
BENCHMARK(BM_PickAPhotograph)->Unit(benchmark::kMillisecond);

}  // namespace
