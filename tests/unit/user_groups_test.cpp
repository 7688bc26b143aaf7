#include "figures/user_groups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kdk {
namespace {

UserUsage user(std::string name, std::uint64_t hours, std::uint64_t denials, std::uint64_t issued) {
  UserUsage usage{std::move(name), {}, denials, issued};
  usage.licence_weight_seconds.add(hours * 3600);
  return usage;
}

std::vector<const UserUsage*> pointers(const std::vector<UserUsage>& users) {
  std::vector<const UserUsage*> listed;
  for (const UserUsage& usage : users) listed.push_back(&usage);
  return listed;
}

// A group's share is of the pool's users' licence hours and its cost that
// share of the pool's cost a year; none where the users have no hours or
// the pool no cost a year.
TEST(GroupParts, ShareOfThePoolsHoursAndOfItsCost) {
  UserGroups groups;
  groups.add("alice", "Design");
  groups.add("bob", "Test");
  const std::vector<UserUsage> users = {user("bob", 1, 0, 2), user("alice", 3, 1, 0),
                                        user("carol", 0, 4, 0)};
  const LicencePrice price{1000, "EUR"};
  PoolCost cost;
  cost.price = &price;
  cost.per_year = 2000;

  const std::vector<GroupPart> parts = group_parts(pointers(users), groups, &cost);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].use.group, "Design");  // most licence hours first
  EXPECT_DOUBLE_EQ(parts[0].share, 0.75);
  EXPECT_DOUBLE_EQ(parts[0].cost_per_year, 1500);
  EXPECT_EQ(parts[1].use.group, "Test");
  EXPECT_EQ(parts[1].use.issued, 2u);
  EXPECT_DOUBLE_EQ(parts[1].cost_per_year, 500);
  EXPECT_EQ(parts[2].use.group, kNoGroup);
  EXPECT_EQ(parts[2].use.denials, 4u);
  EXPECT_TRUE(parts[2].has_share);
  EXPECT_DOUBLE_EQ(parts[2].share, 0);

  // A price without a capacity: no cost a year to share.
  cost.per_year.reset();
  EXPECT_FALSE(group_parts(pointers(users), groups, &cost)[0].has_cost);
  // Users without hours: no share, so no cost.
  const std::vector<UserUsage> denied = {user("carol", 0, 1, 0)};
  cost.per_year = 2000;
  const std::vector<GroupPart> none = group_parts(pointers(denied), groups, &cost);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_FALSE(none[0].has_share);
  EXPECT_FALSE(none[0].has_cost);
}

// Over the pools: each group's figures summed, its costs kept apart per
// currency (a pool without a price adds hours but no cost), most licence
// hours first and then by name.
TEST(GroupTotals, SumsOverPoolsWithTheCostsPerCurrency) {
  UserGroups groups;
  groups.add("alice", "Design");
  groups.add("bob", "Test");
  groups.add("dave", "Build");
  const LicencePrice euros{100, "EUR"};
  const LicencePrice dollars{300, "USD"};
  PoolCost euro_pool;
  euro_pool.price = &euros;
  euro_pool.per_year = 400;
  PoolCost dollar_pool;
  dollar_pool.price = &dollars;
  dollar_pool.per_year = 600;

  GroupTotals totals;
  const std::vector<UserUsage> first = {user("alice", 3, 0, 1), user("bob", 1, 2, 0)};
  totals.add(group_parts(pointers(first), groups, &euro_pool), &euro_pool);
  const std::vector<UserUsage> second = {user("bob", 2, 0, 0), user("alice", 1, 0, 0),
                                         user("dave", 3, 0, 0)};
  totals.add(group_parts(pointers(second), groups, &dollar_pool), &dollar_pool);
  const std::vector<UserUsage> unpriced = {user("dave", 1, 0, 0)};
  totals.add(group_parts(pointers(unpriced), groups, nullptr), nullptr);

  const std::vector<GroupTotal> all = totals.totals();
  ASSERT_EQ(all.size(), 3u);
  // Build and Design both have 4 hours: by name.
  EXPECT_EQ(all[0].group, "Build");
  EXPECT_EQ(all[0].licence_weight_seconds.hours(), 4.0);
  ASSERT_EQ(all[0].costs.size(), 1u);
  EXPECT_EQ(all[0].costs[0].currency, "USD");
  EXPECT_DOUBLE_EQ(all[0].costs[0].per_year, 300);  // half of the dollar pool
  EXPECT_EQ(all[1].group, "Design");
  EXPECT_EQ(all[1].issued, 1u);
  ASSERT_EQ(all[1].costs.size(), 2u);
  EXPECT_EQ(all[1].costs[0].currency, "EUR");
  EXPECT_DOUBLE_EQ(all[1].costs[0].per_year, 300);
  EXPECT_EQ(all[1].costs[1].currency, "USD");
  EXPECT_DOUBLE_EQ(all[1].costs[1].per_year, 100);
  EXPECT_EQ(all[2].group, "Test");
  EXPECT_EQ(all[2].licence_weight_seconds.hours(), 3.0);
  EXPECT_EQ(all[2].denials, 2u);
}

}  // namespace
}  // namespace kdk
