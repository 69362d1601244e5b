#pragma once
// The decisions of the production tab: the job list with its plan, and the texts and colours
// of a row. Its one-click changes are ui/commands/production_jobs.hpp.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "production/plan.hpp"
#include "production/produzione.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/palette.hpp"

namespace tavolinex {

// One job of the list: an accepted quote of the archive with its record (or the record it
// would get: the proposed delivery, "Da fare", the first machine).
struct JobRow {
    const Preventivo* quote = nullptr;  // valid until the archive changes
    Lavoro job;
    std::size_t machine = 0;  // into ProductionView::machines
    double minutes = 0;
    std::uint64_t pieces = 0;
    bool late = false;     // will not finish by its delivery, or its delivery has passed
    bool at_risk = false;  // finishes on its delivery day
    std::string finish;    // the planned finishing day; "" when done or not within the horizon
    double minutes_late = 0;
    long long days_late = 0;
};

struct ProductionView {
    std::string today;
    std::vector<Macchina> machines;
    std::vector<JobRow> rows;            // the listed jobs, by delivery date
    Plan plan;                           // of the open jobs ("Da fare", "In macchina")
    std::vector<std::size_t> plan_rows;  // for each planned job, its row
};
// Every accepted quote as a job; delivered ones leave the list `giorni_in_lista` days after
// their delivery (they stay in the file).
ProductionView production_view(const AppState& s, const std::string& today);

// Texts of a row.
std::string job_delivery_text(const JobRow& r);  // "05/03/2027"
std::string job_time_text(const JobRow& r);      // "3 h 05 min"
// "finisce gio 04/03", "in ritardo di 2 giorni: 5 h 20 min dopo la consegna", "consegna passata".
std::string job_finish_text(const JobRow& r, const std::string& today);
Rgb job_state_colour(JobState s);

// The state after and before (nothing at either end).
std::optional<JobState> next_job_state(JobState s);
std::optional<JobState> previous_job_state(JobState s);

// Said in place of the machines' table while there is none: the production then plans on
// one machine with the price list's times ("333,3 punti al minuto").
std::string no_machines_text(const Listino& l);

}  // namespace tavolinex
