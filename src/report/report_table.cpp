/*
 * Prints the report as text for the console: lines on the logs' integrity, the coverage and the
 * answer, then a row per licence pool, then the logs and the files skipped. print_report_table
 * works out every pool's figures, verdict and cost before it writes anything, because the lines
 * above the table sum them up. It keeps them in vectors in the order of the pools, and the later
 * loops match them by index. The helpers turn single values into cells, with "-" where a figure is
 * missing. The verbose flag adds key rows, month tables, findings and the full lists of files.
 */
#include "report/report_table.h"

#include <cstdio>
#include <optional>
#include <string>

#include "base/platform.h"
#include "figures/licence_pools.h"
#include "figures/licence_prices.h"
#include "figures/pool_verdict.h"
#include "figures/stamp_time.h"
#include "report/console_cell.h"
#include "report/coverage_text.h"
#include "report/headline_text.h"
#include "report/month_table.h"
#include "report/summary.h"

namespace kdk {
namespace {

// The number is read for kNumber alone. kNone leaves the switch and gives the "-" that the other
// cells use for a missing figure.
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

// Both stamps are needed: a log with just one of them is reported as having no dated records.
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

// Only 1 takes the singular, so a count of 0 reads "0 records".
std::string counted(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Names how the scan ended when it stopped before the end of the log; a log read to its end gets
// no such remark.
void print_log_line(Output& out, const LogUsage& log) {
  const char* end = "";
  if (log.end == ScanEnd::kLineError) {
    end = ", read up to a line without its leading group";
  } else if (log.end != ScanEnd::kEndOfLog) {
    end = ", cut short";
  }
  out.print("Log %s: %s, %s, %s%s%s\n", platform::path_for_console(log.path).c_str(),
            period_of(log).c_str(), counted(log.records, "record", "records").c_str(),
            counted(log.findings.size(), "finding", "findings").c_str(),
            log.incomplete_last_line ? ", incomplete last line" : "", end);
}

// True for the logs that are listed even when the list is shortened. It has to cover each remark
// print_log_line can make, or a log with that remark would be counted among those left out.
bool worth_listing(const LogUsage& log) {
  return !log.findings.empty() || log.incomplete_last_line || log.end != ScanEnd::kEndOfLog;
}

// snprintf writes at most 31 characters and the closing zero, so a number too long for the buffer
// is cut and does not run past it.
std::string two_decimals(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// The table's columns, in 132: pool or key, verdict, capacity, needed,
// peak, average, licence hours, hours at capacity, issued, denials, denials
// at capacity and while licences were free, queued. The peak's time is the
// JSON's and the page's: the console is for the answer.
// With prices, one column more: what the spare licences cost a year (or,
// negative, the missing ones).
constexpr const char* kColumns = "%s %-17s %8s %6s %6s %6s %9s %7s %7s %7s %7s %7s %7s";
// Kept apart from kColumns so that it can be left off when there are no prices. Neither of the two
// ends the line; the newline is written after them.
constexpr const char* kCostColumn = " %16s";

// The cost cell: "12,500.00 EUR" spare a year, "-2,500.00 EUR" short, "-"
// without a price or a capacity.
std::string cost_cell(const std::optional<PoolCost>& cost) {
  // The spare amount has to be set for the cell to show money at all, even where the missing
  // licences then give the amount. When short_per_year is set it wins over the spare amount and
  // gets the minus sign.
  if (!cost || !cost->spare_per_year) return "-";
  std::string cell;
  if (cost->short_per_year) cell.push_back('-');
  cell.append(grouped_money(cost->short_per_year ? *cost->short_per_year : *cost->spare_per_year));
  if (!cost->price->currency.empty()) cell += " " + cost->price->currency;
  return cell;
}

// One row: a pool's or a key's figures (a longer label is cut; the JSON has
// it whole).
void print_row(Output& out, const std::string& label, const Capacity& capacity,
               const TimelineFigures& figures, std::uint64_t issued, std::uint64_t denials,
               std::uint64_t queued, const std::optional<Verdict>& verdict,
               const std::optional<std::optional<PoolCost>>& cost) {
  // Each cell starts as "-" and is replaced once its figure is known. Without sizing these five
  // stay as they are, while the peak and the licence hours are printed in any case.
  std::string average = "-", needed = "-", at_capacity_hours = "-", denials_at_capacity = "-",
              denials_while_free = "-";
  if (const auto& sizing = figures.sizing) {
    // The average can be missing although the sizing is there, so it is tested on its own, as are
    // the figures at capacity below.
    if (const std::optional<double> covered_average = sizing->average_in_use()) {
      average = two_decimals(*covered_average);
    }
    needed = std::to_string(sizing->licences_needed);
    if (sizing->seconds_at_capacity) {
      at_capacity_hours =
          two_decimals(static_cast<double>(*sizing->seconds_at_capacity) / kSecondsPerHour);
    }
    if (sizing->denials_at_capacity) denials_at_capacity = std::to_string(*sizing->denials_at_capacity);
    if (sizing->denials_below_capacity) {
      denials_while_free = std::to_string(*sizing->denials_below_capacity);
    }
  }
  // The arguments follow the order of kColumns, and all 13 are strings, so two that are swapped
  // would still print without an error. The label's format has no width because left_cell brings
  // the text to kLabelWidth.
  out.print(kColumns, left_cell(label, kLabelWidth).c_str(),
            verdict_cell(verdict).c_str(), capacity_text(capacity).c_str(),
            needed.c_str(), std::to_string(figures.peak_in_use).c_str(), average.c_str(), two_decimals(figures.licence_hours()).c_str(),
            at_capacity_hours.c_str(), std::to_string(issued).c_str(),
            std::to_string(denials).c_str(), denials_at_capacity.c_str(),
            denials_while_free.c_str(), std::to_string(queued).c_str());
  // The outer optional says whether the table has a cost column, the inner one whether this pool
  // has a cost. A pool without a price in a table with prices thus gets a "-" and not a missing
  // cell.
  if (cost) out.print(kCostColumn, cost_cell(*cost).c_str());
  out.write("\n");
}

// The columns of a key's summary figures under a pool of several keys:
// kdk-usage's summary row for the key, to two decimals as it prints them.
constexpr const char* kKeySummaryColumns = "%s %8s %8s %10s %8s %8s %9s %9s %9s %10s\n";

// Uses the same format as the rows, so that a change of a width moves the titles and the figures
// together.
void print_key_summary_header(Output& out) {
  out.print(kKeySummaryColumns, left_cell("  Key", kLabelWidth).c_str(), "Denied %", "Issued %",
            "Tokens", "Queued %", "QGrant %", "Min use", "Avg use", "Max use", "Cap issued");
}

// The figures come from the key's summary entry and not from its timeline, so they do not depend
// on the sizing. The issued capacity is shown when capacity_flag is not 0, and the largest 32-bit
// value is printed as "infinite".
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

// "name v1.0, 3 keys": a pool of several keys; its keys' labels are theirs.
std::string pool_label(const LicencePool& pool) {
  // A pool without a version leaves that part out, as in "name, 3 keys". The word is plural
  // throughout because pools of one key are shown under the key's own label.
  std::string label(pool.name);
  if (!pool.version.empty()) label.append(" v").append(pool.version);
  return label + ", " + std::to_string(pool.keys.size()) + " keys";
}

// With -v, under the table: each pool's months, where the period touches
// two or more.
void print_month_tables(Output& out, const std::vector<LicencePool>& pools,
                        const std::vector<TimelineFigures>& figures) {
  // Remembers whether a month table was printed, as the explanation below makes sense only under
  // one.
  bool any = false;
  for (std::size_t i = 0; i < pools.size(); ++i) {
    const LicencePool& pool = pools[i];
    // The sizing is tested before its months are read. A pool with a single month is passed over,
    // having nothing to compare.
    if (!figures[i].sizing || figures[i].sizing->months.size() < 2) continue;
    out.write("\n");
    // A pool of one key goes by the key's name and capacity here, as in its row of the main table,
    // so the two can be matched.
    if (pool.keys.size() == 1) {
      const FeatureUsage& key = *pool.keys.front();
      print_month_table(out, key.key, *figures[i].sizing, key.capacity);
    } else {
      print_month_table(out, pool_label(pool), *figures[i].sizing, pool.capacity);
    }
    any = true;
  }
  if (!any) return;
  out.write(
      "Days: the month's days in the period; Covered h: the hours the logs cover of them; Avg "
      "over those.\nDenied at cap, Below cap: denials while at capacity and while licences were "
      "free.\nTrend: a straight line through the months' licences needed, each month weighed by "
      "its covered hours;\nit describes the past months, it is not a forecast.\n");
}

// Uses the same limit as the logs: of 14 skipped files the first 10 are listed and a last line
// speaks of 4 more, unless every file is asked for.
void print_skipped(Output& out, const std::vector<SkippedFile>& skipped, bool every_file) {
  std::size_t listed = 0;
  for (const SkippedFile& file : skipped) {
    if (!every_file && listed == kLogsListedInFull) break;
    out.print("Skipped %s: %s\n", platform::path_for_console(file.path).c_str(),
              skipped_reason(file).c_str());
    ++listed;
  }
  if (listed < skipped.size()) {
    out.print("(%s more files skipped; -v lists every file)\n",
              std::to_string(skipped.size() - listed).c_str());
  }
}

}  // namespace

// The order matters: figures, verdicts and costs first, then the lines that sum them up, then the
// table, and last the logs and skipped files.
void print_report_table(Output& out, const std::vector<LogUsage>& logs, UsageReport& report,
                        const ReportScope& scope, const std::vector<SkippedFile>& skipped,
                        bool verbose) {
  constexpr auto kTotals = UsageTimeline::Detail::kTotals;
  // Every pool's figures first: the answer's line comes before the table.
  const std::vector<LicencePool> pools = licence_pools(report.features());
  std::vector<TimelineFigures> figures;
  std::vector<std::optional<Verdict>> verdicts;
  // With prices: each pool's cost, none when it has no price.
  std::vector<std::optional<std::optional<PoolCost>>> costs(pools.size());
  figures.reserve(pools.size());
  VerdictCounts counts;
  CostTotals cost_totals;
  for (const LicencePool& pool : pools) {
    // A pool of one key takes the key's own timeline and capacity; a pool of several asks the pool
    // for the figures of its keys together, measured against the pool's capacity.
    figures.push_back(pool.keys.size() == 1
                          ? pool.keys.front()->timeline.figures(
                                kTotals, sizing_question(scope, pool.keys.front()->capacity))
                          : pool.figures(kTotals, sizing_question(scope, pool.capacity)));
    verdicts.push_back(verdict_of(figures.back(), pool.capacity));
    // A pool without a verdict is not counted, but keeps its empty place in the vector so that the
    // indexes still match the pools.
    if (verdicts.back()) counts.add(*verdicts.back());
    // Without prices the places in `costs` stay empty, and print_row leaves the column out.
    if (scope.prices != nullptr) {
      // The verdict of this pool was added just above, so the last index of `verdicts` is the
      // pool's own.
      auto& cost = costs[verdicts.size() - 1];
      cost = pool_cost(*scope.prices, pool.name, pool.version, pool.capacity, verdicts.back());
      if (*cost) cost_totals.add(**cost);
    }
  }
  out.write(integrity_line(logs, skipped));
  out.write(coverage_line(scope, logs));
  // A null pointer tells answer_line that there is no period, which is not the same as counts that
  // are all zero.
  out.write(answer_line(scope.period ? &counts : nullptr, scope.share));
  if (scope.prices != nullptr) out.write(cost_line(cost_totals));
  out.write("\n");
  out.print(kColumns, left_cell("Pool", kLabelWidth).c_str(), "Verdict", "Capacity", "Needed",
            "Peak", "Avg", "Licence h", "Cap h", "Issued", "Denials", "At cap", "Free",
            "Queued");
  if (scope.prices != nullptr) out.print(kCostColumn, "Spare a year");
  out.write("\n");
  // Set once key rows have been printed, which takes -v and a pool of several keys; it decides
  // whether their explanation follows the table.
  bool keys_shown = false;
  for (std::size_t i = 0; i < pools.size(); ++i) {
    const LicencePool& pool = pools[i];
    if (pool.keys.size() == 1) {
      const FeatureUsage& key = *pool.keys.front();
      print_row(out, key.key, key.capacity, figures[i], key.issued, key.denials, key.queued,
                verdicts[i], costs[i]);
      continue;
    }
    print_row(out, pool_label(pool), pool.capacity, figures[i], pool.issued, pool.denials,
              pool.queued, verdicts[i], costs[i]);
    if (!verbose) continue;
    print_key_summary_header(out);
    for (const FeatureUsage* key : pool.keys) print_key_summary_row(out, *key);
    keys_shown = true;
  }
  // Goes through print to fill in the share, so the percent sign in the text is doubled.
  if (!pools.empty()) {
    out.print(
        "One row per licence pool (feature and version; -v adds a row per key under a pool of "
        "several keys).\nVerdict: short (denied at capacity), above capacity, at capacity, "
        "unused, no capacity or spare;\n-N licences short, +N spare, of the licences needed. "
        "Needed: licences that carry %u %% of the use.\nAvg: average in use over the time the "
        "logs cover; Cap h: hours at capacity.\nAt cap: denials while at "
        "capacity; Free: denials while licences were free, not a shortage.\n",
        scope.share);
  }
  if (keys_shown) {
    // Goes through write and not print, since the single percent signs in this text would be taken
    // as formats.
    out.write(
        "A key's row: its kdk-usage summary figures. QGrant %: queued requests granted; "
        "Min, Avg, Max use:\nthe shortest, average and longest use in minutes; "
        "Cap issued: capacity issued.\n");
  }
  if (report.features().empty()) out.write("(no matching records)\n");
  if (verbose) print_month_tables(out, pools, figures);
  out.write("\n");
  // Of 12 logs with 3 worth listing, a run without -v prints those 3 and then a line saying that 9
  // are not listed. With 10 logs or fewer each one is printed.
  const bool all_logs = verbose || logs.size() <= kLogsListedInFull;
  std::size_t left_out = 0;
  for (const LogUsage& log : logs) {
    if (!all_logs && !worth_listing(log)) {
      ++left_out;
      continue;
    }
    print_log_line(out, log);
    if (!verbose) continue;
    const LeftOutLines& lines = log.left_out;
    // The counts are cast because a variable argument list does not convert them, and %llu needs
    // exactly this type.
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
  print_skipped(out, skipped, verbose);
}

}  // namespace kdk
