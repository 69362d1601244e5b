// The shop's logo on screen: its textures and its framed picture.

#include <algorithm>
#include <cstdint>
#include <set>

#include "ui/gui/shell.hpp"
#include "ui/gui/style.hpp"
#include "ui/state/palette.hpp"
#include "ui/gui/widgets.hpp"
#include "ui/state/app_state.hpp"

namespace tavolinex::gui {

// Brings the textures in line with the logos now in the state: missing ones are made, those no
// longer shown are deleted. They are keyed by serial, so a changed image needs a new serial to be
// uploaded. A texture that could not be made is tried again at the next call.
void update_logo_textures(AppState& s, const Services& services) {
    auto& textures = s.picture_textures;
    std::set<std::uint64_t> shown;
    std::vector<const ShownPicture*> pictures;
    if (s.shop_logo.picture) pictures.push_back(&*s.shop_logo.picture);
    if (s.welcome && s.welcome->logo) pictures.push_back(&*s.welcome->logo);
    for (const ShownPicture* p : pictures) {
        shown.insert(p->serial);
        if (textures.contains(p->serial) || !services.make_texture) continue;
        if (auto texture = services.make_texture(p->image)) textures.emplace(p->serial, *texture);
    }
    for (auto it = textures.begin(); it != textures.end();) {
        if (shown.contains(it->first)) {
            ++it;
            continue;
        }
        if (services.delete_texture) services.delete_texture(it->second);
        // erase returns the next element, so the iterator is not advanced here.
        it = textures.erase(it);
    }
}

void logo_picture(const AppState& s, const ShownPicture& picture, float width_pt, float height_pt) {
    const RgbaImage& image = picture.image;
    if (image.width <= 0 || image.height <= 0) return;
    // The logo is shrunk to fit but never enlarged. At one pixel to the point, 400 x 100 in a 200
    // x 80 box gives min(0.5, 0.8, 1) = 0.5, so 200 x 50.
    const float scale = std::min(
        {pt(width_pt) / static_cast<float>(image.width), pt(height_pt) / static_cast<float>(image.height), 1.f});
    const ImVec2 size(std::max(1.f, static_cast<float>(image.width) * scale),
                      std::max(1.f, static_cast<float>(image.height) * scale));
    const float margin = pt(4.f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 end(at.x + size.x + 2.f * margin, at.y + size.y + 2.f * margin);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(at, end, colour(palette::WHITE), pt(3.f));
    draw->AddRect(at, end, colour(palette::PICTURE_EDGE), pt(3.f));
    // Without a texture the empty frame keeps the same size, so nothing moves when the picture
    // arrives.
    if (const auto texture = s.picture_textures.find(picture.serial); texture != s.picture_textures.end())
        draw->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture->second)),
                       ImVec2(at.x + margin, at.y + margin), ImVec2(at.x + margin + size.x, at.y + margin + size.y));
    // Draw list calls take no layout space; this reserves it and becomes the item
    // button_beside_picture measures.
    ImGui::Dummy(ImVec2(end.x - at.x, end.y - at.y));
}

bool button_beside_picture(const char* label) {
    // Must directly follow the picture, as it reads the last item's size.
    const float picture_height = ImGui::GetItemRectSize().y;
    ImGui::SameLine();
    // In a group as high as the picture at most, so the line keeps the picture's height.
    ImGui::BeginGroup();
    // The spacing after the Dummy is taken off: picture 58, button 20 and spacing 4 give 19 - 4 =
    // 15.
    const float offset = (picture_height - ImGui::GetFrameHeight()) / 2.f - ImGui::GetStyle().ItemSpacing.y;
    if (offset > 0.f) ImGui::Dummy(ImVec2(1.f, offset));
    const bool clicked = ImGui::Button(label);
    ImGui::EndGroup();
    return clicked;
}

}  // namespace tavolinex::gui
