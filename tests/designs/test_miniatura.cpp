// `tavolinex --miniatura INPUT OUTPUT SIZE`: PNG thumbnails of designs for file managers,
// checked by decoding the files back, and its refusals run through the real executable.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <stb/stb_image.h>

#include "designs/miniatura.hpp"
#include "designs/ricamo.hpp"
#include "support/temp_dir.hpp"
#include "ui/ui_support.hpp"
#include "util/files.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Four bytes per pixel, row after row: the size is width * height * 4, and the alpha of pixel n is
// at index 4n + 3.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

// The PNG decoded as RGBA, or nothing when it is not a PNG file.
std::optional<Picture> decode_png(const std::string& bytes) {
    // stb_image reads other formats too, so without this check a JPEG or BMP under a .png name
    // would pass.
    if (!bytes.starts_with("\x89PNG\r\n\x1a\n")) return std::nullopt;
    Picture p;
    // stb_image stores the channel count of the file here, even though 4 channels are requested
    // for the pixels. The check below therefore turns down a PNG without its own alpha channel.
    int channels = 0;
    // stbi_image_free is the deleter, so the buffer is released on both ways out. A failed decode
    // gives null, for which unique_ptr calls no deleter.
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &p.width,
                              &p.height, &channels, 4),
        stbi_image_free);
    if (!pixels || channels != 4) return std::nullopt;
    // The cast comes first so that the product is computed in size_t; a side of 1024 gives
    // 4,194,304 bytes.
    p.rgba.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(p.width) * p.height * 4);
    return p;
}

// A design file of the given format taken from the fuzzing seeds that the format tests made
// from their own hand-built files, written under its extension; the first seed that reads.
std::optional<fs::path> design_file(const TempDir& tmp, std::string_view ext) {
    // DST is generated, so the tests that use just this format do not depend on the corpus folder.
    if (ext == "dst") {
        write_file(tmp / "disegno.dst", ui_support::dst_design(400, 3));
        return tmp / "disegno.dst";
    }
    std::vector<fs::path> seeds;
    for (const auto& e : fs::directory_iterator(TAVOLINEX_FUZZ_CORPUS))
        if (e.path().filename().string().starts_with(fmt::format("seed-{}-", ext))) seeds.push_back(e.path());
    // directory_iterator has no fixed order; sorting makes the same seed win on each run.
    std::sort(seeds.begin(), seeds.end());
    for (const auto& seed : seeds) {
        const std::string input = read_file(seed);
        const fs::path file = tmp / fmt::format("disegno.{}", ext);
        // The first byte of a seed is not part of the design and is dropped, so a seed must hold
        // at least one byte: substr(1) on an empty view throws. Attempts overwrite the same file,
        // so the one returned holds the seed that has just been read.
        write_file(file, std::string_view(input).substr(1));
        if (read_design(file)) return file;
    }
    return std::nullopt;
}

struct ProgramRun {
    int status = -1;
    std::string err;
};

// The real program without a display, its standard error captured.
ProgramRun run_program(const std::vector<std::string>& args, const TempDir& tmp) {
    // Both variables are removed so that drawing has to work without X11 or Wayland. The single
    // quotes keep an empty argument in place, which the "" size case needs; an argument must not
    // contain a single quote itself.
    std::string command = fmt::format("env -u DISPLAY -u WAYLAND_DISPLAY '{}'", TAVOLINEX_EXE);
    for (const auto& a : args) command += fmt::format(" '{}'", a);
    // Kept in the root of the temporary folder, away from the output folder that the refusals
    // expect to be empty. The redirection truncates it, so each run starts with no old text.
    command += fmt::format(" 2>'{}'", (tmp / "stderr.txt").string());
    ProgramRun r;
    const int raw = std::system(command.c_str());
    // No exit status is -1, so a shell ended by a signal cannot be taken for an expected 0 or 1.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = read_file(tmp / "stderr.txt");
    return r;
}

