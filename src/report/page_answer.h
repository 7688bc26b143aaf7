// The page's answer table: a row for every licence pool, the pools the page
// carries in full or not, with its verdict and the figures behind it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/output.h"
#include "figures/licence_pools.h"
#include "figures/pool_verdict.h"

namespace kdk {

// What a pool's row shows, kept from its figures while they are at hand.
struct PoolAnswer {
  std::optional<Verdict> verdict;
  std::uint64_t peak_in_use = 0;
  double licence_hours = 0;
  std::optional<std::int64_t> seconds_at_capacity;
  std::optional<std::uint64_t> denials_at_capacity;
  std::optional<std::uint64_t> denials_below_capacity;
};
PoolAnswer pool_answer(const TimelineFigures& figures, const Capacity& capacity);

// Writes `,"answer":...` (as the JSON report's, null without a report
// period) and `,"answer_table":{"columns":[...],"rows":[[...],...]}`, a row
// per pool in `pools`' order, `answers[i]` pool i's, a value null where
// none. `has_period`: the report has a period.
void write_page_answer(Output& out, const std::vector<LicencePool>& pools,
                       std::span<const PoolAnswer> answers, bool has_period);

}  // namespace kdk
