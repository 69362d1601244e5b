#pragma once
// Following up sent quotes: the day each was sent (invii.json), marking a quote sent and the
// archive's "Da sollecitare" list.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/state/app_state.hpp"

namespace tavolinex {

// The day an archived quote was sent and still waits for an answer: "Inviato", with a day in
// invii.json before `today`. Empty otherwise.
std::string unanswered_since(const AppState& s, const Preventivo& q, const std::string& today);

// The follow-up delay in days (settings, default 7) and changing it.
std::uint32_t follow_up_days(const AppState& s);
void set_follow_up_days(AppState& s, std::uint32_t days);

struct FollowUp {
    const Preventivo* quote = nullptr;  // into the archive: valid until it changes
    std::string sent_on;                // the day it was sent, stored form
    long long days = 0;                 // waited since then
    bool from_quote_date = false;       // sent before the program kept the day: counted from the quote's date
};
// "Da sollecitare": quotes marked "Inviato" more than N days before `today` (neither accepted
// nor refused), oldest first, also matching the archive's search text.
std::vector<FollowUp> follow_up_list(const AppState& s, const std::string& today);
// "{} preventivi · totale € {}" of the follow-up list.
std::string follow_up_count_line(const std::vector<FollowUp>& list);
// The state cell of a follow-up row: "Inviato da {} giorni".
std::string follow_up_text(const FollowUp& f);

// Remembers that the quote was sent on `day` (invii.json); an error is reported.
bool record_sent(AppState& s, const std::string& numero, const std::string& day);
// The question's "Sì": a draft becomes "Inviato" (saved) and the day is remembered; a quote
// accepted or refused meanwhile is left as it is.
void mark_quote_sent(AppState& s, const std::string& numero);
// "Inviato il {data}" for a sent quote whose day is known, else nothing.
std::optional<std::string> sent_on_text(const AppState& s);

// invii.json changed (the days quotes were sent, each computer's printer): written at once,
// kept in memory for this run when it cannot be; `report` says a failure on the status line.
void change_send_memory(AppState& s, const std::function<void(SendMemory&)>& change, bool report);

}  // namespace tavolinex