TEST(Thumbnail, DesignsOfSeveralFormatsAsTransparentPngsOfTheAskedSize) {
    for (const char* ext : {"dst", "pes", "exp", "jef", "vp3", "hus", "xxx", "pcs", "shv", "zhs", "tap"}) {
        SCOPED_TRACE(ext);
        TempDir tmp;
        const auto file = design_file(tmp, ext);
        ASSERT_TRUE(file) << "no readable seed";
        const DesignResult design = read_design(*file);
        ASSERT_TRUE(design);

        // 16 and 1024 are the ends of the accepted range, and 220 is needed for the comparison
        // with the preview after the loop.
        for (const char* size : {"16", "220", "256", "1024"}) {
            const fs::path png = tmp / fmt::format("mini-{}.png", size);
            auto made = make_thumbnail(*file, png, size);
            ASSERT_TRUE(made) << made.error();
            const auto picture = decode_png(read_file(png));
            ASSERT_TRUE(picture);
            const int side = std::stoi(size);
            EXPECT_EQ(picture->width, side);
            EXPECT_EQ(picture->height, side);
            // Comparing with a direct drawing at the same side shows a loss anywhere in writing
            // the PNG.
            EXPECT_EQ(picture->rgba, draw_design_picture(*design, side));
            // The corner is outside the drawing (at least 8 of 220 pixels of margin).
            EXPECT_EQ(picture->rgba[3], 0);
            // Each alpha byte of 255 adds 1. A fully transparent picture would pass the size and
            // corner checks, so at least one opaque pixel is required.
            std::size_t opaque = 0;
            for (std::size_t i = 3; i < picture->rgba.size(); i += 4) opaque += picture->rgba[i] == 255;
            EXPECT_GT(opaque, 0u);
        }
        // At 220 pixels the thumbnail is the program's own preview, pixel for pixel.
        EXPECT_EQ(decode_png(read_file(tmp / "mini-220.png"))->rgba, render_preview(*design).image);
    }
}

TEST(Thumbnail, TheProgramWritesItWithoutADisplayAndRefusesBadInput) {
    TempDir tmp;
    const auto design = design_file(tmp, "dst");
    ASSERT_TRUE(design);
    // 100 bytes are fewer than the DST header, so this file has a known extension but cannot be
    // read; testo.txt fails on its extension instead.
    write_file(tmp / "rotto.dst", std::string(100, '\0'));
    write_file(tmp / "testo.txt", "non sono un ricamo");

    const fs::path out = tmp / "uscita" / "mini.png";
    fs::create_directories(out.parent_path());
    const ProgramRun ok = run_program({"--miniatura", design->string(), out.string(), "128"}, tmp);
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.err, "");
    const auto picture = decode_png(read_file(out));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 128);
    // The refusals below expect this folder to be empty after each run, so the good picture has to
    // go first.
    fs::remove(out);

    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const std::string d = design->string(), o = out.string();
    // `error` is only the beginning of the message; for unreadable designs that is the path. 15
    // and 1025 are the first values outside the range, and "+64" is refused although std::stoi
    // would read it as 64. A missing output folder is reported and not created.
    const Case cases[] = {
        {{"--miniatura", (tmp / "manca.dst").string(), o, "128"}, (tmp / "manca.dst").string() + ": "},
        {{"--miniatura", (tmp / "rotto.dst").string(), o, "128"}, (tmp / "rotto.dst").string() + ": "},
        {{"--miniatura", (tmp / "testo.txt").string(), o, "128"}, (tmp / "testo.txt").string() + ": "},
        {{"--miniatura", d, o, "0"}, "il lato della miniatura deve essere un numero da 16 a 1024 pixel, non \"0\""},
        {{"--miniatura", d, o, "15"}, "il lato della miniatura deve essere un numero da 16 a 1024 pixel, non \"15\""},
        {{"--miniatura", d, o, "1025"}, "il lato della miniatura deve essere"},
        {{"--miniatura", d, o, "5000"}, "il lato della miniatura deve essere"},
        {{"--miniatura", d, o, "abc"}, "il lato della miniatura deve essere un numero da 16 a 1024 pixel, non \"abc\""},
        {{"--miniatura", d, o, "+64"}, "il lato della miniatura deve essere"},
        {{"--miniatura", d, o, ""}, "il lato della miniatura deve essere"},
        {{"--miniatura", d, (tmp / "nessuna" / "mini.png").string(), "128"},
         fmt::format("non riesco a scrivere {} (No such file or directory)", (tmp / "nessuna" / "mini.png").string())},
        {{"--miniatura", d, o}, "uso: tavolinex --miniatura FILE_RICAMO FILE_PNG LATO"},
        {{"--miniatura"}, "uso: tavolinex --miniatura FILE_RICAMO FILE_PNG LATO"},
        {{"--miniatura", d, o, "128", "altro"}, "uso: tavolinex --miniatura FILE_RICAMO FILE_PNG LATO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ProgramRun r = run_program(c.args, tmp);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.starts_with("Error: " + c.error)) << r.err;
        EXPECT_TRUE(r.err.ends_with("\n"));
        // Covers a half-written picture as well as a temporary, since is_empty sees dot files too.
        EXPECT_TRUE(fs::is_empty(out.parent_path())) << "a file was left behind";
        EXPECT_FALSE(fs::exists(tmp / "nessuna"));
    }
    // The thumbnailer never opens the program's data folder.
    EXPECT_FALSE(fs::exists(fs::path(TAVOLINEX_EXE).parent_path() / "TAVOLINEX_DATI"));
}

