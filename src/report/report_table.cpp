#include "report/report_table.h"

#include <string>

#include "figures/stamp_time.h"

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
    out.print("%-32s %9s %6llu %-19s %6s %12.2f %8llu %8llu %8llu\n", feature->key.c_str(),
              capacity_text(feature->capacity).c_str(),
              static_cast<unsigned long long>(figures.peak_in_use), peak_at.c_str(), use.c_str(),
              figures.licence_hours(), static_cast<unsigned long long>(feature->issued),
              static_cast<unsigned long long>(feature->denials),
              static_cast<unsigned long long>(feature->queued));
  }
  if (report.features().empty()) out.write("(no matching records)\n");
  out.write("\n");
  for (const LogUsage& log : logs) {
    out.print("Log %s: %s, %llu records, %llu findings%s%s\n", log.path.c_str(),
              period_of(log).c_str(), static_cast<unsigned long long>(log.records),
              static_cast<unsigned long long>(log.findings.size()),
              log.incomplete_last_line ? ", incomplete last line" : "",
              log.end == ScanEnd::kEndOfLog ? "" : ", scan ended early");
    if (!with_findings) continue;
    const LeftOutLines& left_out = log.left_out;
    out.print("  record lines left out: %llu failed verification, %llu in an encoded layout, %llu "
              "not selected\n",
              static_cast<unsigned long long>(left_out.failed_verification),
              static_cast<unsigned long long>(left_out.encoded_layout),
              static_cast<unsigned long long>(left_out.not_selected));
    for (const FindingText& finding : log.findings) {
      std::string place;
      if (finding.line) place = "line " + std::to_string(*finding.line);
      if (finding.file_line > 0) {
        place += (place.empty() ? "" : " ") + std::string("(file line ") +
                 std::to_string(finding.file_line) + ")";
      }
      out.print("  %s%s%s\n", place.c_str(), place.empty() ? "" : ": ", finding.text.c_str());
    }
  }
}

}  // namespace kdk
