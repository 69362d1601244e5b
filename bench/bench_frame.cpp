// One frame of the quote screen (ImGui without a renderer: NewFrame, the whole shell, Render)
// for quotes of 1, 10 and 100 lines whose designs have 100 000 stitches each. Only the cards
// in view are built and painted, so the frame should cost about the same for 10 and for 100
// lines: the run ends with the ratios against the smaller quotes.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <imgui.h>

#include "production/produzione.hpp"
#include "storage/archivio.hpp"
#include "ui/commands/recovery.hpp"
#include "ui/commands/start.hpp"
#include "ui/gui/shell.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/screens/shell.hpp"
#include "ui/sfoglia/sfoglia.hpp"
#include "ui/state/app_state.hpp"
#include "util/dates.hpp"

namespace {

using namespace tavolinex;
namespace fs = std::filesystem;

// A fill of `stitches` stitches in four colour blocks, each a rectangle sewn in rows back and
// forth (3 mm stitches, rows 0.4 mm apart) with a jump to the next block: how a logo's filled
// areas look to the reader.
Design fill_design(std::uint32_t stitches, int seed) {
    DesignBuilder b("DST");
    constexpr int kBlocks = 4;
    const std::uint32_t per_block = stitches / kBlocks;
    for (int block = 0; block < kBlocks; ++block) {
        if (block > 0) {
            b.colour_change();
            b.jump(60 + seed % 7, -b.y() + 15 * block);
        }
        const int row_len = 180 + 40 * block + seed % 13;  // 0.1 mm units
        const int per_row = row_len / 30;
        bool right = true;
        for (std::uint32_t done = 0; done < per_block;) {
            for (int i = 0; i < per_row && done < per_block; ++i, ++done) b.stitch(right ? 30 : -30, (i % 2) ? 1 : -1);
            if (done < per_block) {
                b.stitch(0, 4);
                ++done;
            }
            right = !right;
        }
    }
    return b.finish();
}

// A temporary program folder for the data store, removed at the end of the run.
struct TempProgramFolder {
    fs::path path;
    TempProgramFolder() {
        std::string tmpl = (fs::temp_directory_path() / "tavolinex-bench-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) std::abort();
        path = tmpl;
    }
    ~TempProgramFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

TempProgramFolder& program_folder_for_bench() {
    static TempProgramFolder folder;
    return folder;
}

// The quote screen with `lines` lines, each with a design of its own already in the cache.
AppState quote_state(int lines) {
    AppState s = create_app_state(load_data_store(program_folder_for_bench().path / "prog"));
    s.store.settings.usa_scambio = false;  // no folder scans in the timing
    for (int i = 0; i < lines; ++i) {
        auto design = std::make_shared<const Design>(fill_design(100000, i));
        const std::string file = "/negozio/ricami/logo_" + std::to_string(i) + ".dst";
        Riga r = line_from_design(s.open_quote.listino, *design, file, "logo " + std::to_string(i));
        r.quantita = 24;
        r.supplementi = {"Cappello"};
        s.open_quote.righe.push_back(std::move(r));
        s.preview_cache[file] = std::move(design);
    }
    s.screen = Screen::Quote;
    return s;
}

void BM_QuoteScreenFrame(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    AppState s = quote_state(lines);

    ImGuiContext* ctx = ImGui::CreateContext();
    gui::setup_style();
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    // As the window's OpenGL 3 renderer declares it: a 100k-stitch picture needs more than 64k
    // vertices in its card's draw list.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    io.DisplaySize = ImVec2(1440.f, 920.f);
    io.DeltaTime = 1.f / 60.f;
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    const gui::Services services{};
    std::vector<std::string> dropped;
    const auto frame = [&] {
        ImGui::NewFrame();
        gui::draw_frame(s, dropped, services);
        ImGui::Render();
    };
    for (int i = 0; i < 3; ++i) frame();  // the cards' heights are learnt on the first frame

    std::int64_t vertices = 0;
    for (auto _ : state) {
        frame();
        vertices = ImGui::GetDrawData()->TotalVtxCount;
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["lines"] = lines;
    state.counters["vertices"] = static_cast<double>(vertices);
    ImGui::DestroyContext(ctx);
}
BENCHMARK(BM_QuoteScreenFrame)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// A headless ImGui context with the program's fonts and style, for one benchmark.
struct Headless {
    ImGuiContext* ctx = ImGui::CreateContext();
    Headless() {
        gui::setup_style();
        ImGuiIO& io = ImGui::GetIO();
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        io.DisplaySize = ImVec2(1440.f, 920.f);
        io.DeltaTime = 1.f / 60.f;
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    }
    ~Headless() { ImGui::DestroyContext(ctx); }
    void frame(AppState& s, const gui::Services& services) {
        std::vector<std::string> dropped;
        ImGui::NewFrame();
        gui::draw_frame(s, dropped, services);
        ImGui::Render();
    }
};

// The same 100-line quote with unsaved work, in the worst case for the recovery file: every
// frame changes the quote and comes after the delay, so every frame hands a copy to the writer.
// Against BM_QuoteScreenFrame/100 it shows what the frame pays for the recovery file: the disk
// work runs on the writer's thread.
void BM_QuoteScreenFrameWritingRecovery(benchmark::State& state) {
    AppState s = quote_state(100);
    auto now = Clock::now();
    s.clock = [&now] { return now; };
    s.recovery.file = program_folder_for_bench().path / "ripristino_bench.json";
    Headless ui;
    const gui::Services services{};
    std::uint32_t n = 0;
    const auto frame = [&] {
        s.open_quote.righe[0].quantita = 24 + (++n % 50);
        now += std::chrono::seconds(3);
        ui.frame(s, services);
    };
    for (int i = 0; i < 3; ++i) frame();
    for (auto _ : state) frame();
    if (s.recovery.writer) s.recovery.writer->wait();
}
BENCHMARK(BM_QuoteScreenFrameWritingRecovery)->Unit(benchmark::kMicrosecond);

// What the writer's thread does for that quote: the file's text, then the safe write (hidden
// temporary, flush, rename, flush of the folder).
void BM_RecoveryFileWrite(benchmark::State& state) {
    AppState s = quote_state(100);
    s.open_quote.oggetto = "modificato";
    const auto content = unsaved_content(s);
    RecoveryWriter writer;
    const fs::path file = program_folder_for_bench().path / "ripristino_scrittura.json";
    for (auto _ : state) {
        writer.write(file, *content, "2027-01-02T10:15:30");
        writer.wait();
    }
}
BENCHMARK(BM_RecoveryFileWrite)->Unit(benchmark::kMicrosecond);

// The archive screen with 10,000 quotes in memory (the filter runs every frame).
void BM_ArchiveScreenFrame(benchmark::State& state) {
    AppState s = create_app_state(load_data_store(program_folder_for_bench().path / "archivio"));
    s.store.settings.usa_scambio = false;
    for (int i = 0; i < 10000; ++i) {
        Preventivo q = new_quote(s.store.settings.listino, "2026-01-01");
        q.numero = "P" + std::to_string(10000 + i);
        q.data = "2026-" + std::to_string(10 + i % 3) + "-" + std::to_string(10 + i % 18);
        q.cliente.nome = "Cliente " + std::to_string(i % 300);
        q.oggetto = "Polo con logo sul petto e scritta sul dorso, ordine numero " + std::to_string(i);
        q.totale = 100.0 + i;
        s.store.quotes.push_back(std::move(q));
    }
    s.screen = Screen::Archive;
    Headless ui;
    const gui::Services services{};
    for (int i = 0; i < 3; ++i) ui.frame(s, services);
    for (auto _ : state) ui.frame(s, services);
}
BENCHMARK(BM_ArchiveScreenFrame)->Unit(benchmark::kMicrosecond);

// The production tab with 500 open jobs on 4 machines: the job list (only its visible rows
// are built), the plan of every machine and the week's bars, every frame.
void BM_ProductionScreenFrame(benchmark::State& state) {
    AppState s = create_app_state(load_data_store(program_folder_for_bench().path / "produzione"));
    s.store.settings.usa_scambio = false;
    const std::string today = today_iso();
    for (std::uint64_t m = 1; m <= 4; ++m)
        s.production.store.current.macchine.push_back(
            Macchina{.id = m, .nome = "Macchina " + std::to_string(m), .teste = static_cast<std::uint32_t>(m * 2 - 1)});
    for (int i = 0; i < 500; ++i) {
        Preventivo q = new_quote(s.store.settings.listino, today);
        q.numero = "P" + std::to_string(10000 + i);
        q.stato = QuoteState::Accettato;
        q.cliente.nome = "Cliente " + std::to_string(i % 300);
        for (int k = 0; k < 2; ++k) {
            Riga r;
            r.punti = 6000 + 500 * (i % 20);
            r.colori = 2 + i % 6;
            r.quantita = 10 + i % 90;
            r.posizioni = 1 + k;
            q.righe.push_back(r);
        }
        s.production.store.current.lavori.push_back(Lavoro{q.numero, iso_plus_days(today, i % 40),
                                                           i % 7 == 0 ? JobState::InMacchina : JobState::DaFare,
                                                           static_cast<std::uint64_t>(1 + i % 4), ""});
        s.store.quotes.push_back(std::move(q));
    }
    s.screen = Screen::Production;
    s.production.last_check = Clock::now() + std::chrono::hours(1);  // no look at the disk while timed
    Headless ui;
    const gui::Services services{};
    for (int i = 0; i < 3; ++i) ui.frame(s, services);
    for (auto _ : state) ui.frame(s, services);
}
BENCHMARK(BM_ProductionScreenFrame)->Unit(benchmark::kMicrosecond);

// The design browser on a folder of 500 designs: a frame while the worker is drawing the
// thumbnails, against a frame once they have all arrived (range 1: worker running).
fs::path designs_folder() {
    static const fs::path folder = [] {
        const fs::path f = program_folder_for_bench().path / "ricami";
        fs::create_directories(f);
        for (int i = 0; i < 500; ++i) {
            std::string dst(512, ' ');
            for (int k = 0; k < 4000; ++k) dst += std::string{char(k % 2 ? 0x05 : 0x06), char(0x40), char(0x03)};
            std::FILE* out = std::fopen((f / ("logo_" + std::to_string(1000 + i) + ".dst")).c_str(), "wb");
            if (out == nullptr) std::abort();
            std::fwrite(dst.data(), 1, dst.size(), out);
            std::fclose(out);
        }
        return f;
    }();
    return folder;
}

void BM_BrowserFrame(benchmark::State& state) {
    const bool while_drawing = state.range(0) == 1;
    AppState s = create_app_state(load_data_store(program_folder_for_bench().path / "sfoglia"));
    s.store.settings.usa_scambio = false;
    s.browser_folder = designs_folder().string();
    Headless ui;
    std::uint64_t next_texture = 1;
    const gui::Services services{[&](const RgbaImage&) -> std::optional<std::uint64_t> { return next_texture++; },
                                 [](std::uint64_t) {}};
    const auto all_ready = [&] {
        for (const auto& [path, slot] : s.browser->state.previews)
            if (std::holds_alternative<PreviewPending>(slot)) return false;
        return true;
    };
    open_browser(s, LineTarget{});
    if (!while_drawing)
        while (!all_ready()) ui.frame(s, services);
    for (auto _ : state) {
        if (while_drawing && all_ready()) {
            state.PauseTiming();
            refresh_folder(s.browser->state);  // a new listing: the worker starts again
            state.ResumeTiming();
        }
        ui.frame(s, services);
    }
    state.counters["browser"] = while_drawing ? 1 : 0;
    close_browser(s);
}
BENCHMARK(BM_BrowserFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Prints the usual table and keeps each run's CPU time per frame for the ratios (CPU time: the
// machine running the benchmark may be busy with other work).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
                if (const auto lines = r.counters.find("lines"); lines != r.counters.end())
                    per_frame[static_cast<int>(lines->second)] = r.GetAdjustedCPUTime();
                if (r.benchmark_name().starts_with("BM_ArchiveScreenFrame")) archive_frame = r.GetAdjustedCPUTime();
                if (r.benchmark_name().starts_with("BM_ProductionScreenFrame"))
                    production_frame = r.GetAdjustedCPUTime();
                if (const auto browser = r.counters.find("browser"); browser != r.counters.end())
                    browser_frame[static_cast<int>(browser->second)] = r.GetAdjustedRealTime();
            }
    }
    std::map<int, double> per_frame;
    std::map<int, double> browser_frame;  // 0: thumbnails ready, 1: worker drawing
    double archive_frame = 0, production_frame = 0;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto& t = reporter.per_frame;
    if (t.contains(1) && t.contains(10))
        std::printf("frame with 10 lines / frame with 1 line: %.2fx\n", t.at(10) / t.at(1));
    if (t.contains(10) && t.contains(100))
        std::printf(
            "frame with 100 lines / frame with 10 lines: %.2fx (the cost should follow the visible "
            "cards: at most 1.5x)\n",
            t.at(100) / t.at(10));
    const auto& b = reporter.browser_frame;
    if (b.contains(0) && b.contains(1))
        std::printf("browser frame while the worker draws / idle browser frame: %.2fx (at most 1.5x)\n",
                    b.at(1) / b.at(0));
    if (reporter.archive_frame > 0 && reporter.production_frame > 0)
        std::printf("production frame with 500 jobs on 4 machines / archive frame with 10,000 quotes: %.2fx\n",
                    reporter.production_frame / reporter.archive_frame);
    return 0;
}