TEST(Thumbnail, TheDesignItselfIsNeverTheOutput) {
    // Same file, however spelt: the design would be replaced by its own picture.
    TempDir tmp;
    const auto design = design_file(tmp, "dst");
    ASSERT_TRUE(design);
    const std::string bytes = read_file(*design);
    // The hard link shares the design's inode and the symbolic link leads to it, both under other
    // names, so comparing path text would not find them.
    fs::create_hard_link(*design, tmp / "stesso.dst");
    fs::create_symlink(*design, tmp / "collegamento.png");
    // The folder must exist, because the system resolves "sotto/.." through a real directory.
    fs::create_directories(tmp / "sotto");
    const std::string d = design->string();
    // Joining with / does not tidy a path, so "." and ".." reach the program as written.
    for (const std::string& output :
         {d, (tmp / "." / design->filename()).string(), (tmp / "sotto" / ".." / design->filename()).string(),
          (tmp / "stesso.dst").string(), (tmp / "collegamento.png").string()}) {
        SCOPED_TRACE(output);
        const ProgramRun r = run_program({"--miniatura", d, output, "128"}, tmp);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, fmt::format("Error: la miniatura non puo' prendere il posto del ricamo: {} e {} sono lo "
                                     "stesso file\n",
                                     d, output));
        // Comparing inside EXPECT_TRUE keeps a failure from printing the whole binary design.
        EXPECT_TRUE(read_file(*design) == bytes) << "the design was replaced";
        EXPECT_TRUE(read_file(tmp / "stesso.dst") == bytes) << "the design was replaced";
        // is_symlink looks at the link itself. A rename over it would leave a plain file here with
        // the design still intact, which the byte checks would miss.
        EXPECT_TRUE(fs::is_symlink(tmp / "collegamento.png"));
    }
    // Through a relative spelling from the design's own folder.
    const std::string command =
        fmt::format("cd '{}' && env -u DISPLAY '{}' --miniatura ./{} {} 64 2>/dev/null", tmp.path().string(),
                    TAVOLINEX_EXE, design->filename().string(), design->filename().string());
    // The raw wait status is enough here: it is 0 just when the command ended with success.
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_TRUE(read_file(*design) == bytes) << "the design was replaced";
}

