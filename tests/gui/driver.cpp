// The input driver and the item hook it finds widgets with.

#include "gui/driver.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "ui/gui/pacer.hpp"

// ImGui's ItemAdd, wrapped at link time (-Wl,--wrap): every widget is recorded on its way in.
extern "C" bool __real__ZN5ImGui7ItemAddERK6ImRectjPS1_i(const ImRect& bb, ImGuiID id, const ImRect* nav_bb,
                                                         ImGuiItemFlags extra_flags);
extern "C" bool __wrap__ZN5ImGui7ItemAddERK6ImRectjPS1_i(const ImRect& bb, ImGuiID id, const ImRect* nav_bb,
                                                         ImGuiItemFlags extra_flags) {
    ImGuiContext& g = *GImGui;
    ImGuiWindow* w = g.CurrentWindow;
    const ImGuiID seed = w->IDStack.back();
    const bool added = __real__ZN5ImGui7ItemAddERK6ImRectjPS1_i(bb, id, nav_bb, extra_flags);
    if (id != 0) {
        gui_driver::Item it;
        it.id = id;
        it.seed = seed;
        it.stack.assign(w->IDStack.begin(), w->IDStack.end());
        it.rect = bb;
        it.clip = w->ClipRect;
        it.window = w->Name;
        it.root_window = w->RootWindow != nullptr ? w->RootWindow->Name : w->Name;
        it.visible = added;
        it.disabled = (g.LastItemData.InFlags & ImGuiItemFlags_Disabled) != 0;
        // Scrolling any window it sits in brings it into view.
        it.scroll_area = w->InnerClipRect;
        for (ImGuiWindow* up = w; up != nullptr; up = up->ParentWindow) {
            it.scroll_max_x = std::max(it.scroll_max_x, up->ScrollMax.x);
            if (up->ScrollMax.y > 0.f && it.scroll_max_y <= 0.f) it.scroll_area = up->InnerClipRect;
            it.scroll_max_y = std::max(it.scroll_max_y, up->ScrollMax.y);
            if (!(up->Flags & ImGuiWindowFlags_ChildWindow)) break;
        }
        gui_driver::recorded_items().push_back(std::move(it));
    }
    return added;
}

// The draw list's AddText, wrapped the same way: every text on its way to the screen (the
// short form hands over to the long one inside the library, where no wrap reaches).
extern "C" void __real__ZN10ImDrawList7AddTextEPK6ImFontfRK6ImVec2jPKcS7_fPK6ImVec4(
    ImDrawList* self, const ImFont* font, float size, const ImVec2& pos, ImU32 col, const char* begin, const char* end,
    float wrap_width, const ImVec4* clip);
extern "C" void __wrap__ZN10ImDrawList7AddTextEPK6ImFontfRK6ImVec2jPKcS7_fPK6ImVec4(
    ImDrawList* self, const ImFont* font, float size, const ImVec2& pos, ImU32 col, const char* begin, const char* end,
    float wrap_width, const ImVec4* clip) {
    if (begin != nullptr) {
        if (end == nullptr) end = begin + std::strlen(begin);
        if (end > begin)
            gui_driver::recorded_texts().push_back(
                {std::string(begin, end), pos, self->_OwnerName != nullptr ? self->_OwnerName : "", col});
    }
    __real__ZN10ImDrawList7AddTextEPK6ImFontfRK6ImVec2jPKcS7_fPK6ImVec4(self, font, size, pos, col, begin, end,
                                                                         wrap_width, clip);
}
extern "C" void __wrap__ZN10ImDrawList7AddTextERK6ImVec2jPKcS4_(ImDrawList* self, const ImVec2& pos, ImU32 col,
                                                                  const char* begin, const char* end) {
    __wrap__ZN10ImDrawList7AddTextEPK6ImFontfRK6ImVec2jPKcS7_fPK6ImVec4(self, nullptr, 0.f, pos, col, begin, end, 0.f,
                                                                         nullptr);
}

