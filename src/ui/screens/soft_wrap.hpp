#pragma once
// A text laid out for a multi-line field of a given width: a line break is added wherever a
// line would run past the width ("soft" breaks, after the last blank that fits, or inside a
// word longer than the width). The field shows and edits the laid-out text; the soft breaks
// never reach the text itself, and an edit of the shown text is read back into the text.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavolinex {

struct SoftWrapped {
    std::string shown;
    // Where each added break stands in the text (byte offsets, ascending): the break comes
    // before the text's byte at that offset.
    std::vector<std::size_t> breaks;
};

// The width of one character, given as its UTF-8 bytes.
using CharWidth = std::function<float(std::string_view)>;

// The text's own line breaks stay; a width of 0 or less adds none.
SoftWrapped soft_wrap(std::string_view text, float width, const CharWidth& char_width);

// Where the text's byte offset `at` lies in the shown text (after a break standing there).
std::size_t shown_offset(const SoftWrapped& w, std::size_t at);

// The key that made an edit, when it erased: erasing only a soft break means erasing the
// character before it (Backspace) or after it (Delete), as in any word processor.
enum class EraseKey { None, Backspace, Delete };

// The shown text `before` was edited into `after` with the caret at byte `caret` of it: what
// the text became, and where the caret is in it.
struct TextEdit {
    std::string text;
    std::size_t caret = 0;
};
TextEdit take_shown_edit(const SoftWrapped& before, std::string_view after, std::size_t caret, EraseKey key);

}  // namespace tavolinex
