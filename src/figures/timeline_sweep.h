// The sweep behind UsageTimeline::figures: time forward over the uses in
// order of start, booking each stretch of constant use to the peak, the days,
// the hours and the sizing figures. Included by usage_timeline.cpp alone.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "figures/min_heap.h"
#include "figures/stamp_time.h"
#include "figures/usage_timeline.h"

namespace kdk {

// One use as the sweep reads it, whatever its stored form.
struct SweptUse {
  std::int64_t start;
  std::int64_t end;
  std::uint64_t weight;
};

// Runs time forward over the uses in order of start. Between two events the
// weight in use (the level) is constant; each stretch is booked to the hours
// and days it covers. The level only rises at a start, so an hour's or a
// day's peak is the level it begins with or one right after a start in it.
class UsageTimeline::Sweep {
 public:
  // Without `by_day_and_hour` only the peak is worked out; the sizing
  // figures with a question, against the timed denials in `denial_seconds`
  // (sorted).
  Sweep(const std::vector<DayCount>& day_counts, TimelineFigures& figures, bool by_day_and_hour,
        const std::optional<SizingQuestion>& question,
        const std::vector<std::int64_t>& denial_seconds)
      : day_counts_(day_counts),
        figures_(figures),
        by_day_and_hour_(by_day_and_hour),
        question_(question),
        denial_seconds_(denial_seconds) {
    if (question_ && question_->covered != nullptr && !question_->covered->first_in_bucket.empty()) {
      covered_ = question_->covered;
      load_stretch(0);
    }
    if (question_ && question_->period_start < question_->period_end) {
      const std::int64_t first = month_number_of_day(question_->period_start / kSecondsPerDay);
      const std::int64_t last = month_number_of_day((question_->period_end - 1) / kSecondsPerDay);
      months_.reserve(static_cast<std::size_t>(last - first + 1));
      open_month(question_->period_start);
    } else {
      month_.start = month_.end = std::numeric_limits<std::int64_t>::max();
    }
    // Room for a key used now and then: most keys are, and a list grown item
    // by item is allocated several times over.
    if (by_day_and_hour_) {
      figures_.daily.reserve(day_counts_.size() + kFewItems);
      figures_.hourly_peak.reserve(kFewItems);
    }
  }

  // Uses must come in order of start; end > start, weight > 0. With a
  // question, only the part of a use inside the period counts (starts moved
  // up to the period's keep their order).
  void start_use(SweptUse use) {
    if (question_) {
      use.start = std::max(use.start, question_->period_start);
      use.end = std::min(use.end, question_->period_end);
      if (use.start >= use.end) return;
      figures_.licence_weight_seconds.add_product(use.weight,
                                                  static_cast<std::uint64_t>(use.end - use.start));
    }
    // A use is over at its end second, so one ending at t is gone before one
    // starting at t arrives: back-to-back uses never overlap.
    end_uses_until(use.start);
    active_ends_.push({use.end, use.weight});
    advance_to(use.start);
    level_ += use.weight;
    if (level_ > figures_.peak_in_use) {
      figures_.peak_in_use = level_;
      figures_.peak_at = use.start;
    }
  }

  void finish() {
    end_uses_until(std::numeric_limits<std::int64_t>::max());
    if (question_) {
      book_sizing(now_, std::numeric_limits<std::int64_t>::max());
      figures_.sizing = sizing_figures();
    }
    if (!by_day_and_hour_) return;
    close_day();
    copy_count_days_before(std::numeric_limits<std::int64_t>::max());
  }

 private:
  struct ActiveEnd {
    std::int64_t time;
    std::uint64_t weight;
  };

  void end_uses_until(std::int64_t time) {
    while (!active_ends_.empty() && active_ends_.least_time() <= time) {
      const ActiveEnd ended = active_ends_.pop();
      advance_to(ended.time);
      level_ -= ended.weight;
    }
  }

  void advance_to(std::int64_t time) {
    if (time <= now_) return;
    if (level_ > 0 && by_day_and_hour_) book_level(now_, time);
    if (question_) book_sizing(now_, time);
    now_ = time;
  }

  // The level holds over [from, to): its seconds inside the period, and the
  // denials stamped in it, month by month.
  void book_sizing(std::int64_t from, std::int64_t to) {
    const std::int64_t start = std::max(from, question_->period_start);
    const std::int64_t end = std::min(to, question_->period_end);
    for (std::int64_t piece_start = start; piece_start < end;) {
      while (piece_start >= month_.end) close_month();
      const std::int64_t piece_end = std::min(end, month_.end);
      weigh_denials_before(piece_end);
      if (level_ > 0) book_level_seconds(piece_start, piece_end);
      piece_start = piece_end;
    }
    weigh_denials_before(to);
    if (to >= question_->period_end) {
      while (month_.start < question_->period_end) close_month();
    }
  }

