#pragma once
// The screens drawn headlessly: an ImGui context with the program's style and fonts but no
// renderer, frames drawn from a real AppState, and mouse input set between frames. ImGui's
// own asserts are live in the library, so a missing End or an unbalanced push aborts the test.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/state/app_state.hpp"
#include "ui/gui/shell.hpp"

namespace gui_support {

// The window's texture service, faked: textures are numbers counted as they are made.
struct FakeTextures {
    std::uint64_t next_id = 7001;
    int made = 0;
    bool refuse = false;  // as a window that cannot make textures
    std::vector<std::uint64_t> deleted;
    std::set<std::uint64_t> live;  // made and not deleted yet

    tavolinex::gui::Services services() {
        return {[this](const tavolinex::RgbaImage& image) -> std::optional<std::uint64_t> {
                    ++made;
                    if (refuse || image.width <= 0 || image.height <= 0 ||
                        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4)
                        return std::nullopt;
                    live.insert(next_id);
                    return next_id++;
                },
                [this](std::uint64_t id) {
                    deleted.push_back(id);
                    live.erase(id);
                }};
    }
};

// One ImGui context at the window's size, as the window sets it up.
class Headless {
public:
    explicit Headless(ImVec2 size = ImVec2(1440.f, 920.f)) {
        IMGUI_CHECKVERSION();
        ctx_ = ImGui::CreateContext();
        tavolinex::gui::setup_style();
        ImGuiIO& io = ImGui::GetIO();
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);  // builds the atlas like the renderer does
        atlas_built_ = pixels != nullptr && w > 0 && h > 0;
        // As the window's OpenGL 3 renderer declares it (GL 3.2 and later): long draw lists are
        // split at 64k vertices instead of overflowing the 16-bit indices.
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        io.DisplaySize = size;
        io.DeltaTime = 1.f / 60.f;
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    }
    ~Headless() { ImGui::DestroyContext(ctx_); }
    Headless(const Headless&) = delete;
    Headless& operator=(const Headless&) = delete;

    bool atlas_built() const { return atlas_built_; }

    // One frame with the files dropped since the last one; returns the draw data.
    const ImDrawData& frame(tavolinex::AppState& s, std::vector<std::string>& dropped,
                            const tavolinex::gui::Services& services = {}) {
        ImGui::NewFrame();
        tavolinex::gui::draw_frame(s, dropped, services);
        ImGui::Render();
        return *ImGui::GetDrawData();
    }
    const ImDrawData& frame(tavolinex::AppState& s, const tavolinex::gui::Services& services = {}) {
        std::vector<std::string> none;
        return frame(s, none, services);
    }
    void frames(tavolinex::AppState& s, int n, const tavolinex::gui::Services& services = {}) {
        for (int i = 0; i < n; ++i) frame(s, services);
    }

    // A left click at a point: the mouse arrives, presses and releases, one frame each.
    void click(tavolinex::AppState& s, ImVec2 at, const tavolinex::gui::Services& services = {}) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        frame(s, services);
        io.MouseDown[0] = true;
        frame(s, services);
        io.MouseDown[0] = false;
        frame(s, services);
    }
    // The mouse leaves the window.
    void mouse_away() { ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX); }

private:
    ImGuiContext* ctx_ = nullptr;
    bool atlas_built_ = false;
};

// The opaque vertex colours of a frame: what was painted, whatever the shapes.
inline std::set<ImU32> painted_colours(const ImDrawData& d) {
    std::set<ImU32> out;
    for (int l = 0; l < d.CmdListsCount; ++l)
        for (const ImDrawVert& v : d.CmdLists[l]->VtxBuffer)
            if ((v.col & IM_COL32_A_MASK) == IM_COL32_A_MASK) out.insert(v.col);
    return out;
}

// The window of that name as it was last drawn; null when it was never begun.
inline const ImGuiWindow* window_named(const char* name) { return ImGui::FindWindowByName(name); }

// Whether the window was drawn in the last frame.
inline bool window_shown(const char* name) {
    const ImGuiWindow* w = window_named(name);
    return w != nullptr && w->Active;
}

}  // namespace gui_support