TEST(Thumbnail, AFileSizeLimitLeavesTheOldPictureAndNoTemporary) {
    // The limit as a file manager's sandbox sets it, with the signal's own default action.
    TempDir tmp;
    const auto design = design_file(tmp, "dst");
    ASSERT_TRUE(design);
    const fs::path out = tmp / "cache" / "mini.png";
    write_file(out, "old");
    const fs::path err = tmp / "stderr.txt";
    // The limit is set in a child so that the test process keeps its own. execl carries over both
    // the limit and the default signal action.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // 200 bytes are too few for the 256-pixel picture. The limit also applies to stderr.txt,
        // so the error line with its path has to fit in 200 bytes.
        const rlimit limit{200, 200};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_DFL);
        std::FILE* e = std::freopen(err.c_str(), "w", stderr);
        (void)e;
        ::execl(TAVOLINEX_EXE, TAVOLINEX_EXE, "--miniatura", design->c_str(), out.c_str(), "256", nullptr);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A write past the limit raises SIGXFSZ, whose default action ends the process. The program
    // has to change that itself for the write to fail with EFBIG, "File too large", and for a
    // normal exit to follow.
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    // 1 is the program's own refusal; 127 would mean that execl failed, and -1 that there was no
    // exit status.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
    EXPECT_EQ(read_file(err), fmt::format("Error: non riesco a scrivere {} (File too large)\n", out.string()));
    EXPECT_EQ(read_file(out), "old");
    // directory_iterator also lists dot files, so a leftover .mini.png.tmp would appear here.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(out.parent_path())) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"mini.png"});
}

TEST(Thumbnail, ANewPictureOrAReplacedOneLeavesOnlyItself) {
    struct Case {
        bool old_picture, old_temporary;  // the temporary as an older version may have left it
        std::vector<std::string> left;
    };
    // A new picture takes its name straight away and leaves an old temporary be; replacing one
    // goes through the temporary's name.
    const Case cases[] = {{false, false, {"mini.png"}},
                          {true, false, {"mini.png"}},
                          {false, true, {".mini.png.tmp", "mini.png"}},
                          {true, true, {"mini.png"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("old picture {}, old temporary {}", c.old_picture, c.old_temporary));
        TempDir tmp;
        const auto design = design_file(tmp, "dst");
        ASSERT_TRUE(design);
        const fs::path out = tmp / "cache" / "mini.png";
        fs::create_directories(out.parent_path());
        if (c.old_picture) write_file(out, "old");
        // With an old picture present this leftover is overwritten and renamed to mini.png, so one
        // name remains. Without one the temporary's name is not used and both files stay.
        if (c.old_temporary) write_file(tmp / "cache" / ".mini.png.tmp", "left over");
        auto made = make_thumbnail(*design, out, "64");
        ASSERT_TRUE(made) << made.error();
        ASSERT_TRUE(decode_png(read_file(out)));
        // The mode must be 0644 on both routes, direct or through the temporary. The mask drops
        // the set-id and sticky bits.
        EXPECT_EQ(fs::status(out).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(out.parent_path())) left.push_back(e.path().filename().string());
        // Needed for a fixed order: '.' sorts before 'm', so ".mini.png.tmp" comes first, as in
        // the table.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left);
    }
}

TEST(Thumbnail, AFailedWriteLeavesTheOldPictureAndNoTemporary) {
    TempDir tmp;
    const auto design = design_file(tmp, "exp");
    ASSERT_TRUE(design);
    const fs::path out = tmp / "mini.png";
    // The old picture matters: a new one would take its name directly and not meet the blocked
    // temporary.
    write_file(out, "old");
    // The temporary's name is taken by a folder: nothing can be written.
    fs::create_directories(tmp / ".mini.png.tmp" / "dentro");
    // The blocking folder has a child, so it cannot be removed as an empty one. `dentro` must
    // survive, which shows that a failed write does not clear away what it did not make.
    auto made = make_thumbnail(*design, out, "64");
    ASSERT_FALSE(made);
    EXPECT_EQ(read_file(out), "old");
    EXPECT_TRUE(fs::exists(tmp / ".mini.png.tmp" / "dentro"));
}

}  // namespace
}  // namespace tavolinex
