// The real program in a virtual X display: it opens its window with the right title and class,
// draws it, creates its data folder, saves nothing of the toolkit's, and ends with status 0
// when the window is closed as a window manager closes it; without a display it reports the
// error and ends with 1; files given on the command line arrive as dropped files.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

constexpr const char* kTitle = "TAVOLINEX 1.8 - preventivi puntatura e ricamo";
constexpr auto kWindowWait = 30s;  // generous: the test machine may be busy
constexpr auto kExitWait = 20s;

// ---- Processes ------------------------------------------------------------------------------

// A child process that is killed and reaped when the object goes, whatever path the test takes.
class Child {
public:
    // Starts `argv` in `cwd` with exactly `env`; standard output and error go to `log`. `in_child`
    // runs in the child before exec (to pass a descriptor). The child dies with the test.
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& cwd,
          const fs::path& log, const std::function<void()>& in_child = {}) {
        std::vector<char*> args, envp;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(126);
            setpgid(0, 0);
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (out < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(126);
            if (chdir(cwd.c_str()) != 0) _exit(126);
            if (in_child) in_child();
            execve(args[0], args.data(), envp.data());
            _exit(127);
        }
    }
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    bool running() {
        reap(false);
        return pid_ > 0 && !status_;
    }
    // Waits up to `limit` for the end; the raw wait status then.
    std::optional<int> wait_for(std::chrono::milliseconds limit) {
        const auto end = Steady::now() + limit;
        while (running() && Steady::now() < end) std::this_thread::sleep_for(20ms);
        return status_;
    }
    // Asks politely, then kills.
    void stop() {
        if (!running()) return;
        ::kill(pid_, SIGTERM);
        if (!wait_for(5s)) {
            ::kill(pid_, SIGKILL);
            reap(true);
        }
    }

private:
    void reap(bool block) {
        if (pid_ <= 0 || status_) return;
        int st = 0;
        if (waitpid(pid_, &st, block ? 0 : WNOHANG) == pid_) status_ = st;
    }
    pid_t pid_ = -1;
    std::optional<int> status_;
};

std::string describe(const std::optional<int>& status) {
    if (!status) return "still running";
    if (WIFEXITED(*status)) return "exit status " + std::to_string(WEXITSTATUS(*status));
    if (WIFSIGNALED(*status)) return "killed by signal " + std::to_string(WTERMSIG(*status));
    return "ended oddly";
}

// The test's environment for a child: no display of the caller's, a home inside the test
// folder (caches land there), plus `extra`.
std::vector<std::string> child_env(const fs::path& home, const std::vector<std::string>& extra) {
    static const std::set<std::string> dropped = {"DISPLAY",       "WAYLAND_DISPLAY", "HOME",
                                                  "XAUTHORITY",    "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                                  "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "USERPROFILE"};
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (!dropped.contains(entry.substr(0, entry.find('=')))) env.push_back(entry);
    }
    env.push_back("HOME=" + home.string());
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// ---- The virtual display --------------------------------------------------------------------

int ignore_x_errors(Display*, XErrorEvent*) {
    return 0;
}  // windows may vanish while we look

// Xvfb on a display number it picks itself, and our connection to it.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const fs::path& folder) : log_(folder / "xvfb.log") {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        const int write_end = fds[1];
        server_.emplace(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24",
                                                 "-nolisten", "tcp"},
                        child_env(folder, {}), folder, log_, [write_end] {
                            // Descriptor 3 must survive the exec.
                            if (write_end == 3 ? fcntl(3, F_SETFD, 0) != 0 : dup2(write_end, 3) < 0) _exit(126);
                        });
        close(fds[1]);
        // The server writes its display number once it accepts connections.
        std::string number;
        const auto end = Steady::now() + kWindowWait;
        while (Steady::now() < end && (number.empty() || number.back() != '\n')) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) {
                if (!server_->running()) break;
                continue;
            }
            char c = 0;
            if (read(fds[0], &c, 1) != 1) break;
            number.push_back(c);
        }
        close(fds[0]);
        if (number.empty() || number.back() != '\n') return;
        name_ = ":" + number.substr(0, number.size() - 1);
        XSetErrorHandler(ignore_x_errors);
        display_ = XOpenDisplay(name_.c_str());
    }
    ~VirtualDisplay() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    Display* x() const { return display_; }
    const std::string& name() const { return name_; }
    std::string log() const { return read_file(log_); }

