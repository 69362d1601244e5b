/*
 * Checks the conversions between a date as stored (year-month-day), as shown (day first) and as
 * typed by the user. Each table pairs an input with its expected result, and a failing row prints
 * its input without stopping the rows after it. The three functions answer bad input differently:
 * showing returns the text unchanged, adding days returns an empty string, and reading typed text
 * returns no value. The last test relies on the first two of these answers to check today's date.
 */
#include "util/dates.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace tavolinex {
namespace {

TEST(DatesShown, StoredDatesAreShownDayFirst) {
    struct Case {
        std::string_view stored;
        std::string_view shown;
    };
    // The year needs four digits, so 25-03-07 is not taken as 2025. Spaces are not trimmed here,
    // unlike in typed dates, and a day outside its month, such as 29 February 2025, is no date.
    const Case cases[] = {
        {"2025-03-07", "07/03/2025"},
        {"2025-3-7", "07/03/2025"},  // one-digit month and day still parse
        {"2024-02-29", "29/02/2024"},
        {"+2025-03-07", "07/03/2025"},
        {"-0005-03-07", "07/03/-0005"},  // negative years keep four digits after the sign
        // Anything that is no stored date comes back unchanged.
        {"7 marzo", "7 marzo"},
        {"", ""},
        {"2025-02-29", "2025-02-29"},
        {"2025-13-01", "2025-13-01"},
        {"25-03-07", "25-03-07"},
        {"2025-03-007", "2025-03-007"},
        {"2025-03-07 ", "2025-03-07 "},
        {" 2025-03-07", " 2025-03-07"},
        {"2025/03/07", "2025/03/07"},
        {"99999-01-01", "99999-01-01"},
    };
    for (const auto& c : cases) EXPECT_EQ(iso_to_display(c.stored), c.shown) << c.stored;
}

TEST(DatesPlusDays, AddsAcrossMonthsYearsAndLeapDays) {
    struct Case {
        std::string_view stored;
        long long days;
        std::string_view result;
    };
    // The result is padded even when the input is not: 2025-3-7 plus 1 is 2025-03-08. From 7
    // March, 24 days reach the 31st and the other 6 of 30 give 6 April; 366 days from 1 January
    // 2024 span exactly that leap year.
    const Case cases[] = {
        {"2025-03-07", 30, "2025-04-06"},
        {"2025-03-07", 0, "2025-03-07"},
        {"2025-3-7", 1, "2025-03-08"},
        {"2025-01-31", 1, "2025-02-01"},
        {"2024-02-28", 1, "2024-02-29"},
        {"2025-02-28", 1, "2025-03-01"},
        {"2025-12-31", 1, "2026-01-01"},
        {"2025-01-01", -1, "2024-12-31"},
        {"2024-01-01", 366, "2025-01-01"},
        {"7 marzo", 30, ""},
        {"2025-02-30", 1, ""},
        {"2025-03-07", 1'000'000'000'000LL, ""},  // past the calendar's years
        {"2025-03-07", -1'000'000'000'000LL, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(iso_plus_days(c.stored, c.days), c.result) << c.stored << " + " << c.days;
}

TEST(DatesTyped, ReadsWhatTheUserTypes) {
    struct Case {
        std::string_view typed;
        std::optional<std::string> stored;
    };
    const std::optional<std::string> none;
    // Slash, hyphen and point all separate, and spaces around each piece are dropped. A short year
    // falls in the 2000s: 25 is 2025 and 7 is 2007. In the row with month 257, eight bits would
    // keep 257 - 256 = 1, so the range must be checked before the number is narrowed.
    const Case cases[] = {
        {"7/3/25", "2025-03-07"},
        {"07-03-2025", "2025-03-07"},
        {"5.3.2024", "2024-03-05"},
        {" 7 . 3 . 7 ", "2007-03-07"},
        {"7 / 3 / 2025", "2025-03-07"},
        {"\u00A07/3/2025\u2003", "2025-03-07"},  // surrounding Unicode white space
        {"+7/+3/2025", "2025-03-07"},
        {"7/3/+7", "2007-03-07"},   // two characters: still a short year
        {"7/3/+07", none},          // a year is two characters or four digits
        {"7/3/202", none},
        {"15/12/20267", none},      // a stray fifth digit
        {"7/3/0999", "0999-03-07"},
        {"7/3/ 07 ", "2007-03-07"},
        {"0007/003/2025", "2025-03-07"},
        {"29/02/2024", "2024-02-29"},
        {"29/02/2023", none},
        {"31/02/2025", none},
        {"0/3/2025", none},
        {"7/13/2025", none},
        {"7/257/2025", none},         // must not wrap into January
        {"4294967303/3/2025", none},  // 2^32 + 7 must not wrap into 7
        {"1/2/3/4", none},
        {"5/3", none},
        {"7/3/-5", none},  // the hyphen splits: four pieces
        {"7//2025", none},
        {"7/3/", none},
        {"a/3/2025", none},
        {"7/3/2025x", none},
        {"++7/3/2025", none},
        {"7/3/100000", none},
        {"", none},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_typed_date(c.typed), c.stored) << c.typed;
}

TEST(DatesToday, IsAStoredDate) {
    const std::string today = today_iso();
    ASSERT_EQ(today.size(), 10u);
    // Text that is no date comes back unchanged, so a different result proves that today's text
    // was read as one.
    EXPECT_NE(iso_to_display(today), today);
    EXPECT_EQ(iso_plus_days(today, 0), today);
}

}  // namespace
}  // namespace tavolinex
