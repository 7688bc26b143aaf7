#include "report/report_json.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "report/stamp_time.h"
#include "report/summary.h"

namespace kdk {
namespace {

std::string number(double value) { return nlohmann::json(value).dump(); }

// The summary's two-decimal figures, written as the summary prints them.
std::string two_decimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

std::string optional_second(const std::optional<std::int64_t>& seconds) {
  return seconds ? json_string(iso_second(*seconds)) : "null";
}

class JsonWriter {
 public:
  explicit JsonWriter(Output& out) : out_(out) {}
  void raw(std::string_view text) { out_.write(text); }
  // "key": value, with the comma before it when it is not the first.
  void field(std::string_view key, std::string_view value, bool first = false) {
    if (!first) out_.write(",");
    out_.write(json_string(key));
    out_.write(":");
    out_.write(value);
  }

 private:
  Output& out_;
};

std::string capacity_json(const Capacity& capacity) {
  switch (capacity.kind) {
    case Capacity::Kind::kNumber:
      return std::to_string(capacity.number);
    case Capacity::Kind::kInfinite:
      return "\"infinite\"";
    case Capacity::Kind::kNone:
      break;
  }
  return "null";
}

std::string summary_json(const FeatureEntry& entry) {
  const RowFigures f = row_figures(entry);
  std::string capacity_issued = "null";
  if (entry.capacity_flag != 0) {
    capacity_issued = entry.capacity_issued == 4294967295u ? "\"infinite\""
                                                           : std::to_string(entry.capacity_issued);
  }
  return "{\"denied_percent\":" + two_decimals(f.denied_percent) +
         ",\"issued_percent\":" + two_decimals(f.issued_percent) +
         ",\"tokens_issued\":" + std::to_string(entry.tokens_issued) +
         ",\"queued_percent\":" + two_decimals(f.queued_percent) +
         ",\"queue_granted_percent\":" + two_decimals(f.queue_granted_percent) +
         ",\"duration_min_minutes\":" + two_decimals(f.min_minutes) +
         ",\"duration_avg_minutes\":" + two_decimals(f.avg_minutes) +
         ",\"duration_max_minutes\":" + two_decimals(f.max_minutes) +
         ",\"capacity_issued\":" + capacity_issued + "}";
}

void write_log(JsonWriter& json, const LogUsage& log) {
  json.raw("{");
  json.field("path", json_string(log.path), true);
  json.field("size", std::to_string(log.size));
  json.field("first_stamp", optional_second(log.first_stamp));
  json.field("last_stamp", optional_second(log.last_stamp));
  json.field("records", std::to_string(log.records));
  json.field("records_without_time", std::to_string(log.records_without_time));
  json.field("incomplete_last_line", log.incomplete_last_line ? "true" : "false");
  json.field("complete", log.end == ScanEnd::kEndOfLog ? "true" : "false");
  json.field("sessions", "[");
  bool first = true;
  for (const SessionRun& run : log.sessions) {
    json.raw(first ? "{" : ",{");
    first = false;
    json.field("number", std::to_string(run.number), true);
    json.field("log_version", std::to_string(run.log_version));
    json.field("start", optional_second(run.start));
    json.field("end", optional_second(run.end));
    json.field("closed", run.closed ? "true" : "false");
    json.raw("}");
  }
  json.raw("]");
  json.field("findings", "[");
  first = true;
  for (const FindingText& finding : log.findings) {
    json.raw(first ? "{" : ",{");
    first = false;
    json.field("line", finding.line ? std::to_string(*finding.line) : "null", true);
    json.field("text", json_string(finding.text));
    json.raw("}");
  }
  json.raw("]}");
}

// The feature's fields up to its daily figures (the opening "{" included).
void write_feature_totals(JsonWriter& json, const FeatureUsage& feature,
                          const TimelineFigures& figures) {
  json.raw("{");
  json.field("key", json_string(feature.key), true);
  json.field("name", json_string(feature.name));
  json.field("version", json_string(feature.version));
  json.field("capacity", capacity_json(feature.capacity));
  std::string utilisation = "null";
  if (feature.capacity.kind == Capacity::Kind::kNumber && feature.capacity.number > 0) {
    utilisation = number(static_cast<double>(figures.peak_in_use) / feature.capacity.number);
  }
  json.field("utilisation", utilisation);
  json.field("summary", summary_json(feature.summary));
  json.field("peak_in_use", std::to_string(figures.peak_in_use));
  json.field("peak_at", optional_second(figures.peak_at));
  json.field("licence_hours", number(figures.licence_hours()));
  json.field("denials", std::to_string(feature.denials));
  json.field("issued", std::to_string(feature.issued));
  json.field("queued", std::to_string(feature.queued));
}

void write_feature(JsonWriter& json, FeatureUsage& feature) {
  const TimelineFigures figures = feature.timeline.figures();
  write_feature_totals(json, feature, figures);
  json.field("daily", "[");
  std::string item;
  for (std::size_t i = 0; i < figures.daily.size(); ++i) {
    const DailyUsage& day = figures.daily[i];
    item = i == 0 ? "{\"date\":\"" : ",{\"date\":\"";
    item += iso_date(day.day);
    item += "\",\"peak_in_use\":" + std::to_string(day.peak_in_use);
    item += ",\"licence_hours\":" + number(day.licence_hours());
    item += ",\"denials\":" + std::to_string(day.denials);
    item += ",\"issued\":" + std::to_string(day.issued);
    item += ",\"queued\":" + std::to_string(day.queued) + "}";
    json.raw(item);
  }
  json.raw("]");
  json.field("hourly_peak", "[");
  for (std::size_t i = 0; i < figures.hourly_peak.size(); ++i) {
    item = i == 0 ? "{\"hour\":\"" : ",{\"hour\":\"";
    item += iso_hour(figures.hourly_peak[i].hour);
    item += "\",\"peak_in_use\":" + std::to_string(figures.hourly_peak[i].peak_in_use) + "}";
    json.raw(item);
  }
  json.raw("]");
  // Users with a figure, most licence hours first (then in order of appearance).
  std::vector<const UserUsage*> users;
  for (const UserUsage& user : feature.users) {
    if (user.denials != 0 || user.issued != 0 || user.licence_weight_seconds != WeightSeconds{}) {
      users.push_back(&user);
    }
  }
  std::stable_sort(users.begin(), users.end(), [](const UserUsage* a, const UserUsage* b) {
    return a->licence_weight_seconds.high != b->licence_weight_seconds.high
               ? a->licence_weight_seconds.high > b->licence_weight_seconds.high
               : a->licence_weight_seconds.low > b->licence_weight_seconds.low;
  });
  json.field("users", "[");
  for (std::size_t i = 0; i < users.size(); ++i) {
    json.raw(i == 0 ? "{" : ",{");
    json.field("user", json_string(users[i]->user), true);
    json.field("licence_hours", number(users[i]->licence_weight_seconds.hours()));
    json.field("denials", std::to_string(users[i]->denials));
    json.field("issued", std::to_string(users[i]->issued));
    json.raw("}");
  }
  json.raw("]}");
}

std::string optional_text(const std::optional<std::string>& text) {
  return text ? json_string(*text) : "null";
}

}  // namespace

std::string json_string(std::string_view text) {
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void write_report_heading_fields(Output& out, std::string_view tool_version,
                                 const ReportSelection& selection,
                                 const std::vector<LogUsage>& logs) {
  JsonWriter json(out);
  json.field("tool", "\"kdk-report\"", true);
  json.field("version", json_string(tool_version));
  json.field("selection", "{");
  json.field("features", optional_text(selection.features), true);
  json.field("from", optional_text(selection.from));
  json.field("to", optional_text(selection.to));
  json.raw("}");
  // The period: the first and last day of a valid stamp over all logs.
  std::optional<std::int64_t> first, last;
  for (const LogUsage& log : logs) {
    if (log.first_stamp && (!first || *log.first_stamp < *first)) first = log.first_stamp;
    if (log.last_stamp && (!last || *log.last_stamp > *last)) last = log.last_stamp;
  }
  json.field("period", "{");
  json.field("from", first ? json_string(iso_date(*first / kSecondsPerDay)) : "null", true);
  json.field("to", last ? json_string(iso_date(*last / kSecondsPerDay)) : "null");
  json.raw("}");
  json.field("logs", "[");
  for (std::size_t i = 0; i < logs.size(); ++i) {
    if (i > 0) json.raw(",");
    write_log(json, logs[i]);
  }
  json.raw("]");
}

void write_feature_totals_fields(Output& out, const FeatureUsage& feature,
                                 const TimelineFigures& figures) {
  JsonWriter json(out);
  write_feature_totals(json, feature, figures);
}

void write_report_json(Output& out, std::string_view tool_version, const ReportSelection& selection,
                       const std::vector<LogUsage>& logs, UsageReport& report) {
  JsonWriter json(out);
  json.raw("{");
  write_report_heading_fields(out, tool_version, selection, logs);
  json.field("features", "[");
  for (std::size_t i = 0; i < report.features().size(); ++i) {
    if (i > 0) json.raw(",");
    write_feature(json, *report.features()[i]);
  }
  json.raw("]}\n");
}

}  // namespace kdk
