/*
 * Use intervals and per-day record counts are gathered cheaply as they arrive and put in order
 * only when figures are asked for. Intervals are appended unsorted to blocks, in a packed form if
 * they fit and a wide one otherwise. Day counts go to a sorted table, with out-of-order new days
 * parked in a late list. Asking for figures folds that list in, sorts each block where it lies and
 * passes the uses by rising start to a sweep, which fills in the result. Asking therefore changes
 * the stored order but not the content, and feeding may go on afterwards.
 */
#include "figures/usage_timeline.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <utility>

#include "figures/stamp_time.h"
#include "figures/timeline_sweep.h"

namespace kdk {

namespace {

// Ends stay below 2^62 and above 0, so the difference of two ends, as taken for a block offset,
// cannot overflow 64 signed bits.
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

// Stops at the maximum instead of wrapping to 0, so a huge count never reads as a small one.
void count_one(std::uint32_t& count) {
  if (count != std::numeric_limits<std::uint32_t>::max()) ++count;
}

// Unsigned addition wraps on overflow, and a wrapped sum is always less than either operand:
// 4294967295 + 2 gives 1, which is below a, so the maximum is returned. Since the result sticks
// there, the order in which counts are summed makes no difference.
std::uint32_t saturating_sum(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t sum = a + b;
  return sum < a ? std::numeric_limits<std::uint32_t>::max() : sum;
}

}  // namespace

struct UsageTimeline::PackedUse {
  // Duration in bits 0..25, the end's offset from the block's base end plus
  // 2^30 in 26..56, weight - 1 in 57..63.
  std::uint64_t bits;

