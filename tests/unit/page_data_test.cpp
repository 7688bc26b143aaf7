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

TEST(PagePoolPlaces, ShortOfLicencesFirstThenTheMostLicenceHours) {
  // 1,200 features: 0..699 with denials (feature i has 1 + i / 10), three of
  // them with denials at capacity and two at capacity without any; 700..1199
  // without denials, licence hours rising with their place.
  std::vector<PagePoolWeight> features(1200);
  for (std::size_t i = 0; i < 700; ++i) features[i].denials = 1 + i / 10;
  features[5].denials_at_capacity = 1;  // few denials, but at capacity
  features[6].denials_at_capacity = 3;
  features[7].denials_at_capacity = 2;
  features[8].seconds_at_capacity = 60;
  features[9].seconds_at_capacity = 7200;
  for (std::size_t i = 700; i < 1200; ++i) features[i].licence_hours = static_cast<double>(i);

  const std::vector<std::size_t> places = page_pool_places(features);
  ASSERT_EQ(places.size(), kPageFeaturesInFull);
  EXPECT_TRUE(std::is_sorted(places.begin(), places.end()));
  const auto kept = [&](std::size_t i) {
    return std::binary_search(places.begin(), places.end(), i);
  };
  // At capacity first, however few their denials.
  for (std::size_t i : {5, 6, 7, 8, 9}) EXPECT_TRUE(kept(i)) << i;
  // Then the most denials fill the short half: 495 more, from the top
  // (210..699 have more than 21; of the ten with 21, the first five).
  EXPECT_TRUE(kept(699));
  EXPECT_TRUE(kept(204));
  EXPECT_FALSE(kept(205));
  EXPECT_FALSE(kept(10));
  // The other half goes to the most licence hours: all 500 without denials.
  EXPECT_TRUE(kept(700));
  EXPECT_TRUE(kept(1199));

  // A page that fits keeps every feature, in order.
  const std::vector<PagePoolWeight> few(3);
  EXPECT_EQ(page_pool_places(few), (std::vector<std::size_t>{0, 1, 2}));
}

TEST(PagePoolPlaces, APoolTakesAPlacePerKeyAndComesWhole) {
  // 1,150 keys: pools 0..99 of three keys with denials (pool i has 1 + i),
  // pool 100 of 250 keys at capacity, pools 101..700 of one key without
  // denials, licence hours rising with their place.
  std::vector<PagePoolWeight> pools(701);
  for (std::size_t i = 0; i < 100; ++i) pools[i] = {3, 0.0, 0, 0, 1 + i};
  pools[100] = {250, 0.0, 2, 0, 2};
  for (std::size_t i = 101; i < 701; ++i) pools[i].licence_hours = static_cast<double>(i);

  const std::vector<std::size_t> places = page_pool_places(pools);
  std::size_t keys = 0;
  for (const std::size_t place : places) keys += pools[place].keys;
  EXPECT_EQ(keys, kPageFeaturesInFull);
  const auto kept = [&](std::size_t i) {
    return std::binary_search(places.begin(), places.end(), i);
  };
  // The short half: the pool at capacity, then pools of three by denials
  // while they fit (83 of them: 99 down to 17; the one place left fits none).
  EXPECT_TRUE(kept(100));
  EXPECT_TRUE(kept(17));
  EXPECT_FALSE(kept(16));
  // The 501 places left go to the most licence hours: 200..700.
  EXPECT_TRUE(kept(200));
  EXPECT_FALSE(kept(199));

  // A pool with more keys than the page carries is passed over whole.
  const std::vector<PagePoolWeight> huge{{kPageFeaturesInFull + 1, 100.0, 0, 0, 0},
                                         {1, 1.0, 0, 0, 0}};
  EXPECT_EQ(page_pool_places(huge), (std::vector<std::size_t>{1}));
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
    return SessionRun{number, 2, start, end, end.has_value()};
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
