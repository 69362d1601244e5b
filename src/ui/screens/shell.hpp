#pragma once
// The decisions of the window's shell: the tabs, dropped and command-line files, the design
// browser's opening and result, the keyboard shortcuts and the question before unsaved work
// is lost. The shell (ui/gui/shell.cpp) only draws and calls these.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ui/state/app_state.hpp"
#include "ui/state/unsaved_work.hpp"

namespace tavolinex {

// ---- Tabs, files and the design browser --------------------------------------------------------

// "Preventivo", "Archivio (12)", "Clienti", "Ricami in arrivo (3)", "Listino e impostazioni".
std::string tab_label(const AppState& s, Screen screen);

// The incoming tab is drawn strong and orange while designs wait.
bool incoming_tab_attention(const AppState& s);

// A click on a tab (also the current one).
void click_tab(AppState& s, Screen screen);

// Files dropped on the window, in the toolkit's order: design files become new lines, a PNG or
// JPEG becomes the shop's logo while the welcome window is open or the settings screen is
// shown (see take_dropped_logo), anything else sets the drop error. Empty paths are skipped.
void take_dropped_files(AppState& s, std::span<const std::string> paths);

// Files given on the command line (a file manager's "Apri con"), before the first frame: the
// designs become new lines; the status line then names every file that is no design and every
// design that could not be read, and still says what was read, in one message.
void take_command_line_files(AppState& s, std::span<const std::string> paths);

// Opens the design browser for a target (a new line, or the line whose design is replaced).
void open_browser(AppState& s, LineTarget target);

// The browser returned a file: remembers its folder, closes the browser and imports the file
// into the target the browser was opened for (the logo browser's picture becomes the logo).
// The path is taken by value: it usually comes from the browser's own state, which closing the
// browser frees.
void browser_chose_file(AppState& s, std::filesystem::path file);

void close_browser(AppState& s);

// ---- Keyboard shortcuts -----------------------------------------------------------------------

// Ctrl+S, Ctrl+P, Ctrl+N, Ctrl+O, Ctrl+Z, Ctrl+Y (or Ctrl+Shift+Z).
enum class KeyShortcut { Save, Pdf, NewQuote, OpenDesign, Undo, Redo };
// The shortcut a pressed letter makes with the modifiers held: Ctrl, never with Alt.
std::optional<KeyShortcut> shortcut_for(char letter, bool ctrl, bool shift, bool alt);
// While a question waits, only its buttons answer: no shortcut acts.
bool shortcuts_wait(const AppState& s);
// A shortcut pressed while a widget is held. Inside a field with typing, Ctrl+Z and Ctrl+Y
// are the field's own undo; other widgets are left first. Any other shortcut waits one frame
// after the field is left, so that what was typed counts (the field takes its text when it
// sees it was left).
enum class WhileEditing { FieldKeepsIt, LeaveFieldAndRun, LeaveFieldRunNextFrame };
WhileEditing shortcut_while_editing(KeyShortcut key, bool field_has_typing);
// What the shortcut does: the screen in front decides what Ctrl+S saves; undo and redo act on
// the quote screen only.
void run_shortcut(AppState& s, KeyShortcut key);

// ---- The question before unsaved work is lost ------------------------------------------------

// The question's title, text and its three buttons.
struct UnsavedQuestionTexts {
    std::string title;
    std::string text;
    std::string save;
    std::string discard;
    std::string stay;
};
// From what it needs only: what is unsaved, the open quote, the customer card and the draft.
// `draft` names the invoice being prepared ("la fattura in preparazione per ...").
UnsavedQuestionTexts unsaved_question_texts(const UnsavedWork& unsaved, const Preventivo& open_quote,
                                            const Cliente& card, const UnsavedQuestion& q,
                                            std::string_view draft = {});
UnsavedQuestionTexts unsaved_question_texts(const AppState& s, const UnsavedQuestion& q);

// The window's close button (or the window manager, or Alt+F4): with nothing unsaved the
// program ends at once (`quit`), else the question is asked.
void request_close(AppState& s);
// The question's answer. "Save" that fails keeps everything as it is, with the save's message.
void answer_unsaved(AppState& s, UnsavedAnswer answer);

}  // namespace tavolinex
