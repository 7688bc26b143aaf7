#include "report/page_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "figures/stamp_time.h"

namespace kdk {
namespace {

const std::int64_t kMarch4 = *parse_iso_date("2019-03-04");

// Use at 09:00 to 11:59 of every DAY_STEP-th day of DAYS days from
// 2019-03-04, the peak changing from hour to hour, and a denial on every
// fifth day used when DENIALS.
TimelineFigures working_days(std::int64_t days, std::int64_t day_step, bool denials) {
  TimelineFigures figures;
  for (std::int64_t day = kMarch4; day < kMarch4 + days; day += day_step) {
    DailyUsage usage;
    usage.day = day;
    usage.denials = denials && (day - kMarch4) % 5 == 0 ? 2 : 0;
    for (std::int64_t hour = 9; hour < 12; ++hour) {
      const std::uint64_t peak = 1 + static_cast<std::uint64_t>((day * 7 + hour) % 13);
      figures.hourly_peak.push_back({day * 24 + hour, peak});
      usage.peak_in_use = std::max(usage.peak_in_use, peak);
    }
    figures.daily.push_back(usage);
  }
  return figures;
}

std::uint64_t denial_total(const std::vector<std::uint64_t>& counts) {
  return std::accumulate(counts.begin(), counts.end(), std::uint64_t{0});
}

struct ReductionCase {
  const char* what;
  std::int64_t days;
  std::int64_t day_step;
  bool denials;
  std::size_t share;
  std::int64_t bucket_days;  // 0: lossless
};

void PrintTo(const ReductionCase& c, std::ostream* out) { *out << c.what; }

class PageTimelineTest : public testing::TestWithParam<ReductionCase> {};

TEST_P(PageTimelineTest, KeepsEveryPeakAndDenialWithinItsShare) {
  const ReductionCase& c = GetParam();
  const TimelineFigures figures = working_days(c.days, c.day_step, c.denials);
  const PageTimeline timeline = page_timeline(figures, c.share);
  EXPECT_EQ(timeline.bucket_days, c.bucket_days);
  EXPECT_LE(timeline.points(), std::max(c.share, kLeastPointShare));
  EXPECT_EQ(timeline.lossless(), lossless_points(figures) <= std::max(c.share, kLeastPointShare));

  // Every hour from the window on as it is; before it, each bucket holds the
  // highest peak of its hours.
  const std::int64_t window_hour = timeline.lossless() ? 0 : timeline.window_from * 24;
  std::vector<std::uint64_t> expected_buckets(timeline.bucket_peaks.size(), 0);
  std::uint64_t denials_before_window = 0;
  for (const HourlyPeak& peak : figures.hourly_peak) {
    if (peak.hour >= window_hour) {
      const std::int64_t place = peak.hour - timeline.hours_from;
      ASSERT_GE(place, 0);
      ASSERT_LT(place, static_cast<std::int64_t>(timeline.hourly_peaks.size()));
      EXPECT_EQ(timeline.hourly_peaks[place], peak.peak_in_use);
    } else {
      std::uint64_t& bucket =
          expected_buckets[(peak.hour / 24 - timeline.buckets_from) / timeline.bucket_days];
      bucket = std::max(bucket, peak.peak_in_use);
    }
  }
  EXPECT_EQ(timeline.bucket_peaks, expected_buckets);
  std::uint64_t peaks_in_hours = 0;
  for (const std::uint64_t peak : timeline.hourly_peaks) peaks_in_hours += peak != 0;
  std::uint64_t hours_in_window = 0;
  for (const HourlyPeak& peak : figures.hourly_peak) hours_in_window += peak.hour >= window_hour;
  EXPECT_EQ(peaks_in_hours, hours_in_window) << "an hour the figures lack is 0";

  std::uint64_t denials = 0;
  for (const DailyUsage& day : figures.daily) {
    denials += day.denials;
    if (!timeline.lossless() && day.day < timeline.window_from)
      denials_before_window += day.denials;
  }
  EXPECT_EQ(denial_total(timeline.bucket_denials), denials_before_window);
  EXPECT_EQ(denial_total(timeline.bucket_denials) + denial_total(timeline.daily_denials), denials);
  if (!c.denials) {
    EXPECT_TRUE(timeline.bucket_denials.empty());
    EXPECT_TRUE(timeline.daily_denials.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PageTimelineTest,
                         testing::Values(
                             // A few days fit hour by hour, every gap hour written as 0.
                             ReductionCase{"three days", 3, 1, true, 1000, 0},
                             // A share below the least is raised to it: still lossless.
                             ReductionCase{"least share", 3, 1, true, 10, 0},
                             // Two years in 2,000 points: a day per bucket before a 39-day window.
                             ReductionCase{"two years, daily", 730, 1, false, 2000, 1},
                             // The same in 1,000: days would take more than half, weeks do not.
                             ReductionCase{"two years, weekly", 730, 1, false, 1000, 7},
                             // The bench log's shape: 8.5 years, 360 features in 800,000 points.
                             ReductionCase{"8.5 years with denials", 3100, 1, true, 2222, 7},
                             ReductionCase{"8.5 years, small share", 3100, 1, true, 500, 28},
                             // Use now and then over ten years in the least share.
                             ReductionCase{"ten years, least share", 3650, 3, false, 100, 91},
                             // Over two thousand years buckets grow past a year.
                             ReductionCase{"far apart", 800000, 400000, false, 100, 11648}),
                         [](const testing::TestParamInfo<ReductionCase>& info) {
                           std::string name = info.param.what;
                           std::replace_if(
                               name.begin(), name.end(), [](char c) { return !std::isalnum(c); },
                               '_');
                           return name;
                         });

// Runs of hours and days give the timeline their hours and days one by one
// give, wherever the window cuts them.
TEST(PageTimeline, RunsAsTheirHoursAndDays) {
  TimelineFigures runs;
  // Held from 2019-03-04 06:00 for 40 days, at 2 for the first 400 hours.
  const std::int64_t first_hour = kMarch4 * 24 + 6;
  runs.hourly_peak = {{first_hour, 2, 400}, {first_hour + 400, 1, 560}};
  // A denial a day for the first twenty days, none after.
  runs.daily = {{kMarch4, 2, {}, 1, 0, 0, 20}, {kMarch4 + 20, 1, {}, 0, 0, 0, 21}};
  TimelineFigures one_by_one;
  for (const HourlyPeak& run : runs.hourly_peak) {
    for (std::int64_t hour = run.hour; hour < run.end_hour(); ++hour) {
      one_by_one.hourly_peak.push_back({hour, run.peak_in_use});
    }
  }
  for (const DailyUsage& run : runs.daily) {
    for (std::int64_t day = run.day; day < run.end_day(); ++day) {
      DailyUsage usage = run;
      usage.day = day;
      usage.days = 1;
      one_by_one.daily.push_back(usage);
    }
  }
  for (const std::size_t share : {std::size_t{5000}, std::size_t{600}, std::size_t{200}}) {
    StringOutput from_runs;
    StringOutput from_items;
    write_page_timeline_field(from_runs, page_timeline(runs, share));
    write_page_timeline_field(from_items, page_timeline(one_by_one, share));
    EXPECT_EQ(from_runs.text(), from_items.text()) << share;
  }
}

TEST(PageTimeline, LosslessViewIsDenseFromTheFirstFigure) {
  TimelineFigures figures;
  figures.hourly_peak = {{kMarch4 * 24 + 8, 2}, {kMarch4 * 24 + 11, 5}};
  figures.daily.resize(2);
  figures.daily[0].day = kMarch4;
  figures.daily[1].day = kMarch4 + 1;
  figures.daily[1].denials = 3;
  const PageTimeline timeline = page_timeline(figures, 1000);
  StringOutput out;
  write_page_timeline_field(out, timeline);
  EXPECT_EQ(out.text(),
            ",\"timeline\":{\"lossless\":true,\"hours_from\":\"2019-03-04T08\","
            "\"hourly_peaks\":[2,0,0,5],\"days_from\":\"2019-03-05\",\"daily_denials\":[3]}");
}

TEST(PageTimeline, CoarseViewNamesItsBucketsAndWindow) {
  const PageTimeline timeline = page_timeline(working_days(730, 1, false), 1000);
  StringOutput out;
  write_page_timeline_field(out, timeline);
  // 2019-03-04 is a Monday: weekly buckets start there.
  EXPECT_EQ(out.text().rfind(",\"timeline\":{\"lossless\":false,\"bucket_days\":7,"
                             "\"buckets_from\":\"2019-03-04\",\"window_from\":\"2021-01-",
                             0),
            0u)
      << out.text().substr(0, 200);
}

TEST(PageTimeline, NoFiguresNoArrays) {
  const PageTimeline timeline = page_timeline(TimelineFigures{}, 1000);
  EXPECT_TRUE(timeline.lossless());
  EXPECT_EQ(timeline.points(), 0u);
}

// A value repeated right after itself is written once, then [n] for n more
// (one repeat is cheaper as the value again); none for one month or none.
TEST(PageMonths, RunsOnceAndNothingUnderTwoMonths) {
  const auto months_field = [](const std::vector<std::uint64_t>& needed) {
    SizingFigures sizing;
    for (const std::uint64_t value : needed) {
      MonthSizing month;
      month.licences_needed = value;
      month.peak_in_use = value + 1;
      sizing.months.push_back(month);
    }
    StringOutput out;
    write_page_months_field(out, sizing);
    return out.take();
  };
  EXPECT_EQ(months_field({1, 1, 1, 1, 2, 3, 3, 0}),
            ",\"months\":{\"licences_needed\":[1,[3],2,3,3,0],\"peak_in_use\":[2,[3],3,4,4,1]}");
  EXPECT_EQ(months_field({5, 5}), ",\"months\":{\"licences_needed\":[5,5],\"peak_in_use\":[6,6]}");
  EXPECT_EQ(months_field({5}), "");
  StringOutput none;
  write_page_months_field(none, std::nullopt);
  EXPECT_EQ(none.text(), "");
}

TEST(PointShares, SplitsTheBudget) {
  struct Case {
    const char* what;
    std::vector<std::size_t> needs;
    std::size_t budget;
    std::vector<std::size_t> shares;
  };
  const Case cases[] = {
      {"all fit", {10, 20, 30}, 60, {10, 20, 30}},
      {"small needs met, the rest share what is left", {10, 1000, 1000}, 1010, {10, 500, 500}},
      {"one ceiling for all large needs", {400, 300, 1000, 1000}, 1200, {300, 300, 300, 300}},
      {"never below the least share", {5000, 5000, 50}, 100, {100, 100, 50}},
      {"no features", {}, 100, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(point_shares(c.needs, c.budget), c.shares) << c.what;
  }
}

TEST(PageUserPlaces, TopTenByHoursAndByDenialsInListOrder) {
  // Users 0..24 with hours falling; denials on users 20..24 (most on 24),
  // and on user 3.
  std::vector<UserFigures> users;
  for (int i = 0; i < 25; ++i) users.push_back({25.0 - i, i >= 20 ? i - 19.0 : 0.0});
  users[3].denials = 1;
  std::vector<std::size_t> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 20, 21, 22, 23, 24};
  EXPECT_EQ(page_user_places(users), expected);

  // Ties go to the earlier user; users without a figure are never shown.
  std::vector<UserFigures> tied(12, UserFigures{1.0, 0.0});
  tied.push_back({0.0, 0.0});
  EXPECT_EQ(page_user_places(tied), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

}  // namespace
}  // namespace kdk

namespace kdk {
namespace {

// Five runs an hour apart except for a 10-minute and a 5-minute gap, a run
// with no shutdown time (its gap counts as the longest), and findings beyond the
// list's limit.
TEST(PageLogLists, JoinsTheRunsWithTheShortestGapsAndCutsTheFindings) {
  std::vector<LogUsage> logs(1);
  LogUsage& log = logs[0];
  log.path = "a.log";
  const std::int64_t hour = 3600;
  const auto run = [](std::int32_t number, std::optional<std::int64_t> start,
                      std::optional<std::int64_t> end) {
    SessionRun made;
    made.number = number;
    made.log_version = 2;
    made.start = start;
    made.end = end;
    made.closed = end.has_value();
    return made;
  };
  const std::int64_t t = 737000 * kSecondsPerDay;
  log.sessions = {run(1, t, t + hour), run(2, t + hour + 600, t + 2 * hour),  // 10 minutes after 1
                  run(3, t + 2 * hour + 300, std::nullopt),  // 5 minutes after 2, open
                  run(4, t + 4 * hour, t + 5 * hour),        // after an open run
                  run(5, t + 6 * hour, t + 7 * hour)};       // an hour after 4
  for (int i = 0; i < 4; ++i) {
    log.findings.push_back({i + 10, i + 20, "Finding " + std::to_string(i)});
  }

  StringOutput out;
  write_report_heading_fields(out, "1", {}, logs, LogListLimits{3, 2});
  const std::string& text = out.text();
  // 1, 2 and 3 joined (the two shortest gaps), 4 and 5 alone.
  EXPECT_NE(text.find("\"session_count\":5,\"sessions\":["
                      "{\"number\":1,\"log_version\":2,\"start\":\"2018-11-03T00:00:00\","
                      "\"end\":null,\"closed\":false,\"joined_sessions\":3},"
                      "{\"number\":4,"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("{\"number\":5,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"finding_count\":4,\"findings\":["
                      "{\"line\":10,\"file_line\":20,\"text\":\"Finding 0\"},"
                      "{\"line\":11,\"file_line\":21,\"text\":\"Finding 1\"}]"),
            std::string::npos)
      << text;

  StringOutput all;
  write_report_heading_fields(all, "1", {}, logs);
  EXPECT_EQ(all.text().find("joined_sessions"), std::string::npos);
  EXPECT_EQ(all.text().find("_count"), std::string::npos);
  EXPECT_NE(all.text().find("Finding 3"), std::string::npos);
}

}  // namespace
}  // namespace kdk
