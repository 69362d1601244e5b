// The real program in a virtual X display: it opens its window with the right title and class,
// draws it, creates its data folder, saves nothing of the toolkit's, and ends with status 0
// when the window is closed as a window manager closes it; without a display it reports the
// error and ends with 1; files given on the command line become lines, and the status line
// names those that are no design.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "support/temp_dir.hpp"
#include "window/window_support.hpp"

namespace {

using namespace window_testing;
using testing_support::TempDir;
using testing_support::write_file;

// The shell's own fills: the tab bar at the top and the status line at the bottom.
constexpr Rgb kTabBarFill{222, 236, 250};
constexpr Rgb kStatusFill{220, 240, 222};

bool shows_the_shell(const Screenshot& s) {
    const auto top = s.histogram(0, 40), bottom = s.histogram(s.height - 30, s.height);
    const auto count = [](const std::map<Rgb, int>& h, Rgb c) {
        const auto it = h.find(c);
        return it == h.end() ? 0 : it->second;
    };
    return count(top, kTabBarFill) > 5000 && count(bottom, kStatusFill) > 5000 && s.histogram(0, s.height).size() >= 16;
}

// Pixels of the status line in the error colour (198, 40, 40), give or take the rendering.
int red_text_pixels(const Screenshot& s) {
    int n = 0;
    for (const auto& [c, count] : s.histogram(s.height - 36, s.height))
        if (std::abs(c.r - 198) <= 6 && std::abs(c.g - 40) <= 6 && std::abs(c.b - 40) <= 6) n += count;
    return n;
}

// ---- The tests ------------------------------------------------------------------------------

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(prog);
        fs::create_directories(cwd);
        fs::create_directories(home);
        for (const auto& [from, to] :
             {std::pair{fs::path(TAVOLINEX_EXE), exe}, std::pair{fs::path(TAVOLINEX_WINDOW_EXE), window_exe}}) {
            fs::copy_file(from, to);
            fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
        }
    }

    // The program's standard output and error so far.
    std::string program_log() const { return read_file(tmp / "tavolinex.log"); }

    TempDir tmp;
    fs::path prog = tmp / "negozio";
    fs::path cwd = tmp / "lavoro";
    fs::path home = tmp / "casa";
    fs::path exe = prog / "tavolinex";
    fs::path window_exe = prog / "tavolinex-finestra";
};

TEST_F(WindowTest, OpensDrawsAndEndsWithStatusZeroWhenClosed) {
    VirtualDisplay display(tmp.path());
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start: " << display.log();
    Child program({exe.string()}, child_env(home, {"DISPLAY=" + display.name()}), cwd, tmp / "tavolinex.log");
    ASSERT_TRUE(program.started());

    const auto window = wait_for_window(display.x(), kTitle, program);
    ASSERT_TRUE(window) << "no window titled \"" << kTitle << "\" (" << describe(program.wait_for(0ms))
                        << "): " << program_log();

    XClassHint hint{};
    ASSERT_NE(XGetClassHint(display.x(), *window, &hint), 0);
    const std::string res_class = hint.res_class != nullptr ? hint.res_class : "";
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
    EXPECT_EQ(res_class, "TAVOLINEX");

    XSizeHints sizes{};
    long supplied = 0;
    ASSERT_NE(XGetWMNormalHints(display.x(), *window, &sizes, &supplied), 0);
    EXPECT_TRUE(sizes.flags & PMinSize);
    EXPECT_EQ(sizes.min_width, 1000);
    EXPECT_EQ(sizes.min_height, 650);

    // The first frames may still be on their way: look again for a while.
    std::optional<Screenshot> shot;
    for (const auto end = Steady::now() + kWindowWait; Steady::now() < end; std::this_thread::sleep_for(200ms)) {
        shot = screenshot(display.x(), *window);
        if (shot && shows_the_shell(*shot)) break;
    }
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width, 1440);
    EXPECT_EQ(shot->height, 920);
    EXPECT_TRUE(shows_the_shell(*shot)) << shot->histogram(0, shot->height).size() << " colours";
    EXPECT_EQ(red_text_pixels(*shot), 0);  // no message at start

    EXPECT_TRUE(fs::is_directory(prog / "TAVOLINEX_DATI"));
    EXPECT_TRUE(fs::is_regular_file(prog / "TAVOLINEX_DATI" / "impostazioni.json"));
    EXPECT_TRUE(program.running());

    close_window(display.x(), *window);
    const auto status = program.wait_for(kExitWait);
    ASSERT_TRUE(status) << "still running after the window was closed";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(status) << ": " << program_log();
    EXPECT_TRUE(files_named(tmp.path(), "imgui.ini").empty());
    EXPECT_TRUE(files_named(tmp.path(), "imgui_log.txt").empty());
}

