/*
 * Tests the timeline that turns intervals of licence use and counted records into peaks,
 * weight-seconds, daily and hourly items and sizing figures. Small cases compare with figures
 * worked out by hand; random ones compare with two reference functions that walk the time second
 * by second. Intervals are half-open, so the end second itself is not in use, and neighbouring
 * days or hours with equal figures are expected as one item with a length. Further tests cover
 * merging timelines, asking for figures more than once, the limits of the compact storage and
 * totals beyond 64 bits. The random engines have fixed seeds, so a failure can be repeated.
 */
#include "figures/usage_timeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <random>
#include <vector>

#include "figures/stamp_time.h"

namespace kdk {

// Readable failures for the figures' items (static: other test files may print them too).
static void PrintTo(const WeightSeconds& value, std::ostream* out) {
  *out << "{high " << value.high << ", low " << value.low << "}";
}
// GoogleTest finds these printers through the namespace of the printed type. They have to stand
// directly in kdk, because that lookup does not see into the unnamed namespace below.
static void PrintTo(const DailyUsage& usage, std::ostream* out) {
  *out << "{day " << usage.day << ", peak " << usage.peak_in_use << ", weight-seconds ";
  PrintTo(usage.licence_weight_seconds, out);
  *out << ", " << usage.denials << "/" << usage.issued << "/" << usage.queued;
  if (usage.days != 1) *out << ", " << usage.days << " days";
  *out << "}";
}
static void PrintTo(const HourlyPeak& peak, std::ostream* out) {
  *out << "{hour " << peak.hour << ", peak " << peak.peak_in_use;
  if (peak.hours != 1) *out << ", " << peak.hours << " hours";
  *out << "}";
}

namespace {

// Days are counted from 1 January of year 1 as day 0: the 2018 years before 2019 hold 2018 * 365 +
// 489 leap days = 737059 days, and 14 February is 44 days further on.
constexpr std::int64_t kDay = 737103;  // 2019-02-14
constexpr std::int64_t kMidnight = kDay * 86400;
// A day starts on a whole hour, so the division is exact and kHour + n is the hour that begins n
// hours after midnight.
constexpr std::int64_t kHour = kMidnight / 3600;

// A use that holds the seconds from end_second - duration_seconds up to, but not including,
// end_second. Tests may give values that hold no second at all.
struct Interval {
  std::int64_t end_second;
  std::int64_t duration_seconds;
  std::uint32_t weight;
};

// The random tests cast the numbers 0 to 2 to this type, so the kinds have to stay consecutive
// from 0. A further kind would need a branch in feed and in reference_figures, and a wider random
// range.
enum class CountKind { kDenial, kIssue, kQueue };

struct CountedRecord {
  std::int64_t day;
  CountKind kind;
};

void feed(UsageTimeline& timeline, const std::vector<Interval>& intervals,
          const std::vector<CountedRecord>& records = {}) {
  for (const Interval& interval : intervals) {
    timeline.add_interval(interval.end_second, interval.duration_seconds, interval.weight);
  }
  for (const CountedRecord& record : records) {
    switch (record.kind) {
      case CountKind::kDenial:
        timeline.count_denial(record.day);
        break;
      case CountKind::kIssue:
        timeline.count_issue(record.day);
        break;
      case CountKind::kQueue:
        timeline.count_queue(record.day);
        break;
    }
  }
}

TimelineFigures figures_of(const std::vector<Interval>& intervals,
                           const std::vector<CountedRecord>& records = {}) {
  UsageTimeline timeline;
  feed(timeline, intervals, records);
  return timeline.figures();
}

// For expected values below 2^64, which leave the high word at zero.
WeightSeconds weight_seconds(std::uint64_t value) { return {0, value}; }

// The figures worked out second by second over every second the intervals
// cover: slow, plain, and sharing nothing with the sweep.
TimelineFigures reference_figures(const std::vector<Interval>& intervals,
                                  const std::vector<CountedRecord>& records) {
  // An interval after the limits are applied: start is in use, end is not.
  struct Cut {
    std::int64_t start, end;
    std::uint64_t weight;
  };
  std::vector<Cut> cuts;
  for (const Interval& interval : intervals) {
    // Intervals that hold no second are left out, so each cut below has a positive length and
    // weight. There is no upper limit on end_second here, unlike in the timeline, so such ends
    // must not be fed to this function.
    if (interval.duration_seconds <= 0 || interval.weight == 0 || interval.end_second <= 0) {
      continue;
    }
    // The duration is limited first, then the start is held at second 0. An end of 5000 with a
    // duration of 1000000 becomes [0, 5000). As the end is above 0, at least one second remains.
    const std::int64_t start = std::max<std::int64_t>(
        0, interval.end_second - std::min(interval.duration_seconds, kMaxUseSeconds));
    cuts.push_back({start, interval.end_second, interval.weight});
  }
  TimelineFigures figures;
  std::map<std::int64_t, DailyUsage> days;
  // Overlapping intervals form a cluster with no second free inside; each is
  // walked on its own, so intervals years apart cost only their own seconds.
  std::sort(cuts.begin(), cuts.end(), [](const Cut& a, const Cut& b) { return a.start < b.start; });
  for (std::size_t first_cut = 0; first_cut < cuts.size();) {
    std::size_t end_cut = first_cut;
    const std::int64_t first = cuts[first_cut].start;
    std::int64_t last = first;
    // While last still equals first, first + 1 lets the opening cut in. After that a cut joins
    // only if it starts before the cluster's end: with [100, 200) taken, one starting at 200 opens
    // the next cluster. The cuts must be sorted by start for this.
    while (end_cut < cuts.size() && cuts[end_cut].start < std::max(last, first + 1)) {
      last = std::max(last, cuts[end_cut++].end);
    }
    // Weight changes per second (unsigned wrap-around sums back correctly).
    std::vector<std::uint64_t> change(static_cast<std::size_t>(last - first + 1), 0);
    for (std::size_t index = first_cut; index < end_cut; ++index) {
      const Cut& cut = cuts[index];
      change[static_cast<std::size_t>(cut.start - first)] += cut.weight;
      // An end can fall on last itself, which is why change has one element more than the cluster
      // has seconds. The walk below stops before that element.
      change[static_cast<std::size_t>(cut.end - first)] -= cut.weight;
      // Cannot overflow: a weight is below 2^32 and a length at most 315360000 seconds, so the
      // product stays below 2^61.
      figures.licence_weight_seconds.add(cut.weight *
                                         static_cast<std::uint64_t>(cut.end - cut.start));
    }
    std::uint64_t in_use = 0;
    for (std::int64_t second = first; second < last; ++second) {
      in_use += change[static_cast<std::size_t>(second - first)];
      // Strictly greater, so the earliest of several equal peaks is kept. This relies on the
      // clusters being walked in rising time.
      if (in_use > figures.peak_in_use) {
        figures.peak_in_use = in_use;
        figures.peak_at = second;
      }
      // Each second walked has some use, so a day or hour without use gets no entry from this
      // loop.
      DailyUsage& day = days[second / 86400];
      day.day = second / 86400;
      day.peak_in_use = std::max(day.peak_in_use, in_use);
      day.licence_weight_seconds.add(in_use);
      // Seconds only rise, so looking at the last entry is enough. Two clusters within the same
      // hour share one entry.
      if (figures.hourly_peak.empty() || figures.hourly_peak.back().hour != second / 3600) {
        figures.hourly_peak.push_back({second / 3600, 0});
      }
      figures.hourly_peak.back().peak_in_use =
          std::max(figures.hourly_peak.back().peak_in_use, in_use);
    }
    first_cut = end_cut;
  }
  for (const CountedRecord& record : records) {
    // Creates the day if no interval touched it; such a day keeps a peak of 0 and no
    // weight-seconds.
    DailyUsage& day = days[record.day];
    day.day = record.day;
    switch (record.kind) {
      case CountKind::kDenial:
        ++day.denials;
        break;
      case CountKind::kIssue:
        ++day.issued;
        break;
      case CountKind::kQueue:
        ++day.queued;
        break;
    }
  }
  // Days next to each other with the same figures as one item.
  for (const auto& [day_number, usage] : days) {
    // The map hands out the days in rising order, so each needs comparing with the last item
    // alone. A gap between days starts a new item even when the figures are equal.
    if (!figures.daily.empty() && figures.daily.back().end_day() == usage.day &&
        figures.daily.back().same_figures(usage)) {
      ++figures.daily.back().days;
    } else {
      figures.daily.push_back(usage);
    }
  }
  // Hours next to each other with the same peak as one item.
  std::vector<HourlyPeak> runs;
  // Joining waits until all seconds are walked, because the peak of an hour can still rise up to
  // its last second.
  for (const HourlyPeak& hour : figures.hourly_peak) {
    if (!runs.empty() && runs.back().end_hour() == hour.hour &&
        runs.back().peak_in_use == hour.peak_in_use) {
      ++runs.back().hours;
    } else {
      runs.push_back(hour);
    }
  }
  // Replaces the single hours, which served as working storage until here, with the joined runs.
  figures.hourly_peak = runs;
  return figures;
}

// A daily item holds the figures of one day, not of its whole run, so they are added once for each
// day. An item of 1800 weight-seconds over 2 days adds 3600. The result has to equal the
// timeline's own total.
WeightSeconds sum_of_days(const TimelineFigures& figures) {
  WeightSeconds sum;
  for (const DailyUsage& usage : figures.daily) {
    for (std::int64_t day = 0; day < usage.days; ++day) sum += usage.licence_weight_seconds;
  }
  return sum;
}

// Compares field by field so that a failure names the figure that differs. Sizing figures are not
// compared here.
void expect_same_figures(const TimelineFigures& actual, const TimelineFigures& expected) {
  EXPECT_EQ(actual.peak_in_use, expected.peak_in_use);
  EXPECT_EQ(actual.peak_at, expected.peak_at);
  EXPECT_EQ(actual.licence_weight_seconds, expected.licence_weight_seconds);
  EXPECT_EQ(actual.daily, expected.daily);
  EXPECT_EQ(actual.hourly_peak, expected.hourly_peak);
}

TEST(WeightSeconds, CarriesIntoTheHighWord) {
  WeightSeconds value;
  value.add(~std::uint64_t{0});
  // 2^64 - 1 plus 2 is 2^64 + 1: one in the high word and one in the low word.
  value.add(2);
  EXPECT_EQ(value, (WeightSeconds{1, 1}));
  WeightSeconds product;
  product.add_product(~std::uint64_t{0}, ~std::uint64_t{0});  // 2^128 - 2^65 + 1
  EXPECT_EQ(product, (WeightSeconds{~std::uint64_t{0} - 1, 1}));
  // The low word goes from 1 to exactly 2^64, so it becomes 0 and carries, which fills the high
  // word to its largest value.
  product += WeightSeconds{0, ~std::uint64_t{0}};
  EXPECT_EQ(product, (WeightSeconds{~std::uint64_t{0}, 0}));
  EXPECT_DOUBLE_EQ((WeightSeconds{1, 0}).hours(), 18446744073709551616.0 / 3600);
}

TEST(UsageTimeline, NothingFedGivesNoFigures) {
  UsageTimeline timeline;
  const TimelineFigures figures = timeline.figures();
  EXPECT_EQ(figures.peak_in_use, 0u);
  // Without any use there is no peak second. Zero would not do as a mark for that, since second 0
  // can be a real peak, as NothingStartsBeforeTheFirstSecond shows.
  EXPECT_EQ(figures.peak_at, std::nullopt);
  EXPECT_EQ(figures.licence_weight_seconds, WeightSeconds{});
  EXPECT_TRUE(figures.daily.empty());
  EXPECT_TRUE(figures.hourly_peak.empty());
}

TEST(UsageTimeline, IntervalsThatHoldNoSecondAddNothing) {
  const Interval nothing[] = {
      {kMidnight, 0, 1},               // no duration
      {kMidnight, -5, 1},              // a negative one
      {kMidnight, 60, 0},              // no weight
      {0, 60, 1},                      // ends at the first second
      {-100, 60, 1},                   // ends before it
      {std::int64_t{1} << 62, 60, 1},  // ends where no stamp reaches
  };
  for (const Interval& interval : nothing) {
    UsageTimeline timeline;
    timeline.add_interval(interval.end_second, interval.duration_seconds, interval.weight);
    // The count shows that the interval is dropped when it is added, not merely without effect on
    // the figures. An end past the last stamp is dropped whole, not shortened.
    EXPECT_EQ(timeline.interval_count(), 0u)
        << interval.end_second << " " << interval.duration_seconds;
    EXPECT_EQ(timeline.figures(), TimelineFigures{});
  }
}

TEST(UsageTimeline, OverlapPeaksAtTheFirstSharedSecond) {
  // [100, 200) weight 1 and [150, 300) weight 2 share [150, 200).
  const TimelineFigures figures =
      figures_of({{kMidnight + 200, 100, 1}, {kMidnight + 300, 150, 2}});
  EXPECT_EQ(figures.peak_in_use, 3u);
  EXPECT_EQ(figures.peak_at, kMidnight + 150);
  // 100 seconds of weight 1 and 150 seconds of weight 2; the shared seconds count for both.
  EXPECT_EQ(figures.licence_weight_seconds, weight_seconds(100 + 300));
  EXPECT_EQ(figures.daily, (std::vector<DailyUsage>{{kDay, 3, weight_seconds(400), 0, 0, 0}}));
  EXPECT_EQ(figures.hourly_peak, (std::vector<HourlyPeak>{{kHour, 3}}));
}

TEST(UsageTimeline, PeakAtIsTheFirstOfEqualPeaks) {
  // Two separate bursts of weight 2, fed later one first.
  const TimelineFigures figures = figures_of({{kMidnight + 7300, 100, 2},
                                              {kMidnight + 110, 10, 1},
                                              {kMidnight + 110, 10, 1},
                                              {kMidnight + 50, 50, 1}});
  // Two uses of weight 1 together reach 2 during [100, 110), and a single use of weight 2 reaches
  // it again during [7200, 7300). The earlier burst wins although it was fed later.
  EXPECT_EQ(figures.peak_in_use, 2u);
  EXPECT_EQ(figures.peak_at, kMidnight + 100);
}

TEST(UsageTimeline, BackToBackIntervalsDoNotOverlap) {
  // [b - 100, b) and [b, b + 100), b on an hour boundary, fed in both orders.
  const std::int64_t boundary = kMidnight + 3600;
  const std::vector<Interval> in_order = {{boundary, 100, 1}, {boundary + 100, 100, 1}};
  const std::vector<Interval> reversed = {in_order[1], in_order[0]};
  // An end and a start on the same second must not add up to 2, whichever of the two intervals was
  // fed first.
  for (const auto& intervals : {in_order, reversed}) {
    const TimelineFigures figures = figures_of(intervals);
    EXPECT_EQ(figures.peak_in_use, 1u);
    EXPECT_EQ(figures.peak_at, boundary - 100);
    // The uses lie on either side of the hour boundary with the same peak, so the two hours form
    // one item.
    EXPECT_EQ(figures.hourly_peak, (std::vector<HourlyPeak>{{kHour, 1, 2}}));
    EXPECT_EQ(figures.daily, (std::vector<DailyUsage>{{kDay, 1, weight_seconds(200), 0, 0, 0}}));
  }
}

TEST(UsageTimeline, IntervalAcrossMidnightCountsOnBothDays) {
  // 23:30 to 00:30.
  const TimelineFigures figures = figures_of({{kMidnight + 1800, 3600, 1}});
  EXPECT_EQ(figures.peak_at, kMidnight - 1800);
  // Both days hold half an hour: one item of two days.
  EXPECT_EQ(figures.daily,
            (std::vector<DailyUsage>{{kDay - 1, 1, weight_seconds(1800), 0, 0, 0, 2}}));
  // The hours of an item are those of one of its days, here 0.5, while the figures as a whole give
  // the 1.0 of both days.
  EXPECT_DOUBLE_EQ(figures.daily[0].licence_hours(), 0.5);
  EXPECT_EQ(figures.hourly_peak, (std::vector<HourlyPeak>{{kHour - 1, 1, 2}}));
  EXPECT_DOUBLE_EQ(figures.licence_hours(), 1.0);
}

TEST(UsageTimeline, WeightCountsInPeakAndHours) {
  // Five licences from 00:30 to 02:00.
  const TimelineFigures figures = figures_of({{kMidnight + 7200, 5400, 5}});
  EXPECT_EQ(figures.peak_in_use, 5u);
  // 5 licences for 5400 seconds are 27000 weight-seconds, and 27000 / 3600 = 7.5.
  EXPECT_DOUBLE_EQ(figures.licence_hours(), 7.5);
  EXPECT_EQ(figures.daily, (std::vector<DailyUsage>{{kDay, 5, weight_seconds(27000), 0, 0, 0}}));
  // The use ends exactly at 02:00, so the third hour holds none of it and the run is two hours
  // long.
  EXPECT_EQ(figures.hourly_peak, (std::vector<HourlyPeak>{{kHour, 5, 2}}));
}

TEST(UsageTimeline, HoursOfTheSamePeakInARowAreOneItem) {
  struct Case {
    const char* what;
    std::vector<Interval> intervals;
    std::vector<HourlyPeak> hours;
  };
  // The third number of an expected item is its length in hours. An hour counts with its highest
  // level, so a short rise changes the whole hour.
  const std::vector<Case> cases = {
      // 00:00-03:30 one licence, a second one 03:10-03:20: the last hour rises.
      {"a rise splits the last hour off",
       {{kMidnight + 12600, 12600, 1}, {kMidnight + 12000, 600, 1}},
       {{kHour, 1, 3}, {kHour + 3, 2, 1}}},
      // Two licences until 02:00, one until 02:50, two again 02:30-02:40.
      {"a rise to the peak before joins it",
       {{kMidnight + 10200, 10200, 1}, {kMidnight + 7200, 7200, 1}, {kMidnight + 9600, 600, 1}},
       {{kHour, 2, 3}}},
      // Uses an hour apart, then a day apart.
      {"hours without use part items",
       {{kMidnight + 600, 600, 1}, {kMidnight + 7800, 600, 1}, {kMidnight + 97200, 3600, 1}},
       {{kHour, 1, 1}, {kHour + 2, 1, 1}, {kHour + 26, 1, 1}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(figures_of(c.intervals).hourly_peak, c.hours) << c.what;
    // Holds the reference to the same handwritten items, so that the random tests do not rest on
    // an unchecked joining of hours.
    EXPECT_EQ(reference_figures(c.intervals, {}).hourly_peak, c.hours) << c.what;
  }
}

TEST(UsageTimeline, HugeDurationIsCutToTenYears) {
  // Any duration past ten years gives the same interval, ending at midnight.
  for (std::int64_t duration : {kMaxUseSeconds, kMaxUseSeconds + 1, std::int64_t{1} << 62}) {
    const TimelineFigures figures = figures_of({{kMidnight, duration, 2}});
    EXPECT_EQ(figures.peak_at, kMidnight - kMaxUseSeconds);
    EXPECT_EQ(figures.licence_weight_seconds, weight_seconds(2 * kMaxUseSeconds));
    // 2 licences for 3650 days of 24 hours.
    EXPECT_DOUBLE_EQ(figures.licence_hours(), 175200.0);
    // Ten years of 365 days, to the second.
    const DailyUsage every_day{kDay - 3650, 2, weight_seconds(2 * 86400), 0, 0, 0, 3650};
    EXPECT_EQ(figures.daily, std::vector<DailyUsage>{every_day});
    // 3650 * 24 = 87600 hours at one level, joined into a single item.
    EXPECT_EQ(figures.hourly_peak, (std::vector<HourlyPeak>{{kHour - 87600, 2, 87600}}));
    EXPECT_EQ(sum_of_days(figures), figures.licence_weight_seconds);
  }
}

TEST(UsageTimeline, NothingStartsBeforeTheFirstSecond) {
  // The use would start 995000 seconds before second 0. What remains is [0, 5000), which touches
  // the hours 0 and 1.
  const TimelineFigures figures = figures_of({{5000, 1000000, 1}});
  EXPECT_EQ(figures.peak_at, 0);
  EXPECT_EQ(figures.licence_weight_seconds, weight_seconds(5000));
  EXPECT_EQ(figures.daily, (std::vector<DailyUsage>{{0, 1, weight_seconds(5000), 0, 0, 0}}));
  EXPECT_EQ(figures.hourly_peak, (std::vector<HourlyPeak>{{0, 1, 2}}));
}

TEST(UsageTimeline, HeavyWeightsStayExact) {
  // Twenty uses of the largest weight for ten years: weight-seconds pass 2^64.
  UsageTimeline timeline;
  for (int use = 0; use < 20; ++use) timeline.add_interval(kMidnight, kMaxUseSeconds, 4294967295u);
  // A small use right after the heavy ones. It leaves the peak alone and adds exactly 60, which
  // would vanish if the total were kept in floating point.
  timeline.add_interval(kMidnight + 60, 60, 1);
  const TimelineFigures figures = timeline.figures();
  // The sum of the weights passes 32 bits, so the level has to be held in 64.
  EXPECT_EQ(figures.peak_in_use, 20 * std::uint64_t{4294967295u});
  EXPECT_EQ(figures.peak_at, kMidnight - kMaxUseSeconds);
  // 20 * (2^32 - 1) * 315360000 + 60 = 2^64 + 8642473649314448384 + 60
  EXPECT_EQ(figures.licence_weight_seconds, (WeightSeconds{1, 8642473649314448444u}));
  // Adding up the days has to carry into the high word just as the total does.
  EXPECT_EQ(sum_of_days(figures), figures.licence_weight_seconds);
  EXPECT_NEAR(figures.licence_hours(), 20 * 4294967295.0 * 87600 + 1.0 / 60, 1e4);
}

TEST(UsageTimeline, CountsLandOnTheirDaysInAnyOrder) {
  const TimelineFigures figures =
      figures_of({{kMidnight + 100, 100, 1}}, {{kDay + 2, CountKind::kDenial},
                                               {kDay - 3, CountKind::kIssue},
                                               {kDay + 2, CountKind::kDenial},
                                               {kDay, CountKind::kQueue},
                                               {kDay - 3, CountKind::kQueue},
                                               {kDay + 2, CountKind::kIssue}});
  // The last three numbers are denials, issued and queued. Days come out in rising order although
  // the records did not, and days with counts alone have a peak of 0.
  EXPECT_EQ(figures.daily, (std::vector<DailyUsage>{{kDay - 3, 0, {}, 0, 1, 1},
                                                    {kDay, 1, weight_seconds(100), 0, 0, 1},
                                                    {kDay + 2, 0, {}, 2, 1, 0}}));
  // Counted records add no hours; the one interval gives the one item.
  EXPECT_EQ(figures.hourly_peak, (std::vector<HourlyPeak>{{kHour, 1}}));
}

TEST(UsageTimeline, ManyLateDaysAreAllCounted) {
  // Days out of order often enough to fold the late days many times over.
  std::mt19937_64 random(7);
  std::vector<CountedRecord> records;
  for (int record = 0; record < 50000; ++record) {
    const std::int64_t day = kDay + static_cast<std::int64_t>(random() % 5000);
    records.push_back({day, static_cast<CountKind>(random() % 3)});
  }
  // The first 20000 records now run backwards in time, while the other 30000 stay in random order,
  // so both patterns of late days occur in one run.
  std::sort(records.begin(), records.begin() + 20000,
            [](const CountedRecord& a, const CountedRecord& b) { return a.day > b.day; });
  expect_same_figures(figures_of({}, records), reference_figures({}, records));
}

TEST(UsageTimeline, FiguresCanBeAskedAgainAndTheTimelineFedOn) {
  const std::vector<Interval> first = {{kMidnight + 300, 200, 2}, {kMidnight + 250, 200, 1}};
  const std::vector<Interval> second = {{kMidnight + 200, 50, 4}, {kMidnight - 10, 20, 1}};
  UsageTimeline timeline;
  feed(timeline, first);
  const TimelineFigures once = timeline.figures();
  // Asking must not use up or change what was fed.
  EXPECT_EQ(timeline.figures(), once);
  // These intervals end before the first batch does, and one begins on the day before, so the
  // timeline has to take in earlier time after it has already given figures.
  feed(timeline, second);
  std::vector<Interval> both = first;
  both.insert(both.end(), second.begin(), second.end());
  EXPECT_EQ(timeline.figures(), figures_of(both));
}

TEST(UsageTimeline, MergeEqualsOneTimelineFedBoth) {
  // The logs overlap in time, and 1u << 30 is a weight too large for the 8-byte form, so both
  // stored forms take part in the merge.
  const std::vector<Interval> first_log = {
      {kMidnight + 300, 200, 2}, {kMidnight + 90000, 4000, 3}, {kMidnight + 500, 100, 1u << 30}};
  const std::vector<CountedRecord> first_counts = {{kDay, CountKind::kIssue},
                                                   {kDay + 1, CountKind::kDenial}};
  const std::vector<Interval> second_log = {{kMidnight + 250, 200, 1},
                                            {kMidnight + 86500, 1000, 1}};
  const std::vector<CountedRecord> second_counts = {{kDay + 1, CountKind::kDenial},
                                                    {kDay - 1, CountKind::kQueue}};
  UsageTimeline merged;
  UsageTimeline later;
  feed(merged, first_log, first_counts);
  feed(later, second_log, second_counts);
  merged.merge(std::move(later));
  // The merged timeline takes everything over; the one it came from is left empty and can still be
  // asked.
  EXPECT_EQ(later.interval_count(), 0u);
  EXPECT_EQ(later.figures(), TimelineFigures{});

  UsageTimeline single;
  feed(single, first_log, first_counts);
  feed(single, second_log, second_counts);
  EXPECT_EQ(merged.interval_count(), single.interval_count());
  const TimelineFigures figures = merged.figures();
  EXPECT_EQ(figures, single.figures());
  // The items are kDay - 1, which has a queue count from the second log, then kDay and kDay + 1.
  // The last has one denial from each log.
  EXPECT_EQ(figures.daily[2].denials, 2u);

  // The figures have to survive this: a merge that emptied its source without noticing that it is
  // also the target would lose them.
  merged.merge(std::move(merged));  // into itself: nothing happens
  EXPECT_EQ(merged.figures(), figures);
}

// Each field of the 8-byte form at its limits, and one past them (16 bytes).
TEST(UsageTimeline, EveryFormKeepsItsFieldsWhole) {
  // The longest duration that the 8-byte form holds, 67108863 seconds or a little under 777 days.
  // 128 is the largest weight it holds.
  constexpr std::int64_t kLongestPacked = (std::int64_t{1} << 26) - 1;
  const struct {
    std::int64_t end_second, duration_seconds;
    std::uint32_t weight;
  } cases[] = {
      {kMidnight, 1, 1},
      {kMidnight, kLongestPacked, 128},
      {kMidnight, kLongestPacked + 1, 128},
      {kMidnight, 3600, 129},
      {kMidnight, 3600, 4294967295u},
      {1, 1, 1},                       // the earliest use
      {315537897600, 86400 * 366, 7},  // ends on the last stamp second
  };
  for (const auto& c : cases) {
    const TimelineFigures figures = figures_of({{c.end_second, c.duration_seconds, c.weight}});
    // No case starts before second 0 or runs past ten years, so the start is not cut and follows
    // directly from the end and the duration.
    const std::int64_t start = c.end_second - c.duration_seconds;
    EXPECT_EQ(figures.peak_in_use, c.weight) << c.duration_seconds << " " << c.weight;
    EXPECT_EQ(figures.peak_at, start);
    EXPECT_EQ(figures.licence_weight_seconds,
              weight_seconds(c.weight * static_cast<std::uint64_t>(c.duration_seconds)));
    EXPECT_EQ(sum_of_days(figures), figures.licence_weight_seconds);
    ASSERT_FALSE(figures.hourly_peak.empty());
    EXPECT_EQ(figures.hourly_peak.front().hour, start / 3600);
    // The last second in use is end_second - 1. For a use that ends at midnight, the last hour is
    // therefore the one before midnight.
    EXPECT_EQ(figures.hourly_peak.back().end_hour() - 1, (c.end_second - 1) / 3600);
  }
}

TEST(UsageTimeline, EndsFarFromTheirBlocksFirstStayExact) {
  // The reach of a block is 2^30 seconds either way from its first end.
  constexpr std::int64_t kReach = std::int64_t{1} << 30;
  const std::int64_t first_end = kMidnight;
  // Takes the last offset within the limit, the limit itself and the first one beyond it, forwards
  // and backwards. 2^30 seconds are about 34 years, so the two uses always lie on different days.
  for (std::int64_t offset : {kReach - 1, kReach, -kReach, -kReach - 1}) {
    const TimelineFigures figures = figures_of({{first_end, 60, 1}, {first_end + offset, 60, 2}});
    // The heavier second use makes the peak, so a wrongly restored end would show up directly in
    // peak_at.
    EXPECT_EQ(figures.peak_at, first_end + offset - 60) << offset;
    ASSERT_EQ(figures.daily.size(), 2u);
    // A negative offset puts the second use on the earlier day, which comes first in the list.
    EXPECT_EQ(figures.daily[offset < 0 ? 0 : 1].peak_in_use, 2u) << offset;
  }
}

TEST(UsageTimeline, StoresEightBytesAUseInTheUsualCase) {
  constexpr std::uint64_t kUses = 100000;
  UsageTimeline usual;  // a log in time order, a few licences at a time
  UsageTimeline heavy;  // the same with weights past 128
  for (std::uint64_t use = 0; use < kUses; ++use) {
    const std::int64_t end = kMidnight + static_cast<std::int64_t>(use) * 60;
    usual.add_interval(end, 3600, 1 + static_cast<std::uint32_t>(use % 8));
    heavy.add_interval(end, 3600, 1000);
  }
  // 8 bytes for each use, and at most one more on average for what the blocks themselves take up.
  // The lower bound shows that the uses are counted in full.
  EXPECT_LE(usual.stored_bytes(), kUses * 9);
  EXPECT_GE(usual.stored_bytes(), kUses * 8);
  // Uses with a weight of 1000 need the 16-byte form, and the allowance here is 2 bytes for each
  // use.
  EXPECT_LE(heavy.stored_bytes(), kUses * 18);
}

// Random small timelines, some split over several merged timelines, against
// the second-by-second reference.
TEST(UsageTimeline, SweepMatchesSecondBySecondReference) {
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    std::mt19937_64 random(seed);
    // Gives a number from 0 to limit - 1. The limit has to be above 0, since it is the divisor.
    const auto below = [&random](std::int64_t limit) {
      return static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(limit));
    };
    // Near the first second (starts get cut at 0) or in 2019; every third
    // seed in bursts 40 years apart, further than a block's reach.
    const std::int64_t base = seed % 4 == 0 ? 0 : kMidnight - below(86400);
    const std::int64_t span = seed % 2 == 0 ? 2 * 3600 : 30 * 3600;
    // 31556952 seconds are a mean Gregorian year. 40 of them make 1262278080 seconds, more than
    // the 2^30 = 1073741824 that a block reaches.
    const std::int64_t burst_gap = seed % 3 == 0 ? 40 * 31556952 : 0;
    std::vector<Interval> intervals(static_cast<std::size_t>(below(40)));
    for (Interval& interval : intervals) {
      interval.end_second = base + 1 + below(span) + below(3) * burst_gap;
      // About one in eight durations lies between -5 and 4, so uses that hold no second occur as
      // well.
      interval.duration_seconds = below(8) == 0 ? below(10) - 5 : 1 + below(span);
      // About one in twenty weights lies between 120 and 1119, on both sides of the 128 that the
      // 8-byte form allows.
      interval.weight = below(20) == 0 ? 120 + static_cast<std::uint32_t>(below(1000))
                                       : 1 + static_cast<std::uint32_t>(below(5));
    }
    std::vector<CountedRecord> records(static_cast<std::size_t>(below(30)));
    for (CountedRecord& record : records) {
      // From the day before the base to two days after it, so counts land on days with and without
      // use.
      record.day = base / 86400 - 1 + below(4);
      record.kind = static_cast<CountKind>(below(3));
    }
    const TimelineFigures expected = reference_figures(intervals, records);

    // One to three logs. Each interval and each record goes to a log drawn at random, so the
    // merged timeline receives them in another order than the reference.
    std::vector<UsageTimeline> logs(static_cast<std::size_t>(1 + below(3)));
    for (const Interval& interval : intervals) {
      feed(logs[static_cast<std::size_t>(below(static_cast<std::int64_t>(logs.size())))],
           {interval});
    }
    for (const CountedRecord& record : records) {
      feed(logs[static_cast<std::size_t>(below(static_cast<std::int64_t>(logs.size())))], {},
           {record});
    }
    for (std::size_t log = 1; log < logs.size(); ++log) logs[0].merge(std::move(logs[log]));
    const TimelineFigures figures = logs[0].figures();
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    expect_same_figures(figures, expected);
    EXPECT_EQ(sum_of_days(figures), figures.licence_weight_seconds);
    // With kTotals the peak, its second and the weight-seconds must stay the same while both lists
    // come out empty. It is asked after the full figures, so the earlier call must leave the
    // timeline intact.
    TimelineFigures totals = expected;
    totals.daily.clear();
    totals.hourly_peak.clear();
    expect_same_figures(logs[0].figures(UsageTimeline::Detail::kTotals), totals);
  }
}

TEST(UsageTimeline, ManyBlocksMatchTheReference) {
  std::mt19937_64 random(11);
  // Enough uses within about two days that levels are high and many intervals overlap, with about
  // one in a thousand too heavy for the 8-byte form.
  std::vector<Interval> intervals(60000);
  for (Interval& interval : intervals) {
    interval.end_second = kMidnight + 1 + static_cast<std::int64_t>(random() % 172800);
    interval.duration_seconds = 1 + static_cast<std::int64_t>(random() % 20000);
    interval.weight = random() % 1000 == 0 ? 1000 : 1 + static_cast<std::uint32_t>(random() % 8);
  }
  const TimelineFigures expected = reference_figures(intervals, {});
  UsageTimeline timeline;
  feed(timeline, intervals);
  // Each end lies after second 0 and each duration and weight is at least 1, so none may be
  // dropped.
  EXPECT_EQ(timeline.interval_count(), intervals.size());
  expect_same_figures(timeline.figures(), expected);
}

// The sizing figures second by second: the level at each second, the
// fewest N found by trying every N, the denials weighed at their seconds.
// Intervals here are short and after the first second, so none is cut.
SizingFigures reference_sizing(const std::vector<Interval>& intervals,
                               const std::vector<std::int64_t>& denials,
                               const SizingQuestion& question) {
  std::map<std::int64_t, std::uint64_t> level_at;  // second -> level, where above 0
  for (const Interval& interval : intervals) {
    for (std::int64_t t = interval.end_second - interval.duration_seconds; t < interval.end_second;
         ++t) {
      level_at[t] += interval.weight;
    }
  }
  // Levels come from seconds with some use, so level 0 has no entry here and none in the list of
  // levels. The period includes its start and excludes its end.
  std::map<std::uint64_t, std::int64_t> seconds_at;  // level -> its own seconds in the period
  for (const auto& [second, level] : level_at) {
    if (second >= question.period_start && second < question.period_end) ++seconds_at[level];
  }
  SizingFigures sizing;
  sizing.period_seconds = question.period_end - question.period_start;
  std::uint64_t total = 0;
  for (const auto& [level, seconds] : seconds_at) {
    total += level * static_cast<std::uint64_t>(seconds);
    // Seconds at this level or any higher one. With 10 seconds at level 1 and 1 second at level
    // 10, the entries are 11 seconds for level 1 and 1 second for level 10.
    std::int64_t at_least = 0;
    for (const auto& [other, other_seconds] : seconds_at) {
      if (other >= level) at_least += other_seconds;
    }
    sizing.levels.push_back({level, at_least});
  }
  sizing.weight_seconds = {0, total};
  std::uint64_t covered_total = 0;
  // The covered stretches have to be set and to lie within the period already, since they are not
  // cut to it here.
  for (const TimeStretch& stretch : question.covered->stretches) {
    sizing.covered_seconds += stretch.seconds();
    for (std::int64_t t = stretch.start; t < stretch.end; ++t) {
      const auto found = level_at.find(t);
      if (found != level_at.end()) covered_total += found->second;
    }
  }
  sizing.covered_weight_seconds = {0, covered_total};
  // N licences carry at most N of the level at each second. The search ends at the highest level
  // at the latest, where everything is carried, as long as percent is at most 100. With no use at
  // all, 0 is returned at once.
  const auto fewest = [&](std::uint64_t percent) -> std::uint64_t {
    for (std::uint64_t n = 0;; ++n) {
      std::uint64_t carried = 0;
      for (const auto& [level, seconds] : seconds_at) {
        carried += std::min(level, n) * static_cast<std::uint64_t>(seconds);
      }
      // Multiplied out in whole numbers, so a share that is met exactly counts as met and no
      // rounding comes in.
      if (100 * carried >= percent * total) return n;
    }
  };
  sizing.licences_for_use = {fewest(90), fewest(95), fewest(99)};
  sizing.licences_needed = fewest(question.share);
  // A capacity of 0 means that none was asked about, and the figures that depend on it keep their
  // initial state.
  if (question.capacity > 0) {
    std::int64_t at_capacity = 0, above_capacity = 0;
    for (const auto& [level, seconds] : seconds_at) {
      // Seconds above the capacity count as being at it too, so the first figure is never smaller
      // than the second.
      if (level >= question.capacity) at_capacity += seconds;
      if (level > question.capacity) above_capacity += seconds;
    }
    sizing.seconds_at_capacity = at_capacity;
    sizing.seconds_above_capacity = above_capacity;
    std::uint64_t at = 0, below = 0;
    for (const std::int64_t denial : denials) {
      if (denial < question.period_start || denial >= question.period_end) continue;
      const auto found = level_at.find(denial);
      const std::uint64_t level = found == level_at.end() ? 0 : found->second;
      // A denial at a second without use weighs as level 0, which lies below any capacity asked
      // about.
      ++(level >= question.capacity ? at : below);
    }
    sizing.denials_at_capacity = at;
    sizing.denials_below_capacity = below;
  }
  // Month by month: each month's part of the period, second by second.
  for (std::int64_t start = question.period_start; start < question.period_end;) {
    const std::int64_t next_month = month_number_of_day(start / kSecondsPerDay) + 1;
    MonthSizing month;
    month.start = start;
    // A part ends with its calendar month or with the period, whichever comes first. A period from
    // 28 February 21:00 to 1 March 02:00 gives parts of three and two hours.
    month.end = std::min(first_day_of_month(next_month) * kSecondsPerDay, question.period_end);
    std::vector<LevelSeconds> own;  // rising
    std::uint64_t month_total = 0;
    for (const auto& [second, level] : level_at) {
      if (second < month.start || second >= month.end) continue;
      month.peak_in_use = std::max(month.peak_in_use, level);
      month_total += level;
      const auto found = std::find_if(own.begin(), own.end(),
                                      [&](const LevelSeconds& l) { return l.in_use == level; });
      if (found != own.end()) {
        ++found->seconds;
      } else {
        own.push_back({level, 1});
      }
    }
    // The levels were collected in order of time, while licences_for_share is given them in rising
    // order.
    std::sort(own.begin(), own.end(),
              [](const LevelSeconds& a, const LevelSeconds& b) { return a.in_use < b.in_use; });
    month.weight_seconds = {0, month_total};
    std::uint64_t month_covered = 0;
    for (const TimeStretch& stretch : question.covered->stretches) {
      // The part of the stretch that lies in this month. When the two do not meet, the loop does
      // not run.
      for (std::int64_t t = std::max(stretch.start, month.start);
           t < std::min(stretch.end, month.end); ++t) {
        ++month.covered_seconds;
        const auto found = level_at.find(t);
        if (found != level_at.end()) month_covered += found->second;
      }
    }
    month.covered_weight_seconds = {0, month_covered};
    // Unlike the figure for the whole period, this one comes from the tested library itself.
    // LicencesForShareFindsTheFewestThatCarryIt checks that function against numbers worked out by
    // hand.
    month.licences_needed = licences_for_share(own, question.share);
    if (question.capacity > 0) {
      std::int64_t at_capacity = 0;
      for (const LevelSeconds& level : own) {
        if (level.in_use >= question.capacity) at_capacity += level.seconds;
      }
      month.seconds_at_capacity = at_capacity;
      std::uint64_t at = 0, below = 0;
      for (const std::int64_t denial : denials) {
        // Each denial in the period falls into exactly one month, because the next part starts
        // where this one ends.
        if (denial < month.start || denial >= month.end) continue;
        const auto found = level_at.find(denial);
        ++((found == level_at.end() ? 0 : found->second) >= question.capacity ? at : below);
      }
      month.denials_at_capacity = at;
      month.denials_below_capacity = below;
    }
    sizing.months.push_back(month);
    start = month.end;
  }
  return sizing;
}

// Random timelines, fed whole or split over several asked together (a pool
// of keys), against the second-by-second reference; half of them run into
// the next month.
TEST(UsageTimeline, SizingMatchesSecondBySecondReference) {
  constexpr std::int64_t kMonthEnd = (kDay + 15) * 86400;  // 2019-03-01
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    std::mt19937_64 random(seed);
    const auto below = [&random](std::int64_t limit) {
      return static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(limit));
    };
    // Odd seeds start three hours before 1 March, so the six hours of use can spread over both
    // months.
    const std::int64_t base = seed % 2 == 0 ? kMidnight : kMonthEnd - 3 * 3600;
    const std::int64_t span = 6 * 3600;
    std::vector<Interval> intervals(static_cast<std::size_t>(below(25)));
    for (Interval& interval : intervals) {
      interval.end_second = base + below(span) + 1;
      interval.duration_seconds = 1 + below(3 * 3600);
      // Mostly 1 to 3 licences; about every fourth use may take up to 12, so levels fall on both
      // sides of the capacities drawn below.
      interval.weight = 1 + static_cast<std::uint32_t>(below(below(4) == 0 ? 12 : 3));
    }
    std::vector<std::int64_t> denials(static_cast<std::size_t>(below(20)));
    // Some denials come up to an hour before the base, and so before the period, and must not be
    // counted.
    for (std::int64_t& denial : denials) denial = base - 3600 + below(span + 3600);
    SizingQuestion question;
    question.period_start = base + below(2) * 1800;
    // One hour to just under seven, so the period may cut off uses at its end or run on past the
    // last one.
    question.period_end = question.period_start + 3600 + below(span);
    // 0 to 7, where 0 asks for no capacity figures.
    question.capacity = static_cast<std::uint64_t>(below(8));
    question.share = static_cast<std::uint32_t>(50 + below(51));
    // The logs cover a few stretches of the period, in order and apart.
    std::vector<TimeStretch> covered;
    for (std::int64_t at = question.period_start + below(1800); at < question.period_end;) {
      const std::int64_t end = std::min(question.period_end, at + 1 + below(5400));
      covered.push_back({at, end});
      // Leaves at least one second between two stretches, so they never touch or overlap.
      at = end + 1 + below(3600);
    }
    const CoveredTime for_sweeps =
        covered_time(covered, question.period_start, question.period_end);
    // The question holds a pointer, so for_sweeps has to live until the last figures are asked.
    question.covered = &for_sweeps;
    const SizingFigures expected = reference_sizing(intervals, denials, question);

