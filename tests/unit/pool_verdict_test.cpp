/*
 * Checks that verdict_of picks the right verdict from a pool's figures and its capacity, and that
 * VerdictCounts adds verdicts up. Each row of a table goes through figures_of, which makes the
 * figures of one steady hour, then through verdict_of and into one shared tally that is checked
 * after the loop. Two more tests set up what that steady hour cannot show: use at two levels, and
 * figures without sizing.
 */
#include "figures/pool_verdict.h"

#include <gtest/gtest.h>

namespace kdk {
namespace {

Capacity number(std::int32_t licences) { return {Capacity::Kind::kNumber, licences}; }
constexpr Capacity kNone{};
constexpr Capacity kInfinite{Capacity::Kind::kInfinite, -1};

struct Case {
  const char* name;
  Capacity capacity;
  std::uint64_t peak;  // the use: `peak` licences for an hour, or nothing at 0
  // Reaches the figures only when the capacity is a number above 0.
  std::uint64_t denials_at;
  Verdict expected;
};

// Figures of one hour at `peak` in use, with `capacity` asked about.
TimelineFigures figures_of(const Case& c) {
  TimelineFigures figures;
  SizingFigures& sizing = figures.sizing.emplace();
  if (c.peak > 0) sizing.levels = {{c.peak, 3600}};
  sizing.licences_needed = c.peak;
  // Without such a capacity the fields below stay as emplace() left them. With 4 licences, a peak
  // of 4 gives 3600 seconds at capacity and 0 above; a peak of 6 gives 3600 for both.
  if (c.capacity.kind == Capacity::Kind::kNumber && c.capacity.number > 0) {
    const auto owned = static_cast<std::uint64_t>(c.capacity.number);
    sizing.seconds_at_capacity = c.peak >= owned ? 3600 : 0;
    sizing.seconds_above_capacity = c.peak > owned ? 3600 : 0;
    sizing.denials_at_capacity = c.denials_at;
    sizing.denials_below_capacity = 0;
  }
  return figures;
}

TEST(PoolVerdict, FirstKindThatHoldsWithSpareOrShortAgainstTheCapacity) {
  using K = VerdictKind;
  // After the kind and the licences needed, an expected verdict holds the spare, the shortage and
  // the seconds above capacity. A peak of 6 on 4 is short by 2, and 3 on 10 leaves 7 spare. Where
  // need equals capacity, both are empty, not 0.
  const Case cases[] = {
      {"denied at capacity", number(4), 4, 2, {K::kShort, 4, {}, {}, 0}},
      {"denied and above: short first", number(4), 6, 1, {K::kShort, 6, {}, 2, 3600}},
      {"above capacity", number(4), 5, 0, {K::kAboveCapacity, 5, {}, 1, 3600}},
      {"at capacity", number(4), 4, 0, {K::kAtCapacity, 4, {}, {}, 0}},
      {"unused with a capacity", number(4), 0, 0, {K::kUnused, 0, 4, {}, 0}},
      {"unused without one", kNone, 0, 0, {K::kUnused, 0, {}, {}, {}}},
      {"no capacity", kNone, 3, 0, {K::kNoCapacity, 3, {}, {}, {}}},
      {"infinite", kInfinite, 3, 0, {K::kNoCapacity, 3, {}, {}, {}}},
      {"capacity 0", number(0), 3, 0, {K::kNoCapacity, 3, {}, {}, {}}},
      {"spare", number(10), 3, 0, {K::kSpare, 3, 7, {}, 0}},
  };
  VerdictCounts counts;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Verdict> verdict = verdict_of(figures_of(c), c.capacity);
    ASSERT_TRUE(verdict);
    EXPECT_EQ(*verdict, c.expected);
    counts.add(*verdict);
  }
  EXPECT_EQ(counts.total(), std::size(cases));
  // No capacity, infinite and 0, each with use; the unused pool without a capacity counts as
  // unused.
  EXPECT_EQ(counts.of(VerdictKind::kNoCapacity), 3u);
  EXPECT_EQ(counts.spare_licences, 11u);  // 4 of the unused pool, 7 of the spare one
}

TEST(PoolVerdict, ShortPoolMayHaveASpareAtTheShare) {
  // Denied at a peak of 8 on 8 licences, while 95 % of the use needs 5.
  TimelineFigures figures;
  SizingFigures& sizing = figures.sizing.emplace();
  // Level 5 covers 36000 of 36060 seconds, about 99.8 %, so 5 licences meet the 95 % share and 8 -
  // 5 = 3 are spare despite the denial.
  sizing.levels = {{5, 36000}, {8, 60}};
  sizing.licences_needed = 5;
  sizing.seconds_at_capacity = 60;
  sizing.seconds_above_capacity = 0;
  sizing.denials_at_capacity = 1;
  const std::optional<Verdict> verdict = verdict_of(figures, number(8));
  ASSERT_TRUE(verdict);
  EXPECT_EQ(verdict->kind, VerdictKind::kShort);
  EXPECT_EQ(verdict->spare, 3u);
  EXPECT_FALSE(verdict->short_by);
}

TEST(PoolVerdict, NoneWithoutAReportPeriod) {
  // Default figures hold no sizing, so even a known capacity gives no verdict.
  EXPECT_FALSE(verdict_of(TimelineFigures{}, number(4)));
}

}  // namespace
}  // namespace kdk
