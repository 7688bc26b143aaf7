#include "figures/licence_pools.h"

#include <string_view>
#include <unordered_map>

#include "base/text_hash.h"

namespace kdk {

TimelineFigures LicencePool::figures(UsageTimeline::Detail detail,
                                     const std::optional<SizingQuestion>& question) const {
  std::vector<UsageTimeline*> timelines;
  for (FeatureUsage* key : keys) timelines.push_back(&key->timeline);
  return UsageTimeline::figures_together(timelines, detail, question);
}

namespace {

// The pools' numbers by name and version, looked up by open addressing in a
// table sized for every key its own pool: the names are the keys' own, not
// copies.
class PoolNumbers {
 public:
  explicit PoolNumbers(std::size_t keys) {
    std::size_t size = 16;
    while (size < 2 * keys) size *= 2;
    slots_.assign(size, kFree);
    mask_ = size - 1;
  }

  // The number of the pool named as `features[key]`, given the first key of
  // each pool so far; `first_keys.size()` for a new one.
  std::uint32_t find_or_add(const std::vector<std::unique_ptr<FeatureUsage>>& features,
                            std::uint32_t key, const std::vector<std::uint32_t>& first_keys) {
    const FeatureUsage& named = *features[key];
    const std::uint64_t hash =
        hash_text(named.name) ^ (hash_text(named.version) * 0x9E3779B97F4A7C15ull);
    for (std::size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
      if (slots_[slot] == kFree) {
        slots_[slot] = static_cast<std::uint32_t>(first_keys.size());
        return slots_[slot];
      }
      const FeatureUsage& first = *features[first_keys[slots_[slot]]];
      if (first.name == named.name && first.version == named.version) return slots_[slot];
    }
  }

 private:
  static constexpr std::uint32_t kFree = 0xFFFFFFFF;
  std::vector<std::uint32_t> slots_;
  std::size_t mask_ = 0;
};

}  // namespace

PoolKeys pool_keys(const std::vector<std::unique_ptr<FeatureUsage>>& features) {
  PoolNumbers pool_numbers(features.size());
  std::vector<std::uint32_t> first_keys;
  std::vector<std::uint32_t> pool_of_key(features.size());
  // Keys a few places ahead are asked into the cache: with many keys, each
  // one's names are otherwise a wait on memory.
  constexpr std::size_t kKeysAhead = 8;
  for (std::uint32_t key = 0; key < features.size(); ++key) {
    if (key + kKeysAhead < features.size()) {
      const FeatureUsage& ahead = *features[key + kKeysAhead];
      __builtin_prefetch(&ahead.name);
      __builtin_prefetch(&ahead.version);
    }
    const std::uint32_t pool = pool_numbers.find_or_add(features, key, first_keys);
    if (pool == first_keys.size()) first_keys.push_back(key);
    pool_of_key[key] = pool;
  }
  // The keys in order of their pools, by counting.
  PoolKeys grouped;
  grouped.starts.assign(first_keys.size() + 1, 0);
  for (const std::uint32_t pool : pool_of_key) ++grouped.starts[pool + 1];
  for (std::size_t pool = 1; pool < grouped.starts.size(); ++pool) {
    grouped.starts[pool] += grouped.starts[pool - 1];
  }
  grouped.keys.resize(features.size());
  std::vector<std::uint32_t> next(grouped.starts.begin(), grouped.starts.end() - 1);
  for (std::uint32_t key = 0; key < features.size(); ++key) {
    grouped.keys[next[pool_of_key[key]]++] = key;
  }
  return grouped;
}

LicencePool licence_pool(const std::vector<std::unique_ptr<FeatureUsage>>& features,
                         std::span<const std::uint32_t> keys) {
  const FeatureUsage& first = *features[keys.front()];
  LicencePool pool{first.name, first.version, {}, {}, 0, 0, 0, {}};
  // The latest stamp of the key the capacity comes from (-1: a key without
  // a timed record).
  std::int64_t capacity_stamp = -1;
  pool.keys.reserve(keys.size());
  for (const std::uint32_t place : keys) {
    FeatureUsage* feature = features[place].get();
    pool.keys.push_back(feature);
    pool.denials += feature->denials;
    pool.issued += feature->issued;
    pool.queued += feature->queued;
    if (feature->capacity.kind != Capacity::Kind::kNone) {
      const std::int64_t stamp = feature->last_stamp.value_or(-1);
      if (pool.capacity.kind == Capacity::Kind::kNone || stamp >= capacity_stamp) {
        pool.capacity = feature->capacity;
        capacity_stamp = stamp;
      }
    }
  }
  if (pool.keys.size() == 1) return pool;  // its key's list of users serves
  std::unordered_map<std::string_view, std::size_t> places;
  for (const FeatureUsage* key : pool.keys) {
    for (const UserUsage& user : key->users) {
      const auto [place, added] = places.try_emplace(user.user, pool.users.size());
      if (added) pool.users.push_back(UserUsage{user.user, {}, 0, 0});
      pool.users[place->second].add_figures_of(user);
    }
  }
  return pool;
}

std::vector<LicencePool> licence_pools(const std::vector<std::unique_ptr<FeatureUsage>>& features) {
  const PoolKeys grouped = pool_keys(features);
  std::vector<LicencePool> pools;
  pools.reserve(grouped.pool_count());
  for (std::size_t pool = 0; pool < grouped.pool_count(); ++pool) {
    pools.push_back(licence_pool(features, grouped.keys_of(pool)));
  }
  return pools;
}

}  // namespace kdk
