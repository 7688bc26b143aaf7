/*
 * Finds the price of a pool's licences, turns it into yearly costs and sums those per currency. A
 * cost points at its price inside the price list, so the list must outlive every cost taken from
 * it.
 */
#include "figures/licence_prices.h"

namespace kdk {

// An existing entry is left as it was, so the first price given stands.
bool PriceList::add(std::string feature, std::string version, LicencePrice price) {
  return prices_.emplace(std::make_pair(std::move(feature), std::move(version)), std::move(price))
      .second;
}

const LicencePrice* PriceList::price_of(std::string_view feature, std::string_view version) const {
  // The exact version is tried first, then the empty one that holds the feature's general price.
  for (const std::string_view wanted : {version, std::string_view{}}) {
    const auto found = prices_.find(std::make_pair(std::string(feature), std::string(wanted)));
    if (found != prices_.end()) return &found->second;
  }
  return nullptr;
}

std::optional<PoolCost> pool_cost(const PriceList& prices, std::string_view name,
                                  std::string_view version, const Capacity& capacity,
                                  const std::optional<Verdict>& verdict) {
  const LicencePrice* price = prices.price_of(name, version);
  if (price == nullptr) return std::nullopt;
  PoolCost cost;
  cost.price = price;
  if (capacity.kind == Capacity::Kind::kNumber && capacity.number > 0) {
    // With 10 licences at 100 each and 3 spare, this gives 1000 a year and 300 spare.
    cost.per_year = capacity.number * price->per_year;
    if (verdict) {
      cost.spare_per_year = static_cast<double>(verdict->spare.value_or(0)) * price->per_year;
      if (verdict->short_by) {
        cost.short_per_year = static_cast<double>(*verdict->short_by) * price->per_year;
      }
    }
  }
  return cost;
}

void CostTotals::add(const PoolCost& cost) {
  CurrencyTotal* total = nullptr;
  for (CurrencyTotal& known : currencies_) {
    if (known.currency == cost.price->currency) total = &known;
  }
  // A pool without a capacity still counts in its currency's pools, adding 0 to the sums.
  if (total == nullptr) total = &currencies_.emplace_back(CurrencyTotal{cost.price->currency});
  ++total->pools;
  total->per_year += cost.per_year.value_or(0);
  total->spare_per_year += cost.spare_per_year.value_or(0);
  total->short_per_year += cost.short_per_year.value_or(0);
}

}  // namespace kdk
