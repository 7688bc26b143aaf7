// The calendar of record stamps: a stamp's month, day, time and year read into
// seconds since 0001-01-01T00:00:00 (proleptic Gregorian, no time zone), and
// seconds, days and clock hours written back as ISO 8601 text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kdk {

inline constexpr std::int64_t kSecondsPerHour = 3600;
inline constexpr std::int64_t kSecondsPerDay = 86400;
// 9999-12-31T23:59:59, the latest second a stamp can name.
inline constexpr std::int64_t kLastStampSecond = 315537897599;

// A calendar date: month 1..12, day 1..31. The year is wide so that any day
// number has a date; stamps only give years 1..9999.
struct CivilDate {
  std::int64_t year = 1;
  std::int32_t month = 1;
  std::int32_t day = 1;

  bool operator==(const CivilDate&) const = default;
};

bool is_leap_year(std::int64_t year);
// 28..31; the month must be 1..12.
std::int32_t days_in_month(std::int64_t year, std::int32_t month);

// Day numbers count days from 0001-01-01 (day 0); a second's day number is
// seconds / 86400 and its hour number seconds / 3600. Both functions are exact
// for every date whose day number lies within +-2^60; the date must be valid.
std::int64_t day_number_of(CivilDate date);
CivilDate civil_date_of(std::int64_t day_number);

// Month numbers count calendar months from 0001-01 (month 0): a day's month
// number is (year - 1) x 12 + month - 1.
std::int64_t month_number_of_day(std::int64_t day_number);
// The day number of the month's first day.
std::int64_t first_day_of_month(std::int64_t month_number);

// The second of a record stamp, or nullopt when the fields do not name a real
// date and time. month_name is "Jan".."Dec" exactly; day is digits only,
// 1..the days of that month; time is "H:M:S" with one or two digits a part,
// hour <= 23, minute and second <= 59; year is digits only, 1..9999. Leading
// zeros are allowed in day and year; signs, spaces and anything else are not.
// The stamp's weekday is not a parameter: it is never checked.
std::optional<std::int64_t> stamp_seconds(std::string_view month_name, std::string_view day,
                                          std::string_view time, std::string_view year);

// "YYYY-MM-DDTHH:MM:SS", "YYYY-MM-DD" and "YYYY-MM-DDTHH". Seconds, days and
// hours are counted from 0001-01-01T00:00:00; a value outside the stamp
// range (year 1..9999) is still written, its year as a signed number.
std::string iso_second(std::int64_t seconds);
std::string iso_date(std::int64_t day_number);
std::string iso_hour(std::int64_t hour_number);
// "YYYY-MM" of a month number.
std::string iso_month(std::int64_t month_number);

// The day number of exactly "YYYY-MM-DD" (four, two and two digits, a real
// date in years 0001..9999), or nullopt for anything else.
std::optional<std::int64_t> parse_iso_date(std::string_view text);

}  // namespace kdk
