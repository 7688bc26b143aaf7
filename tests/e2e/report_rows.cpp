#include "report_rows.h"

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

namespace kdk::e2e {
namespace {

using nlohmann::json;
namespace chrono = std::chrono;

constexpr const char* kDayFigures[] = {"peak_in_use", "licence_hours", "denials", "issued",
                                       "queued"};

chrono::sys_days day_of(const std::string& date) {  // "YYYY-MM-DD..."
  int year = 0;
  unsigned month = 0, day = 0;
  std::sscanf(date.c_str(), "%d-%u-%u", &year, &month, &day);
  return chrono::year{year} / chrono::month{month} / chrono::day{day};
}

std::string date_text(chrono::sys_days day) {
  const chrono::year_month_day date{day};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

json daily(const json& days) {
  json rows = json::array();
  for (const json& stretch : days) {
    const chrono::sys_days first = day_of(stretch["from"].get<std::string>());
    for (std::size_t i = 0; i < stretch["peak_in_use"].size(); ++i) {
      json row = {{"date", date_text(first + chrono::days{static_cast<int>(i)})}};
      for (const char* name : kDayFigures) row[name] = stretch[name][i];
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

json hourly_peak(const json& hours) {
  json rows = json::array();
  for (const json& stretch : hours) {
    const std::string from = stretch["from"].get<std::string>();  // "YYYY-MM-DDTHH"
    const chrono::sys_time<chrono::hours> first =
        day_of(from) + chrono::hours{std::stoi(from.substr(11))};
    // A negative item -n: n more hours at the peak before it.
    std::vector<json> peaks;
    for (const json& item : stretch["peak_in_use"]) {
      if (item.is_number_integer() && item.get<std::int64_t>() < 0) {
        peaks.insert(peaks.end(), static_cast<std::size_t>(-item.get<std::int64_t>()),
                     peaks.back());
      } else {
        peaks.push_back(item);
      }
    }
    for (std::size_t i = 0; i < peaks.size(); ++i) {
      if (peaks[i] == 0) continue;  // an hour without use inside the stretch
      const auto hour = first + chrono::hours{static_cast<long>(i)};
      const chrono::sys_days day = chrono::floor<chrono::days>(hour);
      char clock[4];
      std::snprintf(clock, sizeof clock, "%02d", static_cast<int>((hour - day).count()));
      rows.push_back({{"hour", date_text(day) + "T" + clock}, {"peak_in_use", peaks[i]}});
    }
  }
  return rows;
}

}  // namespace

json with_rows(const json& report) {
  if (report.is_array()) {
    json converted = json::array();
    for (const json& inner : report) converted.push_back(with_rows(inner));
    return converted;
  }
  if (!report.is_object()) return report;
  json converted = json::object();
  for (const auto& [key, inner] : report.items()) converted[key] = with_rows(inner);
  if (converted.contains("days") && converted.contains("hours")) {
    converted["daily"] = daily(converted["days"]);
    converted["hourly_peak"] = hourly_peak(converted["hours"]);
    converted.erase("days");
    converted.erase("hours");
  }
  return converted;
}

}  // namespace kdk::e2e