namespace gui_driver {

namespace {

constexpr float kFrame = 1.f / 60.f;

// The key codes the GLFW backend maps ImGui's keys to.
void map_keys(ImGuiIO& io) {
    io.KeyMap[ImGuiKey_Tab] = kTab;
    io.KeyMap[ImGuiKey_LeftArrow] = kLeft;
    io.KeyMap[ImGuiKey_RightArrow] = kRight;
    io.KeyMap[ImGuiKey_UpArrow] = 265;
    io.KeyMap[ImGuiKey_DownArrow] = 264;
    io.KeyMap[ImGuiKey_PageUp] = 266;
    io.KeyMap[ImGuiKey_PageDown] = 267;
    io.KeyMap[ImGuiKey_Home] = kHome;
    io.KeyMap[ImGuiKey_End] = kEnd;
    io.KeyMap[ImGuiKey_Insert] = 260;
    io.KeyMap[ImGuiKey_Delete] = kDelete;
    io.KeyMap[ImGuiKey_Backspace] = kBackspace;
    io.KeyMap[ImGuiKey_Space] = 32;
    io.KeyMap[ImGuiKey_Enter] = kEnter;
    io.KeyMap[ImGuiKey_Escape] = kEscape;
    io.KeyMap[ImGuiKey_KeyPadEnter] = 335;
    io.KeyMap[ImGuiKey_A] = kA;
    io.KeyMap[ImGuiKey_C] = 67;
    io.KeyMap[ImGuiKey_V] = 86;
    io.KeyMap[ImGuiKey_X] = 88;
    io.KeyMap[ImGuiKey_Y] = 89;
    io.KeyMap[ImGuiKey_Z] = 90;
}

void set_mods(const Mods& m) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = m.ctrl;
    io.KeyShift = m.shift;
    io.KeyAlt = m.alt;
    io.KeySuper = false;
}

}  // namespace

std::vector<Item>& recorded_items() {
    static std::vector<Item> items;
    return items;
}

std::vector<PaintedText>& recorded_texts() {
    static std::vector<PaintedText> texts;
    return texts;
}

bool Item::matches(std::string_view label) const {
    std::vector<std::string_view> parts;
    for (std::size_t begin = 0;;) {
        const std::size_t sep = label.find(">>", begin);
        parts.push_back(label.substr(begin, sep == std::string_view::npos ? std::string_view::npos : sep - begin));
        if (sep == std::string_view::npos) break;
        begin = sep + 2;
    }
    const auto hash = [](std::string_view part, ImGuiID on) {
        if (part.size() > 2 && part.front() == '[' && part.back() == ']') {
            const int n = std::stoi(std::string(part.substr(1, part.size() - 2)));
            return ImHashData(&n, sizeof(n), on);
        }
        return ImHashStr(part.data(), part.size(), on);
    };
    // The last part is the widget; each part before it one push of the stack, from the top down.
    if (parts.size() > stack.size()) return false;
    if (hash(parts.back(), stack.back()) != id) return false;
    for (std::size_t k = 1; k < parts.size(); ++k) {
        const std::size_t at = stack.size() - k;  // the entry pushed by parts[parts.size() - 1 - k]
        if (at == 0 || hash(parts[parts.size() - 1 - k], stack[at - 1]) != stack[at]) return false;
    }
    return true;
}

Driver::Driver(tavolinex::AppState& s, ImVec2 size, tavolinex::gui::Services services)
    : s_(s), headless_(size), services_(std::move(services)) {
    map_keys(ImGui::GetIO());
    frame();
}

Driver::~Driver() {
    recorded_items().clear();
    recorded_texts().clear();
}

namespace {

// The modifiers as ImGui's GLFW backend works them out from the keys down.
void backend_mods(ImGuiIO& io) {
    io.KeyCtrl = io.KeysDown[341] || io.KeysDown[345];
    io.KeyShift = io.KeysDown[340] || io.KeysDown[344];
    io.KeyAlt = io.KeysDown[342] || io.KeysDown[346];
}

}  // namespace

void Driver::frame() {
    recorded_items().clear();
    recorded_texts().clear();
    ImGui::GetIO().DeltaTime = kFrame;
    taps_.frame_began();
    headless_.frame(s_, dropped_, services_);
    if (const std::vector<int> due = taps_.take_held_releases(); !due.empty()) {
        for (int key : due) ImGui::GetIO().KeysDown[key] = false;
        backend_mods(ImGui::GetIO());
    }
    dropped_.clear();
    items_ = std::move(recorded_items());
    recorded_items().clear();
    texts_ = std::move(recorded_texts());
    recorded_texts().clear();
}

void Driver::frames(int n) {
    for (int i = 0; i < n; ++i) frame();
}

int Driver::settle(int limit) {
    // As the window's loop does after input: on until the picture stops changing.
    tavolinex::gui::FramePacer pacer;
    pacer.woken(true);
    int drawn = 0;
    while (pacer.wants_frame() && drawn < limit) {
        frame();
        ++drawn;
        pacer.drawn(tavolinex::gui::frame_signature(*ImGui::GetDrawData()));
    }
    return drawn;
}

void Driver::move(ImVec2 to) {
    // A hand moves the pointer over several frames, the last ones at the target: a window
    // that has just appeared (a drop-down's list) takes a frame to become hoverable.
    ImGuiIO& io = ImGui::GetIO();
    const ImVec2 from = io.MousePos.x > -FLT_MAX / 2 ? io.MousePos : to;
    io.MousePos = ImVec2((from.x + to.x) / 2.f, (from.y + to.y) / 2.f);
    frame();
    io.MousePos = to;
    frames(2);
}

void Driver::press() {
    ImGui::GetIO().MouseDown[0] = true;
    frame();
}

