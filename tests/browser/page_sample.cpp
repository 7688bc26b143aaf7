// Development tool: writes the HTML report page for a report JSON file, so
// the page can be built and tested without kdk-report.
//   kdk_page_sample [--point-budget N] REPORT.json PAGE.html
// The page carries what kdk-report's page would: the JSON's heading and
// feature totals as they are, each feature's daily and hourly figures
// through the same reduction (report/page_data.h) and the users it shows.
// A file that is not a JSON object goes in as it is, and the page says
// that its data cannot be read. --point-budget sets the page's point budget
// (kPagePointBudget otherwise), to test the coarse view on a small report.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/output.h"
#include "report/page_data.h"
#include "report/report_page.h"
#include "figures/stamp_time.h"

namespace {

using nlohmann::json;

bool same_file(const char* a, const char* b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

std::string dumped(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A figure as the page reads one: a number, else 0.
double figure(const json& object, const char* key) {
  if (!object.is_object()) return 0;
  const auto found = object.find(key);
  return found != object.end() && found->is_number() ? found->get<double>() : 0;
}

std::uint64_t count(const json& object, const char* key) {
  const double value = figure(object, key);
  return value > 0 ? static_cast<std::uint64_t>(std::min(value, 1e18)) : 0;
}

std::optional<std::int64_t> hour_number(const json& text) {
  if (!text.is_string()) return std::nullopt;
  const std::string& hour = text.get_ref<const std::string&>();
  if (hour.size() != 13 || hour[10] != 'T') return std::nullopt;
  const auto day = kdk::parse_iso_date(std::string_view(hour).substr(0, 10));
  const bool digits = hour[11] >= '0' && hour[11] <= '2' && hour[12] >= '0' && hour[12] <= '9';
  const int clock = (hour[11] - '0') * 10 + (hour[12] - '0');
  if (!day || !digits || clock > 23) return std::nullopt;
  return *day * 24 + clock;
}

// The JSON's daily and hourly figures, sorted and one entry a day or hour
// (as the page put entries of the same day or hour together); entries whose
// day or hour does not read are left out, as the page leaves them out.
kdk::TimelineFigures timeline_figures(const json& feature) {
  kdk::TimelineFigures figures;
  for (const json& day : feature.value("daily", json::array())) {
    if (!day.is_object() || !day.contains("date") || !day["date"].is_string()) continue;
    const auto number = kdk::parse_iso_date(day["date"].get_ref<const std::string&>());
    if (!number) continue;
    kdk::DailyUsage usage;
    usage.day = *number;
    usage.denials =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(count(day, "denials"), 4294967295u));
    figures.daily.push_back(usage);
  }
  std::stable_sort(figures.daily.begin(), figures.daily.end(),
                   [](const auto& a, const auto& b) { return a.day < b.day; });
  std::vector<kdk::DailyUsage> days;
  for (const kdk::DailyUsage& day : figures.daily) {
    if (!days.empty() && days.back().day == day.day) {
      days.back().denials += day.denials;
    } else {
      days.push_back(day);
    }
  }
  figures.daily = std::move(days);
  for (const json& point : feature.value("hourly_peak", json::array())) {
    if (!point.is_object() || !point.contains("hour")) continue;
    const auto hour = hour_number(point["hour"]);
    if (hour) figures.hourly_peak.push_back({*hour, count(point, "peak_in_use")});
  }
  std::sort(figures.hourly_peak.begin(), figures.hourly_peak.end(),
            [](const auto& a, const auto& b) { return a.hour < b.hour; });
  std::vector<kdk::HourlyPeak> hours;
  for (const kdk::HourlyPeak& hour : figures.hourly_peak) {
    if (!hours.empty() && hours.back().hour == hour.hour) {
      hours.back().peak_in_use = std::max(hours.back().peak_in_use, hour.peak_in_use);
    } else {
      hours.push_back(hour);
    }
  }
  figures.hourly_peak = std::move(hours);
  return figures;
}

// Fields of the JSON object written as they are, each with a comma before it.
void write_fields(kdk::Output& out, const json& object, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    if (!object.contains(key)) continue;
    out.write(",");
    out.write(dumped(json(key)));
    out.write(":");
    out.write(dumped(object[key]));
  }
}

void write_page_data(kdk::Output& out, const json& report, std::size_t point_budget) {
  out.write("{\"tool\":");
  out.write(dumped(report.value("tool", json())));
  write_fields(out, report, {"version", "selection", "period", "logs"});
  json features = report.value("features", json::array());
  if (!features.is_array()) features = json::array();
  std::vector<kdk::TimelineFigures> figures;
  std::vector<std::size_t> needs;
  for (const json& feature : features) {
    figures.push_back(feature.is_object() ? timeline_figures(feature) : kdk::TimelineFigures{});
    needs.push_back(kdk::lossless_points(figures.back()));
  }
  const std::vector<std::size_t> shares = kdk::point_shares(needs, point_budget);
  out.write(",\"features\":[");
  for (std::size_t i = 0; i < features.size(); ++i) {
    const json& feature = features[i].is_object() ? features[i] : json::object();
    out.write(i == 0 ? "{\"key\":" : ",{\"key\":");
    out.write(dumped(feature.value("key", json())));
    write_fields(out, feature,
                 {"name", "version", "capacity", "utilisation", "summary", "peak_in_use", "peak_at",
                  "licence_hours", "denials", "issued", "queued"});
    kdk::write_page_timeline_field(out, kdk::page_timeline(figures[i], shares[i]));
    const json users = feature.value("users", json::array());
    std::vector<kdk::UserFigures> user_figures;
    for (const json& user : users)
      user_figures.push_back({figure(user, "licence_hours"), figure(user, "denials")});
    json shown = json::array();
    for (const std::size_t place : kdk::page_user_places(user_figures))
      shown.push_back(users[place]);
    out.write(",\"users\":");
    out.write(dumped(shown));
    out.write("}");
  }
  out.write("]}\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t point_budget = kdk::kPagePointBudget;
  if (argc == 5 && std::string_view(argv[1]) == "--point-budget") {
    point_budget = std::strtoull(argv[2], nullptr, 10);
    argv += 2;
    argc -= 2;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: kdk_page_sample [--point-budget N] REPORT.json PAGE.html\n");
    return 2;
  }
  if (same_file(argv[1], argv[2])) {
    std::fprintf(stderr, "kdk_page_sample: the page would overwrite its input %s\n", argv[1]);
    return 2;
  }
  std::ifstream input(argv[1], std::ios::binary);
  if (!input) {
    std::fprintf(stderr, "kdk_page_sample: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string text{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
  const json report = json::parse(text, nullptr, false);
  std::FILE* page = std::fopen(argv[2], "wb");
  if (page == nullptr) {
    std::fprintf(stderr, "kdk_page_sample: cannot write %s\n", argv[2]);
    return 1;
  }
  kdk::FileOutput out(page);
  if (report.is_object()) {
    kdk::write_report_page(out,
                           [&](kdk::Output& data) { write_page_data(data, report, point_budget); });
  } else {
    kdk::write_report_page(out, text);
  }
  const bool written = std::ferror(page) == 0;
  if (std::fclose(page) != 0 || !written) {
    std::fprintf(stderr, "kdk_page_sample: writing %s failed\n", argv[2]);
    return 1;
  }
  return 0;
}