  // [from, to) lies inside the period and the open month.
  void book_level_seconds(std::int64_t from, std::int64_t to) {
    if (covered_ != nullptr) book_covered(from, to);
    const std::int64_t seconds = to - from;
    month_.weight_seconds.add_product(level_, static_cast<std::uint64_t>(seconds));
    month_.peak_in_use = std::max(month_.peak_in_use, level_);
    if (level_ < kCountedLevels) {
      if (seconds_by_level_.size() <= level_) {
        seconds_by_level_.resize(level_ + 1, 0);
        month_seconds_by_level_.resize(level_ + 1, 0);
      }
      seconds_by_level_[level_] += seconds;
      month_seconds_by_level_[level_] += seconds;
    } else {
      seconds_by_high_level_[level_] += seconds;
      month_seconds_by_high_level_[level_] += seconds;
    }
  }

  // The level's weight x seconds within the covered stretches of [from, to).
  void book_covered(std::int64_t from, std::int64_t to) {
    const std::int64_t before_from = covered_seconds_before(from);  // first: times never go back
    const std::int64_t seconds = covered_seconds_before(to) - before_from;
    if (seconds > 0) {
      covered_weight_seconds_.add_product(level_, static_cast<std::uint64_t>(seconds));
      month_.covered_weight_seconds.add_product(level_, static_cast<std::uint64_t>(seconds));
    }
  }

  // The calendar month holding `start` (inside the period), from `start` on.
  void open_month(std::int64_t start) {
    month_ = MonthSizing{};
    month_.start = start;
    const std::int64_t next_month = month_number_of_day(start / kSecondsPerDay) + 1;
    month_.end = std::min(first_day_of_month(next_month) * kSecondsPerDay, question_->period_end);
    month_covered_before_ = covered_ != nullptr ? covered_seconds_before(start) : 0;
  }

  // Every second of the month has been booked: its figures, and the next
  // month opened (one that never begins after the period's last).
  void close_month() {
    if (covered_ != nullptr) {
      month_.covered_seconds = covered_seconds_before(month_.end) - month_covered_before_;
    }
    std::vector<LevelSeconds>& own = month_levels_;
    own.clear();
    for (std::uint64_t level = 1; level < month_seconds_by_level_.size(); ++level) {
      if (month_seconds_by_level_[level] > 0) own.push_back({level, month_seconds_by_level_[level]});
      month_seconds_by_level_[level] = 0;
    }
    for (const auto& [level, seconds] : month_seconds_by_high_level_) own.push_back({level, seconds});
    month_seconds_by_high_level_.clear();
    month_.licences_needed = licences_for_share(own, question_->share);
    const std::uint64_t capacity = question_->capacity;
    if (capacity > 0) {
      std::int64_t at_capacity = 0;
      for (const LevelSeconds& level : own) {
        if (level.in_use >= capacity) at_capacity += level.seconds;
      }
      month_.seconds_at_capacity = at_capacity;
      month_.denials_at_capacity = month_denials_at_capacity_;
      month_.denials_below_capacity = month_denials_below_capacity_;
    }
    month_denials_at_capacity_ = month_denials_below_capacity_ = 0;
    months_.push_back(month_);
    const std::int64_t next = month_.end;
    if (next < question_->period_end) {
      open_month(next);
    } else {
      month_ = MonthSizing{};
      month_.start = month_.end = std::numeric_limits<std::int64_t>::max();
    }
  }

  // The covered seconds before `time`; asked for times that never go back.
  // Most steps stay in the stretch (or hole) of the last one and read no
  // list, or pass a few; a longer way starts again from the time's bucket.
  std::int64_t covered_seconds_before(std::int64_t time) {
    if (time == asked_time_) return asked_seconds_;
    if (time >= stretch_.end) {
      const std::vector<TimeStretch>& covered = covered_->stretches;
      const auto passed = [time](const TimeStretch& stretch) { return stretch.end <= time; };
      std::size_t place = next_covered_ + 1;
      const std::size_t stepped_to = std::min(place + kCoveredSteps, covered.size());
      while (place < stepped_to && passed(covered[place])) ++place;
      if (place == stepped_to && place < covered.size() && passed(covered[place])) {
        const auto bucket = static_cast<std::size_t>((time - covered_->period_start) /
                                                     covered_->bucket_seconds);
        place = std::max<std::size_t>(
            place, covered_->first_in_bucket[std::min(bucket, covered_->first_in_bucket.size() - 1)]);
        while (place < covered.size() && passed(covered[place])) ++place;
      }
      load_stretch(place);
    }
    asked_time_ = time;
    asked_seconds_ = stretch_before_ + (time > stretch_.start ? time - stretch_.start : 0);
    return asked_seconds_;
  }

