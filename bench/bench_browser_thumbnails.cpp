// The design browser on a folder of 500 designs (seven formats, 8.5 M stitches in all, shaped
// like real ones): from opening the folder until every thumbnail is ready, as the window sees
// it (the texture maker only counts the pictures, it uploads nothing). The baseline in the same
// run is what `--leggi` does for the same files, in the same process: read each design and
// write its line. Compare BM_BrowserAllThumbnails with BM_ReadLikeLeggi.

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "designs/ricamo.hpp"
#include "realistic_designs.hpp"
#include "ui/sfoglia/sfoglia.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kDesigns = 500;

struct Folder {
    fs::path root;
    std::vector<std::string> designs;
    std::uint64_t stitches = 0;
    Folder() {
        std::string tmpl = (fs::temp_directory_path() / "tavolinex-browser-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        root = tmpl;
        fs::create_directories(root / "ricami");
        fs::create_directories(root / "dati");
        const auto& formats = realistic::formats();
        for (int i = 0; i < kDesigns; ++i) {
            const auto& format = formats[static_cast<std::size_t>(i) % formats.size()];
            const std::uint32_t n = 2000 + static_cast<std::uint32_t>(i * 557) % 30000;
            const auto bytes = format.encode(realistic::realistic_script(n, 100u + static_cast<std::uint32_t>(i)));
            const fs::path p = root / "ricami" / fmt::format("disegno_{:03}.{}", i, format.ext);
            std::ofstream(p, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            designs.push_back(p.string());
            stitches += n;
        }
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Folder& folder() {
    static Folder f;
    return f;
}

void BM_BrowserAllThumbnails(benchmark::State& state) {
    Folder& f = folder();
    std::size_t kept = 0;
    for (auto _ : state) {
        std::mutex m;
        std::condition_variable woken;
        tavolinex::Sfoglia b = tavolinex::open_file_browser(f.root / "ricami", f.root / "dati", std::nullopt,
                                                                f.root, [&] { woken.notify_one(); });
        std::size_t ready = 0;
        while (ready < static_cast<std::size_t>(kDesigns)) {
            ready += tavolinex::poll_previews(b, [](const tavolinex::DesignPreview&, const std::string&) {
                return std::uint64_t{1};
            });
            std::unique_lock lock(m);
            woken.wait_for(lock, std::chrono::milliseconds(1));
        }
        kept = 0;
        for (const auto& [path, slot] : b.previews)
            if (const auto* p = std::get_if<tavolinex::PreviewReady>(&slot)) kept += p->preview.image.capacity();
    }
    state.SetItemsProcessed(state.iterations() * kDesigns);
    state.counters["stitches"] = static_cast<double>(f.stitches);
    state.counters["picture_bytes_kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_BrowserAllThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadLikeLeggi(benchmark::State& state) {
    Folder& f = folder();
    std::vector<std::string> args = {"tavolinex", "--leggi"};
    args.insert(args.end(), f.designs.begin(), f.designs.end());
    for (auto _ : state) {
        std::ostringstream out;
        if (tavolinex::run_command_line(args, out) != 0) state.SkipWithError("--leggi failed");
        benchmark::DoNotOptimize(out.str());
    }
    state.SetItemsProcessed(state.iterations() * kDesigns);
}
BENCHMARK(BM_ReadLikeLeggi)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
