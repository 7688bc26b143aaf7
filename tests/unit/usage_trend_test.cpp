#include "figures/usage_trend.h"

#include <gtest/gtest.h>

#include <vector>

#include "figures/stamp_time.h"

namespace kdk {
namespace {

// Months from 2025-01 on with these licences needed and covered days.
std::vector<MonthSizing> months_of(const std::vector<std::uint64_t>& needed,
                                   const std::vector<std::int64_t>& covered_days) {
  std::vector<MonthSizing> months;
  const std::int64_t january = month_number_of_day(*parse_iso_date("2025-01-01"));
  for (std::size_t i = 0; i < needed.size(); ++i) {
    MonthSizing month;
    month.start = first_day_of_month(january + static_cast<std::int64_t>(i)) * kSecondsPerDay;
    month.licences_needed = needed[i];
    month.covered_seconds = covered_days[i] * kSecondsPerDay;
    months.push_back(month);
  }
  return months;
}

std::string full_by_text(const std::optional<UsageTrend>& trend) {
  return trend && trend->full_by ? iso_month(*trend->full_by) : "none";
}

TEST(UsageTrend, LineThroughTheMonthsAndTheMonthItReachesTheCapacity) {
  struct Case {
    const char* what;
    std::vector<std::uint64_t> needed;
    std::vector<std::int64_t> covered_days;
    std::uint64_t capacity;
    double per_month;
    double first;
    const char* full_by;
  };
  const std::vector<Case> cases = {
      // 2, 3, 4: one a month from 2; 8 at index 6.
      {"rising", {2, 3, 4}, {31, 28, 31}, 8, 1.0, 2.0, "2025-07"},
      {"already at the capacity in the second month", {2, 3, 4}, {31, 28, 31}, 3, 1.0, 2.0,
       "2025-02"},
      {"above it from the first", {5, 6, 7}, {31, 28, 31}, 3, 1.0, 5.0, "2025-01"},
      {"no capacity", {2, 3, 4}, {31, 28, 31}, 0, 1.0, 2.0, "none"},
      {"falling", {6, 4, 2}, {31, 28, 31}, 8, -2.0, 6.0, "none"},
      {"flat", {3, 3, 3}, {31, 28, 31}, 8, 0.0, 3.0, "none"},
      // Half a licence a month from 5/6: 100 in month 199, beyond five years.
      {"too far", {1, 1, 2}, {10, 10, 10}, 100, 0.5, 5.0 / 6.0, "none"},
      // Weights 1, 1, 4: mean month 1.5, mean need 6; slope 12 / 3.5.
      {"weighted by covered time", {2, 2, 8}, {1, 1, 4}, 0, 24.0 / 7.0, 6.0 - 1.5 * 24.0 / 7.0,
       "none"},
      // A month the logs do not cover is left out: months 0, 2, 3 need 2, 3,
      // 4; mean month 5/3, mean need 3; slope 3 / (42/9) = 9/14 from 27/14,
      // which reaches 6 at 57/9 = 6.3, in month 7.
      {"uncovered month", {2, 9, 3, 4}, {30, 0, 30, 30}, 6, 9.0 / 14.0, 27.0 / 14.0, "2025-08"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<UsageTrend> trend =
        usage_trend(months_of(c.needed, c.covered_days), c.capacity);
    ASSERT_TRUE(trend.has_value());
    EXPECT_NEAR(trend->licences_per_month, c.per_month, 1e-12);
    EXPECT_NEAR(trend->first_month_licences, c.first, 1e-12);
    EXPECT_EQ(full_by_text(trend), c.full_by);
  }
}

TEST(UsageTrend, NeedsThreeCoveredMonths) {
  EXPECT_EQ(usage_trend(months_of({1, 2}, {31, 28}), 4), std::nullopt);
  EXPECT_EQ(usage_trend(months_of({1, 2, 3}, {31, 0, 31}), 4), std::nullopt);
  EXPECT_EQ(usage_trend({}, 4), std::nullopt);
}

}  // namespace
}  // namespace kdk
