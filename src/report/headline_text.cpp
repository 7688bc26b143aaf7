/*
 * Builds the console's summary text from figures worked out elsewhere and keeps nothing between
 * calls. The log line goes through the logs once, sorts their paths by how the reading ended, then
 * joins one clause for each group that isn't empty. The answer and cost lines walk the verdict
 * kinds and the currencies in their given order and leave out zero entries. Counts pass through
 * the same helpers for grouping and for singular or plural, so the lines agree in form.
 */
#include "report/headline_text.h"

#include <cstdio>

#include "base/platform.h"
#include "figures/stamp_time.h"
#include "report/coverage_text.h"

namespace kdk {
namespace {

// How many logs or files a clause of the line names before it counts the rest.
constexpr std::size_t kNamed = 3;

// "12,345": thousands grouped, as the coverage line's hours.
std::string grouped_count(std::uint64_t count) {
  const std::string digits = std::to_string(count);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: for "12345" that is
    // at i = 2, giving "12,345". The test on i keeps "123" from becoming ",123".
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// Only exactly 1 takes the singular, so zero reads "0 records".
std::string plural(std::uint64_t count, const char* one, const char* many) {
  return grouped_count(count) + " " + (count == 1 ? one : many);
}

// "(a, b, c and 2 more)" of the names given.
std::string named(const std::vector<std::string>& names) {
  // The leading space lets a caller append the result straight to its clause. Callers pass a list
  // with at least one name; an empty one would give " ()".
  std::string text = " (";
  for (std::size_t i = 0; i < names.size() && i < kNamed; ++i) {
    if (i > 0) text += ", ";
    text += names[i];
  }
  // Five names give three and " and 2 more"; exactly three get no tail.
  if (names.size() > kNamed) text += " and " + std::to_string(names.size() - kNamed) + " more";
  return text + ")";
}

// Takes the earliest first stamp and the latest last stamp, so the logs may come in any order.
// Logs without stamps don't count.
std::string log_period(const std::vector<LogUsage>& logs) {
  std::optional<std::int64_t> first, last;
  for (const LogUsage& log : logs) {
    if (log.first_stamp && (!first || *log.first_stamp < *first)) first = log.first_stamp;
    if (log.last_stamp && (!last || *log.last_stamp > *last)) last = log.last_stamp;
  }
  return first && last ? iso_second(*first) + " to " + iso_second(*last) : "no dated records";
}

std::string kind_words(VerdictKind kind) {
  switch (kind) {
    case VerdictKind::kShort:
      return "short";
    case VerdictKind::kAboveCapacity:
      return "above capacity";
    case VerdictKind::kAtCapacity:
      return "at capacity";
    case VerdictKind::kUnused:
      return "unused";
    case VerdictKind::kNoCapacity:
      return "no capacity";
    case VerdictKind::kSpare:
      break;
  }
  return "spare";
}

}  // namespace

// A recorded original takes precedence over the reason text.
std::string skipped_reason(const SkippedFile& file) {
  if (file.copy_of.empty()) return file.reason;
  return "a copy of " + platform::path_for_console(file.copy_of);
}

std::string integrity_line(const std::vector<LogUsage>& logs,
                           const std::vector<SkippedFile>& skipped) {
  unsigned long long records = 0, findings = 0;
  std::size_t logs_with_findings = 0;
  std::vector<std::string> cut_short, stopped, incomplete;
  for (const LogUsage& log : logs) {
    records += log.records;
    findings += log.findings.size();
    logs_with_findings += log.findings.empty() ? 0 : 1;
    const std::string path = platform::path_for_console(log.path);
    // A log lands in at most one of these two lists, but the incomplete last line is tested apart,
    // so one log can be named in two clauses.
    if (log.end == ScanEnd::kLineError) {
      stopped.push_back(path);
    } else if (log.end != ScanEnd::kEndOfLog) {
      cut_short.push_back(path);
    }
    if (log.incomplete_last_line) incomplete.push_back(path);
  }
  std::string line = "Logs: " + std::to_string(logs.size()) + ", " + log_period(logs) + ", " +
                     plural(records, "record", "records") + ": ";
  std::string said;
  const auto say = [&said](const std::string& clause) {
    if (!said.empty()) said += "; ";
    said += clause;
  };
  if (findings > 0) {
    say(plural(findings, "finding", "findings") + " in " +
        plural(logs_with_findings, "log", "logs"));
  }
  if (!cut_short.empty()) say(plural(cut_short.size(), "log", "logs") + " cut short" + named(cut_short));
  if (!stopped.empty()) {
    say(plural(stopped.size(), "log", "logs") + " read up to a line without its leading group" +
        named(stopped));
  }
  if (!incomplete.empty()) {
    say(plural(incomplete.size(), "log", "logs") + " with an incomplete last line" +
        named(incomplete));
  }
  // Decided before the skipped files are added, so passing over a file doesn't take away the
  // statement that the logs themselves were read whole.
  if (said.empty()) said = "no findings, every log read to its end";
  if (!skipped.empty()) {
    std::vector<std::string> files;
    for (const SkippedFile& file : skipped) {
      files.push_back(platform::path_for_console(file.path) + ": " + skipped_reason(file));
    }
    said += "; " + plural(skipped.size(), "file", "files") + " skipped" + named(files);
  }
  return line + said + "\n";
}

std::string answer_line(const VerdictCounts* counts, std::uint32_t share) {
  if (counts == nullptr) return "No answer: the report has no period.\n";
  const std::uint64_t pools = counts->total();
  std::string line = "Answer at " + std::to_string(share) + " % of use, " +
                     plural(pools, "pool", "pools");
  // Without pools the line ends here, as no kind would follow the colon.
  if (pools == 0) return line + ".\n";
  line += ": ";
  bool first = true;
  for (const VerdictKind kind : kVerdictKinds) {
    const std::uint64_t count = counts->of(kind);
    // `first` is cleared only after this test, so a kind without pools leaves no stray comma
    // behind.
    if (count == 0) continue;
    if (!first) line += ", ";
    first = false;
    line += grouped_count(count) + " ";
    // Two kinds need other words after a count than in a table cell: "40 with spare licences"
    // here, "spare +3" there.
    switch (kind) {
      case VerdictKind::kNoCapacity:
        line += "without a capacity";
        break;
      case VerdictKind::kSpare:
        line += "with spare licences";
        break;
      default:
        line += kind_words(kind);
    }
  }
  if (counts->spare_licences > 0) {
    line += "; " + plural(counts->spare_licences, "licence", "licences") + " spare in all";
  }
  return line + "\n";
}

std::string grouped_money(double amount) { return grouped_decimal(amount, 2); }

std::string cost_line(const CostTotals& totals) {
  if (totals.currencies().empty()) return "Costs: no pool has a price in the price file.\n";
  // "100.00 EUR, 8,000.00 without a currency": the currencies with an amount.
  const auto amounts = [&](double CurrencyTotal::*figure) {
    std::string text;
    for (const CurrencyTotal& total : totals.currencies()) {
      // A currency with nothing under this figure is left out; when that leaves no currency at
      // all, the text is a bare "0.00".
      if (total.*figure == 0) continue;
      if (!text.empty()) text += ", ";
      text += grouped_money(total.*figure);
      text += total.currency.empty() ? " without a currency" : " " + total.currency;
    }
    return text.empty() ? std::string("0.00") : text;
  };
  std::uint64_t priced = 0;
  // A sum across currencies is no real amount; it only tells whether the clause on short licences
  // is needed.
  double short_cost = 0;
  for (const CurrencyTotal& total : totals.currencies()) {
    priced += total.pools;
    short_cost += total.short_per_year;
  }
  std::string line = "Costs: spare licences " + amounts(&CurrencyTotal::spare_per_year) + " a year";
  if (short_cost > 0) {
    line += "; licences short " + amounts(&CurrencyTotal::short_per_year) + " a year";
  }
  return line + " (" + plural(priced, "pool", "pools") + " priced, owning " +
         amounts(&CurrencyTotal::per_year) + " a year).\n";
}

std::string verdict_cell(const std::optional<Verdict>& verdict) {
  if (!verdict) return "-";
  std::string cell = kind_words(verdict->kind);
  // Tests whether a value is set, not its size, and a shortage goes before a surplus: short_by of
  // 2 gives "short -2". With neither set the kind stands alone.
  if (verdict->short_by) {
    cell += " -" + std::to_string(*verdict->short_by);
  } else if (verdict->spare) {
    cell += " +" + std::to_string(*verdict->spare);
  }
  return cell;
}

}  // namespace kdk
