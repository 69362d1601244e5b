// A shop's day through the real program, built with AddressSanitizer and UndefinedBehaviorSanitizer
// and driven with real X events (xdotool) in a virtual display: a design from the command line
// and one picked in the design browser become lines, an order fee and a quantity are typed, the
// quote is saved, its PDF and its approval sheet are written and handed to xdg-open, the archive
// opens the quote again, and closing the window ends the program with status 0 and no report.
//
// The program is the probe build: at each frame it writes where every widget lies (see
// probe/probe.cpp). Widgets are found there by label, hashed as ImGui hashes them, so the test
// clicks where a person would click, whatever the layout.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/pictures.hpp"
#include "support/temp_dir.hpp"
#include "window/window_support.hpp"

namespace {

using namespace window_testing;
using testing_support::TempDir;
using testing_support::write_file;

// Generous: the sanitizer build is slow, and the machine may be building at the same time.
constexpr auto kStepWait = 90s;
constexpr auto kSanitizedExitWait = 90s;

// ---- The probe's frames ---------------------------------------------------------------------

struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 - x0 < 1.f || y1 - y0 < 1.f; }
    float cx() const { return (x0 + x1) / 2.f; }
    float cy() const { return (y0 + y1) / 2.f; }
};

struct Widget {
    std::string window;
    Box rect;  // the widget, in window pixels
    Box clip;  // the visible part of its window
    bool visible = false;
    bool disabled = false;
    std::uint32_t id = 0;
    std::vector<std::uint32_t> stack;  // the window's ID first, the label's seed last
};

using Frame = std::vector<Widget>;

Frame parse_frame(const std::string& text) {
    Frame frame;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        for (std::size_t start = 0;;) {
            const std::size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        if (fields.size() != 5) continue;
        Widget w;
        w.window = fields[0];
        std::istringstream rect(fields[1]), clip(fields[2]), flags(fields[3]), ids(fields[4]);
        int visible = 0, disabled = 0;
        rect >> w.rect.x0 >> w.rect.y0 >> w.rect.x1 >> w.rect.y1;
        clip >> w.clip.x0 >> w.clip.y0 >> w.clip.x1 >> w.clip.y1;
        flags >> visible >> disabled;
        w.visible = visible != 0;
        w.disabled = disabled != 0;
        ids >> std::hex >> w.id;
        for (std::uint32_t id = 0; ids >> id;) w.stack.push_back(id);
        if (rect && clip && flags && !w.stack.empty()) frame.push_back(std::move(w));
    }
    return frame;
}

// ImGui's hash of a label: only the part from "###" on counts. ImGui's CRC is zlib's crc32 with
// the seed as the running value.
std::uint32_t hash_label(std::string_view label, std::uint32_t seed) {
    if (const std::size_t hidden = label.rfind("###"); hidden != std::string_view::npos) label = label.substr(hidden);
    return static_cast<std::uint32_t>(
        crc32(seed, reinterpret_cast<const Bytef*>(label.data()), static_cast<uInt>(label.size())));
}

