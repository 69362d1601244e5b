// Quick keystrokes kept until a frame has seen them.

#include "ui/gui/key_taps.hpp"

#include <algorithm>

namespace tavolinex::gui {

namespace {

bool contains(const std::vector<int>& keys, int key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

void KeyTaps::pressed(int key) {
    // Pressed again before the held release went out (a key struck twice in one frame): the
    // one frame sees it once.
    std::erase(held_, key);
    if (!contains(unseen_, key)) unseen_.push_back(key);
}

bool KeyTaps::released(int key) {
    // Once one release waits, those after it wait too, in order: Ctrl+O struck quickly lets
    // go of Ctrl after O, and the frame must see both down.
    if (!contains(unseen_, key) && held_.empty()) return true;
    std::erase(unseen_, key);
    if (!contains(held_, key)) held_.push_back(key);
    return false;
}

void KeyTaps::frame_began() {
    unseen_.clear();
    due_.insert(due_.end(), held_.begin(), held_.end());
    held_.clear();
}

std::vector<int> KeyTaps::take_held_releases() {
    std::vector<int> out;
    out.swap(due_);
    return out;
}

}  // namespace tavolinex::gui
