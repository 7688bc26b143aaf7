#include "report/report_table.h"

#include <cstdio>
#include <optional>
#include <string>

#include "figures/licence_pools.h"
#include "figures/stamp_time.h"
#include "report/console_cell.h"
#include "report/coverage_text.h"
#include "report/summary.h"

namespace kdk {
namespace {

std::string capacity_text(const Capacity& capacity) {
  switch (capacity.kind) {
    case Capacity::Kind::kNumber:
      return std::to_string(capacity.number);
    case Capacity::Kind::kInfinite:
      return "infinite";
    case Capacity::Kind::kNone:
      break;
  }
  return "-";
}

std::string period_of(const LogUsage& log) {
  if (!log.first_stamp || !log.last_stamp) return "no dated records";
  return iso_second(*log.first_stamp) + " to " + iso_second(*log.last_stamp);
}

// The label's column: a pool or a key; a longer one is cut.
constexpr std::size_t kLabelWidth = 26;

// Past this many logs the table lists only the logs with something to say
// (findings, an incomplete last line, a scan ended early) after a line for
// all of them; every log when the findings are asked for (-v).
constexpr std::size_t kLogsListedInFull = 10;

void print_log_line(Output& out, const LogUsage& log) {
  out.print("Log %s: %s, %llu records, %llu findings%s%s\n", log.path.c_str(),
            period_of(log).c_str(), static_cast<unsigned long long>(log.records),
            static_cast<unsigned long long>(log.findings.size()),
            log.incomplete_last_line ? ", incomplete last line" : "",
            log.end == ScanEnd::kEndOfLog ? "" : ", scan ended early");
}

// "Logs: N, FIRST to LAST, R records, F findings": all logs on one line.
void print_logs_total(Output& out, const std::vector<LogUsage>& logs) {
  std::optional<std::int64_t> first, last;
  unsigned long long records = 0, findings = 0;
  for (const LogUsage& log : logs) {
    if (log.first_stamp && (!first || *log.first_stamp < *first)) first = log.first_stamp;
    if (log.last_stamp && (!last || *log.last_stamp > *last)) last = log.last_stamp;
    records += log.records;
    findings += log.findings.size();
  }
  const std::string period =
      first && last ? iso_second(*first) + " to " + iso_second(*last) : "no dated records";
  out.print("Logs: %zu, %s, %llu records, %llu findings\n", logs.size(), period.c_str(), records,
            findings);
}

bool worth_listing(const LogUsage& log) {
  return !log.findings.empty() || log.incomplete_last_line || log.end != ScanEnd::kEndOfLog;
}

std::string two_decimals(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// One row: a pool's or a key's figures, in 132 columns (a longer label is
// cut; the JSON has it whole).
void print_row(Output& out, const std::string& label, const Capacity& capacity,
               const TimelineFigures& figures, std::uint64_t issued, std::uint64_t denials,
               std::uint64_t queued) {
  std::string use = "-";
  if (capacity.kind == Capacity::Kind::kNumber && capacity.number > 0) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f",
                  100.0 * static_cast<double>(figures.peak_in_use) / capacity.number);
    use = text;
  }
  // The peak's minute: the second seldom matters for sizing.
  const std::string peak_at = figures.peak_at ? iso_second(*figures.peak_at).substr(0, 16) : "-";
  std::string average = "-", for_95 = "-", at_capacity_hours = "-", denials_at_capacity = "-";
  if (const auto& sizing = figures.sizing) {
    if (const std::optional<double> covered_average = sizing->average_in_use()) {
      average = two_decimals(*covered_average);
    }
    for_95 = std::to_string(sizing->licences_for_use.p95);
    if (sizing->seconds_at_capacity) {
      at_capacity_hours =
          two_decimals(static_cast<double>(*sizing->seconds_at_capacity) / kSecondsPerHour);
    }
    if (sizing->denials_at_capacity) denials_at_capacity = std::to_string(*sizing->denials_at_capacity);
  }
  out.print("%s %8s %6llu %-16s %6s %7s %5s %10.2f %8s %7llu %7llu %7s %7llu\n", left_cell(label, kLabelWidth).c_str(),
            capacity_text(capacity).c_str(), static_cast<unsigned long long>(figures.peak_in_use),
            peak_at.c_str(), use.c_str(), average.c_str(), for_95.c_str(), figures.licence_hours(),
            at_capacity_hours.c_str(), static_cast<unsigned long long>(issued),
            static_cast<unsigned long long>(denials), denials_at_capacity.c_str(),
            static_cast<unsigned long long>(queued));
}

// The columns of a key's summary figures under a pool of several keys:
// kdk-usage's summary row for the key, to two decimals as it prints them.
constexpr const char* kKeySummaryColumns = "%s %8s %8s %10s %8s %8s %9s %9s %9s %10s\n";

void print_key_summary_header(Output& out) {
  out.print(kKeySummaryColumns, left_cell("  Key", kLabelWidth).c_str(), "Denied %", "Issued %",
            "Tokens", "Queued %", "QGrant %", "Min use", "Avg use", "Max use", "Cap issued");
}

void print_key_summary_row(Output& out, const FeatureUsage& key) {
  const FeatureEntry& entry = key.summary;
  const RowFigures f = row_figures(entry);
  std::string capacity_issued = "-";
  if (entry.capacity_flag != 0) {
    capacity_issued =
        entry.capacity_issued == 4294967295u ? "infinite" : std::to_string(entry.capacity_issued);
  }
  out.print(kKeySummaryColumns, left_cell("  " + key.key, kLabelWidth).c_str(),
            two_decimals(f.denied_percent).c_str(), two_decimals(f.issued_percent).c_str(),
            std::to_string(entry.tokens_issued).c_str(), two_decimals(f.queued_percent).c_str(),
            two_decimals(f.queue_granted_percent).c_str(), two_decimals(f.min_minutes).c_str(),
            two_decimals(f.avg_minutes).c_str(), two_decimals(f.max_minutes).c_str(),
            capacity_issued.c_str());
}

}  // namespace

