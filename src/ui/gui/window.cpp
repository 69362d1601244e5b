// The window and its event loop. The loop sleeps until input, a wake-up from a worker or the
// next 2-second repaint; after input it draws the few frames ImGui needs to settle hover and
// focus, then sleeps again, so an idle window costs next to nothing.

#include "ui/gui/window.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include "instance/single_instance.hpp"
#include "storage/archivio.hpp"
#include "ui/commands/recovery.hpp"
#include "ui/commands/start.hpp"
#include "ui/gui/key_taps.hpp"
#include "ui/gui/pacer.hpp"
#include "ui/gui/shell.hpp"
#include "ui/state/palette.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/screens/shell.hpp"
#include "ui/screens/welcome.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/status.hpp"

namespace tavolinex::gui {

namespace {

constexpr const char* kTitle = "TAVOLINEX " TAVOLINEX_VERSION " - preventivi puntatura e ricamo";
constexpr auto kRepaintEvery = std::chrono::seconds(2);

// Copied from GLFW because the description it passes may not outlive the callback. Both failure
// exits of run_window print this text.
std::string g_last_error;
// Holds paths from the command line and from drops alike; draw_frame is handed this list on each
// pass.
std::vector<std::string> g_dropped;
// Set by the callbacks, which GLFW runs while run_window polls or waits, then cleared once per
// pass. A worker's wake-up leaves it false, which is how the loop tells the two apart.
bool g_input = false;

void on_error(int, const char* description) {
    g_last_error = description != nullptr ? description : "?";
}

// GLFW frees the path array after the callback returns, so the strings are copied here and handled
// later, inside a frame.
void on_drop(GLFWwindow*, int count, const char** paths) {
    for (int i = 0; i < count; ++i)
        if (paths[i] != nullptr && *paths[i] != '\0') g_dropped.emplace_back(paths[i]);
    g_input = true;
}

// Installed before ImGui's own callbacks, which call these after theirs: any of them means
// the interface must be drawn again.
void on_cursor(GLFWwindow*, double, double) {
    g_input = true;
}
void on_button(GLFWwindow*, int, int, int) {
    g_input = true;
}
void on_scroll(GLFWwindow*, double, double) {
    g_input = true;
}
void on_key(GLFWwindow*, int, int, int, int) {
    g_input = true;
}
void on_char(GLFWwindow*, unsigned int) {
    g_input = true;
}
void on_focus(GLFWwindow*, int) {
    g_input = true;
}
void on_enter(GLFWwindow*, int) {
    g_input = true;
}
void on_size(GLFWwindow*, int, int) {
    g_input = true;
}
void on_refresh(GLFWwindow*) {
    g_input = true;
}
// Every key event, before ImGui's own callback (installed after it, calling it): a quick
// keystroke's release waits until a frame has seen the key down.
GLFWkeyfun g_imgui_key = nullptr;
KeyTaps g_taps;
struct HeldRelease {
    int key, scancode, mods;
};
std::vector<HeldRelease> g_held;
void on_key_event(GLFWwindow* window, int key, int scancode, int action, int mods) {
    if (action == GLFW_RELEASE && !g_taps.released(key)) {
        g_held.push_back({key, scancode, mods});
        g_input = true;
        return;
    }
    if (action == GLFW_PRESS) {
        g_taps.pressed(key);  // a release of it still held back is dropped: the key is down
        std::erase_if(g_held, [&](const HeldRelease& h) { return h.key == key; });
    }
    if (g_imgui_key != nullptr) g_imgui_key(window, key, scancode, action, mods);
}
// After a frame: the releases it saw the press of go on to ImGui, for the next frame.
void hand_on_held_releases(GLFWwindow* window) {
    const std::vector<int> due = g_taps.take_held_releases();
    if (due.empty()) return;
    for (int key : due) {
        const auto held = std::find_if(g_held.begin(), g_held.end(), [&](const HeldRelease& h) { return h.key == key; });
        if (held == g_held.end()) continue;
        const HeldRelease release = *held;
        g_held.erase(held);
        if (g_imgui_key != nullptr) g_imgui_key(window, release.key, release.scancode, GLFW_RELEASE, release.mods);
    }
    g_input = true;
}

// The close button, the window manager or Alt+F4: the window stays until the state says it
// may go (unsaved work is asked about first).
bool g_close_asked = false;
void on_close(GLFWwindow* window) {
    glfwSetWindowShouldClose(window, GLFW_FALSE);
    g_close_asked = true;
    g_input = true;
}

// Needs a current OpenGL context, and image.pixels must hold width * height * 4 bytes. The texture
// name is widened to 64 bits for the caller, and the deleter in run_window narrows it back.
std::optional<std::uint64_t> make_texture(const RgbaImage& image) {
    GLuint id = 0;
    glGenTextures(1, &id);
    if (id == 0) return std::nullopt;
    glBindTexture(GL_TEXTURE_2D, id);
    // Only level 0 is uploaded. The default minifying filter expects mipmaps and would leave the
    // texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.pixels.data());
    return id;
}

// Files handed over by a second start: taken as files given at start, and the window comes to
// the front (where the window manager allows it; otherwise it asks for attention).
void take_handovers(AppState& state, GLFWwindow* window, std::vector<std::vector<std::string>> handed) {
    if (handed.empty()) return;
    for (const auto& files : handed) take_command_line_files(state, files);
    if (glfwGetWindowAttrib(window, GLFW_ICONIFIED)) glfwRestoreWindow(window);
    glfwShowWindow(window);
    glfwFocusWindow(window);
    glfwRequestWindowAttention(window);
    g_input = true;
}

void render(GLFWwindow* window) {
    ImGui::Render();
    int w = 0, h = 0;
    glfwGetFramebufferSize(window, &w, &h);
    glViewport(0, 0, w, h);
    // The window's ground, where no panel covers it.
    glClearColor(palette::WINDOW.r / 255.f, palette::WINDOW.g / 255.f, palette::WINDOW.b / 255.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window);
}

// One window per user and data folder: a second start hands its files over and ends, before
// any display is needed. Where that cannot be done, this window keeps off the recovery file,
// which is the other window's.
struct InstanceStart {
    std::unique_ptr<instance::Listener> listener;
    RecoveryUse recovery = RecoveryUse::On;
    std::string warning;
};
// Nothing when the files went to the window already open.
std::optional<InstanceStart> claim_instance(std::vector<std::string>& files) {
    InstanceStart out;
    instance::Start start = instance::claim_or_hand_over(data_folder_in(program_folder()), files);
    if (auto* handed = std::get_if<instance::HandedOver>(&start)) {
        for (const std::string& why : handed->left_out)
            std::fprintf(stderr, "Attenzione: non passo %s alla finestra aperta.\n", why.c_str());
        return std::nullopt;
    }
    if (auto* claimed = std::get_if<instance::Claimed>(&start)) {
        out.listener = std::move(claimed->listener);
        files = std::move(claimed->files);
    } else if (auto* not_taken = std::get_if<instance::NotTaken>(&start)) {
        out.recovery = RecoveryUse::Off;
        out.warning = not_taken->message;
        files = std::move(not_taken->files);
    } else if (auto* unchecked = std::get_if<instance::Unchecked>(&start)) {
        out.warning = "Attenzione: " + unchecked->message + ".";
    }
    if (!out.warning.empty()) std::fprintf(stderr, "%s\n", out.warning.c_str());
    return out;
}

// The window with its OpenGL context and the GLSL version its renderer takes; null when none
// could be made (glfwInit done).
GLFWwindow* create_window(const char*& glsl) {
    // OpenGL 3.2 lets the renderer draw lists of more than 65536 vertices (a large design on
    // a card); drivers without it get a 3.0 context.
    glsl = "#version 150";
    glfwWindowHintString(GLFW_X11_CLASS_NAME, "TAVOLINEX");
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "TAVOLINEX");
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    // The start size, shrunk to the screen's work area (a 1366 x 768 laptop has no room for
    // 1440 x 920), never below the minimum.
    int work_x = 0, work_y = 0, work_w = 0, work_h = 0;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor())
        glfwGetMonitorWorkarea(monitor, &work_x, &work_y, &work_w, &work_h);
    const WindowSize start = start_window_size(work_w, work_h);
    GLFWwindow* window = glfwCreateWindow(start.width, start.height, kTitle, nullptr, nullptr);
    if (window == nullptr) {
        glsl = "#version 130";
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_ANY_PROFILE);
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_FALSE);
        window = glfwCreateWindow(start.width, start.height, kTitle, nullptr, nullptr);
    }
    return window;
}

