// The page's answer table: a row for every licence pool, the pools the page
// carries in full or not, with its verdict and the figures behind it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/output.h"
#include "figures/licence_pools.h"
#include "figures/licence_prices.h"
#include "figures/pool_verdict.h"
#include "figures/usage_trend.h"

namespace kdk {

// What a pool's row shows, kept from its figures while they are at hand.
struct PoolAnswer {
  std::optional<Verdict> verdict;
  std::optional<UsageTrend> trend;
  std::int64_t first_month = 0;  // the period's, where there is a trend
  std::uint64_t peak_in_use = 0;
  std::optional<std::int64_t> seconds_at_capacity;
  std::optional<std::uint64_t> denials_at_capacity;
  std::optional<std::uint64_t> denials_below_capacity;
  std::optional<PoolCost> cost;  // with prices that price it
};
// `prices` may be null (no cost).
PoolAnswer pool_answer(const TimelineFigures& figures, const Capacity& capacity,
                       std::string_view name, std::string_view version, const PriceList* prices);

// Writes `,"answer":...` (as the JSON report's, null without a report
// period) and `,"answer_table":{"pools":N,"columns":{"name":[...],...}}`:
// per column one array of a value per pool, in `pools`' order (`answers[i]`
// pool i's), a value null where none and [n] for n more of the value
// before it. Columns, not rows: 130,000 pools without a capacity take a few
// bytes in most columns. The trend's columns, as small as the page can read
// them (130,000 pools' slopes and months take most of what they add):
// `trend_tenths`, its licences a month in tenths, rounded (what the page
// shows: 11 for +1.1), and `full_by_month`, the month it reaches the
// capacity counted from the period's first (0; the page names it from
// period.months), null where none. `has_period`: the report has a period. With
// prices, `,"costs":[...]` as the JSON report's and four columns more:
// currency, per_year, spare_per_year, short_per_year (as the JSON's cost).
void write_page_answer(Output& out, const std::vector<LicencePool>& pools,
                       std::span<const PoolAnswer> answers, bool has_period,
                       const PriceList* prices);

}  // namespace kdk
