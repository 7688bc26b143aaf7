/*
 * Checks the text printed for a feature's months against fixed strings. trend_text gets one
 * made-up trend at a time, while print_month_table gets the months that two_months builds and
 * writes them to a StringOutput, whose text is compared whole, so that one space moved in a column
 * fails a test.
 */
#include "report/month_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "figures/stamp_time.h"

namespace kdk {
namespace {

TEST(MonthTable, TrendTextRoundsToATenthAndSignsWhatRisesOrReachesTheCapacity) {
  // Month numbers run on from year to year without a gap, so april + 40 is three years and four
  // months later, 2028-08.
  const std::int64_t april = month_number_of_day(*parse_iso_date("2025-04-01"));
  struct Case {
    double per_month;
    std::optional<std::int64_t> full_by;
    const char* text;
  };
  const std::vector<Case> cases = {
      {1.13936, april, "+1.1 licences a month, full by 2025-04"},
      {-1.13936, std::nullopt, "-1.1 licences a month"},
      // Rounded to nothing: no "-0.0", and unsigned unless it still rises
      // to the capacity.
      {-0.04, std::nullopt, "0.0 licences a month"},
      {0.03, april + 40, "+0.0 licences a month, full by 2028-08"},
      {0.05, std::nullopt, "+0.1 licences a month"},
      {1234.56, std::nullopt, "+1,234.6 licences a month"},
  };
  for (const Case& c : cases) {
    UsageTrend trend;
    trend.licences_per_month = c.per_month;
    trend.full_by = c.full_by;
    EXPECT_EQ(trend_text(trend), c.text) << c.per_month;
  }
}

// Months from 2025-01-20 to 2025-03-01: January in part, February whole.
SizingFigures two_months(std::int64_t january_covered_hours) {
  SizingFigures sizing;
  const std::int64_t from = *parse_iso_date("2025-01-20") * kSecondsPerDay;
  const std::int64_t february = *parse_iso_date("2025-02-01") * kSecondsPerDay;
  const std::int64_t march = *parse_iso_date("2025-03-01") * kSecondsPerDay;
  MonthSizing january;
  january.start = from;
  january.end = february;
  january.covered_seconds = january_covered_hours * kSecondsPerHour;
  MonthSizing whole;
  whole.start = february;
  whole.end = march;
  whole.covered_seconds = 672 * kSecondsPerHour;
  whole.peak_in_use = 2;
  whole.licences_needed = 2;
  // February's 28 days have 672 hours. Two licences for 336 hours make 672 licence hours, which
  // over the 672 covered hours average 1.00, half the peak of 2.
  whole.weight_seconds.add_product(2, 336 * kSecondsPerHour);
  whole.covered_weight_seconds = whole.weight_seconds;
  sizing.months = {january, whole};
  return sizing;
}

// January counts 12 days, the 20th to the 31st, but no covered hour to divide by, so its average
// prints as a dash.
TEST(MonthTable, WithoutACapacityNoCapacityColumnsAndAMonthUncoveredHasNoAverage) {
  StringOutput out;
  print_month_table(out, "cad v2.0", two_months(0), Capacity{});
  EXPECT_EQ(out.text(),
            "cad v2.0, month by month:\n"
            "  Month       Days  Covered h   Peak    Avg Needed  Licence h\n"
            "  2025-01 12 of 31        0.0      0      -      0       0.00\n"
            "  2025-02       28      672.0      2   1.00      2     672.00\n"
            "  Trend: none (fewer than three covered months)\n");
}

// The month left is January with 100 covered hours, so it is the number of months, not missing
// cover, that leaves the output empty.
TEST(MonthTable, OneMonthPrintsNothing) {
  SizingFigures sizing = two_months(100);
  sizing.months.pop_back();
  StringOutput out;
  print_month_table(out, "cad v2.0", sizing, Capacity{});
  EXPECT_EQ(out.text(), "");
}

}  // namespace
}  // namespace kdk
