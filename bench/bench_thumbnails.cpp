// Thumbnails as a file manager makes them: one process of `tavolinex --miniatura IN OUT 256`
// per design, for a folder of 500 designs (DST files of 2,000 to 30,000 stitches in 1 to 6
// colours). The baselines in the same run: `tavolinex --leggi` on the same files, one process
// each (the cost of starting the program and reading the design), and both jobs done by the
// same code linked without the window's libraries (`..._Plain`), which is what the program's
// own start-up costs on top. items_per_second counts designs; the time per thumbnail is the
// reciprocal.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <libdeflate.h>
#include <zlib.h>

#include "designs/ricamo.hpp"
#include "util/png.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kDesigns = 500;

// A DST file: a header of 512 bytes, then 3-byte records; a zigzag fill of about `stitches`
// stitches split into `colours` blocks.
std::string dst_file(int stitches, int colours) {
    std::string s(512, ' ');
    // Records of 9 units along x (first byte 0x04 one way, 0x08 the other) and a step of one
    // unit in y (0x80) after every ten, so each block is a zigzag fill.
    const int per_block = stitches / colours;
    for (int c = 0; c < colours; ++c) {
        if (c > 0) s += std::string("\x00\x00\xC3", 3);
        for (int i = 0; i < per_block; ++i) {
            const bool right = (i / 10) % 2 == 0;
            s += static_cast<char>(right ? 0x04 : 0x08);
            s += '\0';
            s += '\x03';
            if (i % 10 == 9) s += std::string("\x80\x00\x03", 3);
        }
    }
    return s;
}

