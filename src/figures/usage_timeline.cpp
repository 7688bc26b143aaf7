#include "figures/usage_timeline.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <utility>

#include "figures/stamp_time.h"

namespace kdk {

namespace {

constexpr std::int64_t kEndLimit = std::int64_t{1} << 62;

// What fits a packed use: a duration under 2^26 seconds (776 days), an end
// less than 2^30 seconds (34 years) from its block's base end either way, a
// weight of 1..128. No log reaches that far, so only long or heavy uses take
// the wide form.
constexpr std::int64_t kPackedDurationLimit = std::int64_t{1} << 26;
constexpr std::int64_t kPackedEndReach = std::int64_t{1} << 30;
constexpr std::uint32_t kPackedWeightLimit = 128;

// Blocks grow by an eighth of the last one, so a timeline's unused tail stays
// near an eighth of what it holds, even with a thousand small timelines.
constexpr std::uint32_t kFirstBlockUses = 64;
constexpr std::uint32_t kLargestBlockUses = 65536;

void count_one(std::uint32_t& count) {
  if (count != std::numeric_limits<std::uint32_t>::max()) ++count;
}

std::uint32_t saturating_sum(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t sum = a + b;
  return sum < a ? std::numeric_limits<std::uint32_t>::max() : sum;
}

// One use as the sweep reads it, whatever its stored form.
struct Use {
  std::int64_t start;
  std::int64_t end;
  std::uint64_t weight;
};

}  // namespace

void WeightSeconds::add(std::uint64_t amount) {
  low += amount;
  if (low < amount) ++high;
}

void WeightSeconds::add_product(std::uint64_t weight, std::uint64_t seconds) {
  if ((weight | seconds) >> 32 == 0) {
    add(weight * seconds);
    return;
  }
  constexpr std::uint64_t kLowHalf = 0xffffffffu;
  const std::uint64_t low_low = (weight & kLowHalf) * (seconds & kLowHalf);
  const std::uint64_t high_low = (weight >> 32) * (seconds & kLowHalf);
  const std::uint64_t low_high = (weight & kLowHalf) * (seconds >> 32);
  const std::uint64_t high_high = (weight >> 32) * (seconds >> 32);
  // At most 2 * (2^32 - 1) + (2^32 - 1)^2 = 2^64 - 1: nothing carries out.
  const std::uint64_t middle = (low_low >> 32) + (high_low & kLowHalf) + low_high;
  add((middle << 32) | (low_low & kLowHalf));
  high += high_high + (high_low >> 32) + (middle >> 32);
}

WeightSeconds& WeightSeconds::operator+=(const WeightSeconds& other) {
  add(other.low);
  high += other.high;
  return *this;
}

double WeightSeconds::hours() const {
  // Below 2^64 the high part adds an exact 0: the same double, with no call.
  if (high == 0) return static_cast<double>(low) / 3600.0;
  return (std::ldexp(static_cast<double>(high), 64) + static_cast<double>(low)) / 3600.0;
}

double SizingFigures::average_in_use() const {
  if (period_seconds <= 0) return 0.0;
  return (std::ldexp(static_cast<double>(weight_seconds.high), 64) +
          static_cast<double>(weight_seconds.low)) /
         static_cast<double>(period_seconds);
}

std::uint64_t licences_for_share(const std::vector<LevelSeconds>& seconds_at_level,
                                 std::uint32_t percent) {
  // 128 bits hold any level x seconds sum times 100 (levels < 2^64, a
  // period's seconds < 2^39, at most 2^25 distinct levels are far beyond
  // need: the products stay below 2^128 / 100 for every log that exists).
  __extension__ using Wide = unsigned __int128;
  Wide total = 0;
  Wide seconds_left = 0;
  for (const LevelSeconds& level : seconds_at_level) {
    total += Wide{level.in_use} * static_cast<std::uint64_t>(level.seconds);
    seconds_left += static_cast<std::uint64_t>(level.seconds);
  }
  if (total == 0) return 0;
  const Wide wanted = total * percent;  // 100 x the share of the use
  // Between two levels min(level, N) x seconds grows by the seconds at the
  // higher levels for each licence more: f(N) = below + N x seconds_left.
  Wide below = 0;
  for (const LevelSeconds& level : seconds_at_level) {
    const Wide reach = 100 * (below + Wide{level.in_use} * seconds_left);
    if (reach >= wanted) {
      const Wide per_licence = 100 * seconds_left;
      const Wide missing = wanted - 100 * below;
      return static_cast<std::uint64_t>((missing + per_licence - 1) / per_licence);
    }
    below += Wide{level.in_use} * static_cast<std::uint64_t>(level.seconds);
    seconds_left -= static_cast<std::uint64_t>(level.seconds);
  }
  return seconds_at_level.back().in_use;
}

struct UsageTimeline::PackedUse {
  // Duration in bits 0..25, the end's offset from the block's base end plus
  // 2^30 in 26..56, weight - 1 in 57..63.
  std::uint64_t bits;

