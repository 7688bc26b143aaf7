/*
 * Converts between calendar fields, day and month numbers, and ISO text, without the system's time
 * functions. Text is checked field by field before any arithmetic, so a date that does not exist
 * never reaches the day conversion. Everything rests on one pair of inverse day conversions that
 * work in 400-year eras of years starting in March. Division rounds down throughout, which keeps
 * values before year 1 on the right day, hour and month.
 */
#include "figures/stamp_time.h"

#include <array>
#include <cstddef>

namespace kdk {

namespace {

// Days from 0001-01-01 to 0000-03-01: the day arithmetic below counts from a
// year that starts in March, so a leap day is the last day of its year.
constexpr std::int64_t kMarchEpochOffset = 306;
// 400 x 365 days plus 97 leap days; the calendar repeats exactly after this many.
constexpr std::int64_t kDaysPerEra = 146097;  // 400 Gregorian years

// Matched exactly, case included; the place in the list plus 1 is the month.
constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Rounds down for a divisor above 0: -1 by 400 gives -1, where plain division gives 0.
std::int64_t floor_divide(std::int64_t value, std::int64_t divisor) {
  std::int64_t quotient = value / divisor;
  if (value % divisor < 0) --quotient;
  return quotient;
}

// The partner of floor_divide, in 0..divisor - 1: second -1 is second 86399 of day -1.
std::int64_t floor_remainder(std::int64_t value, std::int64_t divisor) {
  std::int64_t remainder = value % divisor;
  if (remainder < 0) remainder += divisor;
  return remainder;
}

// The value of a run of decimal digits no larger than `largest`; nullopt for
// an empty run, any other character, or a larger value (however many digits).
std::optional<std::int64_t> read_digits(std::string_view text, std::int64_t largest) {
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Tested after every digit, so the value stays small and a long run of digits cannot overflow
    // it. Leading zeros pass.
    if (value > largest) return std::nullopt;
  }
  return value;
}

// One part of "H:M:S": one or two digits, at most `largest`.
std::optional<std::int64_t> read_time_part(std::string_view text, std::int64_t largest) {
  // read_digits alone would let "007" through, as it limits the value and not the length.
  if (text.size() > 2) return std::nullopt;
  return read_digits(text, largest);
}

// `width` counts digits without the sign: -5 at width 4 gives "-0005". A longer number is written
// whole. The digits are gathered last first and then written in reverse.
void append_number(std::string& out, std::int64_t value, std::size_t width) {
  std::array<char, 24> digits{};
  std::size_t count = 0;
  // Through the unsigned value, so the most negative number has digits too.
  std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) out.push_back('-');
  for (std::size_t pad = count; pad < width; ++pad) out.push_back('0');
  while (count > 0) out.push_back(digits[--count]);
}

void append_date(std::string& out, std::int64_t day_number) {
  const CivilDate date = civil_date_of(day_number);
  append_number(out, date.year, 4);
  out.push_back('-');
  append_number(out, date.month, 2);
  out.push_back('-');
  append_number(out, date.day, 2);
}

}  // namespace

// 2024 and 2000 are leap years, 1900 is not.
bool is_leap_year(std::int64_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

std::int32_t days_in_month(std::int64_t year, std::int32_t month) {
  static constexpr std::array<std::int32_t, 12> kDays = {31, 28, 31, 30, 31, 30,
                                                         31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap_year(year)) return 29;
  return kDays[static_cast<std::size_t>(month - 1)];
}

// Counts from 1 March of year 0 and takes off the offset at the end. For 0001-01-01 the March year
// is 0 and the month 10, so the day of the year is 306, and 306 - 306 gives day 0.
std::int64_t day_number_of(CivilDate date) {
  const std::int64_t march_year = date.month <= 2 ? date.year - 1 : date.year;
  const std::int64_t era = floor_divide(march_year, 400);
  const std::int64_t year_of_era = march_year - era * 400;                            // 0..399
  const std::int64_t march_month = date.month > 2 ? date.month - 3 : date.month + 9;  // 0..11
  // (153 x month + 2) / 5 is the number of days before a month counted from March: 0 for March, 31
  // for April, 61 for May. February comes last, so its length never matters here.
  const std::int64_t day_of_year = (153 * march_month + 2) / 5 + date.day - 1;        // 0..365
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;  // 0..146096
  return era * kDaysPerEra + day_of_era - kMarchEpochOffset;
}

CivilDate civil_date_of(std::int64_t day_number) {
  const std::int64_t march_day = day_number + kMarchEpochOffset;
  const std::int64_t era = floor_divide(march_day, kDaysPerEra);
  const std::int64_t day_of_era = march_day - era * kDaysPerEra;  // 0..146096
  // Takes out the leap days before dividing by 365. Day 1460 is the leap day that ends year 3:
  // 1460 / 365 would give 4, while 1459 / 365 gives 3.
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);  // 0..365
  // Undoes the month formula: day 30 gives 152 / 153 = 0, still March, and day 31 gives 157 / 153
  // = 1, April.
  const std::int64_t march_month = (5 * day_of_year + 2) / 153;                // 0..11
  CivilDate date;
  date.day = static_cast<std::int32_t>(day_of_year - (153 * march_month + 2) / 5 + 1);
  date.month = static_cast<std::int32_t>(march_month < 10 ? march_month + 3 : march_month - 9);
  // January and February close the March year that began the calendar year before, hence the 1.
  date.year = year_of_era + era * 400 + (date.month <= 2 ? 1 : 0);
  return date;
}

