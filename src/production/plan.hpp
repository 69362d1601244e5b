#pragma once
// The plan of the machines' days: each machine's open jobs laid end to end over its working
// hours, and what finishes late.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "production/produzione.hpp"

namespace tavolinex {

// The plan of one machine: its open jobs in order of delivery laid end to end over its
// working hours from today.
struct PlanSegment {
    std::size_t job = 0;  // index into the jobs given to plan_machines
    double minutes = 0;
};
struct PlanDay {
    std::string date;
    double capacity = 0;  // working minutes of the day (0 on a day off)
    std::vector<PlanSegment> segments;
    double free_minutes() const;
};
struct PlannedJob {
    std::size_t job = 0;
    std::size_t machine = 0;
    std::string finish;       // the day its last minute falls on; "" when it does not within the horizon
    bool late = false;        // finishes after its delivery date (or never)
    bool at_risk = false;     // finishes on its delivery day
    double minutes_late = 0;  // its machine minutes that fall after the delivery day
    long long days_late = 0;  // calendar days from delivery to finish
};
struct MachinePlan {
    std::vector<PlanDay> days;       // the first `shown_days` days from today
    std::vector<std::size_t> order;  // its jobs in the order laid out
};
struct PlanInput {
    std::size_t machine = 0;
    double minutes = 0;
    std::string consegna;
    std::string numero;  // breaks ties between equal delivery dates
};
struct Plan {
    std::vector<MachinePlan> machines;
    std::vector<PlannedJob> jobs;  // one per input, same order
};
// Lays every machine's jobs out from `today` (a full working day). Jobs are searched for
// `horizon_days` calendar days at most; one that does not finish by then is late by all its
// minutes past its delivery.
Plan plan_machines(std::span<const Macchina> machines, std::span<const PlanInput> jobs, const std::string& today,
                   int shown_days = 7, int horizon_days = 400);

// "3 h 05 min", the whole minutes rounded as the quote's machine time.
std::string hours_minutes_text(double minutes);

}  // namespace tavolinex
