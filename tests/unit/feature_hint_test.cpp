// kdk-report's -f list: versions with their "v", and the features named when
// the list selects nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/report/feature_hint.h"

namespace kdk {
namespace {

TEST(FeatureHint, AVersionLosesOnlyALeadingVBeforeADigit) {
  const std::pair<const char*, const char*> cases[] = {
      {"solverx,v2.2", "solverx,2.2"},
      {"solverx,V2.2:meshgen,v7:cfdrun", "solverx,2.2:meshgen,7:cfdrun"},
      {"solverx,2.2", "solverx,2.2"},
      {"viewer,v", "viewer,v"},               // "v" alone is the version
      {"viewer,vx1", "viewer,vx1"},           // not a version number after it
      {"v2.2", "v2.2"},                       // a name, not a version
      {"a,v1,v2", "a,1,v2"},                  // only the version's own "v"
      {"::solverx,v2.2:", "::solverx,2.2:"},  // empty items stay as they were
  };
  for (const auto& [given, selects] : cases) EXPECT_EQ(without_version_v(given), selects) << given;
}

TEST(FeatureHint, NearestNameFirstThenVersionThenLogOrder) {
  const std::vector<HeldFeature> held = {{"cadinf", "1.0"},
                                         {"solverx", "2.1"},
                                         {"meshpro", "7.0"},
                                         {"solverx", "2.2"},
                                         {"Solverx", "9"}};
  const std::vector<HeldFeature> nearest = nearest_features("solvrx,v2.2:nothing", held, 3);
  ASSERT_EQ(nearest.size(), 3u);
  EXPECT_EQ(nearest[0].name + "," + nearest[0].version, "solverx,2.2");
  EXPECT_EQ(nearest[1].name + "," + nearest[1].version, "solverx,2.1");
  EXPECT_EQ(nearest[2].name + "," + nearest[2].version, "Solverx,9");
  EXPECT_EQ(nearest_features("x", held, 10).size(), held.size());
  EXPECT_TRUE(nearest_features("x", {}, 5).empty());
}

}  // namespace
}  // namespace kdk
