#include "figures/user_groups.h"

#include <algorithm>

namespace kdk {

bool UserGroups::add(std::string user, std::string group) {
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
  std::sort(use.begin(), use.end(), [](const GroupUse& a, const GroupUse& b) {
    const WeightSeconds& x = a.licence_weight_seconds;
    const WeightSeconds& y = b.licence_weight_seconds;
    if (x.high != y.high) return x.high > y.high;
    if (x.low != y.low) return x.low > y.low;
    return a.group < b.group;
  });
  return use;
}

}  // namespace kdk
