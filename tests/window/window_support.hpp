#pragma once
// What the tests that run the real program in a virtual X display share: a child process that
// dies with the test, Xvfb on a display number of its own, finding, photographing and closing
// the program's window, and designs made from bytes.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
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

namespace window_testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;
using testing_support::read_file;

inline constexpr const char* kTitle = "TAVOLINEX 1.8 - preventivi puntatura e ricamo";
inline constexpr auto kWindowWait = 30s;  // generous: the test machine may be busy
inline constexpr auto kExitWait = 20s;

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

inline std::string describe(const std::optional<int>& status) {
    if (!status) return "still running";
    if (WIFEXITED(*status)) return "exit status " + std::to_string(WEXITSTATUS(*status));
    if (WIFSIGNALED(*status)) return "killed by signal " + std::to_string(WTERMSIG(*status));
    return "ended oddly";
}

// The test's environment for a child: no display of the caller's, a home inside the test
// folder (caches land there), plus `extra`.
inline std::vector<std::string> child_env(const fs::path& home, const std::vector<std::string>& extra) {
    static const std::set<std::string> dropped = {"DISPLAY", "WAYLAND_DISPLAY", "HOME", "XAUTHORITY",
                                                  "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                                                  "XDG_RUNTIME_DIR", "USERPROFILE"};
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

// Windows may vanish while we look.
inline int ignore_x_errors(Display*, XErrorEvent*) {
    return 0;
}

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

inline std::string window_title(Display* d, Window w) {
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
inline std::optional<Window> wait_for_window(Display* d, const std::string& title, Child& program) {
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

inline int mask_shift(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

inline std::optional<Screenshot> screenshot(Display* d, Window w) {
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

// Closes the window as a window manager does: WM_DELETE_WINDOW through WM_PROTOCOLS.
inline void close_window(Display* d, Window w) {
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

inline std::vector<fs::path> files_named(const fs::path& root, const std::string& name) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->path().filename() == name) out.push_back(it->path());
    return out;
}

inline std::set<std::string> folder_entries(const fs::path& folder) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (!it->is_directory()) out.insert(fs::relative(it->path(), folder).string());
    return out;
}

// A Tajima design: a 512-byte header and a row of stitches 0.1 mm apart.
inline std::string dst_bytes(int stitches) {
    std::string s(512, ' ');
    for (int i = 0; i < stitches; ++i) s.append({0x01, 0x00, 0x03});
    s.append({0x00, 0x00, static_cast<char>(0xF3)});
    return s;
}

}  // namespace window_testing
