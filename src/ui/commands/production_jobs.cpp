// The decisions of the production tab: the job list, its one-click changes, the delivery
// question of an accepted quote and the machines of the settings.

#include "ui/commands/production_jobs.hpp"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include <fmt/format.h>

#include "pdf/documento.hpp"
#include "pdf/lavoro.hpp"
#include "ui/commands/design_import.hpp"
#include "ui/commands/desktop.hpp"
#include "ui/commands/quote_file.hpp"
#include "ui/commands/shop_logo.hpp"
#include "ui/state/production_state.hpp"
#include "ui/state/status.hpp"
#include "util/dates.hpp"

namespace tavolinex {

namespace {

constexpr auto kCheckEvery = std::chrono::seconds(5);

const Preventivo* accepted_quote(const AppState& s, const std::string& numero) {
    const Preventivo* q = find_quote(s.store, numero);
    return q != nullptr && q->stato == QuoteState::Accettato ? q : nullptr;
}

// After a change written over a damaged production file: where the old file went.
void say_where_damaged_file_went(AppState& s) {
    add_status_note(s, s.production.store.aside_note);
    s.production.store.aside_note.clear();
}

bool report(AppState& s, const ChangeResult& done, std::string info) {
    if (!done) {
        set_error(s, change_error_text(done.error()));
        return false;
    }
    set_info(s, std::move(info));
    say_where_damaged_file_went(s);
    return true;
}

// Changes one job's record in the file, starting from the record it has there now, which
// must be the one the user acted on (`shown`; nothing: the list's record now). The file's
// record is checked against the list's by change_production.
ChangeResult change_job(AppState& s, const std::string& numero, const Lavoro* shown,
                        const std::function<void(Lavoro&)>& edit) {
    const Preventivo* q = accepted_quote(s, numero);
    if (q == nullptr) return std::unexpected(fmt::format("Il preventivo {} non è più tra quelli accettati.", numero));
    const Lavoro start = job_of(s.production, *q);
    if (shown != nullptr && !(*shown == start)) return std::unexpected(conflict_with(change::Job{numero}));
    return change_production(s.production.store, change::Job{numero}, [&](Produzione& p) {
        Lavoro* l = find_job(p, numero);
        if (l == nullptr) {
            p.lavori.push_back(start);
            l = &p.lavori.back();
        }
        edit(*l);
    });
}

std::function<void(Lavoro&)> to_state(JobState state) {
    return [state, today = today_iso()](Lavoro& l) {
        if (state == JobState::Consegnato && l.stato != JobState::Consegnato) l.consegnato_il = today;
        if (state != JobState::Consegnato) l.consegnato_il.clear();
        l.stato = state;
    };
}

std::string state_info(const std::string& numero, JobState state) {
    return fmt::format("Lavoro {}: {}.", numero, to_text(state));
}

std::string delivery_info(const std::string& numero, const std::string& iso) {
    return fmt::format("Lavoro {}: consegna il {}.", numero, iso_to_display(iso));
}

std::string machine_info(const AppState& s, const std::string& numero, std::uint64_t machine_id) {
    const auto machines = machines_in_use(s.production.store.current, s.store.settings.listino);
    return fmt::format("Lavoro {}: su {}.", numero, machines[machine_index(machines, machine_id)].nome);
}

}  // namespace

Lavoro job_of(const ProductionState& p, const Preventivo& q) {
    if (const Lavoro* l = find_job(p.store.current, q.numero)) return *l;
    Lavoro l;
    l.numero = q.numero;
    l.consegna = iso_plus_working_days(q.data, p.store.current.impostazioni.giorni_consegna);
    return l;
}


bool set_job_state(AppState& s, const Lavoro& shown, JobState state) {
    return report(s, change_job(s, shown.numero, &shown, to_state(state)), state_info(shown.numero, state));
}

bool set_job_state(AppState& s, const std::string& numero, JobState state) {
    return report(s, change_job(s, numero, nullptr, to_state(state)), state_info(numero, state));
}

bool set_job_delivery(AppState& s, const Lavoro& shown, const std::string& iso) {
    return report(s, change_job(s, shown.numero, &shown, [&](Lavoro& l) { l.consegna = iso; }),
                  delivery_info(shown.numero, iso));
}

bool set_job_delivery(AppState& s, const std::string& numero, const std::string& iso) {
    return report(s, change_job(s, numero, nullptr, [&](Lavoro& l) { l.consegna = iso; }), delivery_info(numero, iso));
}

bool set_job_machine(AppState& s, const Lavoro& shown, std::uint64_t machine_id) {
    const std::string info = machine_info(s, shown.numero, machine_id);
    return report(s, change_job(s, shown.numero, &shown, [&](Lavoro& l) { l.macchina = machine_id; }), info);
}

bool set_job_machine(AppState& s, const std::string& numero, std::uint64_t machine_id) {
    const std::string info = machine_info(s, numero, machine_id);
    return report(s, change_job(s, numero, nullptr, [&](Lavoro& l) { l.macchina = machine_id; }), info);
}

void begin_job_date_edit(AppState& s, const Lavoro& shown) {
    s.production.date_edits_from[shown.numero] = shown;
}

void drop_job_date_edit(AppState& s, const std::string& numero) {
    s.production.date_inputs.erase(numero);
    s.production.date_edits_from.erase(numero);
}

void leave_job_date_field(AppState& s, const std::string& numero) {
    ProductionState& p = s.production;
    const auto it = p.date_inputs.find(numero);
    if (it == p.date_inputs.end()) return;
    std::optional<Lavoro> from;
    if (const auto f = p.date_edits_from.find(numero); f != p.date_edits_from.end()) from = f->second;
    const auto date = parse_typed_date(it->second);
    if (!date) {
        drop_job_date_edit(s, numero);
        set_error(s, "Data di consegna non valida: scrivi gg/mm/aaaa.");
        return;
    }
    const Preventivo* q = accepted_quote(s, numero);
    if (q != nullptr && job_of(p, *q).consegna == *date) {
        drop_job_date_edit(s, numero);
        return;
    }
    const ChangeResult done = change_job(s, numero, from ? &*from : nullptr, [&](Lavoro& l) { l.consegna = *date; });
    if (done) {
        drop_job_date_edit(s, numero);
        set_info(s, delivery_info(numero, *date));
        say_where_damaged_file_went(s);
        return;
    }
    if (q == nullptr) {
        drop_job_date_edit(s, numero);
        set_error(s, change_error_text(done.error()));
        return;
    }
    // Not taken: what was typed stays in the field, to be taken over the other's version or
    // dropped; it is no longer an edit of the version it was typed over.
    p.date_edits_from.erase(numero);
    if (std::holds_alternative<Conflict>(done.error()))
        set_error(s, fmt::format("Un altro computer ha appena cambiato il lavoro {} (consegna il {}): la tua data "
                                 "resta nel campo, non salvata. Invio nel campo la salva, Esc la toglie.",
                                 numero, iso_to_display(job_of(p, *q).consegna)));
    else
        set_error(s, change_error_text(done.error()));
}

void create_work_order(AppState& s, const std::string& numero) {
    const Preventivo* found = accepted_quote(s, numero);
    if (found == nullptr) {
        set_error(s, fmt::format("Il preventivo {} non è più tra quelli accettati.", numero));
        return;
    }
    const Preventivo q = *found;  // the design reads below may not touch the archive, but stay safe
    const Lavoro job = job_of(s.production, q);
    const Produzione& p = s.production.store.current;
    const auto machines = machines_in_use(p, s.store.settings.listino);
    const Macchina machine =
        p.macchine.empty() ? default_machine(q.listino) : machines[machine_index(machines, job.macchina)];
    std::vector<const Design*> designs;
    designs.reserve(q.righe.size());
    for (const Riga& r : q.righe) designs.push_back(cached_design(s, r.file));
    const Impostazioni settings = settings_for_documents(s.store.settings);
    auto written = write_work_order_pdf(q, job, machine, settings, designs, effective_pdf_folder(s.store),
                                        document_logo(s, settings));
    if (!written) {
        set_error(s, written.error());
        return;
    }
    open_with_desktop(s, *written);
    set_info(s, with_logo_note(s, fmt::format("Foglio di lavoro creato: {}", written->string())));
}

void refresh_production_file(AppState& s, bool force) {
    const auto now = s.clock();
    if (!force && s.production.last_check && now - *s.production.last_check < kCheckEvery) return;
    s.production.last_check = now;
    (void)refresh_production(s.production.store);
}

// ---- The delivery question ------------------------------------------------------------------

std::string proposed_delivery(const AppState& s) {
    if (!s.open_quote.numero.empty())
        if (const Lavoro* l = find_job(s.production.store.current, s.open_quote.numero); l && !l->consegna.empty())
            return l->consegna;
    return iso_plus_working_days(today_iso(), s.production.store.current.impostazioni.giorni_consegna);
}

void choose_quote_state(AppState& s, QuoteState state) {
    const bool newly_accepted = state == QuoteState::Accettato && s.open_quote.stato != QuoteState::Accettato;
    s.open_quote.stato = state;
    if (!newly_accepted) return;
    s.production.asking_delivery = true;
    s.production.delivery_input = iso_to_display(s.production.delivery_for_open_quote.value_or(proposed_delivery(s)));
}

bool confirm_delivery(AppState& s) {
    const auto date = parse_typed_date(s.production.delivery_input);
    if (!date) return false;
    s.production.asking_delivery = false;
    s.production.delivery_for_open_quote = *date;
    // Acceptance and its job are one step: the quote is saved as accepted and its job written
    // right after, so the production list shows it at once and no job ever waits for a quote
    // that is not accepted on disk. A save that fails writes neither: the quote stays
    // accepted on the screen, unsaved, and the next "Salva" writes both.
    if (!save_open_quote(s)) return true;
    if (!s.production.delivery_for_open_quote)
        set_info(s, fmt::format("Preventivo {} accettato e salvato: il lavoro è in produzione, consegna il {}.",
                                s.open_quote.numero, iso_to_display(*date)));
    return true;
}

void cancel_delivery(AppState& s) {
    s.production.asking_delivery = false;
}

namespace {

// Takes a quote's job out of the production file; true when it had one there.
std::expected<bool, std::string> drop_job(AppState& s, const std::string& numero) {
    // Another computer may have written the job since the file was last looked at.
    (void)refresh_production(s.production.store);
    if (find_job(s.production.store.current, numero) == nullptr) return false;
    const auto done = change_production(s.production.store, change::Job{numero}, [&](Produzione& p) {
        std::erase_if(p.lavori, [&](const Lavoro& l) { return l.numero == numero; });
    });
    if (!done) return std::unexpected(change_error_text(done.error()));
    return true;
}

}  // namespace

void record_open_quote_job(AppState& s, bool was_accepted) {
    const std::string numero = s.open_quote.numero;
    if (numero.empty()) return;
    if (s.open_quote.stato != QuoteState::Accettato) {
        // Set back from "Accettato": a job only exists for an accepted quote.
        s.production.delivery_for_open_quote.reset();
        const auto dropped = drop_job(s, numero);
        if (!dropped)
            set_error(s, fmt::format("Preventivo {} salvato, ma il suo lavoro resta in produzione ({}). Premi "
                                     "\"Salva\" per riprovare.",
                                     numero, dropped.error()));
        else if (*dropped)
            set_info(s, fmt::format("Preventivo {} salvato. Non è più accettato: il suo lavoro è tolto dalla "
                                    "produzione.",
                                    numero));
        say_where_damaged_file_went(s);
        return;
    }
    if (!s.production.delivery_for_open_quote) return;
    const std::string date = *s.production.delivery_for_open_quote;
    const auto done = change_production(s.production.store, change::Job{numero}, [&](Produzione& p) {
        Lavoro* l = find_job(p, numero);
        // Newly accepted, the quote's job starts afresh: a record under its number can only be
        // left from a deleted quote that had the number before.
        if (l != nullptr && !was_accepted) {
            *l = Lavoro{};
            l->numero = numero;
        }
        if (l == nullptr) {
            Lavoro fresh;
            fresh.numero = numero;
            p.lavori.push_back(fresh);
            l = &p.lavori.back();
        }
        l->consegna = date;
    });
    if (!done) {
        // The quote is accepted on disk and listed as a job with the proposed date; the date
        // chosen waits for the next save.
        set_error(s, fmt::format("Preventivo {} salvato come \"Accettato\", ma la consegna del lavoro non è "
                                 "scritta ({}). Premi \"Salva\" per riprovare.",
                                 numero, change_error_text(done.error())));
        return;
    }
    s.production.delivery_for_open_quote.reset();
    say_where_damaged_file_went(s);
}

void forget_quote_job(AppState& s, const std::string& numero) {
    if (const auto dropped = drop_job(s, numero); !dropped)
        set_error(s, fmt::format("Preventivo {} eliminato, ma il suo lavoro resta in produzione ({}).", numero,
                                 dropped.error()));
    else
        say_where_damaged_file_went(s);
}

// ---- Machines in the settings ---------------------------------------------------------------

void begin_production_settings_edit(AppState& s) {
    s.production.machines_edit = s.production.store.current.macchine;
    s.production.settings_edit = s.production.store.current.impostazioni;
}

void add_machine_edit(AppState& s) {
    auto& list = s.production.machines_edit;
    Produzione ids;
    ids.macchine = list;
    for (const Macchina& m : s.production.store.current.macchine) ids.macchine.push_back(m);
    Macchina m = list.empty() ? default_machine(s.store.settings.listino) : list.back();
    m.id = next_machine_id(ids);
    m.nome = fmt::format("Macchina {}", list.size() + 1);
    list.push_back(std::move(m));
}

void remove_machine_edit(AppState& s, std::size_t index) {
    auto& list = s.production.machines_edit;
    if (index < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
}

bool save_production_settings(AppState& s) {
    ProductionState& p = s.production;
    if (p.machines_edit != p.store.current.macchine) {
        const auto machines = p.machines_edit;
        const auto done = change_production(p.store, change::Machines{}, [&](Produzione& f) { f.macchine = machines; });
        if (!done) {
            set_error(s, change_error_text(done.error()));
            begin_production_settings_edit(s);
            return false;
        }
    }
    if (p.settings_edit != p.store.current.impostazioni) {
        const auto settings = p.settings_edit;
        const auto done =
            change_production(p.store, change::Settings{}, [&](Produzione& f) { f.impostazioni = settings; });
        if (!done) {
            set_error(s, change_error_text(done.error()));
            begin_production_settings_edit(s);
            return false;
        }
    }
    begin_production_settings_edit(s);
    set_info(s, "Macchine e produzione salvate.");
    say_where_damaged_file_went(s);
    return true;
}

}  // namespace tavolinex
