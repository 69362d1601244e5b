#pragma once
// Unsaved work is never lost without a question: closing the window, or putting another
// customer into a customer card that has changes, asks first, naming what would be lost, with
// three answers: save and go on, go on without saving, stay.

#include <cstddef>
#include <string>

namespace tavolinex {

struct AppState;

struct UnsavedWork {
    bool quote = false;     // the open quote differs from its saved copy
    bool customer = false;  // the customer card differs from the book
    bool settings = false;  // the settings screen's working copy differs from the settings
    bool any() const { return quote || customer || settings; }
};
UnsavedWork unsaved_work(const AppState& s);

// The card differs from the customer of the book it shows; a new card (id 0) as soon as
// anything was typed into it.
bool customer_card_modified(const AppState& s);

// What the question leads to once answered.
enum class AfterQuestion { CloseWindow, SelectCustomer, NewCustomer };
struct UnsavedQuestion {
    AfterQuestion then = AfterQuestion::CloseWindow;
    std::size_t customer_index = 0;  // for SelectCustomer
};

enum class UnsavedAnswer { Save, Discard, Stay };

// The question's title, text and its three buttons.
struct UnsavedQuestionTexts {
    std::string title;
    std::string text;
    std::string save;
    std::string discard;
    std::string stay;
};
UnsavedQuestionTexts unsaved_question_texts(const AppState& s, const UnsavedQuestion& q);

// The window's close button (or the window manager, or Alt+F4): with nothing unsaved the
// program ends at once (`quit`), else the question is asked.
void request_close(AppState& s);
// The question's answer. "Save" that fails keeps everything as it is, with the save's message.
void answer_unsaved(AppState& s, UnsavedAnswer answer);

}  // namespace tavolinex
