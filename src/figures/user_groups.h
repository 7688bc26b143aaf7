// Who uses the licences, by group (a department, a project, a cost centre):
// each user in at most one group, and a pool's use summed per group, the
// chargeback figure.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace kdk
