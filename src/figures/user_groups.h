// Who uses the licences, by group (a department, a project, a cost centre):
// each user in at most one group, a pool's use summed per group with each
// group's share of it and of what its licences cost (the chargeback
// figure), and the use per group over all the pools of a report.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "figures/licence_prices.h"
#include "figures/usage_over_time.h"
#include "figures/usage_timeline.h"

namespace kdk {

// Users not in any group are in this one.
inline constexpr std::string_view kNoGroup = "(none)";

class UserGroups {
 public:
  // False when the user is in a group already.
  bool add(std::string user, std::string group);
  // kNoGroup for a user in none.
  std::string_view group_of(std::string_view user) const;

 private:
  std::map<std::string, std::string, std::less<>> group_of_user_;
};

struct GroupUse {
  std::string_view group;
  WeightSeconds licence_weight_seconds;
  std::uint64_t denials = 0;
  std::uint64_t issued = 0;
};

// The use of `users` (a pool's or a key's) per group, most licence hours
// first (then by name); only groups with a user among them.
std::vector<GroupUse> group_use(const std::vector<const UserUsage*>& users,
                                const UserGroups& groups);

// A group's part of a pool's (or key's) use: its share of the licence hours
// of the pool's users and, where the pool's licences have a cost a year,
// that share of the cost. Plain doubles with flags: GCC 12 warns of an
// optional<double> read here as uninitialised.
struct GroupPart {
  GroupUse use;
  bool has_share = false;  // false: the users have no licence hours
  double share = 0;
  bool has_cost = false;  // false: no share, or no cost a year (no price, no capacity)
  double cost_per_year = 0;
};

// The groups of `users` (group_use's, in its order) with their parts of the
// pool's licence hours and of `cost` (null: none).
std::vector<GroupPart> group_parts(const std::vector<const UserUsage*>& users,
                                   const UserGroups& groups, const PoolCost* cost);

// A group's cost a year in one currency (empty: none named).
struct CurrencyAmount {
  std::string_view currency;
  double per_year = 0;
};

// A group's use over all the pools of a report.
struct GroupTotal {
  std::string_view group;
  WeightSeconds licence_weight_seconds;
  std::uint64_t denials = 0;
  std::uint64_t issued = 0;
  // Its parts of the priced pools' costs a year, per currency in order of
  // first appearance; none where no pool it used has a cost.
  std::vector<CurrencyAmount> costs;
};

// Sums each group's parts over the pools added. The group names and
// currencies are views into the UserGroups and PriceList the parts came
// from, which must outlive the totals.
class GroupTotals {
 public:
  // One pool's groups (group_parts) and its cost (null: none).
  void add(const std::vector<GroupPart>& parts, const PoolCost* cost);
  // Most licence hours first, then by name.
  std::vector<GroupTotal> totals() const;

 private:
  std::map<std::string_view, GroupTotal> by_group_;
};

}  // namespace kdk
