// Soft line breaks for multi-line fields, and reading an edit of the shown text back.

#include "ui/screens/soft_wrap.hpp"

#include <algorithm>

#include "util/text.hpp"

namespace tavolinex {

namespace {

std::size_t char_length(std::string_view s, std::size_t i) {
    return std::max<std::size_t>(1, decode_utf8_at(s, i).len);
}

// The start of the character ending at `end` (end > 0), stepping over continuation bytes.
std::size_t previous_char(std::string_view s, std::size_t end) {
    std::size_t i = end - 1;
    while (i > 0 && end - i < 4 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    return i;
}

}  // namespace

SoftWrapped soft_wrap(std::string_view text, float width, const CharWidth& char_width) {
    SoftWrapped out;
    if (width > 0.f) {
        std::size_t line_start = 0;
        float line_w = 0.f;
        // The last place after a blank where the line may break (0: none on this line), and
        // the width after it.
        std::size_t opening = 0;
        float after_opening = 0.f;
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t n = char_length(text, i);
            const std::string_view ch = text.substr(i, n);
            if (ch == "\n") {
                line_start = i + 1;
                line_w = 0.f;
                opening = 0;
                i += 1;
                continue;
            }
            const bool blank = ch == " " || ch == "\t";
            const float w = char_width(ch);
            // Blanks may run past the edge; a character that does not fit starts a line.
            if (!blank && line_w + w > width && i > line_start) {
                if (opening > line_start) {
                    out.breaks.push_back(opening);
                    line_start = opening;
                    line_w = after_opening;
                } else {
                    out.breaks.push_back(i);
                    line_start = i;
                    line_w = 0.f;
                }
                opening = 0;
                after_opening = 0.f;
            }
            line_w += w;
            if (blank) {
                opening = i + n;
                after_opening = 0.f;
            } else {
                after_opening += w;
            }
            i += n;
        }
    }
    out.shown.reserve(text.size() + out.breaks.size());
    std::size_t from = 0;
    for (const std::size_t at : out.breaks) {
        out.shown.append(text.substr(from, at - from));
        out.shown.push_back('\n');
        from = at;
    }
    out.shown.append(text.substr(from));
    return out;
}

std::size_t shown_offset(const SoftWrapped& w, std::size_t at) {
    return at + static_cast<std::size_t>(std::upper_bound(w.breaks.begin(), w.breaks.end(), at) - w.breaks.begin());
}

TextEdit take_shown_edit(const SoftWrapped& before, std::string_view after, std::size_t caret, EraseKey key) {
    const std::string_view old = before.shown;
    // The edit replaced old[prefix, old.size() - suffix) with after[prefix, after.size() - suffix).
    std::size_t prefix = 0;
    const std::size_t shortest = std::min(old.size(), after.size());
    while (prefix < shortest && old[prefix] == after[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < shortest - prefix && old[old.size() - 1 - suffix] == after[after.size() - 1 - suffix]) ++suffix;
    const std::size_t replaced_end = old.size() - suffix;

    // The soft breaks outside the replaced part stay soft, where they now are in `after`.
    std::vector<std::size_t> soft;  // offsets in `after`
    bool only_soft_erased = after.size() - suffix == prefix && replaced_end > prefix;
    std::size_t erased_soft = 0;
    for (std::size_t i = 0; i < before.breaks.size(); ++i) {
        const std::size_t at = before.breaks[i] + i;  // the break's own byte in the shown text
        if (at < prefix)
            soft.push_back(at);
        else if (at >= replaced_end)
            soft.push_back(at + after.size() - old.size());
        else
            ++erased_soft;
    }
    if (erased_soft != replaced_end - prefix) only_soft_erased = false;

    TextEdit edit;
    edit.text.reserve(after.size());
    caret = std::min(caret, after.size());
    std::size_t before_caret = 0;  // soft breaks before the caret
    std::size_t next = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (next < soft.size() && soft[next] == i) {
            ++next;
            if (i < caret) ++before_caret;
            continue;
        }
        edit.text.push_back(after[i]);
    }
    edit.caret = caret - before_caret;
    // Erasing nothing but a soft break erases the character beside it.
    if (only_soft_erased) {
        const std::size_t at = std::min(edit.caret, edit.text.size());
        if (key == EraseKey::Backspace && at > 0) {
            const std::size_t start = previous_char(edit.text, at);
            edit.text.erase(start, at - start);
            edit.caret = start;
        } else if (key == EraseKey::Delete && at < edit.text.size()) {
            edit.text.erase(at, char_length(edit.text, at));
            edit.caret = at;
        }
    }
    return edit;
}

}  // namespace tavolinex
