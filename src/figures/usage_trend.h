// Where a pool's use is heading: a straight line through the licences it
// needed month by month. It describes the past; it promises nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "figures/usage_timeline.h"

namespace kdk {

// The least-squares line through each month's licences needed (months
// weighted by their covered seconds, a month counted from 0 at the period's
// first), and the month in which it reaches the capacity.
struct UsageTrend {
  double licences_per_month = 0;
  double first_month_licences = 0;  // the line at the first month
  bool against_capacity = false;     // a capacity above 0 was given
  // The first month, from the period's first on, at which the line reaches
  // the capacity, as a month number (figures/stamp_time.h); nullopt without
  // a capacity above 0, with a line that does not rise, or when that month
  // lies more than kTrendReachMonths after the period's last.
  std::optional<std::int64_t> full_by;

  bool operator==(const UsageTrend&) const = default;
};

inline constexpr std::int64_t kTrendReachMonths = 60;
// Fewer months with covered time give no line.
inline constexpr std::size_t kTrendLeastMonths = 3;

std::optional<UsageTrend> usage_trend(std::span<const MonthSizing> months, std::uint64_t capacity);

}  // namespace kdk