void set_callbacks(GLFWwindow* window) {
    glfwSetDropCallback(window, on_drop);
    glfwSetCursorPosCallback(window, on_cursor);
    glfwSetMouseButtonCallback(window, on_button);
    glfwSetScrollCallback(window, on_scroll);
    glfwSetKeyCallback(window, on_key);
    glfwSetCharCallback(window, on_char);
    glfwSetWindowFocusCallback(window, on_focus);
    glfwSetCursorEnterCallback(window, on_enter);
    glfwSetFramebufferSizeCallback(window, on_size);
    glfwSetWindowRefreshCallback(window, on_refresh);
    glfwSetWindowCloseCallback(window, on_close);
}

// Frames until the program is to end: the loop sleeps until input, a worker's wake-up or the
// next repaint.
void run_frames(AppState& state, GLFWwindow* window, instance::Listener* listener, const Services& services) {
    using Steady = std::chrono::steady_clock;
    auto next_repaint = Steady::now();
    FramePacer pacer;
    pacer.woken(true);
    for (;;) {
        if (state.quit) {
            // Files a second start handed over just now stay with this window: it takes them
            // instead of closing. From here on, a second start waits for this one to end.
            auto late = listener ? listener->close() : std::vector<std::vector<std::string>>{};
            if (late.empty()) break;
            state.quit = false;
            listener->reopen();
            take_handovers(state, window, std::move(late));
        }
        if (pacer.wants_frame()) {
            glfwPollEvents();
        } else {
            const double wait = std::chrono::duration<double>(next_repaint - Steady::now()).count();
            if (wait > 0) glfwWaitEventsTimeout(wait);
            // Woken by input, by a worker's empty event, or by the repaint time.
            pacer.woken(g_input);
        }
        if (listener) take_handovers(state, window, listener->take());
        if (g_input) pacer.woken(true);
        g_input = false;
        if (g_close_asked) {
            g_close_asked = false;
            request_close(state);
            if (state.quit) continue;
        }

        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();
        g_taps.frame_began();
        draw_frame(state, g_dropped, services);
        render(window);
        hand_on_held_releases(window);
        pacer.drawn(frame_signature(*ImGui::GetDrawData()));
        next_repaint = Steady::now() + kRepaintEvery;
    }
}

}  // namespace

