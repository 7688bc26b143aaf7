// Licence use over time for one feature key: the use intervals and per-day
// record counts a scan feeds in, and the figures the report shows from them
// (peak in use, licence hours, per calendar day and per clock hour).
//
// Seconds, day numbers and hour numbers count from 0001-01-01T00:00:00 as in
// figures/stamp_time.h: day = second / 86400, hour = second / 3600.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace kdk {

// The longest use one interval may claim: ten years of seconds. A longer
// duration in a log is cut to this, counting back from its end.
inline constexpr std::int64_t kMaxUseSeconds = 315360000;

// An exact count of weight x seconds, high * 2^64 + low: heavy weights over
// years pass 2^64.
struct WeightSeconds {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  void add(std::uint64_t amount);
  void add_product(std::uint64_t weight, std::uint64_t seconds);
  WeightSeconds& operator+=(const WeightSeconds& other);
  // The count / 3600 as a double (rounded twice on the way).
  double hours() const;

  bool operator==(const WeightSeconds&) const = default;
};

// Calendar days in a row with the same figures: a licence held for weeks
// is a few items, not one per day.
struct DailyUsage {
  std::int64_t day = 0;  // the first day's number
  // Each day's own figures:
  // The most weight in use at any one second of the day; 0 on a day that only
  // holds counted records.
  std::uint64_t peak_in_use = 0;
  // Weight x seconds in use within the day.
  WeightSeconds licence_weight_seconds;
  // Records stamped on the day (each count stops at 2^32 - 1).
  std::uint32_t denials = 0;
  std::uint32_t issued = 0;
  std::uint32_t queued = 0;
  std::int64_t days = 1;  // how many days, from `day` on

  std::int64_t end_day() const { return day + days; }
  double licence_hours() const { return licence_weight_seconds.hours(); }
  bool same_figures(const DailyUsage& other) const {
    return peak_in_use == other.peak_in_use &&
           licence_weight_seconds == other.licence_weight_seconds && denials == other.denials &&
           issued == other.issued && queued == other.queued;
  }
  bool operator==(const DailyUsage&) const = default;
};

// Clock hours in a row with the same peak: a licence held for days is one
// item, not one per hour.
struct HourlyPeak {
  std::int64_t hour = 0;          // the first hour's number
  std::uint64_t peak_in_use = 0;  // the most weight in use at any one second of each hour
  std::int64_t hours = 1;         // how many hours, from `hour` on

  std::int64_t end_hour() const { return hour + hours; }
  bool operator==(const HourlyPeak&) const = default;
};

// The seconds [start, end).
struct TimeStretch {
  std::int64_t start = 0;
  std::int64_t end = 0;

  std::int64_t seconds() const { return end - start; }
  bool operator==(const TimeStretch&) const = default;
};

// The time the logs cover of a period, as the sweeps read it: a sweep asks
// it for the covered seconds before each time it passes, and a key used
// now and then passes many stretches (a log may hold a million runs)
// between two of its uses; `first_in_bucket` finds where to look again.
struct CoveredTime {
  std::int64_t period_start = 0;
  std::vector<TimeStretch> stretches;        // sorted, apart
  std::vector<std::int64_t> seconds_before;  // of the stretches before each
  std::int64_t seconds = 0;                  // the sum of them
  // For each bucket of `bucket_seconds` from period_start, the first
  // stretch that ends after the bucket's first second.
  std::int64_t bucket_seconds = 3600;
  std::vector<std::uint32_t> first_in_bucket;
};
// `stretches` sorted, apart and inside [period_start, period_end).
CoveredTime covered_time(std::vector<TimeStretch> stretches, std::int64_t period_start,
                         std::int64_t period_end);

// What the figures look at: the seconds [period_start, period_end) of the
// report period (use outside it is cut off), the time the logs cover of it
// (the average in use is taken over it; none when null), and the capacity
// denials and hours are held against (0: none, or not a number above 0),
// and the planning share: the licences needed are those that carry this
// percentage of the use.
struct SizingQuestion {
  std::int64_t period_start = 0;
  std::int64_t period_end = 0;
  std::uint64_t capacity = 0;
  const CoveredTime* covered = nullptr;
  std::uint32_t share = 95;
};

// The seconds of the period during which at least `in_use` licences were in use.
struct LevelSeconds {
  std::uint64_t in_use = 0;
  std::int64_t seconds = 0;

  bool operator==(const LevelSeconds&) const = default;
};

