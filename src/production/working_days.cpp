// The working-day calendar: plain day arithmetic, working days and short day names.

#include "production/working_days.hpp"

#include <array>

#include <fmt/format.h>

namespace tavolinex {

namespace chr = std::chrono;

// Reads the three numbers by position and leaves it to the calendar to say whether such a day
// exists. Malformed text and impossible dates both give nullopt.
std::optional<chr::sys_days> to_days(std::string_view iso) {
    // The length is tested first, so that the dashes at 4 and 7 and the digits up to index 9 can
    // be indexed without going past the end.
    if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-') return std::nullopt;
    int parts[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int k = 0; k < 3; ++k)
        for (std::size_t i = starts[k]; i < starts[k] + lengths[k]; ++i) {
            if (iso[i] < '0' || iso[i] > '9') return std::nullopt;
            parts[k] = parts[k] * 10 + (iso[i] - '0');
        }
    const chr::year_month_day ymd{chr::year{parts[0]}, chr::month{static_cast<unsigned>(parts[1])},
                                  chr::day{static_cast<unsigned>(parts[2])}};
    // Converting an invalid day would roll it over instead of failing: "2024-02-30" would come out
    // as 1 March.
    if (!ymd.ok()) return std::nullopt;
    return chr::sys_days{ymd};
}

std::string from_days(chr::sys_days days) {
    const chr::year_month_day ymd{days};
    const int y = static_cast<int>(ymd.year());
    // The template below has room for four year digits; any other year goes through fmt, and
    // to_days may then refuse the longer text.
    if (y < 0 || y > 9999)
        return fmt::format("{}-{:02}-{:02}", y, static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    const unsigned m = static_cast<unsigned>(ymd.month()), d = static_cast<unsigned>(ymd.day());
    // Written by hand: the plan writes a finishing day for every job in every frame.
    std::string out = "0000-00-00";
    out[0] = static_cast<char>('0' + y / 1000);
    out[1] = static_cast<char>('0' + y / 100 % 10);
    out[2] = static_cast<char>('0' + y / 10 % 10);
    out[3] = static_cast<char>('0' + y % 10);
    out[5] = static_cast<char>('0' + m / 10);
    out[6] = static_cast<char>('0' + m % 10);
    out[8] = static_cast<char>('0' + d / 10);
    out[9] = static_cast<char>('0' + d % 10);
    return out;
}

// chrono counts from Sunday as 0. Adding 6 modulo 7 turns Monday (1) into 0 and Sunday (0) into 6.
unsigned weekday_from_monday(chr::sys_days days) {
    return (chr::weekday{days}.c_encoding() + 6) % 7;
}

// Text that is not a date counts as no working day.
bool is_working_day(std::string_view iso, std::uint32_t days_per_week) {
    const auto d = to_days(iso);
    return d && weekday_from_monday(*d) < days_per_week;
}

std::string iso_plus_working_days(std::string_view iso, std::uint32_t n) {
    auto d = to_days(iso);
    if (!d) return {};
    // Ten years at most, whatever a caller asks.
    for (std::uint32_t left = std::min<std::uint32_t>(n, 2610); left > 0;) {
        *d += chr::days{1};
        // Saturdays and Sundays are stepped over without being counted: Friday plus 1 gives
        // Monday. With n = 0 the date comes back unchanged, even on a weekend.
        if (weekday_from_monday(*d) < 5) --left;
    }
    return from_days(*d);
}

std::string short_day_text(std::string_view iso) {
    static constexpr std::array<std::string_view, 7> kNames = {"lun", "mar", "mer", "gio", "ven", "sab", "dom"};
    const auto d = to_days(iso);
    // Unreadable text is shown as it stands.
    if (!d) return std::string(iso);
    const chr::year_month_day ymd{*d};
    return fmt::format("{} {:02}/{:02}", kNames[weekday_from_monday(*d)], static_cast<unsigned>(ymd.day()),
                       static_cast<unsigned>(ymd.month()));
}

}  // namespace tavolinex
