// The report's heading: the selection, the period and what the logs cover
// of it, each log with its server runs and findings, the files passed over.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "figures/report_period.h"
#include "figures/stamp_time.h"
#include "report/json_text.h"
#include "report/json_writer.h"
#include "report/report_json.h"

namespace kdk {
namespace {

// Which runs of LOG's sessions go in as one entry when at most `limit` may:
// joined[i] says session i + 1 joins session i's entry. The shortest gaps
// between one run's end and the next one's start are closed first; a gap
// with an unknown end or start counts as the longest.
std::vector<bool> joined_sessions(const std::vector<SessionRun>& sessions, std::size_t limit) {
  // One place per gap between neighbouring runs, so one fewer than the runs. The test for an empty
  // list keeps the unsigned subtraction from wrapping round to a huge size.
  std::vector<bool> joined(sessions.empty() ? 0 : sessions.size() - 1, false);
  if (sessions.size() <= limit) return joined;
  std::vector<std::pair<std::int64_t, std::size_t>> gaps;  // length, place
  gaps.reserve(joined.size());
  for (std::size_t i = 0; i + 1 < sessions.size(); ++i) {
    const bool known = sessions[i].end && sessions[i + 1].start;
    gaps.emplace_back(known ? *sessions[i + 1].start - *sessions[i].end
                            : std::numeric_limits<std::int64_t>::max(),
                      i);
  }
  // Each gap closed turns two entries into one, so n runs need n - limit closings. With 5 runs and
  // a limit of 3, 2 of the 4 gaps are closed and 3 entries remain. A limit of 0 counts as 1, since
  // joining runs cannot leave fewer than one entry.
  const std::size_t to_close =
      std::min(gaps.size(), sessions.size() - std::max<std::size_t>(limit, 1));
  // Pairs compare by length first and by place second, so of two equally short gaps the earlier is
  // closed and the same log gives the same entries. The order of the gaps beyond the first
  // `to_close` is of no use here and is left unsorted.
  std::partial_sort(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(to_close), gaps.end());
  for (std::size_t i = 0; i < to_close; ++i) joined[gaps[i].second] = true;
  return joined;
}

// Writes the runs as array elements; the caller writes the brackets. With 4 runs and joined =
// {true, false, true}, the first entry covers runs 0 and 1 and the second runs 2 and 3.
void write_sessions(JsonWriter& json, const std::vector<SessionRun>& sessions, std::size_t limit) {
  const std::vector<bool> joined = joined_sessions(sessions, limit);
  bool first = true;
  for (std::size_t i = 0; i < sessions.size();) {
    std::size_t last = i;
    while (last < joined.size() && joined[last]) ++last;
    // A joined entry takes its number, version and start from its first run, and its end, closed
    // state and end_from_record from its last. The unused time between the joined runs thus lies
    // inside the entry's start and end.
    const SessionRun& run = sessions[i];
    json.raw(first ? "{" : ",{");
    first = false;
    json.integer("number", run.number, true);
    json.integer("log_version", run.log_version);
    json.second("start", run.start);
    json.second("end", sessions[last].end);
    json.boolean("closed", sessions[last].closed);
    // Written only when true: most logs show their times.
    if (run.start_from_record) json.field("start_from_record", "true");
    if (sessions[last].end_from_record) json.field("end_from_record", "true");
    if (last > i) json.count("joined_sessions", last - i + 1);
    json.raw("}");
    // The loop header has no step of its own: the next entry starts after the last run this one
    // took in.
    i = last + 1;
  }
}

void write_runs_missing(JsonWriter& json, const std::vector<RunsMissing>& missing,
                        const std::vector<LogUsage>& logs) {
  json.field("runs_missing", "[");
  for (std::size_t i = 0; i < missing.size(); ++i) {
    json.raw(i == 0 ? "{" : ",{");
    json.integer("first", missing[i].first, true);
    json.integer("last", missing[i].last);
    json.integer("after_run", missing[i].after_run);
    json.integer("before_run", missing[i].before_run);
    // after_log is an index into `logs`, so `logs` has to be the list, in the same order, that the
    // missing runs were worked out from.
    if (missing[i].after_log) {
      json.string("after_log", logs[*missing[i].after_log].path);
    } else {
      json.field("after_log", "null");
    }
    json.raw("}");
  }
  json.raw("]");
}

// Writes one log as a whole object. `runs_missing` holds this log's entries alone, while `logs` is
// the full list, needed to turn the indexes in those entries into paths.
void write_log(JsonWriter& json, const LogUsage& log, const LogListLimits& limits,
               const std::vector<RunsMissing>& runs_missing, const std::vector<LogUsage>& logs) {
  json.raw("{");
  json.string("path", log.path, true);
  json.count("size", log.size);
  json.second("first_stamp", log.first_stamp);
  json.second("last_stamp", log.last_stamp);
  json.count("records", log.records);
  json.count("records_without_time", log.records_without_time);
  json.boolean("incomplete_last_line", log.incomplete_last_line);
  // True for a scan that reached the end of the log, and false for every other way a scan can end.
  json.boolean("complete", log.end == ScanEnd::kEndOfLog);
  json.field("left_out", "{");
  json.count("failed_verification", log.left_out.failed_verification, true);
  json.count("encoded_layout", log.left_out.encoded_layout);
  json.count("not_selected", log.left_out.not_selected);
  json.raw("}");
  // Tested against the same limit as in joined_sessions, so the full number of runs is given just
  // when the list below may be shortened.
  if (log.sessions.size() > limits.sessions) {
    json.count("session_count", log.sessions.size());
  }
  json.field("sessions", "[");
  write_sessions(json, log.sessions, limits.sessions);
  json.raw("]");
  json.hours("covered_hours", log.covered_seconds);
  write_runs_missing(json, runs_missing, logs);
  const std::size_t findings = std::min(log.findings.size(), limits.findings);
  if (findings < log.findings.size()) {
    json.count("finding_count", log.findings.size());
  }
  json.field("findings", "[");
  for (std::size_t i = 0; i < findings; ++i) {
    const FindingText& finding = log.findings[i];
    json.raw(i == 0 ? "{" : ",{");
    json.optional_count("line", finding.line, true);
    // A file_line of 0 stands for no known line; it is passed on as an empty optional so that 0 is
    // not written as a line number.
    json.optional_count("file_line",
                        finding.file_line > 0 ? std::optional(finding.file_line) : std::nullopt);
    json.string("text", finding.text);
    json.raw("}");
  }
  json.raw("]}");
}


// Gives a finished JSON value, either a quoted string or a bare null. It therefore goes in through
// field, which takes the value as JSON text, and not through string.
std::string optional_text(const std::optional<std::string>& text) {
  return text ? json_string(*text) : "null";
}


// Writes the fields alone. The caller puts the braces round them and must call this right after
// the "{", because "from" is written as an object's first field.
void write_stretch(JsonWriter& json, const TimeStretch& stretch) {
  json.second("from", stretch.start, true);
  json.second("to", stretch.end);
  json.hours("hours", stretch.seconds());
}

// The days the figures count use in, and where each end came from.
void write_period(JsonWriter& json, const ReportScope& scope, const ReportSelection& selection) {
  json.field("period", "{");
  if (const std::optional<ReportPeriod>& period = scope.period) {
    // The period's end is exclusive, the first second after its last day, so "to" steps back one
    // day. A period from the start of day 100 to the start of day 103 is written as days 100 to
    // 102.
    json.string("from", iso_date(period->start / kSecondsPerDay), true);
    json.string("to", iso_date(period->end / kSecondsPerDay - 1));
    json.hours("hours", period->end - period->start);
    json.string("from_source", period->start_from_window ? "window" : "logs");
    json.string("to_source", period->end_from_window ? "window" : "logs");
    json.field("note", "null");
    json.field("months", "[");
    const std::vector<PeriodMonth> months = period_months(scope);
    for (std::size_t i = 0; i < months.size(); ++i) {
      const PeriodMonth& month = months[i];
      json.raw(i == 0 ? "{" : ",{");
      json.string("month", iso_month(month.month), true);
      // The part of the month inside the period, which at either end of the period can be shorter
      // than days_in_month below.
      json.integer("days", month.part.seconds() / kSecondsPerDay);
      // The month's length is the distance from its first day to the next month's, so February
      // needs no case of its own.
      const std::int64_t first_day = first_day_of_month(month.month);
      json.integer("days_in_month", first_day_of_month(month.month + 1) - first_day);
      json.hours("covered_hours", month.covered_seconds);
      json.raw("}");
    }
    json.raw("]");
  } else {
    // Without a period the object keeps the same keys, with null for each value but a note that
    // applies, so a reader finds one shape in both cases.
    json.field("from", "null", true);
    for (const char* key : {"to", "hours", "from_source", "to_source"}) json.field(key, "null");
    // An end of the window that was not given shows as "..." in the note.
    if (scope.window_misses_logs) {
      json.string("note", "the date window " + selection.from.value_or("...") + " to " +
                              selection.to.value_or("...") +
                              " holds no day the logs cover: no figure is worked out");
    } else {
      json.field("note", "null");
    }
    json.field("months", "null");
  }
  json.raw("}");
}

// What the logs cover of the period, its holes and the logs that overlap.
void write_coverage(JsonWriter& json, const ReportScope& scope, const std::vector<LogUsage>& logs) {
  json.field("coverage", "{");
  if (const std::optional<ReportPeriod>& period = scope.period) {
    json.hours("hours", scope.covered_seconds, true);
    // The covered part as a fraction: 18 covered hours in a period of 24 give 0.75. Both sides
    // become double first, as integer division would drop the fraction, and the period must be
    // longer than zero.
    json.number("share", static_cast<double>(scope.covered_seconds) /
                             static_cast<double>(period->end - period->start));
  } else {
    json.field("hours", "null", true);
    json.field("share", "null");
  }
  json.field("gaps", "[");
  for (std::size_t i = 0; i < scope.gaps.size(); ++i) {
    json.raw(i == 0 ? "{" : ",{");
    write_stretch(json, scope.gaps[i]);
    json.raw("}");
  }
  json.raw("]");
  json.field("overlaps", "[");
  for (std::size_t i = 0; i < scope.overlaps.size(); ++i) {
    const LogOverlap& overlap = scope.overlaps[i];
    json.raw(i == 0 ? "{" : ",{");
    json.raw("\"logs\":[");  // the object's first field
    json.text().add_string(logs[overlap.first_log].path);
    json.raw(",");
    json.text().add_string(logs[overlap.second_log].path);
    json.raw("]");
    json.second("from", overlap.span.start);
    json.second("to", overlap.span.end);
    // Taken from the overlap's own count of seconds, not worked out from the two ends as
    // write_stretch does.
    json.hours("hours", overlap.seconds);
    json.field("runs_in_both", "[");
    for (std::size_t r = 0; r < overlap.runs_in_both.size(); ++r) {
      if (r > 0) json.raw(",");
      json.text().put_integer(overlap.runs_in_both[r]);
    }
    json.raw("]}");
  }
  json.raw("]}");
}

// The files passed over: not usage logs, and copies of a log read.
void write_skipped(JsonWriter& json, const std::vector<SkippedFile>& skipped) {
  json.field("skipped", "[");
  for (std::size_t i = 0; i < skipped.size(); ++i) {
    json.raw(i > 0 ? ",{" : "{");
    json.string("path", skipped[i].path, true);
    json.string("reason", skipped[i].reason);
    // An empty copy_of means that the file was passed over for another reason than being a copy.
    if (skipped[i].copy_of.empty()) {
      json.field("copy_of", "null");
    } else {
      json.string("copy_of", skipped[i].copy_of);
    }
    json.raw("}");
  }
  json.raw("]");
}

}  // namespace

// Writes the fields in a fixed order, with "tool" first and without a comma, as the caller has
// just written the "{".
void write_report_heading_fields(Output& out, std::string_view tool_version,
                                 const ReportSelection& selection,
                                 const std::vector<LogUsage>& logs, const LogListLimits& limits,
                                 const std::vector<SkippedFile>& skipped,
                                 const ReportScope* scope) {
  JsonText text(out);  // a log of many sessions lists them all
  JsonWriter json(text);
  json.field("tool", "\"kdk-report\"", true);
  json.string("version", tool_version);
  json.field("selection", "{");
  json.field("features", optional_text(selection.features), true);
  json.field("from", optional_text(selection.from));
  json.field("to", optional_text(selection.to));
  json.raw("}");
  // The scope is worked out here just when the caller gives none, with no date window. It is a
  // local of the function because `used` may refer to it until the last field is written.
  const ReportScope own_scope = scope != nullptr ? ReportScope{} : report_scope(logs, {}, {});
  const ReportScope& used = scope != nullptr ? *scope : own_scope;
  json.count("share", used.share);
  write_period(json, used, selection);
  // The values of each row of a feature's or pool's months, in order; the
  // last three only against a capacity above 0.
  json.field("month_columns",
             "[\"month\",\"peak_in_use\",\"average_in_use\",\"licences_needed\","
             "\"licence_hours\",\"hours_at_capacity\",\"denials_at_capacity\","
             "\"denials_below_capacity\"]");
  write_coverage(json, used, logs);
  json.field("logs", "[");
  for (std::size_t i = 0; i < logs.size(); ++i) {
    if (i > 0) json.raw(",");
    // runs_missing is read by the log's index, so a scope handed in must have been worked out from
    // these same logs, in this order, with one entry for each.
    write_log(json, logs[i], limits, used.runs_missing[i], logs);
  }
  json.raw("]");
  write_skipped(json, skipped);
  // Hands on what `text` holds at the end; without this the last of the fields would not reach
  // `out`.
  out.write(text.view());
}

}  // namespace kdk
