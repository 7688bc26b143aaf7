// What kdk-report says when a feature list selects nothing: the features the
// logs do hold that come nearest to the ones asked for, so that a misspelt
// name or version is seen at once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kdk {

struct HeldFeature {
  std::string name;
  std::string version;  // without its "v"
};

// The -f list with each item's version freed of a leading "v" ("solverx,v2.2"
// selects as "solverx,2.2", as the table prints versions with their "v").
std::string without_version_v(std::string_view feature_list);

// At most `count` of `held`, nearest to an item of `feature_list` first:
// fewest letters changed in the name (any case), then in the version; ties
// keep the order of `held`.
std::vector<HeldFeature> nearest_features(std::string_view feature_list,
                                          const std::vector<HeldFeature>& held, std::size_t count);

}  // namespace kdk
