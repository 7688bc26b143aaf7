#include "stamp_clock.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

namespace kdk::logwriter {
namespace {

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// 1970-01-01 was a Thursday.
constexpr std::array<std::string_view, 7> kWeekdays = {"Thu", "Fri", "Sat", "Sun",
                                                       "Mon", "Tue", "Wed"};
constexpr LogTime kSecondsPerDay = 86400;

struct CivilDate {
  std::int64_t year;
  int month;  // 1..12
  int day;    // 1..31
};

// Days since 1970-01-01 to the proleptic Gregorian date, by 400-year eras.
CivilDate civil_from_days(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t day_of_era = days - era * 146097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t month_index = (5 * day_of_year + 2) / 153;  // March is 0
  const int day = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
  const int month = static_cast<int>(month_index < 10 ? month_index + 3 : month_index - 9);
  return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::int64_t days_from_civil(std::int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
  return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

void append_two_digits(std::string& out, std::int64_t value, char pad) {
  out.push_back(value < 10 ? pad : static_cast<char>('0' + value / 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

void append_number(std::string& out, std::int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

std::vector<std::string_view> split_at_spaces(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    const std::size_t end = std::min(text.find(' ', at), text.size());
    parts.push_back(text.substr(at, end - at));
    at = end;
  }
  return parts;
}

bool read_int(std::string_view text, int& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc{} && result.ptr == text.data() + text.size();
}

}  // namespace

void append_stamp(std::string& out, LogTime time) {
  const std::int64_t days = floor_div(time, kSecondsPerDay);
  const std::int64_t second_of_day = time - days * kSecondsPerDay;
  const CivilDate date = civil_from_days(days);
  out.append(kWeekdays[static_cast<std::size_t>(((days % 7) + 7) % 7)]);
  out.push_back(' ');
  out.append(kMonths[static_cast<std::size_t>(date.month - 1)]);
  out.push_back(' ');
  append_two_digits(out, date.day, ' ');
  out.push_back(' ');
  append_two_digits(out, second_of_day / 3600, '0');
  out.push_back(':');
  append_two_digits(out, second_of_day / 60 % 60, '0');
  out.push_back(':');
  append_two_digits(out, second_of_day % 60, '0');
  out.push_back(' ');
  append_number(out, date.year);
}

void append_marker_time(std::string& out, LogTime time) {
  const std::int64_t days = floor_div(time, kSecondsPerDay);
  const std::int64_t second_of_day = time - days * kSecondsPerDay;
  const CivilDate date = civil_from_days(days);
  append_number(out, date.year);
  out.push_back('-');
  append_two_digits(out, date.month, '0');
  out.push_back('-');
  append_two_digits(out, date.day, '0');
  out.push_back('T');
  append_two_digits(out, second_of_day / 3600, '0');
  out.push_back(':');
  append_two_digits(out, second_of_day / 60 % 60, '0');
  out.push_back(':');
  append_two_digits(out, second_of_day % 60, '0');
}

std::optional<LogTime> parse_stamp(std::string_view text) {
  const std::vector<std::string_view> parts = split_at_spaces(text);
  if (parts.size() != 5 || parts[3].size() != 8 || parts[3][2] != ':' || parts[3][5] != ':') {
    return std::nullopt;
  }
  int month = 0;
  while (month < 12 && kMonths[static_cast<std::size_t>(month)] != parts[1]) ++month;
  int day = 0, hour = 0, minute = 0, second = 0, year = 0;
  if (month == 12 || !read_int(parts[2], day) || !read_int(parts[3].substr(0, 2), hour) ||
      !read_int(parts[3].substr(3, 2), minute) || !read_int(parts[3].substr(6, 2), second) ||
      !read_int(parts[4], year)) {
    return std::nullopt;
  }
  return days_from_civil(year, month + 1, day) * kSecondsPerDay + hour * 3600 + minute * 60 +
         second;
}

}  // namespace kdk::logwriter