TEST_F(WindowTest, DataFilesOfSixtyFourGigabytesOpenTheWindowWithTheirMessage) {
    // Sparse files: a size of 64 GiB and no data, as a damaged disk or a bad copy may leave them.
    // Read whole, any of them would stop the start.
    constexpr std::uintmax_t k64GiB = std::uintmax_t{64} << 30;
    const fs::path data = prog / "TAVOLINEX_DATI";
    const char* const names[] = {"impostazioni.json", "clienti.json", "invii.json",
                                 "produzione.json",   "fili.json",    "preventivi/P001.json"};
    for (const char* name : names) {
        write_file(data / name, "{}");
        fs::resize_file(data / name, k64GiB);
    }
    VirtualDisplay display(tmp.path());
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start: " << display.log();
    const auto started = Steady::now();
    Child program({exe.string()}, child_env(home, {"DISPLAY=" + display.name()}), cwd, tmp / "tavolinex.log");
    ASSERT_TRUE(program.started());

    const auto window = wait_for_window(display.x(), kTitle, program);
    ASSERT_TRUE(window) << "no window (" << describe(program.wait_for(0ms)) << "): " << program_log();
    std::optional<Screenshot> shot;
    for (const auto end = Steady::now() + kWindowWait; Steady::now() < end; std::this_thread::sleep_for(200ms)) {
        shot = screenshot(display.x(), *window);
        if (shot && shows_the_shell(*shot) && red_text_pixels(*shot) > 20) break;
    }
    ASSERT_TRUE(shot && shows_the_shell(*shot));
    EXPECT_TRUE(program.running());
    // The message stays 12 seconds: on a machine too busy to show the window by then, there
    // is nothing left to see.
    if (Steady::now() - started < 10s) {
        EXPECT_GT(red_text_pixels(*shot), 20) << "the status line does not say the files are damaged";
    }

    close_window(display.x(), *window);
    const auto status = program.wait_for(kExitWait);
    ASSERT_TRUE(status) << "still running after the window was closed";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(status) << ": " << program_log();
    // Nothing was saved: every file is as it was, to be put aside by the first save over it.
    for (const char* name : names) EXPECT_EQ(fs::file_size(data / name), k64GiB) << name;
}