void print_report_table(Output& out, const std::vector<LogUsage>& logs, UsageReport& report,
                        const ReportScope& scope, bool with_findings) {
  out.print("%-26s %8s %6s %-16s %6s %7s %5s %10s %8s %7s %7s %7s %7s\n", "Feature", "Capacity",
            "Peak", "Peak at", "Use %", "Avg", "N95", "Licence h", "Cap h", "Issued", "Denials",
            "At cap", "Queued");
  constexpr auto kTotals = UsageTimeline::Detail::kTotals;
  bool keys_shown = false;
  for (const LicencePool& pool : licence_pools(report.features())) {
    if (pool.keys.size() == 1) {
      const FeatureUsage& key = *pool.keys.front();
      print_row(out, key.key, key.capacity,
                pool.keys.front()->timeline.figures(kTotals, sizing_question(scope, key.capacity)),
                key.issued, key.denials, key.queued);
      continue;
    }
    print_row(out, std::string(pool.name) + " v" + std::string(pool.version), pool.capacity,
              pool.figures(kTotals, sizing_question(scope, pool.capacity)), pool.issued,
              pool.denials, pool.queued);
    print_key_summary_header(out);
    for (const FeatureUsage* key : pool.keys) print_key_summary_row(out, *key);
    keys_shown = true;
  }
  if (!report.features().empty()) {
    out.write(
        "One row per licence pool (feature and version), under a pool of several keys a row per "
        "key.\nAvg: average in use over the time the logs cover; N95: licences that carry 95% of the use; Cap h: "
        "hours at capacity;\nAt cap: denials while at capacity; Peak at: to the minute.\n");
  }
  if (keys_shown) {
    out.write(
        "A key's row: its kdk-usage summary figures. QGrant %: queued requests granted; "
        "Min, Avg, Max use:\nthe shortest, average and longest use in minutes; "
        "Cap issued: capacity issued.\n");
  }
  if (report.features().empty()) out.write("(no matching records)\n");
  out.write(coverage_line(scope, logs));
  out.write("\n");
  const bool all_logs = with_findings || logs.size() <= kLogsListedInFull;
  if (logs.size() > kLogsListedInFull) print_logs_total(out, logs);
  std::size_t left_out = 0;
  for (const LogUsage& log : logs) {
    if (!all_logs && !worth_listing(log)) {
      ++left_out;
      continue;
    }
    print_log_line(out, log);
    if (!with_findings) continue;
    const LeftOutLines& lines = log.left_out;
    out.print("  record lines left out: %llu failed verification, %llu in an encoded layout, %llu "
              "not selected\n",
              static_cast<unsigned long long>(lines.failed_verification),
              static_cast<unsigned long long>(lines.encoded_layout),
              static_cast<unsigned long long>(lines.not_selected));
    for (const FindingText& finding : log.findings) {
      std::string place;
      if (finding.line) place = "line " + std::to_string(*finding.line);
      if (finding.file_line > 0) {
        if (!place.empty()) place += ' ';
        place.append("(file line ").append(std::to_string(finding.file_line)).append(")");
      }
      out.print("  %s%s%s\n", place.c_str(), place.empty() ? "" : ": ", finding.text.c_str());
    }
  }
  if (left_out > 0) {
    out.print("(%zu logs without findings not listed; -v lists every log)\n", left_out);
  }
}

}  // namespace kdk