struct Folder {
    fs::path root;
    std::vector<std::string> designs;
    Folder() {
        std::string tmpl = (fs::temp_directory_path() / "tavolinex-thumbs-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        root = tmpl;
        fs::create_directories(root / "cache");
        for (int i = 0; i < kDesigns; ++i) {
            const fs::path p = root / fmt::format("disegno_{:03}.dst", i);
            std::ofstream(p, std::ios::binary) << dst_file(2000 + (i * 557) % 28000, 1 + i % 6);
            designs.push_back(p.string());
        }
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string picture(int i) const { return (root / "cache" / fmt::format("{}.png", i)).string(); }
    // A file manager writes each thumbnail once, under a new name: the pictures of the last
    // round go first (untimed), so that no round pays for replacing the one before.
    void remove_pictures() const {
        for (int i = 0; i < kDesigns; ++i) ::unlink(picture(i).c_str());
    }
};

Folder& folder() {
    static Folder f;
    return f;
}

// Starts the program with these arguments, output to /dev/null, and waits for it.
int run(const char* exe, std::vector<std::string> args) {
    args.insert(args.begin(), exe);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int err = posix_spawn(&pid, exe, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void thumbnails(benchmark::State& state, const char* exe) {
    Folder& f = folder();
    for (auto _ : state) {
        state.PauseTiming();
        f.remove_pictures();
        state.ResumeTiming();
        for (int i = 0; i < kDesigns; ++i) {
            if (run(exe, {"--miniatura", f.designs[static_cast<std::size_t>(i)], f.picture(i), "256"}) != 0)
                state.SkipWithError("thumbnail failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kDesigns);
}

void reads(benchmark::State& state, const char* exe) {
    Folder& f = folder();
    for (auto _ : state) {
        for (int i = 0; i < kDesigns; ++i)
            if (run(exe, {"--leggi", f.designs[static_cast<std::size_t>(i)]}) != 0)
                state.SkipWithError("--leggi failed");
    }
    state.SetItemsProcessed(state.iterations() * kDesigns);
}

void BM_ThumbnailProcesses(benchmark::State& state) {
    thumbnails(state, TAVOLINEX_EXE);
}
void BM_ThumbnailProcesses_Plain(benchmark::State& state) {
    thumbnails(state, TAVOLINEX_PLAIN_EXE);
}
void BM_ReadProcesses(benchmark::State& state) {
    reads(state, TAVOLINEX_EXE);
}
void BM_ReadProcesses_Plain(benchmark::State& state) {
    reads(state, TAVOLINEX_PLAIN_EXE);
}

// The two jobs taken in turns, design by design, each process timed on its own: on a machine
// whose speed wanders from one second to the next, the ratio of these two sums is steadier
// than the ratio of two benchmarks run a few seconds apart.
void BM_ThumbnailAgainstRead(benchmark::State& state) {
    Folder& f = folder();
    using Clock = std::chrono::steady_clock;
    Clock::duration reading{}, drawing{};
    for (auto _ : state) {
        state.PauseTiming();
        f.remove_pictures();
        state.ResumeTiming();
        for (int i = 0; i < kDesigns; ++i) {
            const std::string& design = f.designs[static_cast<std::size_t>(i)];
            const std::string out = f.picture(i);
            const auto start = Clock::now();
            if (run(TAVOLINEX_EXE, {"--leggi", design}) != 0) state.SkipWithError("--leggi failed");
            const auto read = Clock::now();
            if (run(TAVOLINEX_EXE, {"--miniatura", design, out, "256"}) != 0) state.SkipWithError("thumbnail failed");
            reading += read - start;
            drawing += Clock::now() - read;
        }
    }
    const double designs = static_cast<double>(state.iterations()) * kDesigns;
    state.counters["read_ms"] = std::chrono::duration<double, std::milli>(reading).count() / designs;
    state.counters["thumbnail_ms"] = std::chrono::duration<double, std::milli>(drawing).count() / designs;
    state.counters["thumbnail_per_read"] =
        std::chrono::duration<double>(drawing).count() / std::chrono::duration<double>(reading).count();
}
BENCHMARK(BM_ThumbnailAgainstRead)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_ThumbnailProcesses)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThumbnailProcesses_Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadProcesses)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadProcesses_Plain)->Unit(benchmark::kMillisecond)->UseRealTime();

// The picture's compression alone, for a busy 256-pixel thumbnail (a random walk of 20,000
// stitches in 4 colours): the PNG the program writes, against the same rows deflated at
// zlib's default level. bytes_per_file is the compressed size.
tavolinex::Design busy_design() {
    tavolinex::DesignBuilder b("DST");
    std::uint32_t seed = 12345;
    const auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    int x = 0, y = 0;
    for (int c = 0; c < 4; ++c) {
        if (c > 0) b.colour_change();
        for (int i = 0; i < 5000; ++i) {
            int dx = static_cast<int>(next() >> 16) % 81 - 40, dy = static_cast<int>(next() >> 16) % 81 - 40;
            if (std::abs(x + dx) > 600) dx = -dx;
            if (std::abs(y + dy) > 600) dy = -dy;
            x += dx;
            y += dy;
            b.stitch(dx, dy);
        }
    }
    return b.finish();
}

std::vector<std::uint8_t> busy_picture() {
    return tavolinex::draw_design_picture(busy_design(), 256);
}

// What `--miniatura` does after reading: the picture drawn as palette indices and encoded.
void BM_ThumbnailDrawAndPng(benchmark::State& state) {
    const tavolinex::Design design = busy_design();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto picture = tavolinex::draw_design_indices(design, 256);
        const std::string png = tavolinex::encode_png_indexed(picture->rows, picture->palette, 256, 256);
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes_per_file"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ThumbnailDrawAndPng)->Unit(benchmark::kMicrosecond);

void BM_ThumbnailDrawOnly(benchmark::State& state) {
    const tavolinex::Design design = busy_design();
    for (auto _ : state) {
        const auto picture = tavolinex::draw_design_indices(design, 256);
        benchmark::DoNotOptimize(picture->rows.data());
    }
}
BENCHMARK(BM_ThumbnailDrawOnly)->Unit(benchmark::kMicrosecond);

void BM_ThumbnailPng(benchmark::State& state) {
    const auto picture = busy_picture();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string png = tavolinex::encode_png_rgba(picture, 256, 256);
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes_per_file"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ThumbnailPng)->Unit(benchmark::kMicrosecond);

void BM_ThumbnailPng_DefaultLevel(benchmark::State& state) {
    const auto picture = busy_picture();
    std::string raw;
    for (int y = 0; y < 256; ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(picture.data()) + y * 1024, 1024);
    }
    std::string packed(compressBound(static_cast<uLong>(raw.size())), '\0');
    uLongf size = 0;
    for (auto _ : state) {
        size = packed.size();
        compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION);
        benchmark::DoNotOptimize(packed.data());
    }
    state.counters["bytes_per_file"] = static_cast<double>(size);
}
BENCHMARK(BM_ThumbnailPng_DefaultLevel)->Unit(benchmark::kMicrosecond);

// The picture's palette rows compressed three ways: the program's own run-and-row-above
// coder (as encode_png_indexed does), libdeflate's fastest level, zlib's default level. Both on
// the busy picture above and on a mostly empty one (a fill of 9 by 55 mm, as a file manager
// mostly meets), each with a fresh compressor, as a thumbnail process has.
std::string palette_rows(const tavolinex::Design& design) {
    const auto picture = tavolinex::draw_design_indices(design, 256);
    return {picture->rows.begin(), picture->rows.end()};
}

tavolinex::Design sparse_design() {
    tavolinex::DesignBuilder b("DST");
    for (int i = 0; i < 5500; ++i) b.stitch(i % 20 < 10 ? 9 : -9, i % 10 == 9 ? 1 : 0);
    return b.finish();
}

enum class Coder { Own, Libdeflate1, ZlibDefault };

void compress_rows(benchmark::State& state, const tavolinex::Design& design, Coder coder) {
    const std::string rows = palette_rows(design);
    const std::array<std::uint8_t, 4> colours[] = {{0, 0, 0, 0}, {1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255},
                                                   {10, 11, 12, 255}};
    std::size_t bytes = 0;
    for (auto _ : state) {
        if (coder == Coder::Own) {
            const std::string png = tavolinex::encode_png_indexed(
                {reinterpret_cast<const std::uint8_t*>(rows.data()), rows.size()}, colours, 256, 256);
            bytes = png.size();
            benchmark::DoNotOptimize(png.data());
        } else if (coder == Coder::Libdeflate1) {
            libdeflate_compressor* c = libdeflate_alloc_compressor(1);
            std::string packed(libdeflate_zlib_compress_bound(c, rows.size()), '\0');
            bytes = libdeflate_zlib_compress(c, rows.data(), rows.size(), packed.data(), packed.size());
            libdeflate_free_compressor(c);
            benchmark::DoNotOptimize(packed.data());
        } else {
            std::string packed(compressBound(static_cast<uLong>(rows.size())), '\0');
            uLongf size = packed.size();
            compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
                      static_cast<uLong>(rows.size()), Z_DEFAULT_COMPRESSION);
            bytes = size;
            benchmark::DoNotOptimize(packed.data());
        }
    }
    state.counters["bytes_per_file"] = static_cast<double>(bytes);
}

void BM_PaletteRows_Busy_Own(benchmark::State& s) { compress_rows(s, busy_design(), Coder::Own); }
void BM_PaletteRows_Busy_Libdeflate1(benchmark::State& s) { compress_rows(s, busy_design(), Coder::Libdeflate1); }
void BM_PaletteRows_Busy_ZlibDefault(benchmark::State& s) { compress_rows(s, busy_design(), Coder::ZlibDefault); }
void BM_PaletteRows_Sparse_Own(benchmark::State& s) { compress_rows(s, sparse_design(), Coder::Own); }
void BM_PaletteRows_Sparse_Libdeflate1(benchmark::State& s) { compress_rows(s, sparse_design(), Coder::Libdeflate1); }
void BM_PaletteRows_Sparse_ZlibDefault(benchmark::State& s) { compress_rows(s, sparse_design(), Coder::ZlibDefault); }
BENCHMARK(BM_PaletteRows_Busy_Own)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaletteRows_Busy_Libdeflate1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaletteRows_Busy_ZlibDefault)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaletteRows_Sparse_Own)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaletteRows_Sparse_Libdeflate1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaletteRows_Sparse_ZlibDefault)->Unit(benchmark::kMicrosecond);

}  // namespace
