/*
 * Prints a pool's months as fixed-width console rows, then words the trend through them. The first
 * month alone settles whether capacity columns appear, so heading and rows keep the same shape.
 * Rows go out in pieces, the shared columns, the optional capacity columns and then the newline,
 * which is why neither format string ends its line.
 */
#include "report/month_table.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "figures/stamp_time.h"
#include "report/coverage_text.h"

namespace kdk {
namespace {

// 61 characters, and 34 more with the capacity columns. Days is 8 wide to fit "17 of 31"; a longer
// cell widens its row, it is not cut.
constexpr const char* kColumns = "  %-7s %8s %10s %6s %6s %6s %10s";
constexpr const char* kCapacityColumns = " %9s %13s %9s";

std::string two_decimals(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// "17 of 31" for a month the period holds in part, "31" for a whole one.
std::string days_cell(const MonthSizing& month) {
  // `end` is exclusive: a month from 15 March to 1 April has 17 days, against the 31 between the
  // firsts of March and April.
  const std::int64_t number = month_number_of_day(month.start / kSecondsPerDay);
  const std::int64_t in_month = first_day_of_month(number + 1) - first_day_of_month(number);
  const std::int64_t days = (month.end - month.start) / kSecondsPerDay;
  if (days == in_month) return std::to_string(days);
  std::string cell = std::to_string(days);
  cell.append(" of ").append(std::to_string(in_month));
  return cell;
}

}  // namespace

std::string trend_text(const UsageTrend& trend) {
  // Rounded before the sign is chosen: -0.04 becomes zero and prints as "0.0" without a minus,
  // while 1.14 becomes 11 and prints as "+1.1".
  const double tenths = std::round(trend.licences_per_month * 10);
  std::string text;
  if (tenths > 0 || (tenths == 0 && trend.full_by)) text.push_back('+');
  if (tenths < 0) text.push_back('-');
  text.append(grouped_decimal(std::fabs(tenths) / 10, 1)).append(" licences a month");
  if (trend.full_by) text.append(", full by ").append(iso_month(*trend.full_by));
  return text;
}

void print_month_table(Output& out, std::string_view label, const SizingFigures& sizing,
                       const Capacity& capacity) {
  const std::vector<MonthSizing>& months = sizing.months;
  if (months.size() < 2) return;
  const bool against_capacity = months.front().seconds_at_capacity.has_value();
  std::string heading(label);
  heading.append(", month by month:\n");
  out.write(heading);
  out.print(kColumns, "Month", "Days", "Covered h", "Peak", "Avg", "Needed", "Licence h");
  if (against_capacity) out.print(kCapacityColumns, "Cap h", "Denied at cap", "Below cap");
  out.write("\n");
  for (const MonthSizing& month : months) {
    const std::optional<double> average = month.average_in_use();
    // The strings behind these c_str() calls are temporaries that live until print returns, so
    // they must be made inside the call.
    out.print(kColumns, iso_month(month_number_of_day(month.start / kSecondsPerDay)).c_str(),
              days_cell(month).c_str(), grouped_hours(month.covered_seconds).c_str(),
              std::to_string(month.peak_in_use).c_str(),
              average ? two_decimals(*average).c_str() : "-",
              std::to_string(month.licences_needed).c_str(),
              two_decimals(month.weight_seconds.hours()).c_str());
    if (against_capacity) {
      out.print(kCapacityColumns,
                two_decimals(static_cast<double>(month.seconds_at_capacity.value_or(0)) /
                             kSecondsPerHour)
                    .c_str(),
                std::to_string(month.denials_at_capacity.value_or(0)).c_str(),
                std::to_string(month.denials_below_capacity.value_or(0)).c_str());
    }
    out.write("\n");
  }
  // The number is tested above 0 before the cast, so a negative one can't wrap to a huge capacity;
  // the other kinds pass 0.
  const bool counted = capacity.kind == Capacity::Kind::kNumber && capacity.number > 0;
  const std::optional<UsageTrend> trend =
      usage_trend(months, counted ? static_cast<std::uint64_t>(capacity.number) : 0);
  std::string line = "  Trend: ";
  line.append(trend ? trend_text(*trend) : "none (fewer than three covered months)").append("\n");
  out.write(line);
}

}  // namespace kdk
