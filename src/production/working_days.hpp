#pragma once
// The working-day calendar of production: working days, a delivery so many working days
// ahead, and the plain day arithmetic the plan does for every job in every frame.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavolinex {

// Stored dates come from the program's own date helpers, so only the plain form "YYYY-MM-DD"
// is read (the plan reads every job's date each frame: no stream parsing here).
std::optional<std::chrono::sys_days> to_days(std::string_view iso);
// The day as "YYYY-MM-DD".
std::string from_days(std::chrono::sys_days days);
// 0 for Monday ... 6 for Sunday.
unsigned weekday_from_monday(std::chrono::sys_days days);

// Dates. A working day is one of the first `giorni_settimana` days of the week, from Monday.
bool is_working_day(std::string_view iso, std::uint32_t days_per_week);
// `iso` plus `n` working days of a five-day week (the proposed delivery); "" for no date.
std::string iso_plus_working_days(std::string_view iso, std::uint32_t n);
// days_between (util/dates) gives the days from one date to another.
// "lun 04/01".
std::string short_day_text(std::string_view iso);

}  // namespace tavolinex
