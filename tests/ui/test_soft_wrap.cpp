// Soft line breaks of the multi-line fields: where lines break, and every kind of edit of the
// shown text read back into the text, with every character one unit wide.

#include <gtest/gtest.h>

#include "ui/screens/soft_wrap.hpp"
#include "util/text.hpp"

namespace tavolinex {
namespace {

const CharWidth kOneEach = [](std::string_view) { return 1.f; };

// The shown text with its soft breaks as "|".
std::string marked(const SoftWrapped& w) {
    std::string out = w.shown;
    for (std::size_t i = 0; i < w.breaks.size(); ++i) out[w.breaks[i] + i] = '|';
    return out;
}

TEST(SoftWrap, LinesBreakAfterTheLastBlankThatFitsOrInsideALongWord) {
    struct Case {
        std::string text;
        float width;
        std::string shown;  // soft breaks as "|"
    };
    const Case cases[] = {
        {"", 10, ""},
        {"corto", 10, "corto"},
        {"uno due tre quattro", 10, "uno due |tre |quattro"},
        {"abcdefghijklmno", 10, "abcdefghij|klmno"},
        {"abcdefghijklmnopqrstuvwxy", 10, "abcdefghij|klmnopqrst|uvwxy"},
        // The text's own breaks start lines of their own and stay real.
        {"abcdefgh\nabcdefgh", 10, "abcdefgh\nabcdefgh"},
        {"uno due tre\n\nquattro cinque sei", 10, "uno due |tre\n\nquattro |cinque sei"},
        // Blanks run past the edge rather than start a line.
        {"abcdefghij     k", 10, "abcdefghij     |k"},
        // Characters, not bytes, are measured.
        {"perché così però", 8, "perché |così |però"},
        {"niente", 0, "niente"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SoftWrapped w = soft_wrap(c.text, c.width, kOneEach);
        EXPECT_EQ(marked(w), c.shown);
        // Taking the soft breaks out gives the text back.
        std::string back = w.shown;
        for (std::size_t i = w.breaks.size(); i-- > 0;) back.erase(w.breaks[i] + i, 1);
        EXPECT_EQ(back, c.text);
    }
}

TEST(SoftWrap, TheCaretAtABreakStandsAtTheStartOfTheNextLine) {
    const SoftWrapped w = soft_wrap("uno due tre", 10, kOneEach);  // "uno due |tre"
    EXPECT_EQ(shown_offset(w, 0), 0u);
    EXPECT_EQ(shown_offset(w, 7), 7u);
    EXPECT_EQ(shown_offset(w, 8), 9u);
    EXPECT_EQ(shown_offset(w, 11), 12u);
}

TEST(SoftWrap, AnEditOfTheShownTextIsReadBackIntoTheText) {
    struct Case {
        const char* name;
        std::string text;   // before, laid out at width 10 (3 for the accented letters)
        std::string after;  // the shown text after the edit ("\n" for a soft break kept)
        std::size_t caret;  // in `after`
        EraseKey key;
        std::string result;
        std::size_t result_caret;
    };
    const Case cases[] = {
        {"typed at the end", "uno due tre", "uno due \ntrex", 13, EraseKey::None, "uno due trex", 12},
        {"typed at the start", "uno due tre", "Xuno due \ntre", 1, EraseKey::None, "Xuno due tre", 1},
        {"typed at the start of a wrapped line", "uno due tre", "uno due \nXtre", 10, EraseKey::None,
         "uno due Xtre", 9},
        {"typed before the break", "uno due tre", "uno due X\ntre", 9, EraseKey::None, "uno due Xtre", 9},
        {"a real line break typed", "uno due tre", "uno\n due \ntre", 4, EraseKey::None, "uno\n due tre", 4},
        {"Backspace at the start of a wrapped line", "uno due tre", "uno due tre", 8, EraseKey::Backspace,
         "uno duetre", 7},
        {"Delete at the end of a line", "uno due tre", "uno due tre", 8, EraseKey::Delete, "uno due re", 8},
        {"Backspace of an accented letter", "èèèè", "èèèè", 6, EraseKey::Backspace, "èèè", 4},
        {"a selection across a break replaced", "uno due tre", "uno duZre", 7, EraseKey::None, "uno duZre", 7},
        {"a real break erased", "uno\ndue", "unodue", 3, EraseKey::Backspace, "unodue", 3},
        {"everything erased", "uno due tre", "", 0, EraseKey::Backspace, "", 0},
        {"pasted over all", "uno due tre", "nuovo\ntesto", 11, EraseKey::None, "nuovo\ntesto", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SoftWrapped before = soft_wrap(c.text, c.text.starts_with("è") ? 3.f : 10.f, kOneEach);
        const TextEdit edit = take_shown_edit(before, c.after, c.caret, c.key);
        EXPECT_EQ(edit.text, c.result);
        EXPECT_EQ(edit.caret, c.result_caret);
        EXPECT_TRUE(is_valid_utf8(edit.text));
    }
}

}  // namespace
}  // namespace tavolinex
