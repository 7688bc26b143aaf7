// The answer's part of the JSON report: a feature's or pool's verdict and
// cost, and the counts and totals over the pools.
#pragma once

#include <optional>
#include <string_view>

#include "base/output.h"
#include "figures/licence_prices.h"
#include "figures/pool_verdict.h"
#include "figures/usage_trend.h"
#include "report/json_writer.h"

namespace kdk {

// What the answer of one feature or pool holds, kept for the totals.
struct ItemAnswer {
  std::optional<Verdict> verdict;
  std::optional<UsageTrend> trend;
  std::optional<PoolCost> cost;  // with prices only
};

// The verdict on `figures`, its trend over the months and, where `prices`
// price the item, its cost.
ItemAnswer item_answer(const TimelineFigures& figures, const Capacity& capacity,
                       std::string_view name, std::string_view version,
                       const PriceList* prices);

// `,"verdict":...`, `,"trend":...` and, with prices, `,"cost":...` (null when the item has
// no price).
void write_item_answer(JsonWriter& json, const ItemAnswer& answer, const PriceList* prices);

// `,"answer":{...}`: how many pools got each verdict, every kind named, and
// their spare licences; null (no report period) when `counts` is null.
void write_answer_field(Output& out, const VerdictCounts* counts);

// `,"costs":[...]`: the priced pools' costs per currency.
void write_costs_field(Output& out, const CostTotals& totals);

}  // namespace kdk
