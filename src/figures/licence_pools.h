// Licence pools: the feature keys one server hands licences of, put together.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "figures/report_period.h"
#include "figures/usage_over_time.h"
#include "figures/usage_timeline.h"

namespace kdk {

// A licence pool: the feature keys of one feature name and version token
// that differ only in their capacity tokens, the one pool of licences the
// server hands out.
struct LicencePool {
  std::string_view name;              // its first key's
  std::string_view version;           // its first key's, without the "v"
  std::vector<FeatureUsage*> keys;    // in order of first appearance
  // That of its key with a capacity whose latest timed record is the latest
  // (a key without one counts before any with one; on a tie the key that
  // appeared last); none when no key has a capacity.
  Capacity capacity;
  std::uint64_t denials = 0;
  std::uint64_t issued = 0;
  std::uint64_t queued = 0;
  // Each user once, in order of first appearance; empty for a pool of one
  // key, whose key's list serves.
  std::vector<UserUsage> users;

  // The pool's figures: those of its intervals and counts together.
  TimelineFigures figures(UsageTimeline::Detail detail,
                          const std::optional<SizingQuestion>& question) const;
};

// Which keys make up each licence pool, without the pools' figures: a
// report of a hundred thousand keys, most a pool of their own, reads them
// from the keys. Pools in order of first appearance, each pool's keys in
// order, as places in the features.
struct PoolKeys {
  std::vector<std::uint32_t> keys;
  std::vector<std::uint32_t> starts;  // pool p's keys are keys[starts[p], starts[p + 1])

  std::size_t pool_count() const { return starts.size() - 1; }
  std::span<const std::uint32_t> keys_of(std::size_t pool) const {
    return std::span<const std::uint32_t>(keys).subspan(starts[pool],
                                                        starts[pool + 1] - starts[pool]);
  }
};
PoolKeys pool_keys(const std::vector<std::unique_ptr<FeatureUsage>>& features);

// The pool of the features at `keys` (a pool's keys as pool_keys gives
// them). The features must outlive the pool.
LicencePool licence_pool(const std::vector<std::unique_ptr<FeatureUsage>>& features,
                         std::span<const std::uint32_t> keys);

// The pools of `features`, in order of first appearance. The features must
// outlive the pools.
std::vector<LicencePool> licence_pools(const std::vector<std::unique_ptr<FeatureUsage>>& features);

}  // namespace kdk
