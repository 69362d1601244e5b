// Two starts of the real program by one user on one data folder, in a virtual X display, as a
// file manager makes them ("Open with" while the window is open): the second hands its design
// to the open window and ends; without files it brings the window to the front; when the open
// window is stopped, the new one says so and keeps off the recovery file. And a program folder
// whose name is not UTF-8, started twice: its settings name no twin folder.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "window/window_support.hpp"

namespace {

using namespace window_testing;
using testing_support::TempDir;
using testing_support::write_file;

// The top-level windows with the program's title, mapped.
std::vector<Window> program_windows(Display* d) {
    std::vector<Window> found;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n) != 0) {
        for (unsigned int i = 0; i < n; ++i) {
            XWindowAttributes a{};
            if (window_title(d, children[i]) == kTitle && XGetWindowAttributes(d, children[i], &a) != 0 &&
                a.map_state == IsViewable)
                found.push_back(children[i]);
        }
        if (children != nullptr) XFree(children);
    }
    return found;
}

// The process that made the window (_NET_WM_PID, set by the toolkit).
std::optional<pid_t> window_pid(Display* d, Window w) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<pid_t> pid;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        if (count == 1 && format == 32) pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

std::optional<Window> window_of(Display* d, pid_t pid, Child& program) {
    for (const auto end = Steady::now() + kWindowWait; Steady::now() < end && program.running();
         std::this_thread::sleep_for(100ms))
        for (const Window w : program_windows(d))
            if (window_pid(d, w) == pid) return w;
    return std::nullopt;
}

// Pixels of the status line in the error colour (198, 40, 40), give or take the rendering.
int red_status_pixels(const Screenshot& s) {
    int n = 0;
    for (const auto& [c, count] : s.histogram(s.height - 36, s.height))
        if (std::abs(c.r - 198) <= 6 && std::abs(c.g - 40) <= 6 && std::abs(c.b - 40) <= 6) n += count;
    return n;
}

class SingleWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        install(prog);
        fs::create_directories(home);
        write_file(designs / "stemma.dst", dst_bytes(200));
        write_file(designs / "fiore.dst", dst_bytes(300));
    }
    void install(const fs::path& folder) {
        fs::create_directories(folder);
        for (const auto& [from, to] : {std::pair{fs::path(TAVOLINEX_EXE), folder / "tavolinex"},
                                       std::pair{fs::path(TAVOLINEX_WINDOW_EXE), folder / "tavolinex-finestra"}}) {
            fs::copy_file(from, to);
            fs::permissions(to, fs::perms::owner_all);
        }
    }
    std::vector<std::string> env() const { return child_env(home, {"DISPLAY=" + display.name()}); }
    std::string log(const std::string& name) const { return read_file(tmp / name); }

    // The recovery files of the data folder, once one holds `text`.
    std::optional<fs::path> recovery_holding(const std::string& text) {
        for (const auto end = Steady::now() + kWindowWait; Steady::now() < end; std::this_thread::sleep_for(100ms))
            for (const std::string& name : folder_entries(data))
                if (name.starts_with("ripristino_") && name.ends_with(".json") &&
                    read_file(data / name).find(text) != std::string::npos)
                    return data / name;
        return std::nullopt;
    }
    std::set<std::string> recovery_files() const {
        std::set<std::string> out;
        for (const std::string& name : folder_entries(data))
            if (name.starts_with("ripristino_")) out.insert(name);
        return out;
    }

    TempDir tmp;
    VirtualDisplay display{tmp.path()};
    fs::path prog = tmp / "negozio";
    fs::path data = prog / "TAVOLINEX_DATI";
    fs::path designs = tmp / "ricami";
    fs::path home = tmp / "casa";
};

TEST_F(SingleWindowTest, ADesignOpenedWhileTheWindowIsOpenBecomesALineThereAndTheSecondStartEnds) {
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start: " << display.log();
    Child first({(prog / "tavolinex").string(), (designs / "stemma.dst").string()}, env(), designs, tmp / "primo.log");
    ASSERT_TRUE(wait_for_window(display.x(), kTitle, first)) << log("primo.log");
    ASSERT_TRUE(recovery_holding("stemma.dst")) << "the first window's line was not kept for recovery";
    // The command-line jobs go on as ever beside the window.
    Child reading({(prog / "tavolinex").string(), "--leggi", "fiore.dst"}, env(), designs, tmp / "leggi.log");
    const auto read = reading.wait_for(kExitWait);
    EXPECT_TRUE(read && WIFEXITED(*read) && WEXITSTATUS(*read) == 0) << describe(read);
    EXPECT_TRUE(log("leggi.log").starts_with("fiore.dst: 300 punti")) << log("leggi.log");

    // As the file manager starts it: from the design's folder, with the name as it was given.
    Child second({(prog / "tavolinex").string(), "fiore.dst"}, env(), designs, tmp / "secondo.log");
    const auto status = second.wait_for(kExitWait);
    ASSERT_TRUE(status) << "the second start opened a window of its own";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(status) << ": " << log("secondo.log");
    EXPECT_EQ(log("secondo.log"), "");

    // The first window has both lines, and it alone keeps them.
    const auto both = recovery_holding("fiore.dst");
    ASSERT_TRUE(both) << "the handed-over design did not become a line of the open window";
    EXPECT_NE(read_file(*both).find("stemma.dst"), std::string::npos) << read_file(*both);
    EXPECT_EQ(recovery_files().size(), 1u);
    EXPECT_EQ(program_windows(display.x()).size(), 1u);
    EXPECT_TRUE(first.running());
}

