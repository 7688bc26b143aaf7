#include "report/report_table.h"

#include <optional>
#include <string>

#include "figures/stamp_time.h"
#include "report/console_cell.h"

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

// The feature key's column; a longer key is cut (the JSON has it whole).
constexpr std::size_t kKeyWidth = 32;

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

}  // namespace

void print_report_table(Output& out, const std::vector<LogUsage>& logs, UsageReport& report,
                        bool with_findings) {
  out.print("%-32s %9s %6s %-19s %6s %12s %8s %8s %8s\n", "Feature", "Capacity", "Peak", "Peak at",
            "Use %", "Licence h", "Issued", "Denials", "Queued");
  for (const auto& feature : report.features()) {
    const TimelineFigures figures = feature->timeline.figures(UsageTimeline::Detail::kTotals);
    std::string use = "-";
    if (feature->capacity.kind == Capacity::Kind::kNumber && feature->capacity.number > 0) {
      char text[32];
      std::snprintf(text, sizeof text, "%.1f",
                    100.0 * static_cast<double>(figures.peak_in_use) / feature->capacity.number);
      use = text;
    }
    const std::string peak_at = figures.peak_at ? iso_second(*figures.peak_at) : "-";
    out.print("%s %9s %6llu %-19s %6s %12.2f %8llu %8llu %8llu\n",
              left_cell(feature->key, kKeyWidth).c_str(),
              capacity_text(feature->capacity).c_str(),
              static_cast<unsigned long long>(figures.peak_in_use), peak_at.c_str(), use.c_str(),
              figures.licence_hours(), static_cast<unsigned long long>(feature->issued),
              static_cast<unsigned long long>(feature->denials),
              static_cast<unsigned long long>(feature->queued));
  }
  if (report.features().empty()) out.write("(no matching records)\n");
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
    for (const FindingText& finding : log.findings) {
      if (finding.line) {
        out.print("  line %d: %s\n", *finding.line, finding.text.c_str());
      } else {
        out.print("  %s\n", finding.text.c_str());
      }
    }
  }
  if (left_out > 0) {
    out.print("(%zu logs without findings not listed; -v lists every log)\n", left_out);
  }
}

}  // namespace kdk
