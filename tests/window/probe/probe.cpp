// Linked into a copy of the real program for the tests that drive it with real X events: every
// widget passes through ImGui's ItemAdd, wrapped at link time, and at each rendered frame the
// widgets of that frame are written to the file named by TAVOLINEX_PROBE (through a temporary
// file and a rename, so a reader never sees half a list). The tests find a widget there by its
// label, hashed as ImGui hashes it with the ID stack recorded here, and click its centre.
//
// One line per widget: window name, TAB, its rectangle "x0 y0 x1 y1", TAB, the part of its
// window where it can be seen (same form), TAB, visible and disabled (0/1), TAB, the widget's
// ID and then the ID stack from the window down, in hexadecimal.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

namespace {

struct Recorded {
    std::string window;
    ImRect rect;
    ImRect clip;
    bool visible = false;
    bool disabled = false;
    ImGuiID id = 0;
    std::vector<ImGuiID> stack;
};

std::vector<Recorded>& frame_items() {
    static std::vector<Recorded> items;
    return items;
}

void write_items(const char* target) {
    const std::string tmp = std::string(target) + ".tmp";
    if (FILE* f = std::fopen(tmp.c_str(), "w")) {
        for (const Recorded& r : frame_items()) {
            std::fprintf(f, "%s\t%.1f %.1f %.1f %.1f\t%.1f %.1f %.1f %.1f\t%d %d\t%08X", r.window.c_str(),
                         r.rect.Min.x, r.rect.Min.y, r.rect.Max.x, r.rect.Max.y, r.clip.Min.x, r.clip.Min.y,
                         r.clip.Max.x, r.clip.Max.y, r.visible ? 1 : 0, r.disabled ? 1 : 0, r.id);
            for (ImGuiID s : r.stack) std::fprintf(f, " %08X", s);
            std::fputc('\n', f);
        }
        const bool ok = std::fflush(f) == 0;
        std::fclose(f);
        if (ok) std::rename(tmp.c_str(), target);
    }
}

}  // namespace

extern "C" bool __real__ZN5ImGui7ItemAddERK6ImRectjPS1_i(const ImRect& bb, ImGuiID id, const ImRect* nav_bb,
                                                         ImGuiItemFlags extra_flags);
extern "C" bool __wrap__ZN5ImGui7ItemAddERK6ImRectjPS1_i(const ImRect& bb, ImGuiID id, const ImRect* nav_bb,
                                                         ImGuiItemFlags extra_flags) {
    ImGuiContext& g = *GImGui;
    ImGuiWindow* w = g.CurrentWindow;
    std::vector<ImGuiID> stack(w->IDStack.begin(), w->IDStack.end());
    const bool added = __real__ZN5ImGui7ItemAddERK6ImRectjPS1_i(bb, id, nav_bb, extra_flags);
    if (id != 0)
        frame_items().push_back(
            {w->Name, bb, w->ClipRect, added, (g.LastItemData.InFlags & ImGuiItemFlags_Disabled) != 0, id, std::move(stack)});
    return added;
}

extern "C" void __real__ZN5ImGui6RenderEv();
extern "C" void __wrap__ZN5ImGui6RenderEv() {
    if (const char* target = std::getenv("TAVOLINEX_PROBE"); target != nullptr && *target != '\0')
        write_items(target);
    frame_items().clear();
    __real__ZN5ImGui6RenderEv();
}