// A damaged recovery file of this computer and user, found at start: the window opens all the
// same, the status line says so, and the file is put aside with what it held.
TEST_F(WindowTest, ADamagedRecoveryFileIsPutAsideAndTheWindowOpensWithTheMessage) {
    const std::string deep(100'000, '[');
    const std::string files[] = {
        R"({"scritto_il": "2027-01-02T10:15:30", "cliente": {"nome": "Rossi", "nome": "Bianchi"}})",
        R"({"preventivo": {"righe": )" + deep + std::string(deep.size(), ']') + R"(}, "preventivo_salvato": {}})",
    };
    const fs::path data = prog / "TAVOLINEX_DATI";
    for (const std::string& damaged : files) {
        SCOPED_TRACE(damaged.substr(0, 60));
        fs::remove_all(data);
        write_file(data / "ripristino_banco1_marta.json", damaged);
        VirtualDisplay display(tmp.path());
        ASSERT_NE(display.x(), nullptr) << "Xvfb did not start: " << display.log();
        const auto started = Steady::now();
        // The recovery file is named after the computer and the user.
        std::vector<std::string> env = child_env(home, {});
        std::erase_if(env,
                      [](const std::string& e) { return e.starts_with("COMPUTERNAME=") || e.starts_with("USER="); });
        env.insert(env.end(), {"DISPLAY=" + display.name(), "COMPUTERNAME=banco1", "USER=marta"});
        Child program({exe.string()}, env, cwd, tmp / "tavolinex.log");
        ASSERT_TRUE(program.started());
        const auto window = wait_for_window(display.x(), kTitle, program);
        ASSERT_TRUE(window) << describe(program.wait_for(0ms)) << ": " << program_log();
        std::optional<Screenshot> shot;
        for (const auto end = Steady::now() + kWindowWait; Steady::now() < end; std::this_thread::sleep_for(200ms)) {
            shot = screenshot(display.x(), *window);
            if (shot && shows_the_shell(*shot) && red_text_pixels(*shot) > 20) break;
        }
        ASSERT_TRUE(shot && shows_the_shell(*shot));
        // The message stays 12 seconds: on a machine too busy to show the window by then,
        // there is nothing left to see.
        if (Steady::now() - started < 10s) EXPECT_GT(red_text_pixels(*shot), 20) << "no message on the status line";
        std::vector<std::string> aside;
        for (const std::string& name : folder_entries(data))
            if (name.starts_with("ripristino_banco1_marta_danneggiato_")) aside.push_back(name);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(read_file(data / aside[0]) == damaged) << "kept as it was";
        EXPECT_FALSE(fs::exists(data / "ripristino_banco1_marta.json"));

        close_window(display.x(), *window);
        const auto status = program.wait_for(kExitWait);
        ASSERT_TRUE(status) << "still running after the window was closed";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(status) << ": " << program_log();
    }
}

TEST_F(WindowTest, WithoutADisplayReportsTheErrorAndEndsWithOne) {
    Child program({exe.string()}, child_env(home, {}), cwd, tmp / "tavolinex.log");
    ASSERT_TRUE(program.started());
    const auto status = program.wait_for(kExitWait);
    ASSERT_TRUE(status) << "still running without a display";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << describe(status);
    const std::string err = program_log();
    EXPECT_TRUE(err.starts_with("Error: ")) << err;
    EXPECT_GT(err.find('\n'), std::string("Error: ").size()) << "the toolkit's description is missing: " << err;
    EXPECT_TRUE(err.ends_with("\n")) << err;
    EXPECT_TRUE(files_named(tmp.path(), "imgui.ini").empty());
}

TEST_F(WindowTest, CommandLineJobsLoadNoneOfTheWindowsLibraries) {
    // File managers start the program once per design for a thumbnail: GL, GLFW and X11 would
    // be a third of each start. The window is the program beside it.
    FILE* p = ::popen(("readelf -d '" + exe.string() + "'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string needed;
    char buf[4096];
    while (const std::size_t n = std::fread(buf, 1, sizeof buf, p)) needed.append(buf, n);
    EXPECT_EQ(::pclose(p), 0);
    EXPECT_NE(needed.find("(NEEDED)"), std::string::npos) << needed;
    for (const char* lib : {"libGL", "libglfw", "libX11", "libOpenGL", "libGLX"})
        EXPECT_EQ(needed.find(lib), std::string::npos) << lib << " in " << needed;

    // Without the window's program beside it, the window cannot open, and says why.
    fs::remove(window_exe);
    Child program({exe.string()}, child_env(home, {"DISPLAY=:99"}), cwd, tmp / "tavolinex.log");
    ASSERT_TRUE(program.started());
    const auto status = program.wait_for(kExitWait);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << describe(status);
    EXPECT_EQ(program_log(),
              "Error: non riesco ad avviare la finestra (" + window_exe.string() + ": No such file or directory)\n");
    EXPECT_FALSE(fs::exists(prog / "TAVOLINEX_DATI"));
}

TEST_F(WindowTest, FilesOnTheCommandLineBecomeLinesNamingTheOtherFilesAndAreKeptForRecoveryButNotSaved) {
    const fs::path designs = tmp / "ricami";
    write_file(designs / "stemma.dst", dst_bytes(200));
    write_file(designs / "listino.pdf", "%PDF-1.4\n");
    VirtualDisplay display(tmp.path());
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start: " << display.log();
    const auto started = Steady::now();
    // The design last: its "Letto" must not hide that the other file is no design.
    Child program({exe.string(), (designs / "listino.pdf").string(), (designs / "stemma.dst").string()},
                  child_env(home, {"DISPLAY=" + display.name()}), cwd, tmp / "tavolinex.log");
    ASSERT_TRUE(program.started());

    const auto window = wait_for_window(display.x(), kTitle, program);
    ASSERT_TRUE(window) << describe(program.wait_for(0ms)) << ": " << program_log();
    std::optional<Screenshot> shot;
    for (const auto end = Steady::now() + kWindowWait; Steady::now() < end; std::this_thread::sleep_for(200ms)) {
        shot = screenshot(display.x(), *window);
        if (shot && shows_the_shell(*shot)) break;
    }
    ASSERT_TRUE(shot && shows_the_shell(*shot));
    EXPECT_TRUE(program.running());
    // The message stays 12 seconds: on a machine too busy to show the window by then, there
    // is nothing left to see.
    if (Steady::now() - started < 10s) {
        EXPECT_GT(red_text_pixels(*shot), 20) << "the status line does not say listino.pdf is no design";
    }

    // The line is unsaved work: closing asks first, and the window stays.
    close_window(display.x(), *window);
    EXPECT_FALSE(program.wait_for(3s)) << "closed without asking, with an unsaved line";
    // Meanwhile the unsaved quote went into the recovery file, which outlives a crash.
    const fs::path data = prog / "TAVOLINEX_DATI";
    std::vector<fs::path> recovery;
    for (const auto end = Steady::now() + kWindowWait; Steady::now() < end && recovery.empty();
         std::this_thread::sleep_for(100ms)) {
        for (const std::string& name : folder_entries(data))
            if (name.starts_with("ripristino_") && name.ends_with(".json")) recovery.push_back(data / name);
    }
    ASSERT_EQ(recovery.size(), 1u) << "no recovery file in " << data.string();
    EXPECT_NE(read_file(recovery[0]).find("stemma.dst"), std::string::npos) << read_file(recovery[0]);
    ::kill(program.pid(), SIGKILL);
    ASSERT_TRUE(program.wait_for(kExitWait));

    // Nothing saved: no quote in the archive, no document, the design folder untouched.
    EXPECT_TRUE(folder_entries(data / "preventivi").empty());
    EXPECT_TRUE(folder_entries(data / "PDF").empty());
    EXPECT_EQ(folder_entries(designs), (std::set<std::string>{"listino.pdf", "stemma.dst"}));
    EXPECT_TRUE(files_named(tmp.path(), "imgui.ini").empty());
}

}  // namespace
