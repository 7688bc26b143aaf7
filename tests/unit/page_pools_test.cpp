#include "report/page_pools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "figures/stamp_time.h"

namespace kdk {
namespace {

TEST(PagePoolPlaces, ShortOfLicencesFirstThenTheMostLicenceHours) {
  // 1,200 features: 0..699 with denials (feature i has 1 + i / 10), three of
  // them with denials at capacity and two at capacity without any; 700..1199
  // without denials, licence hours rising with their place.
  std::vector<PagePoolWeight> features(1200);
  for (std::size_t i = 0; i < 700; ++i) features[i].denials = 1 + i / 10;
  features[5].denials_at_capacity = 1;  // few denials, but at capacity
  features[6].denials_at_capacity = 3;
  features[7].denials_at_capacity = 2;
  features[8].seconds_at_capacity = 60;
  features[9].seconds_at_capacity = 7200;
  for (std::size_t i = 700; i < 1200; ++i) features[i].licence_hours = static_cast<double>(i);

  const std::vector<std::size_t> places = page_pool_places(features);
  ASSERT_EQ(places.size(), kPageFeaturesInFull);
  EXPECT_TRUE(std::is_sorted(places.begin(), places.end()));
  const auto kept = [&](std::size_t i) {
    return std::binary_search(places.begin(), places.end(), i);
  };
  // At capacity first, however few their denials.
  for (std::size_t i : {5, 6, 7, 8, 9}) EXPECT_TRUE(kept(i)) << i;
  // Then the most denials fill the short half: 495 more, from the top
  // (210..699 have more than 21; of the ten with 21, the first five).
  EXPECT_TRUE(kept(699));
  EXPECT_TRUE(kept(204));
  EXPECT_FALSE(kept(205));
  EXPECT_FALSE(kept(10));
  // The other half goes to the most licence hours: all 500 without denials.
  EXPECT_TRUE(kept(700));
  EXPECT_TRUE(kept(1199));

  // A page that fits keeps every feature, in order.
  const std::vector<PagePoolWeight> few(3);
  EXPECT_EQ(page_pool_places(few), (std::vector<std::size_t>{0, 1, 2}));
}

TEST(PagePoolPlaces, APoolTakesAPlacePerKeyAndComesWhole) {
  // 1,150 keys: pools 0..99 of three keys with denials (pool i has 1 + i),
  // pool 100 of 250 keys at capacity, pools 101..700 of one key without
  // denials, licence hours rising with their place.
  std::vector<PagePoolWeight> pools(701);
  for (std::size_t i = 0; i < 100; ++i) pools[i] = {3, 0.0, 0, 0, 1 + i};
  pools[100] = {250, 0.0, 2, 0, 2};
  for (std::size_t i = 101; i < 701; ++i) pools[i].licence_hours = static_cast<double>(i);

  const std::vector<std::size_t> places = page_pool_places(pools);
  std::size_t keys = 0;
  for (const std::size_t place : places) keys += pools[place].keys;
  EXPECT_EQ(keys, kPageFeaturesInFull);
  const auto kept = [&](std::size_t i) {
    return std::binary_search(places.begin(), places.end(), i);
  };
  // The short half: the pool at capacity, then pools of three by denials
  // while they fit (83 of them: 99 down to 17; the one place left fits none).
  EXPECT_TRUE(kept(100));
  EXPECT_TRUE(kept(17));
  EXPECT_FALSE(kept(16));
  // The 501 places left go to the most licence hours: 200..700.
  EXPECT_TRUE(kept(200));
  EXPECT_FALSE(kept(199));

  // A pool with more keys than the page carries is passed over whole.
  const std::vector<PagePoolWeight> huge{{kPageFeaturesInFull + 1, 100.0, 0, 0, 0},
                                         {1, 1.0, 0, 0, 0}};
  EXPECT_EQ(page_pool_places(huge), (std::vector<std::size_t>{1}));
}

// A pool of one key: its key's place alone (the key's own figures serve).
// A pool of several keys: its row's figures, named as in the JSON report,
// and null where there is no report period (no dated record).
TEST(PageTablePool, KeysAloneOrWithThePoolsFigures) {
  std::vector<std::unique_ptr<FeatureUsage>> features;
  for (const char* key : {"rep v12.0", "rep v12.0 1 4"}) {
    features.push_back(std::make_unique<FeatureUsage>());
    features.back()->key = key;
    features.back()->name = "rep";
    features.back()->version = "12.0";
  }
  features[1]->capacity = capacity_of_key("rep v12.0 1 4");
  features[1]->denials = 2;
  features[0]->issued = 3;
  const std::vector<LicencePool> pools = licence_pools(features);
  ASSERT_EQ(pools.size(), 1u);

  StringOutput one;
  LicencePool alone = pools[0];
  alone.keys.resize(1);
  write_page_table_pool(one, alone, std::vector<std::size_t>{7}, nullptr);
  EXPECT_EQ(one.text(), R"({"keys":[7]})");

  TimelineFigures figures;
  figures.peak_in_use = 3;
  figures.peak_at = *parse_iso_date("2019-03-04") * kSecondsPerDay + 1800;
  figures.licence_weight_seconds.add(5400);
  StringOutput undated;
  write_page_table_pool(undated, pools[0], std::vector<std::size_t>{0, 1}, &figures);
  EXPECT_EQ(
      undated.text(),
      R"({"keys":[0,1],"capacity":4,"peak_in_use":3,"peak_at":"2019-03-04T00:30:00",)"
      R"("licence_hours":1.5,"average_in_use":null,"licences_for_use":null,)"
      R"("hours_at_capacity":null,"denials_at_capacity":null,"denials":2,"issued":3,"queued":0})");

  SizingFigures sizing;
  sizing.period_seconds = 86400;
  sizing.weight_seconds.add(5400);
  // The logs cover 12 of the day's hours, the whole use among them.
  sizing.covered_seconds = 43200;
  sizing.covered_weight_seconds.add(5400);
  sizing.licences_for_use = {2, 3, 3};
  sizing.seconds_at_capacity = 0;
  sizing.denials_at_capacity = 0;
  figures.sizing = sizing;
  StringOutput dated;
  write_page_table_pool(dated, pools[0], std::vector<std::size_t>{0, 1}, &figures);
  EXPECT_NE(dated.text().find(R"("average_in_use":0.125,"licences_for_use":{"p95":3},)"
                              R"("hours_at_capacity":0.0,"denials_at_capacity":0,)"),
            std::string::npos)
      << dated.text();
}

}  // namespace
}  // namespace kdk
