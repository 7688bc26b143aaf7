/*
 * Expands a report's packed stretches into one row per day, hour and month. Figures of single-key
 * pools are filled in first, and only then does a recursive walk convert the tree, so the
 * stretches a pool takes from its feature are expanded as well. The month column names are read
 * once from the outermost object and handed down, because month rows hold bare values. The
 * caller's report is left untouched, since the work is done on copies.
 */
#include "report_rows.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace kdk::e2e {
namespace {

using nlohmann::json;
namespace chrono = std::chrono;

// The first name matters: the length of its series decides how many rows a stretch gives in daily.
constexpr const char* kDayFigures[] = {"peak_in_use", "licence_hours", "denials", "issued",
                                       "queued"};

// Scanning stops after the day, so an hour text such as "2019-03-04T08" works too.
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

// The values of a stretch's array: a negative item -n stands for n more of
// the value before it.
std::vector<json> repeated(const json& items) {
  std::vector<json> values;
  for (const json& item : items) {
    // With [3, -2, 0] the result is 3, 3, 3, 0. An array has to start with a real value, since a
    // repeat copies the last one stored. Fractions are taken as they are.
    if (item.is_number_integer() && item.get<std::int64_t>() < 0) {
      values.insert(values.end(), static_cast<std::size_t>(-item.get<std::int64_t>()),
                    values.back());
    } else {
      values.push_back(item);
    }
  }
  return values;
}

json daily(const json& days) {
  json rows = json::array();
  for (const json& stretch : days) {
    const chrono::sys_days first = day_of(stretch["from"].get<std::string>());
    std::vector<std::vector<json>> figures;
    for (const char* name : kDayFigures) figures.push_back(repeated(stretch[name]));
    // A series shorter than the first one makes at(i) throw; the surplus of a longer one is
    // ignored.
    for (std::size_t i = 0; i < figures.front().size(); ++i) {
      json row = {{"date", date_text(first + chrono::days{static_cast<int>(i)})}};
      for (std::size_t f = 0; f < figures.size(); ++f) row[kDayFigures[f]] = figures[f].at(i);
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

json hourly_peak(const json& hours) {
  json rows = json::array();
  for (const json& stretch : hours) {
    const std::string from = stretch["from"].get<std::string>();  // "YYYY-MM-DDTHH"
    // Position 11 is just past the "T", so "2019-03-04T08" gives 8.
    const chrono::sys_time<chrono::hours> first =
        day_of(from) + chrono::hours{std::stoi(from.substr(11))};
    const std::vector<json> peaks = repeated(stretch["peak_in_use"]);
    for (std::size_t i = 0; i < peaks.size(); ++i) {
      // The index still advances, so later hours keep their right time.
      if (peaks[i] == 0) continue;  // an hour without use inside the stretch
      const auto hour = first + chrono::hours{static_cast<long>(i)};
      // A stretch may run past midnight: from "2019-03-04T22", index 3 gives "2019-03-05T01".
      const chrono::sys_days day = chrono::floor<chrono::days>(hour);
      char clock[4];
      std::snprintf(clock, sizeof clock, "%02d", static_cast<int>((hour - day).count()));
      rows.push_back({{"hour", date_text(day) + "T" + clock}, {"peak_in_use", peaks[i]}});
    }
  }
  return rows;
}

// Each month row's values named by the report's "month_columns".
json monthly(const json& months, const json& columns) {
  json rows = json::array();
  if (months.is_null()) return rows;
  for (const json& values : months) {
    json row = json::object();
    // Stops at the shorter of the two, so a value without a column name is dropped.
    for (std::size_t i = 0; i < values.size() && i < columns.size(); ++i) {
      row[columns[i].get<std::string>()] = values[i];
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// The fields of a feature's item that are the key's own, not its pool's.
constexpr const char* kKeyFields[] = {"key",         "name",   "version", "capacity",
                                      "utilisation", "summary"};

// `report` with each pool of one key given its key's figures.
json with_pool_figures(json report) {
  if (!report.is_object() || !report.contains("pools") || !report.contains("features")) {
    return report;
  }
  // The pointers stay valid because only the pools are changed below.
  std::map<std::string, const json*> features;
  for (const json& feature : report["features"]) {
    features[feature["key"].get<std::string>()] = &feature;
  }
  for (json& pool : report["pools"]) {
    if (pool["keys"].size() != 1 || pool.contains("peak_in_use")) continue;
    // A key that names no feature makes at() throw.
    for (const auto& [name, value] : features.at(pool["keys"][0].get<std::string>())->items()) {
      if (std::find(std::begin(kKeyFields), std::end(kKeyFields), name) == std::end(kKeyFields)) {
        pool[name] = value;
      }
    }
  }
  return report;
}

json rows_of(const json& report, const json& month_columns) {
  if (report.is_array()) {
    json converted = json::array();
    for (const json& inner : report) converted.push_back(rows_of(inner, month_columns));
    return converted;
  }
  if (!report.is_object()) return report;
  json converted = json::object();
  for (const auto& [key, inner] : report.items()) converted[key] = rows_of(inner, month_columns);
  // Both keys are required, so the report's "period", which has "hours" and "months" but no
  // "days", keeps its own form.
  if (converted.contains("days") && converted.contains("hours")) {
    converted["daily"] = daily(converted["days"]);
    converted["hourly_peak"] = hourly_peak(converted["hours"]);
    converted.erase("days");
    converted.erase("hours");
    if (converted.contains("months")) {
      converted["monthly"] = monthly(converted["months"], month_columns);
      converted.erase("months");
    }
  }
  return converted;
}

}  // namespace

json with_rows(const json& report) {
  // Without "month_columns" the list is empty, and each month row becomes an empty object.
  const json columns =
      report.is_object() && report.contains("month_columns") ? report["month_columns"] : json::array();
  return rows_of(with_pool_figures(report), columns);
}

}  // namespace kdk::e2e
