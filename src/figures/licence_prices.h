// What a licence costs, and what a pool's licences, spare or missing, cost
// a year at those prices.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "figures/pool_verdict.h"
#include "figures/usage_over_time.h"

namespace kdk {

struct LicencePrice {
  double per_year = 0;   // per licence
  std::string currency;  // as written; empty when none
};

// Prices by feature name and version; a price with no version holds for
// every version of its feature that has none of its own.
class PriceList {
 public:
  // False when the feature and version have a price already.
  bool add(std::string feature, std::string version, LicencePrice price);
  const LicencePrice* price_of(std::string_view feature, std::string_view version) const;
  bool empty() const { return prices_.empty(); }

 private:
  std::map<std::pair<std::string, std::string>, LicencePrice, std::less<>> prices_;
};

// What a priced pool's licences cost a year: all it owns, those spare at
// the planning share (0 when none), and those it is short by (only when
// short). Each only where the pool has a capacity above 0 (and a verdict).
struct PoolCost {
  const LicencePrice* price = nullptr;
  std::optional<double> per_year;
  std::optional<double> spare_per_year;
  std::optional<double> short_per_year;
};
// Nullopt when the pool has no price.
std::optional<PoolCost> pool_cost(const PriceList& prices, std::string_view name,
                                  std::string_view version, const Capacity& capacity,
                                  const std::optional<Verdict>& verdict);

// The costs of the priced pools per currency, in order of first appearance.
struct CurrencyTotal {
  std::string currency;
  std::uint64_t pools = 0;
  double per_year = 0;
  double spare_per_year = 0;
  double short_per_year = 0;
};
class CostTotals {
 public:
  void add(const PoolCost& cost);
  const std::vector<CurrencyTotal>& currencies() const { return currencies_; }

 private:
  std::vector<CurrencyTotal> currencies_;
};

}  // namespace kdk