  static PackedUse of(std::int64_t end_offset, std::int64_t duration, std::uint32_t weight) {
    return {static_cast<std::uint64_t>(duration) |
            static_cast<std::uint64_t>(end_offset + kPackedEndReach) << 26 |
            std::uint64_t{weight - 1} << 57};
  }
  std::int64_t duration() const { return static_cast<std::int64_t>(bits & 0x3ffffffu); }
  std::int64_t end_offset() const {
    return static_cast<std::int64_t>(bits >> 26 & 0x7fffffffu) - kPackedEndReach;
  }
  std::int64_t start_offset() const { return end_offset() - duration(); }
  std::uint32_t weight() const { return static_cast<std::uint32_t>(bits >> 57) + 1; }
};

struct UsageTimeline::WideUse {
  std::int64_t start;
  std::uint32_t duration;
  std::uint32_t weight;
};

namespace {

// A min-heap on each entry's `time`, four children to a node: half the depth
// of a binary heap, and the four share a cache line or two. With a hundred
// thousand uses in progress this makes the whole sweep about 40% faster.
template <typename Entry>
class MinHeap {
 public:
  bool empty() const { return entries_.empty(); }
  // The least time held. Not on an empty heap.
  std::int64_t least_time() const { return entries_.front().time; }

  // Removes and returns an entry with the least time. Not on an empty heap.
  Entry pop() {
    const Entry least = entries_.front();
    const Entry last = entries_.back();
    entries_.pop_back();
    if (!entries_.empty()) sift_down_from_top(last);
    return least;
  }

  void push(const Entry& entry) {
    std::size_t hole = entries_.size();
    entries_.push_back(entry);
    while (hole > 0) {
      const std::size_t parent = (hole - 1) / 4;
      if (entries_[parent].time <= entry.time) break;
      entries_[hole] = entries_[parent];
      hole = parent;
    }
    entries_[hole] = entry;
  }

 private:
  void sift_down_from_top(const Entry& entry) {
    const std::size_t count = entries_.size();
    std::size_t hole = 0;
    for (;;) {
      const std::size_t first_child = hole * 4 + 1;
      if (first_child >= count) break;
      const std::size_t last_child = std::min(first_child + 4, count);
      std::size_t least = first_child;
      for (std::size_t child = first_child + 1; child < last_child; ++child) {
        if (entries_[child].time < entries_[least].time) least = child;
      }
      if (entry.time <= entries_[least].time) break;
      entries_[hole] = entries_[least];
      hole = least;
    }
    entries_[hole] = entry;
  }

