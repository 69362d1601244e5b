// Starting and saving the open quote.

#include "ui/commands/quote_file.hpp"

#include <fmt/format.h>

#include "ui/commands/follow_up.hpp"
#include "ui/commands/production_jobs.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/status.hpp"
#include "ui/state/unsaved_work.hpp"
#include "util/dates.hpp"

namespace tavolinex {

void start_new_quote(AppState& s) {
    s.open_quote = new_quote(s.store.settings.listino, today_iso());
    s.saved_quote = s.open_quote;
    ++s.quote_generation;
    s.screen = Screen::Quote;
}

bool save_open_quote(AppState& s) {
    if (open_quote_is_empty(s)) {
        set_info(s, "Il preventivo è vuoto: niente da salvare.");
        return false;
    }
    Preventivo saved = s.open_quote;
    const Preventivo* before = saved.numero.empty() ? nullptr : find_quote(s.store, saved.numero);
    const bool was_sent = before != nullptr && before->stato == QuoteState::Inviato;
    const bool was_accepted = before != nullptr && before->stato == QuoteState::Accettato;
    // Against the quote as it was opened or last saved here: what another computer saved
    // since is never replaced unseen, and the edits stay on the screen.
    if (auto done = save_quote(s.store, saved, &s.saved_quote); !done) {
        set_error(s, done.error());
        return false;
    }
    s.open_quote = saved;
    s.saved_quote = std::move(saved);
    const std::string done = fmt::format("Preventivo {} salvato.", s.open_quote.numero);
    set_info(s, s.store.quote_note.empty() ? done : fmt::format("{} {}", done, s.store.quote_note));
    record_open_quote_job(s, was_accepted);
    // Marked "Inviato" by hand: the day it became so is the day it was sent.
    if (s.open_quote.stato == QuoteState::Inviato && (!was_sent || !s.sends.inviati.contains(s.open_quote.numero)))
        record_sent(s, s.open_quote.numero, today_iso());
    return true;
}

}  // namespace tavolinex
