// The decisions of the production tab: the job list and the texts of its rows.

#include "ui/screens/production_screen.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "production/working_days.hpp"
#include "ui/commands/production_jobs.hpp"
#include "ui/screens/fields.hpp"
#include "ui/state/palette.hpp"
#include "util/dates.hpp"

namespace tavolinex {

// Joins the accepted quotes with their production records, sorts them by delivery, plans the
// unfinished ones on the machines and writes the planned finish back into the rows. The order
// matters: the plan's input is built after the sort, and plan_rows remembers which row each
// planned job belongs to. The functions after it turn a finished row into texts and a colour, and
// step a job from one state to the next. Rows point into s.store.quotes, so a view is valid only
// while that list is unchanged.
ProductionView production_view(const AppState& s, const std::string& today) {
    ProductionView v;
    v.today = today;
    const Produzione& p = s.production.store.current;
    v.machines = machines_in_use(p, s.store.settings.listino);
    // Keys and values refer to the records in p without copying them, which holds because p is not
    // changed during this call. For a number that occurs twice, emplace keeps the first record.
    std::unordered_map<std::string_view, const Lavoro*> records;
    records.reserve(p.lavori.size());
    for (const Lavoro& l : p.lavori) records.emplace(l.numero, &l);

    for (const Preventivo& q : s.store.quotes) {
        // A quote without a number cannot be matched to a production record, so it is left out
        // even when accepted.
        if (q.stato != QuoteState::Accettato || q.numero.empty()) continue;
        JobRow r;
        r.quote = &q;
        if (const auto it = records.find(q.numero); it != records.end())
            r.job = *it->second;
        else
            r.job = job_of(s.production, q);
        if (r.job.stato == JobState::Consegnato) {
            const auto since = days_between(r.job.consegnato_il, today);
            // Delivered jobs leave the list after giorni_in_lista days: with 7, one delivered 6
            // days ago stays and one delivered 7 days ago goes. A delivery date that cannot be
            // read also drops the job.
            if (!since || *since >= static_cast<long long>(p.impostazioni.giorni_in_lista)) continue;
        }
        r.machine = machine_index(v.machines, r.job.macchina);
        // Without machines of its own the shop's times are the quote's own figures.
        r.minutes = p.macchine.empty() ? job_machine_minutes(q, default_machine(q.listino))
                                       : job_machine_minutes(q, v.machines[r.machine]);
        r.pieces = job_pieces(q);
        v.rows.push_back(std::move(r));
    }
    // By delivery date ("%Y-%m-%d" sorts as text); the rows move once, in their order.
    std::vector<std::size_t> order(v.rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Lavoro& x = v.rows[a].job;
        const Lavoro& y = v.rows[b].job;
        // On the same day the job number decides, compared as text. A job without a delivery date
        // comes first, as an empty string sorts before any date.
        if (x.consegna != y.consegna) return x.consegna < y.consegna;
        return x.numero < y.numero;
    });
    std::vector<JobRow> sorted;
    sorted.reserve(v.rows.size());
    for (const std::size_t i : order) sorted.push_back(std::move(v.rows[i]));
    v.rows = std::move(sorted);

    std::vector<PlanInput> inputs;
    for (std::size_t i = 0; i < v.rows.size(); ++i) {
        const JobRow& r = v.rows[i];
        if (r.job.stato == JobState::DaFare || r.job.stato == JobState::InMacchina) {
            // Input and row index are added together, so that position k in the plan and in
            // plan_rows means the same job.
            inputs.push_back({r.machine, r.minutes, r.job.consegna, r.job.numero});
            v.plan_rows.push_back(i);
        } else if (r.job.stato == JobState::Pronto) {
            // A ready job needs no machine time and is not planned, so its lateness is worked out
            // here: late once the delivery day is past, not on the day itself. Without a readable
            // date it is not late.
            const auto left = days_between(today, r.job.consegna);
            v.rows[i].late = left && *left < 0;
        }
    }
    v.plan = plan_machines(v.machines, inputs, today);
    for (std::size_t k = 0; k < v.plan.jobs.size(); ++k) {
        const PlannedJob& pj = v.plan.jobs[k];
        // Relies on the plan giving its jobs back in the order of the inputs; a plan sorted in
        // another way would put the finish on the wrong rows.
        JobRow& r = v.rows[v.plan_rows[k]];
        r.finish = pj.finish;
        r.late = pj.late;
        r.at_risk = pj.at_risk;
        r.minutes_late = pj.minutes_late;
        r.days_late = pj.days_late;
    }
    return v;
}

std::string job_delivery_text(const JobRow& r) {
    return iso_to_display(r.job.consegna);
}

std::string job_time_text(const JobRow& r) {
    return hours_minutes_text(r.minutes);
}

std::string job_finish_text(const JobRow& r, const std::string& today) {
    switch (r.job.stato) {
        case JobState::Consegnato:
            return fmt::format("consegnato il {}", iso_to_display(r.job.consegnato_il));
        case JobState::Pronto:
            return r.late ? std::string("pronto, consegna passata") : std::string("pronto da consegnare");
        default:
            break;
    }
    // An empty finish means the plan found no end for the job, so the text gives the missing
    // machine time in place of a day.
    if (r.finish.empty())
        return fmt::format("non finisce in tempo: mancano {} di macchina", hours_minutes_text(r.minutes_late));
    const auto overdue = days_between(today, r.job.consegna);
    if (r.late) {
        // True when the delivery day is already past and the whole job falls after it: a job of
        // 120 minutes that is 120 minutes late. The tiny margin absorbs rounding in the sums. A
        // job that is only partly late gets the text with days and hours below.
        if (overdue && *overdue < 0 && r.days_late > 0 && r.minutes_late >= r.minutes - 1e-9)
            return fmt::format("consegna passata: finisce {}", short_day_text(r.finish));
        return fmt::format("in ritardo di {} {}: {} dopo la consegna", r.days_late,
                           r.days_late == 1 ? "giorno" : "giorni", hours_minutes_text(r.minutes_late));
    }
    if (r.at_risk) return fmt::format("finisce {}, il giorno della consegna", short_day_text(r.finish));
    return fmt::format("finisce {}", short_day_text(r.finish));
}

Rgb job_state_colour(JobState s) {
    switch (s) {
        case JobState::DaFare:
            return palette::BLUE;
        case JobState::InMacchina:
            return palette::PURPLE;
        case JobState::Pronto:
            return palette::GREEN;
        case JobState::Consegnato:
            return palette::DONE_GREY;
    }
    // Reached only by a value outside the four states; the switch has no default branch.
    return {};
}

std::optional<JobState> next_job_state(JobState s) {
    if (s == JobState::Consegnato) return std::nullopt;
    // Counts on the states being numbered in the order of the work, one apart. The test above
    // stops at the last state, so the cast does not run past it; previous_job_state does the same
    // at the first.
    return static_cast<JobState>(static_cast<int>(s) + 1);
}

std::optional<JobState> previous_job_state(JobState s) {
    if (s == JobState::DaFare) return std::nullopt;
    return static_cast<JobState>(static_cast<int>(s) - 1);
}

std::string no_machines_text(const Listino& l) {
    return fmt::format("Nessuna macchina: la produzione usa una macchina a una testa con i tempi del listino ({} punti "
                       "al minuto).",
                       decimal_text(default_machine(l).punti_minuto, 1));
}

}  // namespace tavolinex
