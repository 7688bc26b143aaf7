#include "figures/usage_timeline.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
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
  return (std::ldexp(static_cast<double>(high), 64) + static_cast<double>(low)) / 3600.0;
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
  // Without `by_day_and_hour` only the peak is worked out.
  Sweep(const std::vector<DayCount>& day_counts, TimelineFigures& figures, bool by_day_and_hour)
      : day_counts_(day_counts), figures_(figures), by_day_and_hour_(by_day_and_hour) {}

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
    now_ = time;
  }

  // Most stretches fall in the hour and day booked last, and are told so
  // without a division.
  void book_level(std::int64_t from, std::int64_t to) {
    std::vector<HourlyPeak>& hours = figures_.hourly_peak;
    for (std::int64_t hour = from < booked_hour_end_ ? hours.back().hour : from / kSecondsPerHour;;
         ++hour) {
      if (hours.empty() || hours.back().hour != hour) {
        hours.push_back({hour, level_});
      } else {
        hours.back().peak_in_use = std::max(hours.back().peak_in_use, level_);
      }
      booked_hour_end_ = (hour + 1) * kSecondsPerHour;
      if (booked_hour_end_ >= to) break;
    }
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
    figures_.daily.push_back(open_day_);
  }

  void copy_count_days_before(std::int64_t day) {
    for (; next_count_ < day_counts_.size() && day_counts_[next_count_].day < day; ++next_count_) {
      const DayCount& counts = day_counts_[next_count_];
      DailyUsage usage;
      usage.day = counts.day;
      usage.denials = counts.denials;
      usage.issued = counts.issued;
      usage.queued = counts.queued;
      figures_.daily.push_back(usage);
    }
  }

  const std::vector<DayCount>& day_counts_;
  TimelineFigures& figures_;
  bool by_day_and_hour_;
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

void UsageTimeline::count_denial(std::int64_t day) { count(day, &DayCount::denials); }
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
}

TimelineFigures UsageTimeline::figures(Detail detail) {
  fold_late_day_counts();
  TimelineFigures figures;
  figures.licence_weight_seconds = licence_weight_seconds_;

  // Each block is sorted by start in place; a heap of one cursor per block
  // then hands the uses to the sweep in order of start without a second
  // copy of them. Packed blocks come first in the cursors' numbering.
  struct BlockCursor {
    std::int64_t time;  // the start of the use at `position`
    std::uint32_t block;
    std::uint32_t position;
  };
  const std::size_t packed_count = packed_blocks_.size();
  const auto use_at = [&](const BlockCursor& cursor) -> Use {
    if (cursor.block < packed_count) {
      const UseBlock<PackedUse>& block = packed_blocks_[cursor.block];
      const PackedUse& use = block.uses[cursor.position];
      return {cursor.time, block.base_end + use.end_offset(), use.weight()};
    }
    const WideUse& use = wide_blocks_[cursor.block - packed_count].uses[cursor.position];
    return {use.start, use.start + use.duration, use.weight};
  };
  const auto start_at = [&](std::uint32_t block, std::uint32_t position) -> std::int64_t {
    if (block < packed_count) {
      return packed_blocks_[block].base_end + packed_blocks_[block].uses[position].start_offset();
    }
    return wide_blocks_[block - packed_count].uses[position].start;
  };
  const auto block_size = [&](std::uint32_t block) {
    return block < packed_count ? packed_blocks_[block].size
                                : wide_blocks_[block - packed_count].size;
  };

  MinHeap<BlockCursor> cursors;
  for (UseBlock<PackedUse>& block : packed_blocks_) {
    std::sort(
        block.uses.get(), block.uses.get() + block.size,
        [](const PackedUse& a, const PackedUse& b) { return a.start_offset() < b.start_offset(); });
  }
  for (UseBlock<WideUse>& block : wide_blocks_) {
    std::sort(block.uses.get(), block.uses.get() + block.size,
              [](const WideUse& a, const WideUse& b) { return a.start < b.start; });
  }
  for (std::uint32_t block = 0; block < packed_count + wide_blocks_.size(); ++block) {
    if (block_size(block) > 0) cursors.push({start_at(block, 0), block, 0});
  }

  Sweep sweep(day_counts_, figures, detail == Detail::kAll);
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
