/*
 * Builds the console's coverage line and the grouped numbers it shows. The line starts with
 * covered and total hours; the remarks on gaps, missing runs and overlaps are then collected in a
 * list and joined at the end. Missing runs and overlaps refer to logs by index, so the scope must
 * have been worked out from the same log list, in the same order.
 */
#include "report/coverage_text.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "base/platform.h"
#include "figures/stamp_time.h"

namespace kdk {
namespace {

// "2024-03-02 10:00": gaps start and end on whole minutes or nearly.
std::string minute_of(std::int64_t second) {
  // Index 10 is the separator between date and time; the size test keeps a shorter text from being
  // written past its end.
  std::string text = iso_second(second).substr(0, 16);
  if (text.size() > 10) text[10] = ' ';
  return text;
}

std::string runs_text(const RunsMissing& missing) {
  return missing.first == missing.last
             ? "run " + std::to_string(missing.first)
             : "runs " + std::to_string(missing.first) + "-" + std::to_string(missing.last);
}

// How many missing stretches the line names before it counts the rest.
constexpr std::size_t kNamedRunsMissing = 3;

}  // namespace

std::string grouped_decimal(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  const std::string_view digits(text);
  const std::size_t sign = digits[0] == '-' ? 1 : 0;
  // Without a decimal point find() gives npos, and the minimum takes the whole length instead. For
  // "-41250.00" the sign is 1 and the point is at 6, so whole is 5; the comma goes in before i =
  // 2, where three digits remain: "-41,250.00".
  const std::size_t whole = std::min(digits.find('.'), digits.size()) - sign;
  std::string grouped(digits.substr(0, sign));
  for (std::size_t i = 0; i < whole; ++i) {
    if (i > 0 && (whole - i) % 3 == 0) grouped += ',';
    grouped += digits[sign + i];
  }
  grouped += digits.substr(sign + whole);
  return grouped;
}

std::string grouped_hours(std::int64_t seconds) {
  return grouped_decimal(static_cast<double>(seconds) / kSecondsPerHour, 1);
}

std::string coverage_line(const ReportScope& scope, const std::vector<LogUsage>& logs) {
  if (!scope.period) {
    return scope.window_misses_logs
               ? "The date window holds no day the logs cover: no figure is worked out.\n"
               : std::string();
  }
  const std::int64_t period_seconds = scope.period->end - scope.period->start;
  char share[32];
  std::snprintf(share, sizeof share, "%.1f",
                100.0 * static_cast<double>(scope.covered_seconds) /
                    static_cast<double>(period_seconds));
  std::string line = "Logs cover " + grouped_hours(scope.covered_seconds) + " of " +
                     grouped_hours(period_seconds) + " hours (" + share + " %)";
  std::vector<std::string> parts;
  if (scope.gaps.empty()) {
    parts.emplace_back("no gaps");
  } else {
    // Dereferencing is sound because the list is not empty here; among equally long gaps the first
    // one is named.
    const TimeStretch& longest = *std::max_element(
        scope.gaps.begin(), scope.gaps.end(),
        [](const TimeStretch& a, const TimeStretch& b) { return a.seconds() < b.seconds(); });
    parts.push_back(std::to_string(scope.gaps.size()) + (scope.gaps.size() == 1 ? " gap" : " gaps") +
                    (scope.gaps.size() == 1 ? ", " : ", longest ") + minute_of(longest.start) +
                    " to " + minute_of(longest.end) + " (" + grouped_hours(longest.seconds()) +
                    " h)");
  }
  std::size_t named = 0, unnamed = 0;
  for (std::size_t i = 0; i < logs.size(); ++i) {
    // The list is read at each log's index, so it needs an entry for every log, even one with no
    // runs missing.
    for (const RunsMissing& missing : scope.runs_missing[i]) {
      // The limit holds across all logs together, not for each. With five stretches, three are
      // named and the line adds "2 more stretches of runs missing".
      if (named == kNamedRunsMissing) {
        ++unnamed;
        continue;
      }
      ++named;
      std::string text = runs_text(missing) + " of " + platform::path_for_console(logs[i].path);
      if (missing.after_log) {
        text += " (after " + platform::path_for_console(logs[*missing.after_log].path) + ")";
      }
      parts.push_back(text + " missing");
    }
  }
  if (unnamed > 0) parts.push_back(std::to_string(unnamed) + " more stretches of runs missing");
  if (!scope.overlaps.empty()) {
    std::string text = std::to_string(scope.overlaps.size()) +
                       (scope.overlaps.size() == 1 ? " overlap" : " overlaps");
    // The first pair of copies is named: one of the two should be left out.
    const auto copies = std::find_if(scope.overlaps.begin(), scope.overlaps.end(),
                                     [](const LogOverlap& o) { return !o.runs_in_both.empty(); });
    // Overlaps without shared runs add to the count but get no detail.
    if (copies != scope.overlaps.end()) {
      const std::vector<std::int32_t>& runs = copies->runs_in_both;
      text += runs.size() == 1 ? ": run " : ": runs ";
      // The same limit applies to the shared runs: 4, 5, 6 and 7 show as "4, 5, 6, ...".
      for (std::size_t r = 0; r < runs.size() && r < kNamedRunsMissing; ++r) {
        text += (r > 0 ? ", " : "") + std::to_string(runs[r]);
      }
      if (runs.size() > kNamedRunsMissing) text += ", ...";
      text += " in both " + platform::path_for_console(logs[copies->first_log].path) + " and " +
              platform::path_for_console(logs[copies->second_log].path) +
              ", use counted twice (leave one log out)";
    }
    parts.push_back(text);
  }
  // The gap branch adds a part either way, so the colon always has text after it.
  for (std::size_t i = 0; i < parts.size(); ++i) line += (i == 0 ? ": " : "; ") + parts[i];
  return line + "\n";
}

}  // namespace kdk
