#include "report/page_groups.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/output.h"

namespace kdk {
namespace {

using nlohmann::json;

// `,"name":...` fields as one object.
json fields(const std::string& text) {
  std::string object = "{";
  object.append(text, 1).append("}");
  return json::parse(object);
}

// "g0", "g1", ...: a group's name.
std::string group_name(std::size_t number) {
  std::string name = "g";
  name.append(std::to_string(number));
  return name;
}

// 25 groups, fewer hours each than the one before; the last one has the
// most denials. Their names live in `names`.
std::vector<GroupPart> many_groups(std::vector<std::string>& names) {
  names.clear();
  for (std::size_t i = 0; i < 25; ++i) names.push_back(group_name(i));
  std::vector<GroupPart> parts(names.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    parts[i].use.group = names[i];
    parts[i].use.licence_weight_seconds.add(3600 * (100 - i));
  }
  parts.back().use.denials = 5;
  return parts;
}

// An item's groups go in whole up to twenty; past that the ten with the
// most licence hours and those with the most denials, in the report's
// order, and how many were left out.
TEST(PageGroups, ManyGroupsCutToTheTopOnesWithTheCountLeftOut) {
  std::vector<std::string> names;
  std::vector<GroupPart> parts = many_groups(names);
  StringOutput out;
  write_page_groups_field(out, parts, false);
  const json cut = fields(out.take());
  ASSERT_EQ(cut["groups"].size(), 11u);
  EXPECT_EQ(cut["groups"][9]["group"], "g9");
  EXPECT_EQ(cut["groups"][10]["group"], "g24");
  EXPECT_EQ(cut["groups_left_out"], 14);
  EXPECT_FALSE(cut["groups"][0].contains("cost_per_year"));

  parts.resize(kPageGroupsInFull);
  write_page_groups_field(out, parts, true);
  const json whole = fields(out.take());
  EXPECT_EQ(whole["groups"].size(), kPageGroupsInFull);
  EXPECT_FALSE(whole.contains("groups_left_out"));
  EXPECT_TRUE(whole["groups"][0]["cost_per_year"].is_null());  // no cost to share
}

// The report's use per group: the first kPageGroupTotals, with their costs
// per currency where asked (null: none named), and how many more there are.
TEST(PageGroups, TotalsOfTheGroupsWithTheMostUse) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i <= kPageGroupTotals; ++i) names.push_back(group_name(i));
  std::vector<GroupTotal> totals(names.size());
  for (std::size_t i = 0; i < totals.size(); ++i) totals[i].group = names[i];
  totals[0].licence_weight_seconds.add(5400);
  totals[0].costs = {{"", 12.5}, {"EUR", 100}};
  StringOutput out;
  write_page_group_totals(out, totals, true);
  const json written = fields(out.take());
  ASSERT_EQ(written["group_totals"].size(), kPageGroupTotals);
  EXPECT_EQ(written["group_totals"][0],
            json::parse(R"({"group":"g0","licence_hours":1.5,"denials":0,"issued":0,
                            "costs":[{"currency":null,"per_year":12.5},
                                     {"currency":"EUR","per_year":100.0}]})"));
  EXPECT_EQ(written["group_totals_left_out"], 1);
  EXPECT_FALSE(written["group_totals"][1].contains("groups_left_out"));

  totals.resize(2);
  write_page_group_totals(out, totals, false);
  const json unpriced = fields(out.take());
  EXPECT_FALSE(unpriced["group_totals"][0].contains("costs"));
  EXPECT_FALSE(unpriced.contains("group_totals_left_out"));
}

}  // namespace
}  // namespace kdk