    std::vector<UsageTimeline> keys(static_cast<std::size_t>(1 + below(3)));
    const auto any_key = [&]() -> UsageTimeline& {
      return keys[static_cast<std::size_t>(below(static_cast<std::int64_t>(keys.size())))];
    };
    for (const Interval& interval : intervals) feed(any_key(), {interval});
    for (const std::int64_t denial : denials) any_key().count_denial_at(denial);
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::vector<UsageTimeline*> pool;
    // Points into keys, which must not grow or shrink while the pool is in use.
    for (UsageTimeline& key : keys) pool.push_back(&key);
    const TimelineFigures together =
        UsageTimeline::figures_together(pool, UsageTimeline::Detail::kAll, question);
    ASSERT_TRUE(together.sizing.has_value());
    EXPECT_EQ(*together.sizing, expected);
    // Every figure counts the use inside the period alone.
    EXPECT_EQ(together.licence_weight_seconds, expected.weight_seconds);
    // The levels rise, so the last one is the peak; an empty list means no use in the period.
    EXPECT_EQ(together.peak_in_use, expected.levels.empty() ? 0 : expected.levels.back().in_use);
    if (together.peak_at) {
      EXPECT_GE(*together.peak_at, question.period_start);
      EXPECT_LT(*together.peak_at, question.period_end);
    }
    // Merging the same keys into one timeline has to give the same sizing as asking them together.
    // This comes last because it empties the other keys.
    for (std::size_t key = 1; key < keys.size(); ++key) keys[0].merge(std::move(keys[key]));
    EXPECT_EQ(keys[0].figures(UsageTimeline::Detail::kTotals, question).sizing, expected);
  }
}

TEST(UsageTimeline, LicencesForShareFindsTheFewestThatCarryIt) {
  // 1 in use for 10 s, 10 for 1 s: 20 licence-seconds. N licences carry
  // 10 + N of them up to N = 10: 90 % (18) needs 8, 95 % (19) 9, 99 % 10.
  const std::vector<LevelSeconds> own = {{1, 10}, {10, 1}};
  // 7 licences carry 17 of the 20, which is 85 %; 8 carry 18, which meets 90 % exactly.
  EXPECT_EQ(licences_for_share(own, 90), 8u);
  EXPECT_EQ(licences_for_share(own, 95), 9u);
  // 99 % of 20 is 19.8. 9 licences carry 19 and fall short, so all 10 are needed.
  EXPECT_EQ(licences_for_share(own, 99), 10u);
  EXPECT_EQ(licences_for_share({}, 90), 0u);
}

}  // namespace
}  // namespace kdk
