// The plan of the machines' days.

#include "production/plan.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "production/working_days.hpp"

namespace tavolinex {

namespace chr = std::chrono;

// Held at zero because the sum of the segments can pass the capacity by a rounding error on a full
// day.
double PlanDay::free_minutes() const {
    double used = 0;
    for (const PlanSegment& s : segments) used += s.minutes;
    return std::max(0.0, capacity - used);
}

// Plans each machine on its own: sorts its jobs, builds the days to show, then pours the jobs'
// minutes into the days one after another. A job whose machine index is outside `machines` enters
// no order and keeps only its two indexes.
Plan plan_machines(std::span<const Macchina> machines, std::span<const PlanInput> jobs, const std::string& today,
                   int shown_days, int horizon_days) {
    Plan plan;
    plan.machines.resize(machines.size());
    plan.jobs.resize(jobs.size());
    const auto start = to_days(today);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        plan.jobs[i].job = i;
        plan.jobs[i].machine = jobs[i].machine;
    }
    // With an unreadable `today` both lists already have their full size, so callers can index
    // them, but no days or finishes are filled in.
    if (!start) return plan;
    std::vector<std::optional<chr::sys_days>> deliveries(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) deliveries[i] = to_days(jobs[i].consegna);

    for (std::size_t m = 0; m < machines.size(); ++m) {
        const Macchina& mc = machines[m];
        MachinePlan& mp = plan.machines[m];
        for (std::size_t i = 0; i < jobs.size(); ++i)
            if (jobs[i].machine == m) mp.order.push_back(i);
        // By delivery date; a job without a date goes last.
        std::stable_sort(mp.order.begin(), mp.order.end(), [&](std::size_t a, std::size_t b) {
            // Dated jobs come before undated ones, then the earlier date, then numero compared as
            // text; jobs equal in all of these keep their input order.
            const auto& da = deliveries[a];
            const auto& db = deliveries[b];
            if (da.has_value() != db.has_value()) return da.has_value();
            if (da && *da != *db) return *da < *db;
            return jobs[a].numero < jobs[b].numero;
        });
        const double day_minutes = std::clamp(mc.ore_giorno, 0.0, 24.0) * 60.0;
        const auto capacity_of = [&](chr::sys_days d) {
            // With giorni_settimana at 5, weekdays 0 to 4 get the full minutes and 5 and 6 get
            // none.
            return weekday_from_monday(d) < mc.giorni_settimana ? day_minutes : 0.0;
        };
        for (int k = 0; k < shown_days; ++k) {
            const chr::sys_days d = *start + chr::days{k};
            mp.days.push_back(PlanDay{from_days(d), capacity_of(d), {}});
        }

        // Both carry over from job to job. With days of 480 minutes, a first job of 300 leaves
        // 180, so a second of 400 takes 180 that day and 220 on the next.
        int day = 0;            // the day the next minute goes into
        double used_today = 0;  // minutes of that day already taken
        for (const std::size_t i : mp.order) {
            PlannedJob& pj = plan.jobs[i];
            const auto& delivery = deliveries[i];
            double left = std::max(0.0, jobs[i].minutes);
            std::optional<chr::sys_days> finish;
            while (day < horizon_days) {
                const chr::sys_days d = *start + chr::days{day};
                const double room = capacity_of(d) - used_today;
                // Tested before the room, so a job without minutes finishes even on a day off and
                // gets no segment.
                if (left <= 0) {
                    // A job with no machine time is done where the work stands.
                    finish = d;
                    break;
                }
                // The small tolerance keeps a rounding remainder from becoming a segment of its
                // own or pushing a finish to the next day.
                if (room > 1e-9) {
                    const double take = std::min(room, left);
                    // Days beyond the shown ones are still used up and counted, only not recorded.
                    if (day < shown_days) mp.days[static_cast<std::size_t>(day)].segments.push_back({i, take});
                    // Work on the delivery day itself is in time. If the job of 400 above is due
                    // on the first day, its 220 minutes on the second are late.
                    if (delivery && d > *delivery) pj.minutes_late += take;
                    left -= take;
                    used_today += take;
                    if (left <= 1e-9) {
                        left = 0;
                        finish = d;
                        // A full day is left at once, so a following job without minutes is dated
                        // to the day after.
                        if (capacity_of(d) - used_today <= 1e-9) {
                            ++day;
                            used_today = 0;
                        }
                        break;
                    }
                }
                ++day;
                used_today = 0;
            }
            if (finish) {
                pj.finish = from_days(*finish);
                if (delivery) {
                    pj.days_late = std::max<long long>(0, (*finish - *delivery).count());
                    pj.late = *finish > *delivery;
                    pj.at_risk = *finish == *delivery;
                }
            } else {
                // The horizon ran out: what is left joins the late minutes already counted, and
                // later jobs of this machine end here too, as `day` stays at the horizon.
                pj.late = true;
                pj.minutes_late += left;
                if (delivery)
                    pj.days_late = std::max<long long>(0, (*start + chr::days{horizon_days} - *delivery).count());
            }
        }
    }
    return plan;
}

// Rounds to whole minutes, halves upwards, before splitting off the hours, so 59.6 gives "1 h 00
// min" and not 60 minutes. The sign is dropped, which also avoids a printed minus zero.
std::string hours_minutes_text(double minutes) {
    if (!std::isfinite(minutes)) return "n.d.";
    double total = std::floor(minutes);
    if (minutes - total >= 0.5) total += 1;
    total = std::fabs(total);
    const double mins = std::fmod(total, 60);
    const double hours = (total - mins) / 60;
    return fmt::format("{:.0f} h {:02.0f} min", hours, mins);
}

}  // namespace tavolinex
