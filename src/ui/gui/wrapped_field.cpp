// The wrapping multi-line field: the laid-out text is what ImGui edits; each edit is read back
// into the text and laid out again (ui/soft_wrap).

#include "ui/gui/wrapped_field.hpp"

#include <map>
#include <string_view>

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "ui/screens/soft_wrap.hpp"

namespace tavolinex::gui {

namespace {

// A field as it was last drawn: the shown text, and while it is typed into, the text it had
// when the typing began.
struct Field {
    SoftWrapped shown;
    std::string buffer;  // what ImGui edits: `shown.shown`, as typed
    std::string at_start;
    std::string text;  // the text after this frame's edit
    bool edited = false;
    float width = 0.f;
    int seen_frame = 0;
    ImGuiContext* context = nullptr;
};
std::map<ImGuiID, Field> g_fields;

// The width the lines may take: the field's inner width less the scroll bar it shows once its
// lines outgrow it, and a blank's width for the caret after a line's last word.
float line_width(float field_width) {
    const ImGuiStyle& st = ImGui::GetStyle();
    return field_width - st.FramePadding.x * 2.f - st.ScrollbarSize - ImGui::CalcTextSize(" ").x;
}

CharWidth char_width() {
    ImFont* font = ImGui::GetFont();
    const float scale = ImGui::GetFontSize() / font->FontSize;
    return [font, scale](std::string_view ch) {
        unsigned int c = 0;
        ImTextCharFromUtf8(&c, ch.data(), ch.data() + ch.size());
        return font->GetCharAdvance(static_cast<ImWchar>(c)) * scale;
    };
}

// ImGui's own undo steps point into the shown text as it was before its lines moved.
void forget_undo(ImGuiInputTextState& state) {
    state.Stb.undostate.undo_point = 0;
    state.Stb.undostate.undo_char_point = 0;
    state.Stb.undostate.redo_point = STB_TEXTEDIT_UNDOSTATECOUNT;
    state.Stb.undostate.redo_char_point = STB_TEXTEDIT_UNDOCHARCOUNT;
}

int on_edit(ImGuiInputTextCallbackData* data) {
    Field& f = *static_cast<Field*>(data->UserData);
    const std::string_view typed(data->Buf, static_cast<std::size_t>(data->BufTextLen));
    const EraseKey key = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Backspace)) ? EraseKey::Backspace
                         : ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Delete))  ? EraseKey::Delete
                                                                                     : EraseKey::None;
    TextEdit edit = take_shown_edit(f.shown, typed, static_cast<std::size_t>(data->CursorPos), key);
    SoftWrapped again = soft_wrap(edit.text, f.width, char_width());
    if (again.shown != typed) {
        data->DeleteChars(0, data->BufTextLen);
        data->InsertChars(0, again.shown.data(), again.shown.data() + again.shown.size());
        if (ImGuiInputTextState* state = ImGui::GetInputTextState(ImGui::GetActiveID())) forget_undo(*state);
    }
    data->CursorPos = data->SelectionStart = data->SelectionEnd = static_cast<int>(shown_offset(again, edit.caret));
    f.shown = std::move(again);
    f.text = std::move(edit.text);
    f.edited = true;
    return 0;
}

}  // namespace

bool wrapped_text_field(const char* id, std::string* value, ImVec2 size) {
    const ImGuiID wid = ImGui::GetID(id);
    const int frame = ImGui::GetFrameCount();
    // Fields no longer drawn, and those of another context (the tests make several).
    std::erase_if(g_fields, [&](const auto& e) {
        return e.second.context != ImGui::GetCurrentContext() || (e.first != wid && e.second.seen_frame < frame - 2);
    });
    Field& f = g_fields[wid];
    f.context = ImGui::GetCurrentContext();
    f.seen_frame = frame;
    const ImVec2 frame_size = ImGui::CalcItemSize(size, ImGui::CalcItemWidth(), ImGui::GetTextLineHeight() * 8.f);
    // While typed into, the field keeps its own text; otherwise it shows the value, laid out
    // for its width now.
    if (ImGui::GetActiveID() != wid) {
        f.width = line_width(frame_size.x);
        f.shown = soft_wrap(*value, f.width, char_width());
        f.buffer = f.shown.shown;
        f.at_start = *value;
    }
    f.edited = false;
    ImGui::InputTextMultiline(id, &f.buffer, frame_size, ImGuiInputTextFlags_CallbackEdit, on_edit, &f);
    const std::string before = *value;
    if (f.edited) *value = f.text;
    if (ImGui::IsItemDeactivated() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false))
        *value = f.at_start;
    return *value != before;
}

}  // namespace tavolinex::gui