  std::vector<Entry> entries_;
};

}  // namespace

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
    // Room for a key used now and then: most keys are, and a list grown item
    // by item is allocated several times over.
    if (by_day_and_hour_) {
      figures_.daily.reserve(day_counts_.size() + kFewItems);
      figures_.hourly_peak.reserve(kFewItems);
    }
  }

  // Uses must come in order of start; end > start, weight > 0.
  void start_use(const Use& use) {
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
      weigh_denials_before(std::numeric_limits<std::int64_t>::max());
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
  // denials stamped in it.
  void book_sizing(std::int64_t from, std::int64_t to) {
    weigh_denials_before(to);
    if (level_ == 0) return;
    const std::int64_t start = std::max(from, question_->period_start);
    const std::int64_t end = std::min(to, question_->period_end);
    if (start >= end) return;
    if (level_ < kCountedLevels) {
      if (seconds_by_level_.size() <= level_) seconds_by_level_.resize(level_ + 1, 0);
      seconds_by_level_[level_] += end - start;
    } else {
      seconds_by_high_level_[level_] += end - start;
    }
  }

  void weigh_denials_before(std::int64_t time) {
    const std::uint64_t capacity = question_->capacity;
    for (; next_denial_ < denial_seconds_.size() && denial_seconds_[next_denial_] < time;
         ++next_denial_) {
      if (capacity == 0) continue;
      ++(level_ >= capacity ? denials_at_capacity_ : denials_below_capacity_);
    }
  }

  SizingFigures sizing_figures() const {
    SizingFigures sizing;
    sizing.period_seconds = question_->period_end - question_->period_start;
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
    // At least n: the seconds of every level from n up.
    for (std::size_t i = sizing.levels.size(); i-- > 1;) {
      sizing.levels[i - 1].seconds += sizing.levels[i].seconds;
    }
    const std::uint64_t capacity = question_->capacity;
    if (capacity > 0) {
      std::int64_t at_capacity = 0;
      for (const LevelSeconds& level : sizing.levels) {
        if (level.in_use >= capacity) {
          at_capacity = level.seconds;
          break;
        }
      }
      sizing.seconds_at_capacity = at_capacity;
      sizing.denials_at_capacity = denials_at_capacity_;
      sizing.denials_below_capacity = denials_below_capacity_;
    }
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
  // Levels below this are counted in a list, higher ones (rare: thousands of
  // licences in use at once) in a map.
  static constexpr std::uint64_t kCountedLevels = 1 << 16;

  const std::vector<DayCount>& day_counts_;
  TimelineFigures& figures_;
  bool by_day_and_hour_;
  const std::optional<SizingQuestion>& question_;
  const std::vector<std::int64_t>& denial_seconds_;
  std::size_t next_denial_ = 0;
  std::uint64_t denials_at_capacity_ = 0;
  std::uint64_t denials_below_capacity_ = 0;
  std::vector<std::int64_t> seconds_by_level_;
  std::map<std::uint64_t, std::int64_t> seconds_by_high_level_;
  MinHeap<ActiveEnd> active_ends_;  // the uses in progress at now_
  std::int64_t now_ = 0;
  std::uint64_t level_ = 0;
  std::int64_t booked_hour_end_ = 0;  // the end of the last hour in hourly_peak
  bool day_open_ = false;
  DailyUsage open_day_;
  std::int64_t open_day_end_ = 0;
  std::size_t next_count_ = 0;
};

UsageTimeline::UsageTimeline() = default;
UsageTimeline::~UsageTimeline() = default;
UsageTimeline::UsageTimeline(UsageTimeline&&) noexcept = default;
UsageTimeline& UsageTimeline::operator=(UsageTimeline&&) noexcept = default;

void UsageTimeline::add_interval(std::int64_t end_second, std::int64_t duration_seconds,
                                 std::uint32_t weight) {
  static_assert(sizeof(PackedUse) == 8 && sizeof(WideUse) == 16);
  if (duration_seconds <= 0 || weight == 0 || end_second <= 0 || end_second >= kEndLimit) return;
  const std::int64_t duration = std::min({duration_seconds, kMaxUseSeconds, end_second});
  licence_weight_seconds_.add(std::uint64_t{weight} * static_cast<std::uint64_t>(duration));
  if (!store_packed(end_second, duration, weight)) {
    UseBlock<WideUse>& block = block_with_room(wide_blocks_, end_second);
    block.uses[block.size++] =
        WideUse{end_second - duration, static_cast<std::uint32_t>(duration), weight};
  }
  ++interval_count_;
}

bool UsageTimeline::store_packed(std::int64_t end_second, std::int64_t duration,
                                 std::uint32_t weight) {
  if (weight > kPackedWeightLimit || duration >= kPackedDurationLimit) return false;
  UseBlock<PackedUse>& block = block_with_room(packed_blocks_, end_second);
  const std::int64_t end_offset = end_second - block.base_end;
  if (end_offset < -kPackedEndReach || end_offset >= kPackedEndReach) return false;
  block.uses[block.size++] = PackedUse::of(end_offset, duration, weight);
  return true;
}

template <typename StoredUse>
UsageTimeline::UseBlock<StoredUse>& UsageTimeline::block_with_room(
    std::vector<UseBlock<StoredUse>>& blocks, std::int64_t end_second) {
  if (blocks.empty() || blocks.back().size == blocks.back().capacity) {
    const std::uint32_t last_capacity = blocks.empty() ? 0 : blocks.back().capacity;
    const std::uint32_t capacity =
        std::clamp(last_capacity + last_capacity / 8, kFirstBlockUses, kLargestBlockUses);
    blocks.push_back(
        {std::make_unique_for_overwrite<StoredUse[]>(capacity), 0, capacity, end_second});
  }
  return blocks.back();
}

std::uint64_t UsageTimeline::stored_bytes() const {
  std::uint64_t bytes = 0;
  for (const auto& block : packed_blocks_) bytes += sizeof(PackedUse) * block.capacity;
  for (const auto& block : wide_blocks_) bytes += sizeof(WideUse) * block.capacity;
  return bytes;
}

void UsageTimeline::prefetch_lists() const {
  __builtin_prefetch(packed_blocks_.data());
  __builtin_prefetch(wide_blocks_.data());
  __builtin_prefetch(day_counts_.data());
}

void UsageTimeline::prefetch_uses() const {
  for (const UseBlock<PackedUse>& block : packed_blocks_) __builtin_prefetch(block.uses.get());
  for (const UseBlock<WideUse>& block : wide_blocks_) __builtin_prefetch(block.uses.get());
}

void UsageTimeline::count_denial(std::int64_t day) { count(day, &DayCount::denials); }
void UsageTimeline::count_denial_at(std::int64_t second) {
  count(second / kSecondsPerDay, &DayCount::denials);
  keep_denial(second);
}

void UsageTimeline::keep_denial(std::int64_t second) {
  if (!denial_base_) denial_base_ = second;
  const std::int64_t offset = second - *denial_base_;
  if (offset >= std::numeric_limits<std::int32_t>::min() &&
      offset <= std::numeric_limits<std::int32_t>::max()) {
    denial_offsets_.push_back(static_cast<std::int32_t>(offset));
  } else {
    far_denials_.push_back(second);
  }
}

void UsageTimeline::append_denial_seconds(std::vector<std::int64_t>& seconds) const {
  for (const std::int32_t offset : denial_offsets_) seconds.push_back(*denial_base_ + offset);
  seconds.insert(seconds.end(), far_denials_.begin(), far_denials_.end());
}
void UsageTimeline::count_issue(std::int64_t day) { count(day, &DayCount::issued); }
void UsageTimeline::count_queue(std::int64_t day) { count(day, &DayCount::queued); }
void UsageTimeline::note_day(std::int64_t day) { count(day, nullptr); }

void UsageTimeline::count(std::int64_t day_number, std::uint32_t DayCount::*kind) {
  if (day_number < std::numeric_limits<std::int32_t>::min() ||
      day_number > std::numeric_limits<std::int32_t>::max()) {
    return;
  }
  const auto day = static_cast<std::int32_t>(day_number);
  // A log runs forward in time: nearly every record lands on the last day
  // or a new one, the rest mostly on a day just before.
  if (day_counts_.empty() || day_counts_.back().day < day) {
    day_counts_.push_back({day, 0, 0, 0});
    if (kind != nullptr) count_one(day_counts_.back().*kind);
    return;
  }
  constexpr std::size_t kRecentDays = 4;
  const auto oldest_recent =
      day_counts_.size() > kRecentDays ? day_counts_.end() - kRecentDays : day_counts_.begin();
  auto known = day_counts_.end() - 1;
  while (known != oldest_recent && known->day > day) --known;
  if (known->day > day) {
    known = std::lower_bound(
        day_counts_.begin(), known, day,
        [](const DayCount& counts, std::int32_t wanted) { return counts.day < wanted; });
  }
  if (known->day == day) {
    if (kind != nullptr) count_one((*known).*kind);
    return;
  }
  if (late_day_counts_.empty() || late_day_counts_.back().day != day) {
    late_day_counts_.push_back({day, 0, 0, 0});
  }
  if (kind != nullptr) count_one(late_day_counts_.back().*kind);
  // Folding costs the whole table, so it waits until the late list is a
  // fair share of it: each count then pays a bounded share.
  constexpr std::size_t kFewLateDays = 64;
  if (late_day_counts_.size() >= std::max(kFewLateDays, day_counts_.size() / 8)) {
    fold_late_day_counts();
  }
}

void UsageTimeline::fold_late_day_counts() {
  if (late_day_counts_.empty()) return;
  const auto earlier_day = [](const DayCount& a, const DayCount& b) { return a.day < b.day; };
  // A few are slotted in where they stand, without a new list.
  constexpr std::size_t kSlottedIn = 8;
  if (late_day_counts_.size() <= kSlottedIn) {
    for (const DayCount& late : late_day_counts_) {
      const auto place =
          std::lower_bound(day_counts_.begin(), day_counts_.end(), late, earlier_day);
      if (place != day_counts_.end() && place->day == late.day) {
        place->denials = saturating_sum(place->denials, late.denials);
        place->issued = saturating_sum(place->issued, late.issued);
        place->queued = saturating_sum(place->queued, late.queued);
      } else {
        day_counts_.insert(place, late);
      }
    }
    late_day_counts_.clear();
    return;
  }
  std::sort(late_day_counts_.begin(), late_day_counts_.end(), earlier_day);
  std::vector<DayCount> folded;
  folded.reserve(day_counts_.size() + late_day_counts_.size());
  std::merge(day_counts_.begin(), day_counts_.end(), late_day_counts_.begin(),
             late_day_counts_.end(), std::back_inserter(folded), earlier_day);
  // Equal days now sit side by side; sum them into one.
  std::size_t kept = 0;
  for (std::size_t index = 1; index < folded.size(); ++index) {
    DayCount& last = folded[kept];
    const DayCount& next = folded[index];
    if (next.day == last.day) {
      last.denials = saturating_sum(last.denials, next.denials);
      last.issued = saturating_sum(last.issued, next.issued);
      last.queued = saturating_sum(last.queued, next.queued);
    } else {
      folded[++kept] = next;
    }
  }
  folded.resize(kept + 1);
  day_counts_ = std::move(folded);
  late_day_counts_.clear();
}

void UsageTimeline::merge(UsageTimeline&& later) {
  if (&later == this) return;
  for (auto& block : later.packed_blocks_) packed_blocks_.push_back(std::move(block));
  for (auto& block : later.wide_blocks_) wide_blocks_.push_back(std::move(block));
  later.packed_blocks_.clear();
  later.wide_blocks_.clear();
  interval_count_ += std::exchange(later.interval_count_, 0);
  licence_weight_seconds_ += std::exchange(later.licence_weight_seconds_, WeightSeconds{});
  // The later counts go in as late days: one fold sums them with ours.
  later.fold_late_day_counts();
  late_day_counts_.insert(late_day_counts_.end(), later.day_counts_.begin(),
                          later.day_counts_.end());
  later.day_counts_ = std::vector<DayCount>();
  fold_late_day_counts();
  std::vector<std::int64_t> later_denials;
  later.append_denial_seconds(later_denials);
  for (const std::int64_t second : later_denials) keep_denial(second);
  later.denial_base_.reset();
  later.denial_offsets_ = std::vector<std::int32_t>();
  later.far_denials_ = std::vector<std::int64_t>();
}

TimelineFigures UsageTimeline::figures(Detail detail,
                                       const std::optional<SizingQuestion>& question) {
  return figures_together({this}, detail, question);
}

TimelineFigures UsageTimeline::figures_together(const std::vector<UsageTimeline*>& timelines,
                                                Detail detail,
                                                const std::optional<SizingQuestion>& question) {
  TimelineFigures figures;
  // One timeline's day counts are used where they are; several are put
  // together in a list of their own. The denials' seconds are listed in
  // order for the one call.
  std::vector<DayCount> joined_day_counts;
  std::vector<std::int64_t> denial_seconds;
  for (UsageTimeline* timeline : timelines) {
    timeline->fold_late_day_counts();
    figures.licence_weight_seconds += timeline->licence_weight_seconds_;
  }
  if (question && question->capacity > 0) {
    for (UsageTimeline* timeline : timelines) timeline->append_denial_seconds(denial_seconds);
    std::sort(denial_seconds.begin(), denial_seconds.end());
  }
  if (timelines.size() > 1) {
    UsageTimeline joined;
    for (UsageTimeline* timeline : timelines) {
      joined.late_day_counts_.insert(joined.late_day_counts_.end(),
                                     timeline->day_counts_.begin(), timeline->day_counts_.end());
    }
    joined.fold_late_day_counts();
    joined_day_counts = std::move(joined.day_counts_);
  }
  const std::vector<DayCount>& day_counts =
      timelines.size() == 1 ? timelines[0]->day_counts_ : joined_day_counts;

  // Each block is sorted by start in place; a heap of one cursor per block
  // then hands the uses to the sweep in order of start without a second
  // copy of them.
  struct BlockView {
    UseBlock<PackedUse>* packed;  // null: a wide block
    UseBlock<WideUse>* wide;
  };
  std::vector<BlockView> blocks;
  blocks.reserve(timelines.size() == 1 ? timelines[0]->packed_blocks_.size() +
                                             timelines[0]->wide_blocks_.size()
                                       : 0);
  for (UsageTimeline* timeline : timelines) {
    for (UseBlock<PackedUse>& block : timeline->packed_blocks_) {
      std::sort(block.uses.get(), block.uses.get() + block.size,
                [](const PackedUse& a, const PackedUse& b) {
                  return a.start_offset() < b.start_offset();
                });
      if (block.size > 0) blocks.push_back({&block, nullptr});
    }
    for (UseBlock<WideUse>& block : timeline->wide_blocks_) {
      std::sort(block.uses.get(), block.uses.get() + block.size,
                [](const WideUse& a, const WideUse& b) { return a.start < b.start; });
      if (block.size > 0) blocks.push_back({nullptr, &block});
    }
  }
  struct BlockCursor {
    std::int64_t time;  // the start of the use at `position`
    std::uint32_t block;
    std::uint32_t position;
  };
  const auto use_at = [&](const BlockCursor& cursor) -> Use {
    const BlockView& view = blocks[cursor.block];
    if (view.packed != nullptr) {
      const PackedUse& use = view.packed->uses[cursor.position];
      return {cursor.time, view.packed->base_end + use.end_offset(), use.weight()};
    }
    const WideUse& use = view.wide->uses[cursor.position];
    return {use.start, use.start + use.duration, use.weight};
  };
  const auto start_at = [&](std::uint32_t block, std::uint32_t position) -> std::int64_t {
    const BlockView& view = blocks[block];
    if (view.packed != nullptr) {
      return view.packed->base_end + view.packed->uses[position].start_offset();
    }
    return view.wide->uses[position].start;
  };
  const auto block_size = [&](std::uint32_t block) {
    const BlockView& view = blocks[block];
    return view.packed != nullptr ? view.packed->size : view.wide->size;
  };

  Sweep sweep(day_counts, figures, detail == Detail::kAll, question, denial_seconds);
  if (blocks.size() == 1) {  // most keys: the block's own order is the order
    for (std::uint32_t position = 0; position < block_size(0); ++position) {
      sweep.start_use(use_at({start_at(0, position), 0, position}));
    }
    sweep.finish();
    return figures;
  }
  MinHeap<BlockCursor> cursors;
  for (std::uint32_t block = 0; block < blocks.size(); ++block) {
    cursors.push({start_at(block, 0), block, 0});
  }
  while (!cursors.empty()) {
    BlockCursor cursor = cursors.pop();
    sweep.start_use(use_at(cursor));
    if (++cursor.position < block_size(cursor.block)) {
      cursor.time = start_at(cursor.block, cursor.position);
      cursors.push(cursor);
    }
  }
  sweep.finish();
  return figures;
}

}  // namespace kdk
