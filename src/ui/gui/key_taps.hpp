#pragma once
// Keys pressed and released between two frames. ImGui 1.86 sees a key only by whether it is
// down when a frame begins, so a quick keystroke whose press and release both arrive while a
// frame is being drawn would go unseen: an Enter right after typing a path, on a busy computer.
// The window hands every key event through here first: a release that comes before any frame
// has seen its key down is held back, with the releases that follow it, and handed on after
// the next frame.

#include <vector>

namespace tavolinex::gui {

class KeyTaps {
public:
    // A key went down: handed on at once.
    void pressed(int key);
    // A key came up: whether to hand it on now (false: it is held back for after_frame).
    [[nodiscard]] bool released(int key);
    // A frame began: it sees every key down so far.
    void frame_began();
    // After that frame: the releases held back, to be handed on now.
    [[nodiscard]] std::vector<int> take_held_releases();

private:
    std::vector<int> unseen_;  // down, and no frame has begun since
    std::vector<int> held_;    // released while unseen (or after such a release), in order
    std::vector<int> due_;     // held over a frame that began: hand on after it
};

}  // namespace tavolinex::gui