private:
    fs::path log_;
    std::optional<Child> server_;
    std::string name_;
    Display* display_ = nullptr;
};

std::string window_title(Display* d, Window w) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(d, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(d, w, &name) != 0 && name != nullptr) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

// The top-level window with exactly that title, once it is mapped.
std::optional<Window> wait_for_window(Display* d, const std::string& title, Child& program) {
    const auto end = Steady::now() + kWindowWait;
    while (Steady::now() < end && program.running()) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        std::optional<Window> found;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n) != 0) {
            for (unsigned int i = 0; i < n && !found; ++i) {
                XWindowAttributes a{};
                if (window_title(d, children[i]) == title && XGetWindowAttributes(d, children[i], &a) != 0 &&
                    a.map_state == IsViewable)
                    found = children[i];
            }
            if (children != nullptr) XFree(children);
        }
        if (found) return found;
        std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
}

struct Rgb {
    std::uint8_t r, g, b;
    auto operator<=>(const Rgb&) const = default;
};

// The window's pixels as the screen shows them.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;

    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::map<Rgb, int> histogram(int y0, int y1) const {
        std::map<Rgb, int> h;
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = 0; x < width; ++x) ++h[at(x, y)];
        return h;
    }
};

int mask_shift(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

std::optional<Screenshot> screenshot(Display* d, Window w) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, w, &a) == 0) return std::nullopt;
    XImage* img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (img == nullptr) return std::nullopt;
    Screenshot s{a.width, a.height, {}};
    s.pixels.reserve(static_cast<std::size_t>(a.width) * a.height);
    const int rs = mask_shift(img->red_mask), gs = mask_shift(img->green_mask), bs = mask_shift(img->blue_mask);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            s.pixels.push_back(Rgb{static_cast<std::uint8_t>((p & img->red_mask) >> rs),
                                   static_cast<std::uint8_t>((p & img->green_mask) >> gs),
                                   static_cast<std::uint8_t>((p & img->blue_mask) >> bs)});
        }
    XDestroyImage(img);
    return s;
}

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

// Closes the window as a window manager does: WM_DELETE_WINDOW through WM_PROTOCOLS.
void close_window(Display* d, Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &ev);
    XFlush(d);
}

std::vector<fs::path> files_named(const fs::path& root, const std::string& name) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->path().filename() == name) out.push_back(it->path());
    return out;
}

std::set<std::string> folder_entries(const fs::path& folder) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (!it->is_directory()) out.insert(fs::relative(it->path(), folder).string());
    return out;
}

// A Tajima design: a 512-byte header and a row of stitches 0.1 mm apart.
std::string dst_bytes(int stitches) {
    std::string s(512, ' ');
    for (int i = 0; i < stitches; ++i) s.append({0x01, 0x00, 0x03});
    s.append({0x00, 0x00, static_cast<char>(0xF3)});
    return s;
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

TEST_F(WindowTest, FilesOnTheCommandLineArriveAsDroppedFilesAndNothingIsSaved) {
    const fs::path designs = tmp / "ricami";
    write_file(designs / "stemma.dst", dst_bytes(200));
    write_file(designs / "listino.pdf", "%PDF-1.4\n");
    VirtualDisplay display(tmp.path());
    ASSERT_NE(display.x(), nullptr) << "Xvfb did not start: " << display.log();
    const auto started = Steady::now();
    // The design first: the last file is no design, so its error is the message left.
    Child program({exe.string(), (designs / "stemma.dst").string(), (designs / "listino.pdf").string()},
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
        EXPECT_GT(red_text_pixels(*shot), 20) << "the drop error is not in the status line";
    }

    close_window(display.x(), *window);
    const auto status = program.wait_for(kExitWait);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(status) << ": " << program_log();

    // Nothing saved: no quote in the archive, no document, the design folder untouched.
    const fs::path data = prog / "TAVOLINEX_DATI";
    EXPECT_TRUE(folder_entries(data / "preventivi").empty());
    EXPECT_TRUE(folder_entries(data / "PDF").empty());
    EXPECT_EQ(folder_entries(designs), (std::set<std::string>{"listino.pdf", "stemma.dst"}));
    EXPECT_TRUE(files_named(tmp.path(), "imgui.ini").empty());
}

}  // namespace
