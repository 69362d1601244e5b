#pragma once
// Dates: stored as "%Y-%m-%d", shown as "%d/%m/%Y".

#include <optional>
#include <string>
#include <string_view>

namespace tavolinex {

// Today's local calendar date, stored form.
std::string today_iso();

// The shown form of a stored date; a text that is no date comes back unchanged.
std::string iso_to_display(std::string_view iso);

// The stored date plus a number of days; the empty text when the text is no date.
std::string iso_plus_days(std::string_view iso, long long days);

// Whole days from `from` to `to` (both stored dates); nothing when either is no date.
std::optional<long long> days_between(std::string_view from, std::string_view to);

// A date typed by the user in the shown form, as a stored date; nothing when it is no date.
std::optional<std::string> parse_typed_date(std::string_view typed);

}  // namespace tavolinex
