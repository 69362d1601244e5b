#pragma once
// How many frames the sleeping loop draws once woken. After input it draws until the picture
// stops changing: a window that opens, a panel that learns its size or a scroll that is
// clamped to shorter content takes ImGui a few frames, and stopping earlier leaves a half
// drawn screen until the next timed repaint.

#include <cstdint>

#include <imgui.h>

namespace tavolinex::gui {

// A fingerprint of everything a frame painted: shapes, places, colours, textures and clipping.
std::uint64_t frame_signature(const ImDrawData& d);

class FramePacer {
public:
    // Input (at least three frames, for hover and focus), or a wake-up from a worker or the
    // repaint timer (one frame); then on while each frame differs from the one before.
    void woken(bool input);
    bool wants_frame() const { return drawn_ < min_ || (changed_ && drawn_ < kMaxFrames); }
    // A frame was drawn with this signature.
    void drawn(std::uint64_t signature);

private:
    static constexpr int kMaxFrames = 60;  // a picture that never settles still lets the loop sleep
    int drawn_ = 0;
    int min_ = 0;
    bool changed_ = false;
    bool have_last_ = false;
    std::uint64_t last_ = 0;
};

}  // namespace tavolinex::gui