std::optional<std::int64_t> stamp_seconds(std::string_view month_name, std::string_view day,
                                          std::string_view time, std::string_view year) {
  std::int32_t month = 0;
  for (std::size_t index = 0; index < kMonthNames.size(); ++index) {
    if (kMonthNames[index] == month_name) month = static_cast<std::int32_t>(index + 1);
  }
  if (month == 0) return std::nullopt;

  const std::optional<std::int64_t> year_value = read_digits(year, 9999);
  if (!year_value || *year_value < 1) return std::nullopt;
  // Needs the month and year first, since they set the limit: 29 is refused for February 2023 and
  // accepted for February 2024.
  const std::optional<std::int64_t> day_value = read_digits(day, days_in_month(*year_value, month));
  if (!day_value || *day_value < 1) return std::nullopt;

  const std::size_t first_colon = time.find(':');
  if (first_colon == std::string_view::npos) return std::nullopt;
  const std::size_t second_colon = time.find(':', first_colon + 1);
  if (second_colon == std::string_view::npos) return std::nullopt;
  const std::optional<std::int64_t> hour = read_time_part(time.substr(0, first_colon), 23);
  const std::optional<std::int64_t> minute =
      read_time_part(time.substr(first_colon + 1, second_colon - first_colon - 1), 59);
  // A third colon makes the seconds part fail as a non-digit.
  const std::optional<std::int64_t> second = read_time_part(time.substr(second_colon + 1), 59);
  if (!hour || !minute || !second) return std::nullopt;

  const std::int64_t day_number =
      day_number_of({*year_value, month, static_cast<std::int32_t>(*day_value)});
  // One hour into 0001-01-02 gives 86400 + 3600 = 90000.
  return day_number * kSecondsPerDay + *hour * kSecondsPerHour + *minute * 60 + *second;
}

std::string iso_second(std::int64_t seconds) {
  std::string out;
  out.reserve(19);
  // The date rounds down and the time takes the matching remainder, so second -1 is written
  // 0000-12-31T23:59:59.
  append_date(out, floor_divide(seconds, kSecondsPerDay));
  const std::int64_t second_of_day = floor_remainder(seconds, kSecondsPerDay);
  out.push_back('T');
  append_number(out, second_of_day / kSecondsPerHour, 2);
  out.push_back(':');
  append_number(out, second_of_day / 60 % 60, 2);
  out.push_back(':');
  append_number(out, second_of_day % 60, 2);
  return out;
}

std::string iso_date(std::int64_t day_number) {
  std::string out;
  out.reserve(10);
  append_date(out, day_number);
  return out;
}

std::string iso_hour(std::int64_t hour_number) {
  std::string out;
  out.reserve(13);
  append_date(out, floor_divide(hour_number, 24));
  out.push_back('T');
  append_number(out, floor_remainder(hour_number, 24), 2);
  return out;
}

std::string iso_month(std::int64_t month_number) {
  std::string out;
  out.reserve(7);
  // Month 0 is written 0001-01 and month -1 is 0000-12.
  append_number(out, floor_divide(month_number, 12) + 1, 4);
  out.push_back('-');
  append_number(out, floor_remainder(month_number, 12) + 1, 2);
  return out;
}

std::int64_t month_number_of_day(std::int64_t day_number) {
  const CivilDate date = civil_date_of(day_number);
  return (date.year - 1) * 12 + date.month - 1;
}

// Accepts a number one past December, which period_months relies on to find a month's end: month
// 12 is January of year 2.
std::int64_t first_day_of_month(std::int64_t month_number) {
  return day_number_of({floor_divide(month_number, 12) + 1,
                        static_cast<std::int32_t>(floor_remainder(month_number, 12) + 1), 1});
}

std::optional<std::int64_t> parse_iso_date(std::string_view text) {
  // The length is tested first, so the two dash positions exist when they are read.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const std::optional<std::int64_t> year = read_digits(text.substr(0, 4), 9999);
  const std::optional<std::int64_t> month = read_digits(text.substr(5, 2), 12);
  // Month 0 has to be refused here, before days_in_month uses month - 1 as an index.
  if (!year || *year < 1 || !month || *month < 1) return std::nullopt;
  const std::int32_t month_value = static_cast<std::int32_t>(*month);
  const std::optional<std::int64_t> day =
      read_digits(text.substr(8, 2), days_in_month(*year, month_value));
  if (!day || *day < 1) return std::nullopt;
  return day_number_of({*year, month_value, static_cast<std::int32_t>(*day)});
}

}  // namespace kdk