// The fewest licences that carry at least 90, 95 and 99 % of the use.
struct LicencesForUse {
  std::uint64_t p90 = 0;
  std::uint64_t p95 = 0;
  std::uint64_t p99 = 0;

  bool operator==(const LicencesForUse&) const = default;
};

// The part of one calendar month inside the report period, and the use in
// it: the sizing figures month by month.
struct MonthSizing {
  std::int64_t start = 0;  // the first second of the month inside the period
  std::int64_t end = 0;    // the first second after it
  std::uint64_t peak_in_use = 0;
  WeightSeconds weight_seconds;
  std::int64_t covered_seconds = 0;
  WeightSeconds covered_weight_seconds;
  std::uint64_t licences_needed = 0;  // at the question's share
  // With a capacity only, as in SizingFigures.
  std::optional<std::int64_t> seconds_at_capacity;
  std::optional<std::uint64_t> denials_at_capacity;
  std::optional<std::uint64_t> denials_below_capacity;

  std::optional<double> average_in_use() const;
  bool operator==(const MonthSizing&) const = default;
};

// How the use inside the report period compares with the licences owned
// (docs/report-json.md defines each figure). Whole seconds and counts.
struct SizingFigures {
  std::int64_t period_seconds = 0;
  // Weight x seconds in use inside the period.
  WeightSeconds weight_seconds;
  // The seconds of the period the logs cover, and the weight x seconds in
  // use within them.
  std::int64_t covered_seconds = 0;
  WeightSeconds covered_weight_seconds;
  // One item per distinct level >= 1 taken inside the period, rising.
  std::vector<LevelSeconds> levels;
  LicencesForUse licences_for_use;
  // The fewest licences that carry the question's share of the use.
  std::uint64_t licences_needed = 0;
  // With a capacity only: seconds at or above it, seconds above it, and the
  // timed denials at a second in use at or above it and below it.
  std::optional<std::int64_t> seconds_at_capacity;
  std::optional<std::int64_t> seconds_above_capacity;
  std::optional<std::uint64_t> denials_at_capacity;
  std::optional<std::uint64_t> denials_below_capacity;
  // Each calendar month the period touches, in order.
  std::vector<MonthSizing> months;

  std::int64_t seconds_in_use() const { return levels.empty() ? 0 : levels.front().seconds; }
  // The licences in use on average over the covered seconds (use in a hole
  // of the logs is unknown, not none); nullopt when the logs cover none.
  std::optional<double> average_in_use() const;
  bool operator==(const SizingFigures&) const = default;
};

// The fewest N for which sum over levels of min(level, N) x seconds reaches
// percent % of the sum of level x seconds; `seconds_at_level` holds each
// level's own seconds (not at-least), rising. 0 when nothing was in use.
std::uint64_t licences_for_share(const std::vector<LevelSeconds>& seconds_at_level,
                                 std::uint32_t percent);

struct TimelineFigures {
  // The most weight in use at any one second, and the first second at which
  // it is reached; 0 and nullopt when no interval was added.
  std::uint64_t peak_in_use = 0;
  std::optional<std::int64_t> peak_at;
  // Weight x seconds of all intervals as cut (see add_interval, and to the
  // period with a question); equal to the sum over `daily`.
  WeightSeconds licence_weight_seconds;
  // Sorted by day: every day that holds a counted record or any second of an
  // interval, and no other. Days next to each other with the same figures
  // are one item.
  std::vector<DailyUsage> daily;
  // Sorted by hour: every clock hour that holds any second of an interval,
  // and no other. Hours next to each other with the same peak are one item.
  std::vector<HourlyPeak> hourly_peak;
  // Given a SizingQuestion only.
  std::optional<SizingFigures> sizing;

  double licence_hours() const { return licence_weight_seconds.hours(); }
  bool operator==(const TimelineFigures&) const = default;
};

// Not for use from two threads at once: each thread feeds its own timeline
// and the results are merged.
//
// Memory: an interval takes 8 bytes when its weight is at most 128, it lasts
// less than 776 days and it ends within 34 years of the first interval in
// its block; else 16. Blocks grow by an eighth and are never moved or copied
// once allocated; nothing else is kept per interval. figures() needs beyond
// that memory for the intervals in use at one time, the days and the hours.
class UsageTimeline {
 public:
  UsageTimeline();
  ~UsageTimeline();
  UsageTimeline(UsageTimeline&&) noexcept;
  UsageTimeline& operator=(UsageTimeline&&) noexcept;

