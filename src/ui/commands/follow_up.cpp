// Following up sent quotes: the days they were sent (invii.json) and the list of those
// still waiting for an answer.

#include "ui/commands/follow_up.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "costing/calcolo.hpp"
#include "ui/state/status.hpp"
#include "util/dates.hpp"

namespace tavolinex {

void change_send_memory(AppState& s, const std::function<void(SendMemory&)>& change, bool report) {
    std::string aside;
    auto written = update_send_memory(s.store.data_folder, change, &aside);
    if (!written) {
        // Kept in memory for this run: the shop can go on and retry.
        change(s.sends);
        if (report) set_error(s, written.error());
        return;
    }
    s.sends = std::move(*written);
    if (!aside.empty()) set_info(s, std::move(aside));
}

std::string unanswered_since(const AppState& s, const Preventivo& q, const std::string& today) {
    if (q.stato != QuoteState::Inviato) return {};
    const auto it = s.sends.inviati.find(q.numero);
    // Sent today, it is the same message once more (the first one was perhaps not sent).
    if (it == s.sends.inviati.end() || !(it->second < today)) return {};
    return it->second;
}

std::uint32_t follow_up_days(const AppState& s) {
    return s.sends.giorni_sollecito;
}

void set_follow_up_days(AppState& s, std::uint32_t days) {
    const std::uint32_t n = std::clamp<std::uint32_t>(days, 1, 365);
    change_send_memory(s, [n](SendMemory& m) { m.giorni_sollecito = n; }, true);
}

std::vector<FollowUp> follow_up_list(const AppState& s, const std::string& today) {
    std::vector<FollowUp> out;
    const ArchiveView view = filter_archive(s.store, QuoteState::Inviato, s.archive_search);
    for (const Preventivo* q : view.quotes) {
        FollowUp f;
        f.quote = q;
        if (auto it = s.sends.inviati.find(q->numero); it != s.sends.inviati.end()) {
            f.sent_on = it->second;
        } else {
            f.sent_on = q->data;
            f.from_quote_date = true;
        }
        const auto days = days_between(f.sent_on, today);
        if (!days || *days <= static_cast<long long>(s.sends.giorni_sollecito)) continue;
        f.days = *days;
        out.push_back(std::move(f));
    }
    std::stable_sort(out.begin(), out.end(), [](const FollowUp& a, const FollowUp& b) { return a.days > b.days; });
    return out;
}

std::string follow_up_count_line(const std::vector<FollowUp>& list) {
    double total = 0;
    for (const FollowUp& f : list) total += f.quote->totale;
    return fmt::format("{} preventivi · totale € {}", list.size(), format_euro(total));
}

std::string follow_up_text(const FollowUp& f) {
    return fmt::format("Inviato da {} giorni", f.days);
}

bool record_sent(AppState& s, const std::string& numero, const std::string& day) {
    if (numero.empty()) return false;
    std::string aside;
    auto written = update_send_memory(
        s.store.data_folder, [&](SendMemory& m) { m.inviati[numero] = day; }, &aside);
    if (!written) {
        s.sends.inviati[numero] = day;
        set_error(s, fmt::format("Non riesco a ricordare il giorno dell'invio: {}", written.error()));
        return false;
    }
    s.sends = std::move(*written);
    // After the message of the action that sent it.
    add_status_note(s, aside);
    return true;
}

void mark_quote_sent(AppState& s, const std::string& numero) {
    const Preventivo* found = find_quote(s.store, numero);
    if (found == nullptr) return;
    if (found->stato != QuoteState::Bozza) {
        // Already answered (or marked) meanwhile: left as it is.
        if (found->stato == QuoteState::Inviato && !s.sends.inviati.contains(numero)) record_sent(s, numero, today_iso());
        return;
    }
    Preventivo q = *found;
    q.stato = QuoteState::Inviato;
    if (auto done = save_quote(s.store, q); !done) {
        set_error(s, done.error());
        return;
    }
    if (s.open_quote.numero == numero) {
        s.saved_quote.stato = QuoteState::Inviato;
        s.open_quote.stato = QuoteState::Inviato;
    }
    // Said first: where a damaged invii.json went follows it, and a failure replaces it.
    set_info(s, fmt::format("Preventivo {} segnato come \"Inviato\".", numero));
    record_sent(s, numero, today_iso());
}

std::optional<std::string> sent_on_text(const AppState& s) {
    if (s.open_quote.stato != QuoteState::Inviato || s.open_quote.numero.empty()) return std::nullopt;
    const auto it = s.sends.inviati.find(s.open_quote.numero);
    if (it == s.sends.inviati.end()) return std::nullopt;
    return fmt::format("Inviato il {}", iso_to_display(it->second));
}
}  // namespace tavolinex
