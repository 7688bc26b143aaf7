#include "figures/usage_trend.h"

#include <cmath>

#include "figures/stamp_time.h"

namespace kdk {

std::optional<UsageTrend> usage_trend(std::span<const MonthSizing> months, std::uint64_t capacity) {
  std::size_t weighed = 0;
  double weights = 0, x_sum = 0, y_sum = 0;
  for (std::size_t i = 0; i < months.size(); ++i) {
    const double weight = static_cast<double>(months[i].covered_seconds);
    if (weight <= 0) continue;
    ++weighed;
    weights += weight;
    x_sum += weight * static_cast<double>(i);
    y_sum += weight * static_cast<double>(months[i].licences_needed);
  }
  if (weighed < kTrendLeastMonths) return std::nullopt;
  const double x_mean = x_sum / weights;
  const double y_mean = y_sum / weights;
  double xy = 0, xx = 0;
  for (std::size_t i = 0; i < months.size(); ++i) {
    const double weight = static_cast<double>(months[i].covered_seconds);
    if (weight <= 0) continue;
    const double dx = static_cast<double>(i) - x_mean;
    xy += weight * dx * (static_cast<double>(months[i].licences_needed) - y_mean);
    xx += weight * dx * dx;
  }
  UsageTrend trend;
  trend.licences_per_month = xy / xx;
  trend.first_month_licences = y_mean - trend.licences_per_month * x_mean;
  trend.against_capacity = capacity > 0;
  if (capacity > 0 && trend.licences_per_month > 0) {
    // The first whole month index at which the line is at the capacity; a
    // hair of rounding is forgiven so that a line through whole numbers
    // meets a whole capacity in its month.
    const double reach =
        (static_cast<double>(capacity) - trend.first_month_licences) / trend.licences_per_month;
    const double index = std::max(0.0, std::ceil(reach - 1e-9));
    const auto last = static_cast<double>(months.size() - 1);
    if (index <= last + static_cast<double>(kTrendReachMonths)) {
      trend.full_by =
          month_number_of_day(months.front().start / kSecondsPerDay) + static_cast<std::int64_t>(index);
    }
  }
  return trend;
}

}  // namespace kdk
