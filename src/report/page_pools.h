// The licence pools of the page's features table: which pools a crowded page
// carries (a pool's keys always come together), and the pool rows' figures
// as the page data holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/output.h"
#include "figures/licence_pools.h"
#include "figures/usage_over_time.h"

namespace kdk {

// Feature keys the page carries in full (totals, use over time, users); past
// this, whole pools are carried by what matters most for a decision: up to
// half the places to pools short of licences (the most denials at capacity,
// then the most hours at capacity, then the most denials), the rest to the
// most licence hours. A pool takes a place per key; a pool too large for the
// places left is passed over for a smaller one. The others are left out with
// their count of keys ("features_left_out"); the JSON has them all.
inline constexpr std::size_t kPageFeaturesInFull = 1000;

// What a pool's place on a crowded page is decided by: its own figures,
// over all its keys.
struct PagePoolWeight {
  std::size_t keys = 1;
  double licence_hours = 0;
  std::uint64_t denials_at_capacity = 0;
  std::int64_t seconds_at_capacity = 0;
  std::uint64_t denials = 0;
};

// The places (in order) of the pools the page carries, given each one's
// weight: every pool while all their keys together fit kPageFeaturesInFull.
std::vector<std::size_t> page_pool_places(std::span<const PagePoolWeight> pools);

// Writes one item of the page data's "table_pools": {"keys":[...]} with the
// places of the pool's keys in the page's "features", and for a pool of
// several keys what its row in the features table shows, named as in the
// JSON report's pools: capacity, peak_in_use, peak_at, licence_hours,
// average_in_use, licences_for_use (p95 only), hours_at_capacity,
// denials_at_capacity, denials, issued, queued. A pool of one key shows its
// key's figures.
void write_page_table_pool(Output& out, const LicencePool& pool,
                           std::span<const std::size_t> key_places, const TimelineFigures* figures);

}  // namespace kdk
