#include "util/dates.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "util/text.hpp"

namespace tavolinex {

namespace {

namespace chr = std::chrono;

// The calendar types hold years -32767..32767; anything beyond is no date here.
constexpr int MIN_YEAR = -32767;
constexpr int MAX_YEAR = 32767;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the run of ASCII digits at the front of `s`, of `min_digits` to `max_digits` digits;
// nothing when the run is shorter, longer, or its value above `limit`.
std::optional<std::uint64_t> take_digits(std::string_view& s, std::size_t min_digits, std::size_t max_digits,
                                         std::uint64_t limit) {
    std::size_t n = 0;
    while (n < s.size() && is_digit(s[n])) ++n;
    if (n < min_digits || n > max_digits) return std::nullopt;
    const auto value = parse_decimal(s.substr(0, n), limit);
    if (value) s.remove_prefix(n);
    return value;
}

std::optional<chr::year_month_day> make_date(long long y, std::uint64_t m, std::uint64_t d) {
    // Checked before construction: month and day are stored in a byte and would wrap.
    if (y < MIN_YEAR || y > MAX_YEAR || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    const chr::year_month_day ymd{chr::year{static_cast<int>(y)}, chr::month{static_cast<unsigned>(m)},
                                  chr::day{static_cast<unsigned>(d)}};
    if (!ymd.ok()) return std::nullopt;
    return ymd;
}

// "%Y-%m-%d": a year of at least four digits with an optional sign, then month and day of
// one or two digits, and nothing after.
std::optional<chr::year_month_day> parse_iso(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    const auto year = take_digits(s, 4, std::numeric_limits<std::size_t>::max(), MAX_YEAR);
    if (!year || s.empty() || s[0] != '-') return std::nullopt;
    s.remove_prefix(1);
    const auto month = take_digits(s, 1, 2, 99);
    if (!month || s.empty() || s[0] != '-') return std::nullopt;
    s.remove_prefix(1);
    const auto day = take_digits(s, 1, 2, 99);
    if (!day || !s.empty()) return std::nullopt;
    const long long y = negative ? -static_cast<long long>(*year) : static_cast<long long>(*year);
    return make_date(y, *month, *day);
}

// The year as "%Y" writes it: at least four digits, a minus sign in front when negative.
std::string year_text(const chr::year_month_day& ymd) {
    const int y = static_cast<int>(ymd.year());
    return y < 0 ? fmt::format("-{:04}", -y) : fmt::format("{:04}", y);
}

std::string format_iso(const chr::year_month_day& ymd) {
    return fmt::format("{}-{:02}-{:02}", year_text(ymd), static_cast<unsigned>(ymd.month()),
                       static_cast<unsigned>(ymd.day()));
}

// A whole typed number: an optional plus (or, when signed, minus) sign and decimal digits.
std::optional<long long> parse_typed_number(std::string_view s, bool allow_minus, long long limit) {
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || (allow_minus && s[0] == '-'))) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    const auto value = take_digits(s, 1, std::numeric_limits<std::size_t>::max(), static_cast<std::uint64_t>(limit));
    if (!value || !s.empty()) return std::nullopt;
    return negative ? -static_cast<long long>(*value) : static_cast<long long>(*value);
}

}  // namespace

std::string today_iso() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return "1970-01-01";
    return fmt::format("{:04}-{:02}-{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::string iso_to_display(std::string_view iso) {
    const auto ymd = parse_iso(iso);
    if (!ymd) return std::string(iso);
    return fmt::format("{:02}/{:02}/{}", static_cast<unsigned>(ymd->day()), static_cast<unsigned>(ymd->month()),
                       year_text(*ymd));
}

std::string iso_plus_days(std::string_view iso, long long days) {
    const auto ymd = parse_iso(iso);
    if (!ymd) return {};
    static const chr::sys_days first{chr::year{MIN_YEAR} / chr::January / 1};
    static const chr::sys_days last{chr::year{MAX_YEAR} / chr::December / 31};
    const chr::sys_days start{*ymd};
    // Compared before adding so that no sum can overflow.
    if (days < (first - start).count() || days > (last - start).count()) return {};
    return format_iso(chr::year_month_day{start + chr::days(days)});
}

std::optional<std::string> parse_typed_date(std::string_view typed) {
    const std::string_view s = trim(typed);
    std::vector<std::string_view> pieces;
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == '/' || s[i] == '.' || s[i] == '-') {
            pieces.push_back(trim(s.substr(begin, i - begin)));
            begin = i + 1;
        }
    }
    if (pieces.size() != 3) return std::nullopt;
    constexpr long long u32_max = std::numeric_limits<std::uint32_t>::max();
    constexpr long long i32_max = std::numeric_limits<std::int32_t>::max();
    const auto day = parse_typed_number(pieces[0], false, u32_max);
    const auto month = parse_typed_number(pieces[1], false, u32_max);
    auto year = parse_typed_number(pieces[2], true, i32_max);
    if (!day || !month || !year) return std::nullopt;
    // "7" and "07" are 2007; "+7" is too, being two characters long. Any other year is written
    // with its four digits: a stray fifth digit must not make the quote valid until 20268.
    if (pieces[2].size() <= 2)
        *year += 2000;
    else if (pieces[2].size() != 4 || !std::all_of(pieces[2].begin(), pieces[2].end(), [](char c) {
                 return c >= '0' && c <= '9';
             }))
        return std::nullopt;
    const auto ymd = make_date(*year, static_cast<std::uint64_t>(*month), static_cast<std::uint64_t>(*day));
    if (!ymd) return std::nullopt;
    return format_iso(*ymd);
}

std::optional<long long> days_between(std::string_view from, std::string_view to) {
    const auto a = parse_iso(from);
    const auto b = parse_iso(to);
    if (!a || !b) return std::nullopt;
    return (chr::sys_days{*b} - chr::sys_days{*a}).count();
}

}  // namespace tavolinex
