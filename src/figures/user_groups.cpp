/*
 * Turns per-user usage into per-group figures in two stages. For one pool, group_parts folds the
 * users into groups through group_use and gives each group its share of hours and cost;
 * GroupTotals then accumulates those parts pool by pool until totals is read. Group names travel
 * as views into the UserGroups, which must outlive the results.
 */
#include "figures/user_groups.h"

#include <algorithm>

namespace kdk {
namespace {

// Most licence hours first, then by name.
template <typename Item>
void sort_by_use(std::vector<Item>& items) {
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    const WeightSeconds& x = a.licence_weight_seconds;
    const WeightSeconds& y = b.licence_weight_seconds;
    // The high part decides before the low one. Group names are unique within a list, so the name
    // settles every tie and the unstable sort still gives one fixed order.
    if (x.high != y.high) return x.high > y.high;
    if (x.low != y.low) return x.low > y.low;
    return a.group < b.group;
  });
}

}  // namespace

bool UserGroups::add(std::string user, std::string group) {
  // emplace leaves an existing entry alone, so a user's first group stays.
  return group_of_user_.emplace(std::move(user), std::move(group)).second;
}

std::string_view UserGroups::group_of(std::string_view user) const {
  const auto found = group_of_user_.find(user);
  return found == group_of_user_.end() ? kNoGroup : std::string_view(found->second);
}

std::vector<GroupUse> group_use(const std::vector<const UserUsage*>& users,
                                const UserGroups& groups) {
  std::vector<GroupUse> use;
  for (const UserUsage* user : users) {
    const std::string_view group = groups.group_of(user->user);
    auto found = std::find_if(use.begin(), use.end(),
                              [&](const GroupUse& known) { return known.group == group; });
    if (found == use.end()) {
      GroupUse added;
      added.group = group;
      found = use.insert(use.end(), added);
    }
    found->licence_weight_seconds += user->licence_weight_seconds;
    found->denials += user->denials;
    found->issued += user->issued;
  }
  sort_by_use(use);
  return use;
}

std::vector<GroupPart> group_parts(const std::vector<const UserUsage*>& users,
                                   const UserGroups& groups, const PoolCost* cost) {
  std::vector<GroupPart> parts;
  WeightSeconds all;
  for (const GroupUse& use : group_use(users, groups)) {
    all += use.licence_weight_seconds;
    GroupPart part;
    part.use = use;
    parts.push_back(part);
  }
  // With no hours in total the division below would be 0/0, so the parts go back with both flags
  // false.
  if (all == WeightSeconds{}) return parts;
  const bool priced = cost != nullptr && cost->per_year;
  const double per_year = priced ? *cost->per_year : 0;
  for (GroupPart& part : parts) {
    part.has_share = true;
    // Groups with 30 and 10 hours get shares 0.75 and 0.25; a yearly cost of 1000 then splits into
    // 750 and 250.
    part.share = part.use.licence_weight_seconds.hours() / all.hours();
    part.has_cost = priced;
    if (priced) part.cost_per_year = per_year * part.share;
  }
  return parts;
}

void GroupTotals::add(const std::vector<GroupPart>& parts, const PoolCost* cost) {
  for (const GroupPart& part : parts) {
    GroupTotal& total = by_group_[part.use.group];
    total.group = part.use.group;
    total.licence_weight_seconds += part.use.licence_weight_seconds;
    total.denials += part.use.denials;
    total.issued += part.use.issued;
    // Hours and counts are summed before this test, so pools without a cost still count. It also
    // guards the use of cost below, provided cost is the one group_parts was given.
    if (!part.has_cost) continue;
    const std::string_view currency = cost->price->currency;
    auto amount =
        std::find_if(total.costs.begin(), total.costs.end(),
                     [&](const CurrencyAmount& known) { return known.currency == currency; });
    if (amount == total.costs.end()) amount = total.costs.insert(total.costs.end(), {currency, 0});
    amount->per_year += part.cost_per_year;
  }
}

std::vector<GroupTotal> GroupTotals::totals() const {
  std::vector<GroupTotal> totals;
  totals.reserve(by_group_.size());
  for (const auto& [group, total] : by_group_) totals.push_back(total);
  // The map yields groups by name, so the order by use has to be made here.
  sort_by_use(totals);
  return totals;
}

}  // namespace kdk
