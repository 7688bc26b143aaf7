/*
 * Feeds one pseudo-random stream of denials, issues and uses both to a UserFigureTable and to a
 * plain model, then compares the two. The model keeps a vector of figures per feature and a map
 * from feature and user to the place in that vector, and it is brought up to date with each event.
 * Once the events are through, hand_to fills the log's features, whose users must match the model
 * in figures and in order.
 */
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "figures/usage_over_time.h"

namespace kdk {
namespace {

// A log with `features` features and `users` user names, no figures yet.
LogUsage empty_log(std::uint32_t features, std::uint32_t users) {
  LogUsage log;
  for (std::uint32_t number = 0; number < features; ++number) {
    // The names are distinct, so the flag is not looked at; features must grow in step with
    // feature_keys, since a feature's number indexes both.
    bool added = false;
    log.feature_keys.find_or_add("key" + std::to_string(number), added);
    log.features.push_back(std::make_unique<FeatureUsage>());
  }
  for (std::uint32_t number = 0; number < users; ++number) {
    bool added = false;
    log.user_names.find_or_add("user" + std::to_string(number), added);
  }
  return log;
}

// Counted shares arrive in a queue and reach the table later; what comes out
// must be what counting each share at once gives, users in order of arrival.
TEST(UserFigureTable, QueuedSharesGiveEveryPairsFiguresInOrderOfFirstArrival) {
  // No share must leave every user list empty; 100000 shares over 3 * 300 = 900 pairs bring each
  // pair back about 111 times.
  for (const std::uint32_t shares : {0u, 1u, 15u, 16u, 17u, 100000u}) {
    constexpr std::uint32_t kFeatures = 3;
    constexpr std::uint32_t kUsers = 300;
    LogUsage log = empty_log(kFeatures, kUsers);
    UserFigureTable table;
    std::vector<std::vector<UserUsage>> expected(kFeatures);
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> places;
    std::mt19937_64 random(shares);
    for (std::uint32_t share = 0; share < shares; ++share) {
      const auto feature = static_cast<std::uint32_t>(random() % kFeatures);
      const auto user = static_cast<std::uint32_t>(random() % kUsers);
      // The size is read before the push below, so it is the index the new user is about to get;
      // for a known pair try_emplace keeps the old place.
      const auto [place, added] = places.try_emplace({feature, user}, expected[feature].size());
      if (added) expected[feature].push_back({"user" + std::to_string(user), {}, 0, 0});
      UserUsage& figures = expected[feature][place->second];
      switch (random() % 3) {
        case 0:
          table.count_denial(feature, user);
          ++figures.denials;
          break;
        case 1:
          table.count_issue(feature, user);
          ++figures.issued;
          break;
        default: {
          const auto weight = static_cast<std::uint32_t>(random() % 1000 + 1);
          const std::uint64_t seconds = random() % (kMaxUseSeconds + 1);
          // Holds around a day (0: the part of a hold counted before).
          const auto hold = static_cast<std::uint32_t>(random() % 3 == 0 ? 0 : random() % 200000);
          table.add_use(feature, user, weight, seconds, hold);
          figures.licence_weight_seconds.add_product(weight, seconds);
          figures.longest_hold_seconds = std::max<std::int64_t>(figures.longest_hold_seconds, hold);
          // Strictly longer: a hold of exactly kLongHoldSeconds is not counted.
          if (hold > kLongHoldSeconds) ++figures.holds_over_24_hours;
        }
      }
    }
    table.hand_to(log.features, log.user_names);
    for (std::uint32_t feature = 0; feature < kFeatures; ++feature) {
      const std::vector<UserUsage>& users = log.features[feature]->users;
      // Must stop the test on a mismatch, because the loop below uses the table's places to index
      // the model.
      ASSERT_EQ(users.size(), expected[feature].size()) << shares << " shares, feature " << feature;
      for (std::size_t place = 0; place < users.size(); ++place) {
        EXPECT_EQ(users[place].user, expected[feature][place].user);
        EXPECT_EQ(users[place].denials, expected[feature][place].denials);
        EXPECT_EQ(users[place].issued, expected[feature][place].issued);
        EXPECT_EQ(users[place].licence_weight_seconds,
                  expected[feature][place].licence_weight_seconds);
        EXPECT_EQ(users[place].longest_hold_seconds, expected[feature][place].longest_hold_seconds);
        EXPECT_EQ(users[place].holds_over_24_hours, expected[feature][place].holds_over_24_hours);
      }
    }
  }
}

}  // namespace
}  // namespace kdk