  // Nothing is masked here, so a value out of range would spill into the neighbouring field;
  // store_packed checks all three limits first. The offset is shifted up by 2^30 to be
  // non-negative: an offset of 0 is stored as 2^30, and -2^30 as 0. Weight 128 is stored as 127,
  // the most that seven bits hold. For offset 0, duration 60 and weight 1 the word is 2^56 + 60.
  static PackedUse of(std::int64_t end_offset, std::int64_t duration, std::uint32_t weight) {
    return {static_cast<std::uint64_t>(duration) |
            static_cast<std::uint64_t>(end_offset + kPackedEndReach) << 26 |
            std::uint64_t{weight - 1} << 57};
  }
  std::int64_t duration() const { return static_cast<std::int64_t>(bits & 0x3ffffffu); }
  std::int64_t end_offset() const {
    return static_cast<std::int64_t>(bits >> 26 & 0x7fffffffu) - kPackedEndReach;
  }
  // Relative to the block's base end, as the end offset is, so starts compare directly only
  // between uses of one block.
  std::int64_t start_offset() const { return end_offset() - duration(); }
  std::uint32_t weight() const { return static_cast<std::uint32_t>(bits >> 57) + 1; }
};

// Holds the start rather than the end, without a block base. 32 bits are enough for the duration
// because add_interval cuts it to kMaxUseSeconds, 315360000, before storing it.
struct UsageTimeline::WideUse {
  std::int64_t start;
  std::uint32_t duration;
  std::uint32_t weight;
};

// These are defaulted here, below the two structs, because the header only declares them and a
// unique_ptr to an array needs the complete element type to delete it.
UsageTimeline::UsageTimeline() = default;
UsageTimeline::~UsageTimeline() = default;
UsageTimeline::UsageTimeline(UsageTimeline&&) noexcept = default;
UsageTimeline& UsageTimeline::operator=(UsageTimeline&&) noexcept = default;

void UsageTimeline::add_interval(std::int64_t end_second, std::int64_t duration_seconds,
                                 std::uint32_t weight) {
  // The check sits in a member function because both types are private to the class. The memory
  // use promised in the header rests on these sizes.
  static_assert(sizeof(PackedUse) == 8 && sizeof(WideUse) == 16);
  if (duration_seconds <= 0 || weight == 0 || end_second <= 0 || end_second >= kEndLimit) return;
  // Cutting to end_second keeps the start from going below 0: an end of 100 with a duration of 500
  // becomes 100 seconds, from 0 to 100.
  const std::int64_t duration = std::min({duration_seconds, kMaxUseSeconds, end_second});
  // The product fits 64 bits, as a weight is below 2^32 and a cut duration below 2^29. It uses the
  // cut duration, so the total agrees with the intervals that are stored.
  licence_weight_seconds_.add(std::uint64_t{weight} * static_cast<std::uint64_t>(duration));
  if (!store_packed(end_second, duration, weight)) {
    UseBlock<WideUse>& block = block_with_room(wide_blocks_, end_second);
    block.uses[block.size++] =
        WideUse{end_second - duration, static_cast<std::uint32_t>(duration), weight};
  }
  ++interval_count_;
}

// Returns false with nothing stored when the use does not fit, and the caller then stores it wide.
// Weight and duration are tested before a block is asked for, so a use that fails on them
// allocates no packed block.
bool UsageTimeline::store_packed(std::int64_t end_second, std::int64_t duration,
                                 std::uint32_t weight) {
  if (weight > kPackedWeightLimit || duration >= kPackedDurationLimit) return false;
  UseBlock<PackedUse>& block = block_with_room(packed_blocks_, end_second);
  const std::int64_t end_offset = end_second - block.base_end;
  // This can fail only in a block that already holds a use: a fresh block takes this very end as
  // its base, giving offset 0. A refusal therefore never leaves an empty block behind.
  if (end_offset < -kPackedEndReach || end_offset >= kPackedEndReach) return false;
  block.uses[block.size++] = PackedUse::of(end_offset, duration, weight);
  return true;
}

// Only the last block is ever filled. When there is none or it is full, a new one is added whose
// base is the end of the use about to be stored, so the caller must store that use in it. The
// returned reference is good until the next block is added to the list.
template <typename StoredUse>
UsageTimeline::UseBlock<StoredUse>& UsageTimeline::block_with_room(
    std::vector<UseBlock<StoredUse>>& blocks, std::int64_t end_second) {
  if (blocks.empty() || blocks.back().size == blocks.back().capacity) {
    const std::uint32_t last_capacity = blocks.empty() ? 0 : blocks.back().capacity;
    // Capacities run 64, 72, 81, 91 and so on: an empty list gives 0, raised to 64, and 64 + 64 /
    // 8 is 72. Once 65536 is reached, further blocks keep that size.
    const std::uint32_t capacity =
        std::clamp(last_capacity + last_capacity / 8, kFirstBlockUses, kLargestBlockUses);
    // The array is left uninitialised, so only places below `size` may be read.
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

// Prefetches are hints that do not fault, so the null pointer an empty list may give needs no
// test.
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
// Counts the denial under its day and also keeps its second, which count_denial has no way to do;
// only denials that come through here can be set against a capacity.
void UsageTimeline::count_denial_at(std::int64_t second) {
  count(second / kSecondsPerDay, &DayCount::denials);
  keep_denial(second);
}

// The first denial becomes the base and is itself kept as offset 0. The base must not change while
// offsets are held, since each of them is read back relative to it.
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

// `kind` picks the counter to raise. A day later than the last is appended, a known day is raised
// in place, and an earlier unknown day goes to the late list, so day_counts_ stays sorted with one
// entry a day.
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
  // The size test keeps the iterator from stepping before the start of a short table.
  const auto oldest_recent =
      day_counts_.size() > kRecentDays ? day_counts_.end() - kRecentDays : day_counts_.begin();
  auto known = day_counts_.end() - 1;
  while (known != oldest_recent && known->day > day) --known;
  // The few recent days were all later, so the rest is searched by halves. The result can always
  // be dereferenced, as at worst it is `known` itself. With days 10 to 20 but no 15, asking for 15
  // walks back to 17, then the search yields 16; that is not a match, so 15 is a late day.
  if (known->day > day) {
    known = std::lower_bound(
        day_counts_.begin(), known, day,
        [](const DayCount& counts, std::int32_t wanted) { return counts.day < wanted; });
  }
  if (known->day == day) {
    if (kind != nullptr) count_one((*known).*kind);
    return;
  }
  // Only the last late entry is compared, so a run of records for one day shares an entry while
  // days 5, 5, 7, 5 make three. The fold sums the repeats.
  if (late_day_counts_.empty() || late_day_counts_.back().day != day) {
    late_day_counts_.push_back({day, 0, 0, 0});
  }
  if (kind != nullptr) count_one(late_day_counts_.back().*kind);
  // Folding costs the whole table, so it waits until the late list is a
  // fair share of it: each count then pays a bounded share.
  constexpr std::size_t kFewLateDays = 64;
  // Up to 519 known days the limit is 64 late entries; with 8000 known days it is 1000.
  if (late_day_counts_.size() >= std::max(kFewLateDays, day_counts_.size() / 8)) {
    fold_late_day_counts();
  }
}

// Afterwards day_counts_ alone holds every counted day and the late list is empty, which code that
// reads day_counts_ directly depends on.
void UsageTimeline::fold_late_day_counts() {
  if (late_day_counts_.empty()) return;
  const auto earlier_day = [](const DayCount& a, const DayCount& b) { return a.day < b.day; };
  // A few are slotted in where they stand, without a new list.
  constexpr std::size_t kSlottedIn = 8;
  if (late_day_counts_.size() <= kSlottedIn) {
    for (const DayCount& late : late_day_counts_) {
      // The place is looked up anew for each entry because an insertion invalidates iterators. It
      // also lets a repeated late day find the entry its first occurrence put in.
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
  // `kept` is the last finished place and never passes `index`, so compacting in place overwrites
  // nothing unread. Days 3, 4, 5, 5 end with `kept` at 2 and a size of 3. The late list was not
  // empty, so there is always a first entry to start from.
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
  // Without this test the loops below would append to the very lists they are walking.
  if (&later == this) return;
  // Moving a block hands over its array and keeps its base end, so the packed offsets inside stay
  // valid without being rewritten.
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
  // The other timeline's offsets are relative to its own base, so they are turned into whole
  // seconds and kept again relative to ours. If we have no base yet, the first of them becomes it.
  std::vector<std::int64_t> later_denials;
  later.append_denial_seconds(later_denials);
  for (const std::int64_t second : later_denials) keep_denial(second);
  // With the base cleared, the next denial fed to `later` sets a new one.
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
    // The day counts are read straight from day_counts_ below, so late days must be folded in
    // first or they would be missing.
    timeline->fold_late_day_counts();
    // With a question the sweep counts the use inside the period.
    if (!question) figures.licence_weight_seconds += timeline->licence_weight_seconds_;
  }
  // Denials are compared with a capacity only, so without one the list stays empty and the sort is
  // saved.
  if (question && question->capacity > 0) {
    for (UsageTimeline* timeline : timelines) timeline->append_denial_seconds(denial_seconds);
    std::sort(denial_seconds.begin(), denial_seconds.end());
  }
  if (timelines.size() > 1) {
    // A temporary timeline is used for its fold alone: every table is added as late days, and days
    // that several timelines share are summed into one entry.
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
      // Comparing offsets is enough because the whole block shares one base. Uses added later are
      // appended behind the sorted ones, so the sort is repeated on each call.
      std::sort(block.uses.get(), block.uses.get() + block.size,
                [](const PackedUse& a, const PackedUse& b) {
                  return a.start_offset() < b.start_offset();
                });
      // Empty blocks are left out because each cursor starts by reading the use at position 0.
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
  // For a packed use the start is taken from cursor.time instead of being unpacked again, so the
  // time must match the position whenever this is called.
  const auto use_at = [&](const BlockCursor& cursor) -> SweptUse {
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
  // Each block is already in order, so the earliest use not yet swept is at one of the cursors.
  // With starts 10, 50 in one block and 20, 30 in another, the sweep receives 10, 20, 30, 50. The
  // heap never holds more than one cursor per block.
  MinHeap<BlockCursor> cursors;
  for (std::uint32_t block = 0; block < blocks.size(); ++block) {
    cursors.push({start_at(block, 0), block, 0});
  }
  while (!cursors.empty()) {
    BlockCursor cursor = cursors.pop();
    sweep.start_use(use_at(cursor));
    // A block with uses left puts its cursor back with the next start; a used-up block drops out,
    // and the loop ends when all have.
    if (++cursor.position < block_size(cursor.block)) {
      cursor.time = start_at(cursor.block, cursor.position);
      cursors.push(cursor);
    }
  }
  // Reached even when there are no uses at all, so a timeline holding only day counts is still
  // swept to its end.
  sweep.finish();
  return figures;
}

}  // namespace kdk