int run_window(std::vector<std::string> files) {
    std::optional<InstanceStart> claimed = claim_instance(files);
    if (!claimed) return 0;
    std::unique_ptr<instance::Listener> listener = std::move(claimed->listener);
    const std::string start_warning = claimed->warning;

    glfwSetErrorCallback(on_error);
    if (!glfwInit()) {
        std::fprintf(stderr, "Error: %s\n", g_last_error.c_str());
        return 1;
    }
    const char* glsl = nullptr;
    GLFWwindow* window = create_window(glsl);
    if (window == nullptr) {
        std::fprintf(stderr, "Error: %s\n", g_last_error.c_str());
        glfwTerminate();
        return 1;
    }
    glfwSetWindowSizeLimits(window, kMinWindow.width, kMinWindow.height, GLFW_DONT_CARE, GLFW_DONT_CARE);
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);
    set_callbacks(window);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().ConfigInputTextCursorBlink = false;  // a blinking caret would keep the loop awake
    setup_style();
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    g_imgui_key = glfwSetKeyCallback(window, on_key_event);
    ImGui_ImplOpenGL3_Init(glsl);

    AppState state = create_app_state(
        load_data_store(), [] { return Clock::now(); }, claimed->recovery);
    offer_welcome(state);
    const Services services{make_texture, [](std::uint64_t id) {
                                const GLuint texture = static_cast<GLuint>(id);
                                glDeleteTextures(1, &texture);
                            }};
    state.wake_window = [] { glfwPostEmptyEvent(); };
    take_command_line_files(state, files);
    // Said last, over the files' own message: this window's unsaved work is not kept.
    if (!start_warning.empty()) set_error(state, start_warning);
    if (listener) listener->set_wake([] { glfwPostEmptyEvent(); });

    run_frames(state, window, listener.get(), services);

    // Saved or dropped work takes its recovery file with it; the writer finishes first.
    finish_recovery(state);
    // A second start that waited for this window to end opens its own once the name is free.
    listener.reset();
    ImGui_ImplOpenGL3_Shutdown();
    glfwSetKeyCallback(window, g_imgui_key);  // ImGui's shutdown puts back what it found
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}

}  // namespace tavolinex::gui