  // The seconds [end_second - duration_seconds, end_second) were in use with
  // `weight`. The start is moved up to at most kMaxUseSeconds before the end
  // and to second 0 at the earliest; licence hours count the interval so cut.
  // Adds nothing when duration_seconds <= 0, weight is 0, end_second <= 0, or
  // end_second >= 2^62 (no stamp comes near).
  void add_interval(std::int64_t end_second, std::int64_t duration_seconds, std::uint32_t weight);

  // One record of that kind stamped on `day`, in any order of days. Days
  // beyond +-2^31 (no stamp comes near) are not counted.
  void count_denial(std::int64_t day);
  // A denial stamped at `second` (its day counted as count_denial does), kept
  // for the sizing figures: 4 bytes a denial (8 with the list's spare room).
  void count_denial_at(std::int64_t second);
  void count_issue(std::int64_t day);
  void count_queue(std::int64_t day);
  // A record of no kind above stamped on `day`: the day is listed in `daily`.
  void note_day(std::int64_t day);

  // Takes over all intervals and counts of `later` without copying the
  // intervals; `later` is left empty and may be fed again. The figures do
  // not depend on the order of merges. Merging a timeline into itself does
  // nothing.
  void merge(UsageTimeline&& later);

  // The figures of everything fed so far. Sorts the stored intervals in place
  // but keeps them: the timeline may be fed again and asked again. Takes
  // O(n log n) time for n intervals, plus the days and hours it returns.
  // kTotals leaves `daily` and `hourly_peak` empty, and is faster.
  // With a question, every figure counts only the use inside its period,
  // and `sizing` is worked out in the same sweep.
  enum class Detail { kAll, kTotals };
  TimelineFigures figures(Detail detail = Detail::kAll,
                          const std::optional<SizingQuestion>& question = std::nullopt);

  // The figures of several timelines' uses and counts together, as if one
  // timeline had been fed them all (a licence pool of several keys). Sorts
  // each one's intervals in place, as figures() does; none is emptied.
  static TimelineFigures figures_together(const std::vector<UsageTimeline*>& timelines,
                                          Detail detail,
                                          const std::optional<SizingQuestion>& question);

  std::uint64_t interval_count() const { return interval_count_; }
  // Bytes allocated for the intervals, unused places included.
  std::uint64_t stored_bytes() const;
  // Asks for the timeline's lists to be read into the cache, for a reader
  // about to go through many timelines one after the other.
  void prefetch_lists() const;
  // Asks for the uses of each block to be read into the cache (the blocks'
  // list read first).
  void prefetch_uses() const;

 private:
  struct PackedUse;  // 8 bytes: duration, end as an offset from base_end, weight
  struct WideUse;    // 16 bytes: start, duration, weight
  template <typename Use>
  struct UseBlock {
    std::unique_ptr<Use[]> uses;
    std::uint32_t size = 0;
    std::uint32_t capacity = 0;
    std::int64_t base_end = 0;  // the end of the block's first use
  };
  // 16 bytes: a key may have a count for every day of years of logs.
  struct DayCount {
    std::int32_t day;
    std::uint32_t denials;
    std::uint32_t issued;
    std::uint32_t queued;
  };
  class Sweep;

  bool store_packed(std::int64_t end_second, std::int64_t duration, std::uint32_t weight);
  template <typename Use>
  static UseBlock<Use>& block_with_room(std::vector<UseBlock<Use>>& blocks,
                                        std::int64_t end_second);
  // `kind` null: the day is noted, nothing counted.
  void count(std::int64_t day, std::uint32_t DayCount::*kind);
  void fold_late_day_counts();

  std::vector<UseBlock<PackedUse>> packed_blocks_;
  std::vector<UseBlock<WideUse>> wide_blocks_;
  std::uint64_t interval_count_ = 0;
  WeightSeconds licence_weight_seconds_;
  // Sorted by day, one entry a day.
  std::vector<DayCount> day_counts_;
  // Counts for days before the last one in day_counts_ that it does not hold
  // yet: unsorted, a day may repeat; folded in when the list grows long.
  std::vector<DayCount> late_day_counts_;
  // Keeps a denial's second: as an offset from the first one kept when it is
  // within 68 years of it (every one in a real log), else whole.
  void keep_denial(std::int64_t second);
  // The seconds of every denial kept, in no order.
  void append_denial_seconds(std::vector<std::int64_t>& seconds) const;

  std::optional<std::int64_t> denial_base_;
  std::vector<std::int32_t> denial_offsets_;
  std::vector<std::int64_t> far_denials_;
};

}  // namespace kdk