  // The stretch the cursor is at; past the last, one that never begins.
  void load_stretch(std::size_t place) {
    next_covered_ = place;
    constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
    const bool past_the_last = place == covered_->stretches.size();
    stretch_ = past_the_last ? TimeStretch{kNever, kNever} : covered_->stretches[place];
    stretch_before_ = past_the_last ? covered_->seconds : covered_->seconds_before[place];
  }

  void weigh_denials_before(std::int64_t time) {
    const std::uint64_t capacity = question_->capacity;
    for (; next_denial_ < denial_seconds_.size() && denial_seconds_[next_denial_] < time;
         ++next_denial_) {
      const std::int64_t denial = denial_seconds_[next_denial_];
      if (capacity == 0 || denial < question_->period_start || denial >= question_->period_end) {
        continue;
      }
      // Denials are weighed before the seconds of their month are booked.
      const bool at_capacity = level_ >= capacity;
      ++(at_capacity ? denials_at_capacity_ : denials_below_capacity_);
      ++(at_capacity ? month_denials_at_capacity_ : month_denials_below_capacity_);
    }
  }

  SizingFigures sizing_figures() {
    SizingFigures sizing;
    sizing.period_seconds = question_->period_end - question_->period_start;
    sizing.covered_seconds = covered_ != nullptr ? covered_->seconds : 0;
    sizing.covered_weight_seconds = covered_weight_seconds_;
    std::vector<LevelSeconds>& own = sizing.levels;  // each level's own seconds, rising
    for (std::uint64_t level = 1; level < seconds_by_level_.size(); ++level) {
      if (seconds_by_level_[level] > 0) own.push_back({level, seconds_by_level_[level]});
    }
    for (const auto& [level, seconds] : seconds_by_high_level_) own.push_back({level, seconds});
    for (const LevelSeconds& level : own) {
      sizing.weight_seconds.add_product(level.in_use, static_cast<std::uint64_t>(level.seconds));
    }
    sizing.licences_for_use = {licences_for_share(own, 90), licences_for_share(own, 95),
                               licences_for_share(own, 99)};
    sizing.licences_needed = licences_for_share(own, question_->share);
    // At least n: the seconds of every level from n up.
    for (std::size_t i = sizing.levels.size(); i-- > 1;) {
      sizing.levels[i - 1].seconds += sizing.levels[i].seconds;
    }
    const std::uint64_t capacity = question_->capacity;
    if (capacity > 0) {
      // Levels hold the seconds at or above them, so the first level at
      // (above) the capacity holds the seconds at (above) it.
      std::int64_t at_capacity = 0, above_capacity = 0;
      for (const LevelSeconds& level : sizing.levels) {
        if (level.in_use >= capacity && at_capacity == 0) at_capacity = level.seconds;
        if (level.in_use > capacity) {
          above_capacity = level.seconds;
          break;
        }
      }
      sizing.seconds_at_capacity = at_capacity;
      sizing.seconds_above_capacity = above_capacity;
      sizing.denials_at_capacity = denials_at_capacity_;
      sizing.denials_below_capacity = denials_below_capacity_;
    }
    sizing.months = std::move(months_);
    return sizing;
  }

  // Most stretches fall in the hour and day booked last, and are told so
  // without a division.
  void book_level(std::int64_t from, std::int64_t to) {
    book_hours(from, to);
    for (std::int64_t stretch_start = from; stretch_start < to;) {
      if (!day_open_ || stretch_start >= open_day_end_) {
        close_day();
        open_day_ = DailyUsage{};
        open_day_.day = stretch_start / kSecondsPerDay;
        open_day_end_ = (open_day_.day + 1) * kSecondsPerDay;
        day_open_ = true;
      }
      const std::int64_t stretch_end = std::min(to, open_day_end_);
      open_day_.peak_in_use = std::max(open_day_.peak_in_use, level_);
      open_day_.licence_weight_seconds.add_product(
          level_, static_cast<std::uint64_t>(stretch_end - stretch_start));
      stretch_start = stretch_end;
    }
  }

