// Names compared as people write them.

#include "threads/words.hpp"

#include "util/text.hpp"

namespace tavolinex {

// Walks UTF-8 text one decoded character at a time, so names are folded and counted by character
// and not by byte.
std::string folded(std::string_view text) {
    std::string spaced;
    spaced.reserve(text.size());
    bool blank = false;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        if (c.ok && is_white_space(c.cp)) {
            blank = !spaced.empty();
        } else {
            // The blank waits for a following character, so a trailing run is dropped; a leading
            // run never sets the flag.
            if (blank) spaced += ' ';
            blank = false;
            spaced.append(text.substr(i, c.len));
        }
        i += c.len;
    }
    return to_lower(spaced);
}

std::size_t characters(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); i += decode_utf8_at(text, i).len) ++n;
    return n;
}

}  // namespace tavolinex