// One part of a path: "[3]" is PushID(3), hashed over the integer's four bytes; anything else a
// label.
std::uint32_t hash_part(const std::string& part, std::uint32_t seed) {
    if (part.size() > 2 && part.front() == '[' && part.back() == ']') {
        const auto n = static_cast<std::uint32_t>(std::stoi(part.substr(1, part.size() - 2)));
        const unsigned char bytes[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                        static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
        return static_cast<std::uint32_t>(crc32(seed, bytes, 4));
    }
    return hash_label(part, seed);
}

using Parts = std::vector<std::string>;

Parts split_path(const std::string& path) {
    Parts parts;
    for (std::size_t start = 0;;) {
        const std::size_t sep = path.find(">>", start);
        parts.push_back(path.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
        if (sep == std::string::npos) return parts;
        start = sep + 2;
    }
}

// A child window is named "parent/name_XXXXXXXX" or "parent/XXXXXXXX", XXXXXXXX being the ID it
// was given in its parent; its own ID stack starts afresh from the hash of its whole name.
struct ChildName {
    std::string parent;
    std::uint32_t id = 0;
};

std::optional<ChildName> child_name(const std::string& window) {
    const std::size_t slash = window.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    std::string last = window.substr(slash + 1);
    if (const std::size_t u = last.rfind('_'); u != std::string::npos) last = last.substr(u + 1);
    if (last.size() != 8 || last.find_first_not_of("0123456789ABCDEF") != std::string::npos) return std::nullopt;
    return ChildName{window.substr(0, slash), static_cast<std::uint32_t>(std::stoul(last, nullptr, 16))};
}

// Whether `parts`, pushed one after the other in the window `window` (the first of them perhaps
// in its parent windows), lead to `id`.
bool leads_to(const std::string& window, const Parts& parts, std::uint32_t id, int depth = 0) {
    if (depth > 16) return false;
    const std::uint32_t window_id = hash_label(window, 0);
    for (std::size_t m = 0; m <= parts.size(); ++m) {
        std::uint32_t h = window_id;
        for (std::size_t k = m; k < parts.size(); ++k) h = hash_part(parts[k], h);
        if (h != id) continue;
        if (m == 0) return true;
        const auto child = child_name(window);
        if (child && leads_to(child->parent, Parts(parts.begin(), parts.begin() + m), child->id, depth + 1))
            return true;
    }
    return false;
}

// "a>>b>>label": the label hashed on the widget's own seed, each earlier part an ID pushed above
// it, in that order, in the widget's window (a table may push its own ID between them) or, for
// the parts left over, in the windows that hold it (a line card is a child window pushed under
// its line's number).
bool matches(const Widget& w, const Parts& parts) {
    if (hash_part(parts.back(), w.stack.back()) != w.id) return false;
    std::size_t left = parts.size() - 1;  // parts[0..left) are still to be found
    for (std::size_t j = w.stack.size() - 1; left > 0 && j >= 1; --j)
        if (w.stack[j] == hash_part(parts[left - 1], w.stack[j - 1])) --left;
    if (left == 0) return true;
    const auto child = child_name(w.window);
    return child && leads_to(child->parent, Parts(parts.begin(), parts.begin() + left), child->id);
}

// A widget by the path of its label, in a window whose name contains `window`.
struct Query {
    std::string window;
    std::string path;
};

std::string name_of(const Query& q) {
    return "\"" + q.path + "\" (window \"" + q.window + "\")";
}

std::optional<Widget> find(const Frame& frame, const Query& q) {
    const Parts parts = split_path(q.path);
    for (const Widget& w : frame)
        if (w.window.find(q.window) != std::string::npos && matches(w, parts)) return w;
    return std::nullopt;
}

bool any_in_window(const Frame& frame, const std::string& window) {
    return std::any_of(frame.begin(), frame.end(),
                       [&](const Widget& w) { return w.window.find(window) != std::string::npos; });
}

// Inside the visible part of its window, but for the few pixels of spacing that selectables
// add around themselves.
bool fully_shown(const Widget& w) {
    constexpr float slack = 6.f;
    return w.visible && !w.clip.empty() && w.rect.x0 >= w.clip.x0 - slack && w.rect.y0 >= w.clip.y0 - slack &&
           w.rect.x1 <= w.clip.x1 + slack && w.rect.y1 <= w.clip.y1 + slack;
}

// ---- The shop -------------------------------------------------------------------------------

struct FlowFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class FlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const fs::path& p : {cwd, home, bin}) fs::create_directories(p);
        use_program_folder("negozio");
        // Opening a document is seen, and needs no viewer: the stand-in only notes its arguments.
        write_file(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + opened.string() + "'\nexit 0\n");
        fs::permissions(bin / "xdg-open", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    }

    // A program folder of its own (with its data folder beside the program), for a twin run.
    void use_program_folder(const std::string& name) {
        prog = tmp / name;
        exe = prog / "tavolinex";
        data = prog / "TAVOLINEX_DATI";
        if (fs::exists(exe)) return;
        fs::create_directories(prog);
        fs::copy_file(TAVOLINEX_PROBE_EXE, exe);
        fs::permissions(exe, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    }

    // Ends the program and reaps it; `how` is the signal (SIGKILL: a crash, a power cut).
    void kill_program(int how) {
        ::kill(program->pid(), how);
        if (!program->wait_for(std::chrono::duration_cast<std::chrono::milliseconds>(kSanitizedExitWait)))
            fail("the program did not end");
        program.reset();
    }

    // Closes the window as a window manager does and expects a clean end.
    void close_and_expect_clean_end() {
        close_window(display->x(), window);
        const auto status =
            program->wait_for(std::chrono::duration_cast<std::chrono::milliseconds>(kSanitizedExitWait));
        const std::string output = read_file(log);
        ASSERT_TRUE(status) << "still running after the window was closed";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(status) << ":\n" << output;
        for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
            EXPECT_EQ(output.find(report), std::string::npos) << output;
        program.reset();
    }

    std::vector<fs::path> recovery_files() const {
        std::vector<fs::path> out;
        for (const fs::path& p : files_in(data, ".json"))
            if (p.filename().string().starts_with("ripristino_")) out.push_back(p);
        return out;
    }

    // Everything the program and the tools see: the test's home, the virtual display, the
    // stand-in xdg-open first on the PATH.
    std::vector<std::string> environment(const std::vector<std::string>& extra) const {
        const char* path = std::getenv("PATH");
        std::vector<std::string> env;
        for (std::string& e : child_env(home, {})) {
            const std::string name = e.substr(0, e.find('='));
            if (name != "PATH" && name != "LD_PRELOAD" && name != "TAVOLINEX_PROBE" && !name.ends_with("SAN_OPTIONS")) env.push_back(std::move(e));
        }
        env.push_back("DISPLAY=" + display_name);
        env.push_back("PATH=" + bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }

    void start(const std::vector<std::string>& files) {
        std::vector<std::string> argv{exe.string()};
        argv.insert(argv.end(), files.begin(), files.end());
        program.emplace(argv,
                        environment({"TAVOLINEX_PROBE=" + probe.string(), "ASAN_OPTIONS=detect_leaks=1",
                                     "UBSAN_OPTIONS=print_stacktrace=1", "LD_PRELOAD=" TAVOLINEX_PRELOAD}),
                        cwd, log);
        if (!program->started()) throw FlowFailure("the program could not be started");
        const auto found = wait_for_window(display->x(), kTitle, *program);
        if (!found) fail("no window titled \"" + std::string(kTitle) + "\"");
        window = *found;
        xdotool({"windowfocus", std::to_string(window)});
    }

    // Stops the flow with what the program said and where it was.
    [[noreturn]] void fail(const std::string& what) {
        std::ostringstream out;
        out << "[" << step_name << "] " << what;
        if (program) out << "\nThe program is " << describe(program->wait_for(0ms));
        out << "\nWindows in the last frame:";
        std::vector<std::string> windows;
        for (const Widget& w : frame())
            if (std::find(windows.begin(), windows.end(), w.window) == windows.end()) windows.push_back(w.window);
        for (const std::string& w : windows) out << " \"" << w << "\"";
        const std::string text = read_file(log);
        out << "\nIts output (last 4000 bytes):\n" << text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
        throw FlowFailure(out.str());
    }

    void step(const std::string& name) { step_name = name; }

    Frame frame() const { return parse_frame(read_file(probe)); }

    // Something that changes with every frame the program draws.
    std::string frame_stamp() const {
        struct stat st {};
        if (::stat(probe.c_str(), &st) != 0) return {};
        return std::to_string(st.st_ino) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
               std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_size);
    }

    // Waits until the program has drawn `n` more frames.
    void frames(int n) {
        std::string last = frame_stamp();
        for (const auto end = Steady::now() + kStepWait; n > 0;) {
            if (Steady::now() > end) fail("the program stopped drawing");
            if (!program->running()) fail("the program ended");
            std::this_thread::sleep_for(2ms);
            if (const std::string now = frame_stamp(); now != last) {
                last = now;
                --n;
            }
        }
    }

    // Waits until `ready` holds for a frame; `what` names what was expected.
    template <class Ready>
    void wait_until(Ready ready, const std::string& what) {
        for (const auto end = Steady::now() + kStepWait;; std::this_thread::sleep_for(20ms)) {
            if (ready(frame())) return;
            if (!program->running()) fail("the program ended while waiting: " + what);
            if (Steady::now() > end) fail("never seen: " + what);
        }
    }

    Widget wait_for(const Query& q) {
        std::optional<Widget> w;
        wait_until([&](const Frame& f) { return (w = find(f, q)).has_value(); }, "the widget " + name_of(q));
        return *w;
    }

    void xdotool(std::vector<std::string> args) {
        std::string line = "xdotool";
        for (const std::string& a : args) line += " " + a;
        args.insert(args.begin(), "/usr/bin/xdotool");
        Child tool(args, environment({}), cwd, tmp / "xdotool.log");
        const auto status = tool.wait_for(std::chrono::duration_cast<std::chrono::milliseconds>(kStepWait));
        if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
            fail(line + " failed (" + describe(status) + "): " + read_file(tmp / "xdotool.log"));
    }

    void point_at(float x, float y) {
        xdotool({"mousemove", "--window", std::to_string(window), std::to_string(static_cast<int>(x)),
                 std::to_string(static_cast<int>(y))});
        frames(1);
    }

    // Waits for the widget's window, then scrolls it with the mouse wheel until the widget is fully
    // in view; a widget not drawn at all (a card out of view is only measured) is looked for
    // downwards, then upwards (at once when the window is already scrolled to its end).
    Widget reveal(const Query& q) {
        constexpr int kNotches = 30;
        int blind = 0;
        // Where the window's widgets lay before the last notch downwards.
        std::vector<float> before_notch;
        for (const auto end = Steady::now() + kStepWait; Steady::now() < end;) {
            const Frame f = frame();
            const std::optional<Widget> w = find(f, q);
            if (w && fully_shown(*w)) return *w;
            std::vector<float> places;
            for (const Widget& x : f)
                if (x.window.find(q.window) != std::string::npos) places.push_back(x.rect.y0);
            if (!w && blind > 0 && blind < kNotches && places == before_notch) blind = kNotches;  // at the end
            Box area;
            bool down = true;
            if (w && !w->clip.empty()) {
                area = w->clip;
                down = w->rect.cy() > w->clip.cy();
            } else {
                // The outermost window of that name holds the scrolling (a card wholly out of
                // view has no visible part of its own).
                std::size_t shortest = std::string::npos;
                for (const Widget& x : f)
                    if (x.window.find(q.window) != std::string::npos && x.window.size() < shortest && !x.clip.empty()) {
                        shortest = x.window.size();
                        area = x.clip;
                    }
                if (!w && blind >= 3 * kNotches) fail("cannot find the widget " + name_of(q));
                if (area.empty()) {
                    // Its window has not come up yet.
                    std::this_thread::sleep_for(20ms);
                    continue;
                }
                down = w ? w->rect.cy() > area.cy() : blind++ < kNotches;
                if (!w && down) before_notch = std::move(places);
            }
            if (area.empty()) fail("the window of the widget " + name_of(q) + " shows nothing");
            point_at(area.cx(), area.cy());
            xdotool({"click", down ? "5" : "4"});
            frames(2);
        }
        fail("cannot scroll the widget " + name_of(q) + " into view");
    }

    // A click after which the program may end: nothing is waited for.
    void last_click(const Query& q) {
        const Widget w = settled(q);
        point_at(w.rect.cx(), w.rect.cy());
        xdotool({"click", "1"});
    }

    void click(const Query& q) {
        Widget w = reveal(q);
        // A command that becomes possible after the last action may still show disabled.
        wait_until(
            [&](const Frame& f) {
                const auto now = find(f, q);
                return now && !now->disabled;
            },
            "the widget " + name_of(q) + " enabled");
        w = settled(q);
        point_at(w.rect.cx(), w.rect.cy());
        xdotool({"click", "1"});
        frames(2);
    }

    // The widget in view and where it stays: a card measured for the first time pushes what
    // follows it down a frame later, and a click aimed at the old place would hit another field.
    Widget settled(const Query& q) {
        for (const auto end = Steady::now() + kStepWait; Steady::now() < end;) {
            const Widget w = reveal(q);
            frames(2);
            const std::optional<Widget> now = find(frame(), q);
            if (now && fully_shown(*now) && now->rect.x0 == w.rect.x0 && now->rect.y0 == w.rect.y0 &&
                now->rect.x1 == w.rect.x1 && now->rect.y1 == w.rect.y1)
                return *now;
        }
        fail("the widget " + name_of(q) + " never stays in one place");
    }

    void type(const std::string& text) {
        xdotool({"type", "--delay", "40", text});
        frames(1);
    }

    // Text typed quickly and a key struck at once after it, pressed and released together, as
    // a fast typist does: both come while the frames for the text are being drawn.
    void type_and_tap(const std::string& text, const std::string& key) {
        xdotool({"type", "--delay", "1", text});
        xdotool({"key", "--delay", "0", key});
        frames(2);
    }

    // A key held for two frames, as a person holds it: ImGui 1.86 sees keys by their state at
    // each frame, so a press and release between two frames would go unseen.
    void key(const std::string& name) {
        xdotool({"keydown", name});
        frames(2);
        xdotool({"keyup", name});
        frames(2);
    }

    std::vector<fs::path> files_in(const fs::path& folder, const std::string& extension) const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            if (it->path().extension() == extension) out.push_back(it->path());
        std::sort(out.begin(), out.end());
        return out;
    }

    // The paths handed to xdg-open so far, one a line.
    std::vector<std::string> opened_paths() const {
        std::vector<std::string> out;
        std::istringstream in(read_file(opened));
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    void wait_for_opened(std::size_t count) {
        for (const auto end = Steady::now() + kStepWait; opened_paths().size() < count;) {
            if (Steady::now() > end) fail("xdg-open was called " + std::to_string(opened_paths().size()) + " times");
            std::this_thread::sleep_for(50ms);
        }
    }

    // What pdftotext reads from a document.
    std::string pdf_text(const fs::path& pdf) {
        const fs::path out = tmp / "pdftotext.txt";
        Child tool({"/usr/bin/pdftotext", "-enc", "UTF-8", pdf.string(), out.string()}, environment({}), cwd,
                   tmp / "pdftotext.log");
        const auto status = tool.wait_for(std::chrono::duration_cast<std::chrono::milliseconds>(kStepWait));
        if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
            fail("pdftotext " + pdf.string() + " failed (" + describe(status) + "): " + read_file(tmp / "pdftotext.log"));
        return read_file(out);
    }

    // A first start asks for the shop's header; "Più tardi" answers as a shop in a hurry does.
    void answer_welcome_later() {
        click({"benvenuto", "Più tardi"});
        wait_until([](const Frame& f) { return !any_in_window(f, "benvenuto"); }, "the welcome window closed");
    }

    std::string qpdf_check(const fs::path& pdf) {
        Child qpdf({"/usr/bin/qpdf", "--check", pdf.string()}, environment({}), cwd, tmp / "qpdf.log");
        const auto status = qpdf.wait_for(std::chrono::duration_cast<std::chrono::milliseconds>(kStepWait));
        if (status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return {};
        return describe(status) + ": " + read_file(tmp / "qpdf.log");
    }

    TempDir tmp;
    fs::path prog;
    fs::path cwd = tmp / "lavoro";
    fs::path home = tmp / "casa";
    fs::path bin = tmp / "bin";
    fs::path exe;
    fs::path data;
    fs::path probe = tmp / "widgets.txt";
    fs::path opened = tmp / "xdg-open.txt";
    fs::path log = tmp / "tavolinex.log";
    std::string step_name = "start";
    std::string display_name;
    std::optional<VirtualDisplay> display;
    std::optional<Child> program;
    Window window = 0;
};

// A line card is a child window; its name field stands for it.
const Query kFirstCard{"prev", "[0]>>riga>>##nome"};
const Query kSecondCard{"prev", "[1]>>riga>>##nome"};

TEST_F(FlowTest, AShopsDayFromTwoDesignsToTheArchiveEndsCleanly) {
    const fs::path stemma = tmp / "ricami" / "stemma.dst";
    const fs::path fiore = tmp / "ricami" / "nuovi" / "fiore.dst";
    write_file(stemma, dst_bytes(300));
    write_file(fiore, dst_bytes(120));
    const fs::path logo = tmp / "Immagini" / "logo.png";
    write_file(logo, testing_support::test_logo_png(600, 300));

    display.emplace(tmp.path());
    ASSERT_NE(display->x(), nullptr) << "Xvfb did not start: " << display->log();
    display_name = display->name();

    step("a design on the command line");
    start({stemma.string()});
    wait_for(kFirstCard);

    step("the first start asks for the shop's header");
    click({"benvenuto", "##nome"});
    type("Ricami Bianchi di Anna Bianchi");
    click({"benvenuto", "##indirizzo"});
    type("Via Verdi 3");
    key("Return");
    type("20121 Milano (MI)");
    click({"benvenuto", "##piva"});
    type("00159560366");
    step("the logo's path typed, taken by a quick Enter");
    click({"benvenuto", "##logo"});
    type_and_tap(logo.string(), "Return");
    wait_for({"benvenuto", "Togli il logo"});
    click({"benvenuto", "Salva"});
    wait_until([](const Frame& f) { return !any_in_window(f, "benvenuto"); }, "the welcome window closed");
    EXPECT_TRUE(fs::is_regular_file(data / "logo_ditta.png"));

    step("a design picked in the browser");
    click({"prev", "Apri un ricamo..."});
    const Query path_field{"Apri un ricamo", "##percorso"};
    click(path_field);
    key("ctrl+a");
    type(fiore.parent_path().string());
    key("Return");
    // The folder holds that design alone.
    const Query entry{"voci", "[0]>>##voce"};
    wait_until([&](const Frame& f) { return find(f, entry) && !find(f, {"voci", "[1]>>##voce"}); },
               "the folder " + fiore.parent_path().string() + " listed with one entry");
    // Picked as a person on a slow machine does: one click, then the button (the double click,
    // whose timing a loaded machine cannot promise, is driven by the headless input tests).
    click(entry);
    click({"Apri un ricamo", "Apri questo ricamo"});
    wait_until([](const Frame& f) { return !any_in_window(f, "Apri un ricamo"); }, "the browser closed");
    reveal(kSecondCard);

    step("the order fee typed");
    click({"prev", "avvio>>##campo"});
    type("12,50");
    key("Return");

    step("a quantity typed on the second card");
    click({"prev", "[1]>>riga>>##quantita>>##campo"});
    type("250");
    key("Tab");

    step("Salva");
    click({"riepilogo", "Salva"});
    for (const auto end = Steady::now() + kStepWait; files_in(data / "preventivi", ".json").empty();) {
        if (Steady::now() > end) fail("no quote in " + (data / "preventivi").string());
        std::this_thread::sleep_for(50ms);
    }
    const std::vector<fs::path> quotes = files_in(data / "preventivi", ".json");
    ASSERT_EQ(quotes.size(), 1u);
    const auto quote = nlohmann::json::parse(read_file(quotes[0]), nullptr, false);
    ASSERT_FALSE(quote.is_discarded()) << read_file(quotes[0]);
    EXPECT_EQ(quote.value("avvio_ordine", 0.0), 12.5) << quote.dump(2);
    ASSERT_TRUE(quote.contains("righe") && quote["righe"].size() == 2) << quote.dump(2);
    EXPECT_EQ(quote["righe"][0].value("file", ""), stemma.string());
    EXPECT_EQ(quote["righe"][1].value("file", ""), fiore.string());
    EXPECT_EQ(quote["righe"][1].value("quantita", 0), 250);
    EXPECT_NE(quote["righe"][0].value("quantita", 0), 250) << "the quantity went to the wrong line";

    step("Salva e crea il PDF");
    click({"riepilogo", "Salva e crea il PDF"});
    wait_for_opened(1);

    step("Crea il foglio di approvazione");
    click({"riepilogo", "Crea il foglio di approvazione"});
    wait_for_opened(2);

    step("the archive opens the quote again");
    click({"riepilogo", "Nuovo preventivo"});
    wait_until([](const Frame& f) { return !find(f, kFirstCard) && find(f, {"prev", "Apri un ricamo..."}); },
               "an empty new quote");
    click({"barra", "Archivio (1)"});
    click({"arch", "[0]>>Apri"});
    reveal(kFirstCard);
    reveal(kSecondCard);

    step("closing the window");
    close_window(display->x(), window);
    const auto status = program->wait_for(std::chrono::duration_cast<std::chrono::milliseconds>(kSanitizedExitWait));
    const std::string output = read_file(log);
    ASSERT_TRUE(status) << "still running after the window was closed";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(status) << ":\n" << output;
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
        EXPECT_EQ(output.find(report), std::string::npos) << output;

    // The documents: both handed to xdg-open, both where the data live, both sound.
    const std::vector<fs::path> pdfs = files_in(data / "PDF", ".pdf");
    const std::vector<std::string> handed = opened_paths();
    ASSERT_EQ(handed.size(), 2u);
    ASSERT_EQ(pdfs.size(), 2u) << "in " << (data / "PDF").string();
    for (const std::string& p : handed) {
        EXPECT_TRUE(std::find(pdfs.begin(), pdfs.end(), fs::path(p)) != pdfs.end()) << p << " is not in the PDF folder";
        EXPECT_EQ(qpdf_check(p), "") << p;
    }
    EXPECT_TRUE(fs::path(handed[1]).filename().string().starts_with("Approvazione_")) << handed[1];
    EXPECT_EQ(files_in(data / "preventivi", ".json").size(), 1u);
    // The shop's own header, typed at the first start, heads the quote.
    const std::string quote_text = pdf_text(handed[0]);
    for (const char* expected : {"Ricami Bianchi di Anna Bianchi", "Via Verdi 3", "20121 Milano (MI)",
                                 "Ricami Bianchi di Anna Bianchi - P.IVA 00159560366 - Preventivo"})
        EXPECT_NE(quote_text.find(expected), std::string::npos) << expected << "\n" << quote_text;
    EXPECT_EQ(quote_text.find("Ricami Dolomiti"), std::string::npos) << quote_text;
}

// The same quote made twice, once through a crash: the restored quote saves the same file.
TEST_F(FlowTest, AQuoteKilledMidWayIsRestoredAtTheNextStartExactlyAsItWas) {
    const fs::path stemma = tmp / "ricami" / "stemma.dst";
    write_file(stemma, dst_bytes(300));
    display.emplace(tmp.path());
    ASSERT_NE(display->x(), nullptr) << "Xvfb did not start: " << display->log();
    display_name = display->name();

    const auto make_the_quote = [&] {
        step("a design on the command line");
        start({stemma.string()});
        wait_for(kFirstCard);
        step("the first start's question put off");
        answer_welcome_later();
        step("the order fee, a quantity and the subject typed");
        click({"prev", "avvio>>##campo"});
        type("12,50");
        key("Return");
        click({"prev", "[0]>>riga>>##quantita>>##campo"});
        type("36");
        key("Tab");
        click({"prev", "##oggetto"});
        type("Polo con stemma");
        key("Return");
    };
    const auto saved_quote = [&]() -> std::string {
        step("Salva");
        click({"riepilogo", "Salva"});
        for (const auto end = Steady::now() + kStepWait; files_in(data / "preventivi", ".json").empty();) {
            if (Steady::now() > end) fail("no quote in " + (data / "preventivi").string());
            std::this_thread::sleep_for(50ms);
        }
        const auto quotes = files_in(data / "preventivi", ".json");
        return quotes.size() == 1 ? read_file(quotes[0]) : "";
    };

    // The twin, without a crash; closing with an unsaved edit asks, and "Chiudi senza
    // salvare" ends cleanly and takes the recovery file away.
    use_program_folder("gemello");
    make_the_quote();
    const std::string twin = saved_quote();
    ASSERT_FALSE(twin.empty());
    step("an edit, then the window closed without saving");
    click({"prev", "##consegna"});
    type("10 giorni");
    key("Return");
    for (const auto end = Steady::now() + kStepWait; recovery_files().empty();) {
        if (Steady::now() > end) fail("no recovery file in " + data.string());
        std::this_thread::sleep_for(100ms);
    }
    close_window(display->x(), window);
    last_click({"domanda", "Chiudi senza salvare"});
    {
        const auto status =
            program->wait_for(std::chrono::duration_cast<std::chrono::milliseconds>(kSanitizedExitWait));
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(status) << read_file(log);
        program.reset();
    }
    EXPECT_TRUE(recovery_files().empty()) << "closing without saving takes the recovery file away";
    EXPECT_EQ(read_file(files_in(data / "preventivi", ".json").at(0)), twin) << "and saves nothing";

    // The same work, killed before it was saved.
    use_program_folder("negozio");
    make_the_quote();
    step("waiting for the recovery file");
    std::string written;
    for (const auto end = Steady::now() + kStepWait; written.find("Polo con stemma") == std::string::npos;) {
        if (Steady::now() > end) fail("the recovery file never held the typed subject");
        std::this_thread::sleep_for(100ms);
        if (const auto files = recovery_files(); files.size() == 1) written = read_file(files[0]);
    }
    kill_program(SIGKILL);
    ASSERT_TRUE(files_in(data / "preventivi", ".json").empty());

    step("the next start offers the work");
    start({});
    const auto at = nlohmann::json::parse(written, nullptr, false).value("scritto_il", std::string());
    ASSERT_GE(at.size(), 16u) << written;
    const std::string offer = "Ripristina il preventivo non salvato del " + at.substr(8, 2) + "/" + at.substr(5, 2) +
                              "/" + at.substr(0, 4) + " " + at.substr(11, 5);
    click({"Lavoro non salvato", offer});
    reveal(kFirstCard);
    EXPECT_FALSE(any_in_window(frame(), "benvenuto")) << "put off once, the welcome does not come back";
    const std::string restored = saved_quote();
    EXPECT_EQ(restored, twin) << "the restored quote saves byte for byte what the twin saved";
    EXPECT_TRUE(recovery_files().empty()) << "the save takes the recovery file away";
    step("closing the window");
    close_and_expect_clean_end();
}

}  // namespace