  // The hours [from / 3600, (to - 1) / 3600] reach at least the level. Only
  // the last hour booked can be booked again (stretches come in order): its
  // peak may rise, which splits it off its item.
  void book_hours(std::int64_t from, std::int64_t to) {
    std::vector<HourlyPeak>& hours = figures_.hourly_peak;
    std::int64_t first = from / kSecondsPerHour;
    if (from < booked_hour_end_) {
      HourlyPeak& last = hours.back();
      if (level_ > last.peak_in_use) {
        if (last.hours > 1) {
          --last.hours;
          hours.push_back({first, level_, 1});
        } else {
          last.peak_in_use = level_;
          if (hours.size() > 1) {
            HourlyPeak& before = hours[hours.size() - 2];
            if (before.end_hour() == last.hour && before.peak_in_use == level_) {
              ++before.hours;
              hours.pop_back();
            }
          }
        }
      }
      ++first;
    }
    const std::int64_t end = (to - 1) / kSecondsPerHour + 1;
    if (first >= end) return;
    if (!hours.empty() && hours.back().end_hour() == first && hours.back().peak_in_use == level_) {
      hours.back().hours += end - first;
    } else {
      hours.push_back({first, level_, end - first});
    }
    booked_hour_end_ = end * kSecondsPerHour;
  }

  // Days only come to the sweep when something is in use; days that only
  // hold counted records are slotted in between, in order.
  void close_day() {
    if (!day_open_) return;
    day_open_ = false;
    copy_count_days_before(open_day_.day);
    if (next_count_ < day_counts_.size() && day_counts_[next_count_].day == open_day_.day) {
      const DayCount& counts = day_counts_[next_count_++];
      open_day_.denials = counts.denials;
      open_day_.issued = counts.issued;
      open_day_.queued = counts.queued;
    }
    add_day(open_day_);
  }

  void add_day(const DailyUsage& day) {
    std::vector<DailyUsage>& days = figures_.daily;
    if (!days.empty() && days.back().end_day() == day.day && days.back().same_figures(day)) {
      ++days.back().days;
    } else {
      days.push_back(day);
    }
  }

  void copy_count_days_before(std::int64_t day) {
    for (; next_count_ < day_counts_.size() && day_counts_[next_count_].day < day; ++next_count_) {
      const DayCount& counts = day_counts_[next_count_];
      DailyUsage usage;
      usage.day = counts.day;
      usage.denials = counts.denials;
      usage.issued = counts.issued;
      usage.queued = counts.queued;
      add_day(usage);
    }
  }

  static constexpr std::size_t kFewItems = 16;
  // Covered stretches the cursor passes one by one before it leaps.
  static constexpr std::size_t kCoveredSteps = 8;
  // Levels below this are counted in a list, higher ones (rare: thousands of
  // licences in use at once) in a map.
  static constexpr std::uint64_t kCountedLevels = 1 << 16;

  const std::vector<DayCount>& day_counts_;
  TimelineFigures& figures_;
  bool by_day_and_hour_;
  const std::optional<SizingQuestion>& question_;
  const std::vector<std::int64_t>& denial_seconds_;
  std::size_t next_denial_ = 0;
  // The first covered stretch not yet passed, its bounds and the covered
  // seconds before it; the last time asked and its answer.
  const CoveredTime* covered_ = nullptr;
  std::size_t next_covered_ = 0;
  TimeStretch stretch_;
  std::int64_t stretch_before_ = 0;
  std::int64_t asked_time_ = std::numeric_limits<std::int64_t>::min();
  std::int64_t asked_seconds_ = 0;
  WeightSeconds covered_weight_seconds_;
  std::uint64_t denials_at_capacity_ = 0;
  std::uint64_t denials_below_capacity_ = 0;
  std::vector<std::int64_t> seconds_by_level_;
  std::map<std::uint64_t, std::int64_t> seconds_by_high_level_;
  // The month being booked and the months done; the open month's own
  // seconds per level (as long as seconds_by_level_), its denials, and the
  // covered seconds before it.
  MonthSizing month_;
  std::vector<MonthSizing> months_;
  std::vector<std::int64_t> month_seconds_by_level_;
  std::vector<LevelSeconds> month_levels_;  // room for each month's own levels
  std::map<std::uint64_t, std::int64_t> month_seconds_by_high_level_;
  std::uint64_t month_denials_at_capacity_ = 0;
  std::uint64_t month_denials_below_capacity_ = 0;
  std::int64_t month_covered_before_ = 0;
  MinHeap<ActiveEnd> active_ends_;  // the uses in progress at now_
  std::int64_t now_ = 0;
  std::uint64_t level_ = 0;
  std::int64_t booked_hour_end_ = 0;  // the end of the last hour in hourly_peak
  bool day_open_ = false;
  DailyUsage open_day_;
  std::int64_t open_day_end_ = 0;
  std::size_t next_count_ = 0;
};

}  // namespace kdk