void Driver::release() {
    ImGui::GetIO().MouseDown[0] = false;
    frame();
}

void Driver::pause() {
    frames(3);  // a twentieth of a second, as between two actions of a person
}

void Driver::click(ImVec2 at) {
    move(at);
    press();
    release();
    pause();
}

void Driver::double_click(ImVec2 at) {
    move(at);
    press();
    release();
    // 0.1 s later, well inside the double-click time.
    frames(4);
    press();
    release();
    pause();
}

void Driver::wheel(ImVec2 at, float notches) {
    ImGui::GetIO().MousePos = at;
    ImGui::GetIO().MouseWheel = notches;
    frame();
}

void Driver::drop(std::vector<std::string> paths) {
    dropped_ = std::move(paths);
    frame();
}

void Driver::key(int code, Mods mods) {
    ImGuiIO& io = ImGui::GetIO();
    set_mods(mods);
    io.KeysDown[code] = true;
    frame();
    io.KeysDown[code] = false;
    frame();
    set_mods({});
    pause();
}

void Driver::key_event(int code, bool down) {
    // As the window's key callback: a press goes to ImGui at once, a release only when no
    // frame is still to see what it lets go of.
    ImGuiIO& io = ImGui::GetIO();
    if (down) {
        taps_.pressed(code);
        io.KeysDown[code] = true;
    } else if (taps_.released(code)) {
        io.KeysDown[code] = false;
    }
    backend_mods(io);
}

void Driver::tap(int code, Mods mods) {
    std::vector<int> held;
    if (mods.ctrl) held.push_back(341);
    if (mods.shift) held.push_back(340);
    if (mods.alt) held.push_back(342);
    for (int m : held) key_event(m, true);
    if (!held.empty()) frame();
    key_event(code, true);
    key_event(code, false);
    for (int m : held) key_event(m, false);
    frame();
    frame();
    pause();
}

void Driver::type(std::string_view utf8) {
    const std::string text(utf8);
    ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
    frame();
    pause();
}

std::optional<Item> Driver::find(std::string_view label, std::string_view window, int nth) const {
    for (const Item& it : items_) {
        if (!it.matches(label)) continue;
        if (!window.empty() && it.window.find(window) == std::string::npos) continue;
        if (nth-- == 0) return it;
    }
    return std::nullopt;
}

Item Driver::item(std::string_view label, std::string_view window, int nth) const {
    const auto it = find(label, window, nth);
    if (!it) {
        ADD_FAILURE() << "no widget \"" << label << "\" in \"" << window << "\" (#" << nth << ")";
        return {};
    }
    return *it;
}

void Driver::scroll_into_view(const Item& it) {
    // The wheel over the widget's window, as a person scrolls to it.
    for (int i = 0; i < 200; ++i) {
        const auto now = find_by_id(it.id);
        if (!now) return;
        const ImRect& r = now->rect;
        if (now->visible && r.Min.y >= now->clip.Min.y && r.Max.y <= now->clip.Max.y) return;
        if (now->scroll_max_y <= 0.f) return;
        const ImRect& area = now->scroll_area;
        wheel(area.GetCenter(), r.Min.y < area.Min.y ? 1.f : -1.f);
        frame();
    }
}

std::optional<Item> Driver::find_by_id(ImGuiID id) const {
    for (const Item& it : items_)
        if (it.id == id) return it;
    return std::nullopt;
}

void Driver::click_on(std::string_view label, std::string_view window, int nth) {
    // A person looks at the screen once it has settled: a window that just opened or a frame
    // that learnt its height may still move things for a frame or two.
    settle();
    const auto it = find(label, window, nth);
    if (!it) {
        ADD_FAILURE() << "no widget \"" << label << "\" to click in \"" << window << "\" (#" << nth << ")";
        return;
    }
    scroll_into_view(*it);
    const auto now = find_by_id(it->id);
    click(now ? now->centre() : it->centre());
}

void Driver::type_into(std::string_view label, std::string_view text, std::string_view window, int end, int nth) {
    click_on(label, window, nth);
    type(text);
    if (end != 0) key(end);
}

bool Driver::painted(std::string_view text, std::string_view window) const {
    return std::any_of(texts_.begin(), texts_.end(), [&](const PaintedText& p) {
        return p.text == text && (window.empty() || p.window.find(window) != std::string::npos);
    });
}

std::string Driver::text_in(std::string_view label, std::string_view window) const {
    const auto it = find(label, window);
    if (!it) {
        ADD_FAILURE() << "no widget \"" << label << "\" in \"" << window << "\"";
        return {};
    }
    std::string joined;
    for (const PaintedText& p : texts_)
        if (it->rect.Contains(p.pos)) joined += p.text;
    return joined;
}

bool Driver::something_active() const {
    return ImGui::GetActiveID() != 0;
}

}  // namespace gui_driver
