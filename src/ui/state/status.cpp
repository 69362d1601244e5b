// The status line.

#include "ui/state/status.hpp"

#include <fmt/format.h>

#include "ui/state/app_state.hpp"

namespace tavolinex {

namespace {

constexpr auto kStatusVisible = std::chrono::seconds(12);

}  // namespace

std::string with_book_note(const AppState& s, std::string_view done) {
    if (s.store.customers_note.empty()) return std::string(done);
    return fmt::format("{} {}", done, s.store.customers_note);
}

void set_info(AppState& s, std::string text) {
    // Replaces whatever message was there, even an error still showing. The time comes from
    // `s.clock()`, the same clock `visible_status` measures the age with.
    s.status = StatusMessage{std::move(text), false, s.clock(), std::nullopt};
}

void set_error(AppState& s, std::string text) {
    s.status = StatusMessage{std::move(text), true, s.clock(), std::nullopt};
}

void add_status_note(AppState& s, std::string_view note) {
    if (note.empty()) return;
    // An expired message stays in `s.status`, so testing that alone would append the note to text
    // no longer shown.
    if (!visible_status(s)) {
        set_info(s, std::string(note));
        return;
    }
    // Only the text grows: `set_at` and the error flag stay, so a note added at 10 s disappears
    // with its message at 12 s.
    s.status->text = fmt::format("{} {}", s.status->text, note);
}

std::optional<StatusMessage> visible_status(const AppState& s) {
    if (!s.status) return std::nullopt;
    // Whole seconds: a message set at second 0 is still shown at 11.9 s.
    const auto shown_for = std::chrono::duration_cast<std::chrono::seconds>(s.clock() - s.status->set_at);
    if (shown_for >= kStatusVisible) return std::nullopt;
    return s.status;
}

}  // namespace tavolinex