TEST_F(SingleWindowTest, ASecondStartWithoutFilesBringsTheOpenWindowToTheFront) {
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start: " << display.log();
    Child first({(prog / "tavolinex").string()}, env(), tmp.path(), tmp / "primo.log");
    const auto window = wait_for_window(display.x(), kTitle, first);
    ASSERT_TRUE(window) << log("primo.log");
    // Another window has the keyboard now.
    XSetInputFocus(display.x(), PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display.x(), False);
    const auto focused = [&] {
        Window w = 0;
        int revert = 0;
        XGetInputFocus(display.x(), &w, &revert);
        return w == *window;
    };
    ASSERT_FALSE(focused());

    Child second({(prog / "tavolinex").string()}, env(), tmp.path(), tmp / "secondo.log");
    const auto status = second.wait_for(kExitWait);
    ASSERT_TRUE(status) << "the second start opened a window of its own";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(status);
    bool front = false;
    for (const auto end = Steady::now() + kWindowWait; !front && Steady::now() < end;
         std::this_thread::sleep_for(100ms))
        front = focused();
    EXPECT_TRUE(front) << "the open window did not come to the front";

    // Nothing unsaved: the window closes as ever.
    close_window(display.x(), *window);
    const auto ended = first.wait_for(kExitWait);
    EXPECT_TRUE(ended && WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << describe(ended);
}

TEST_F(SingleWindowTest, WhenTheOpenWindowDoesNotAnswerTheNewOneSaysSoAndLeavesItsRecoveryFileAlone) {
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start: " << display.log();
    Child first({(prog / "tavolinex").string(), (designs / "stemma.dst").string()}, env(), designs, tmp / "primo.log");
    ASSERT_TRUE(wait_for_window(display.x(), kTitle, first)) << log("primo.log");
    const auto recovery = recovery_holding("stemma.dst");
    ASSERT_TRUE(recovery);
    const std::string kept = read_file(*recovery);

    // Stopped (a debugger, a frozen disk): it neither answers nor writes.
    ASSERT_EQ(::kill(first.pid(), SIGSTOP), 0);
    Child second({(prog / "tavolinex").string(), (designs / "fiore.dst").string()}, env(), designs,
                 tmp / "secondo.log");
    const auto window = window_of(display.x(), second.pid(), second);
    ASSERT_TRUE(window) << describe(second.wait_for(0ms)) << ": " << log("secondo.log");
    const std::string said =
        "L'altra finestra di TAVOLINEX non risponde: qui il lavoro non salvato non si potrà ripristinare.\n";
    EXPECT_EQ(log("secondo.log"), said);
    std::optional<Screenshot> shot;
    for (const auto end = Steady::now() + 5s; Steady::now() < end; std::this_thread::sleep_for(200ms)) {
        shot = screenshot(display.x(), *window);
        if (shot && red_status_pixels(*shot) > 20) break;
    }
    ASSERT_TRUE(shot);
    EXPECT_GT(red_status_pixels(*shot), 20) << "the status line does not say it";

    // The new window has an unsaved line of its own: time enough to have written it.
    std::this_thread::sleep_for(7s);
    EXPECT_TRUE(second.running());
    EXPECT_EQ(read_file(*recovery), kept);
    EXPECT_EQ(recovery_files(), std::set<std::string>{recovery->filename().string()});
    second.stop();

    // Going on, the first window does not take the files that were opened elsewhere.
    ASSERT_EQ(::kill(first.pid(), SIGCONT), 0);
    std::this_thread::sleep_for(5s);
    EXPECT_TRUE(first.running());
    EXPECT_EQ(read_file(*recovery).find("fiore.dst"), std::string::npos);
    EXPECT_NE(read_file(*recovery).find("stemma.dst"), std::string::npos);
}

TEST_F(SingleWindowTest, AProgramFolderNamedInAnotherEncodingNamesNoTwinFolderAfterTwoStarts) {
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start: " << display.log();
    // "Però" written by an old Latin-1 system: the byte 0xF2 alone is no UTF-8.
    const fs::path folder = tmp / "Per\xf2" / "negozio";
    install(folder);
    for (int start = 0; start < 2; ++start) {
        Child program({(folder / "tavolinex").string()}, env(), tmp.path(), tmp / "programma.log");
        const auto window = wait_for_window(display.x(), kTitle, program);
        ASSERT_TRUE(window) << log("programma.log");
        close_window(display.x(), *window);
        const auto status = program.wait_for(kExitWait);
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(status);
    }
    const std::string settings = read_file(folder / "TAVOLINEX_DATI" / "impostazioni.json");
    EXPECT_NE(settings.find("\"cartella_pdf\": \"\",\n  \"cartella_scambio\": \"\",\n"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("\xef\xbf\xbd"), std::string::npos) << "a byte was replaced by U+FFFD";
    EXPECT_TRUE(fs::is_directory(tmp / "Per\xf2" / "SCAMBIO_RICAMI"));
    for (const auto& e : fs::directory_iterator(tmp.path()))
        EXPECT_EQ(e.path().filename().native().find("\xef\xbf\xbd"), std::string::npos) << e.path();
}

}  // namespace
