/*
 * Chooses which licence pools a crowded page carries and writes the rows of its pool table. The
 * choice works on places in the caller's list: two passes over differently sorted copies mark
 * pools in one shared list of flags, and the marked places are then read off in their first order.
 * The rows are built as ordered JSON, so their members come out in the order they are set here.
 */
#include "report/page_pools.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "figures/stamp_time.h"

namespace kdk {

std::vector<std::size_t> page_pool_places(std::span<const PagePoolWeight> pools) {
  std::vector<std::size_t> places(pools.size());
  std::size_t keys = 0;
  for (std::size_t i = 0; i < places.size(); ++i) {
    places[i] = i;
    keys += pools[i].keys;
  }
  if (keys <= kPageFeaturesInFull) return places;
  std::vector<bool> shown(pools.size(), false);
  const auto short_of_licences = [](const PagePoolWeight& p) {
    return p.denials_at_capacity > 0 || p.seconds_at_capacity > 0 || p.denials > 0;
  };
  // Marks the pools in the order of `more` (those short of licences only,
  // when asked) that are not marked yet and fit the `free_places` left;
  // returns the places they take.
  const auto mark_top = [&](std::size_t free_places, bool only_short, auto more) {
    // Sorts a copy, as PLACES must stay in its first order for the second pass; the stable sort
    // leaves equal pools in that order.
    std::vector<std::size_t> order = places;
    std::stable_sort(order.begin(), order.end(), more);
    std::size_t taken = 0;
    for (std::size_t i = 0; i < order.size() && taken < free_places; ++i) {
      const PagePoolWeight& pool = pools[order[i]];
      // Skips the pool but goes on looking: with 500 places and 480 taken, a pool of 30 keys is
      // passed over and a later one of 20 still fits.
      if (shown[order[i]] || pool.keys > free_places - taken) continue;
      if (only_short && !short_of_licences(pool)) continue;
      shown[order[i]] = true;
      taken += pool.keys;
    }
    return taken;
  };
  const std::size_t taken =
      mark_top(kPageFeaturesInFull / 2, true, [&](std::size_t a, std::size_t b) {
        const PagePoolWeight& x = pools[a];
        const PagePoolWeight& y = pools[b];
        if (x.denials_at_capacity != y.denials_at_capacity) {
          return x.denials_at_capacity > y.denials_at_capacity;
        }
        if (x.seconds_at_capacity != y.seconds_at_capacity) {
          return x.seconds_at_capacity > y.seconds_at_capacity;
        }
        return x.denials > y.denials;
      });
  // Places the first pass left unused go to this one: if pools short of licences took 120 keys,
  // 880 are free here. Pools already marked are skipped, so none takes its places twice.
  mark_top(kPageFeaturesInFull - taken, false, [&](std::size_t a, std::size_t b) {
    return pools[a].licence_hours > pools[b].licence_hours;
  });
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i]) kept.push_back(i);
  }
  return kept;
}

void write_page_table_pool(Output& out, const LicencePool& pool,
                           std::span<const std::size_t> key_places,
                           const TimelineFigures* figures) {
  nlohmann::ordered_json item;
  item["keys"] = std::vector<std::size_t>(key_places.begin(), key_places.end());
  // A pool of several keys without figures also gets its keys alone.
  if (pool.keys.size() > 1 && figures != nullptr) {
    switch (pool.capacity.kind) {
      case Capacity::Kind::kNumber:
        item["capacity"] = pool.capacity.number;
        break;
      case Capacity::Kind::kInfinite:
        item["capacity"] = "infinite";
        break;
      case Capacity::Kind::kNone:
        item["capacity"] = nullptr;
        break;
    }
    item["peak_in_use"] = figures->peak_in_use;
    // Set to null first, so the member is there even when no peak time is known.
    item["peak_at"] = nullptr;
    if (figures->peak_at) item["peak_at"] = iso_second(*figures->peak_at);
    item["licence_hours"] = figures->licence_hours();
    // The sizing figures are null without a report period, as in the JSON.
    nlohmann::ordered_json average, p95, hours_at_capacity, denials_at_capacity;
    if (const auto& sizing = figures->sizing) {
      if (const std::optional<double> covered_average = sizing->average_in_use()) {
        average = *covered_average;
      }
      p95 = {{"p95", sizing->licences_for_use.p95}};
      if (sizing->seconds_at_capacity) {
        hours_at_capacity = static_cast<double>(*sizing->seconds_at_capacity) / kSecondsPerHour;
      }
      if (sizing->denials_at_capacity) denials_at_capacity = *sizing->denials_at_capacity;
    }
    item["average_in_use"] = average;
    item["licences_for_use"] = p95;
    item["hours_at_capacity"] = hours_at_capacity;
    item["denials_at_capacity"] = denials_at_capacity;
    item["denials"] = pool.denials;
    item["issued"] = pool.issued;
    item["queued"] = pool.queued;
  }
  out.write(item.dump());
}

}  // namespace kdk
