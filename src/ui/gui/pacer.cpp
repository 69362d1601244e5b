// The loop's frame pacing.

#include "ui/gui/pacer.hpp"

#include <cstring>

namespace tavolinex::gui {

namespace {

struct Hash {
    std::uint64_t h = 0x9E3779B97F4A7C15ULL;
    void add(std::uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
        h *= 0xFF51AFD7ED558CCDULL;
    }
    // Takes eight bytes at a time, copied out so that alignment does not matter, then the rest
    // padded with zeros and mixed with the length: 20 bytes give two words and a tail of four
    // bytes xored with 20.
    void add_bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t v;
            std::memcpy(&v, p + i, 8);
            add(v);
        }
        std::uint64_t tail = 0;
        std::memcpy(&tail, p + i, n - i);
        add(tail ^ n);
    }
};

}  // namespace

std::uint64_t frame_signature(const ImDrawData& d) {
    Hash h;
    h.add(static_cast<std::uint64_t>(d.CmdListsCount));
    for (int l = 0; l < d.CmdListsCount; ++l) {
        const ImDrawList* list = d.CmdLists[l];
        h.add_bytes(list->VtxBuffer.Data, static_cast<std::size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert));
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            h.add_bytes(&cmd.ClipRect, sizeof(cmd.ClipRect));
            h.add(reinterpret_cast<std::uintptr_t>(cmd.TextureId));
            h.add(cmd.ElemCount);
        }
    }
    return h.h;
}

// last_ outlives the wake-up: a timer repaint that paints the same picture stops after one frame,
// a different one earns another.
void FramePacer::woken(bool input) {
    drawn_ = 0;
    min_ = input ? 3 : 1;
    changed_ = true;
}

// The comparison must come before last_ is overwritten. The first frame ever counts as changed.
void FramePacer::drawn(std::uint64_t signature) {
    changed_ = !have_last_ || signature != last_;
    last_ = signature;
    have_last_ = true;
    ++drawn_;
}

}  // namespace tavolinex::gui
