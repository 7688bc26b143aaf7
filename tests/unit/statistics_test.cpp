/*
 * Tests the table that gathers usage figures by feature key. add_record finds the entry for the
 * record's key, or makes one while there is room, and moves the counters that the status code
 * calls for; add_key enters the key and counts nothing. The record that creates an entry follows
 * narrower rules than later ones, so the order of records matters. The fixture holds the table and
 * the output, which stays empty until a 1001st key is refused. Many checks copy an entry into
 * Counters to compare its figures at once.
 */
#include "figures/statistics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/output.h"

namespace kdk {
namespace {

constexpr std::string_view kKey = "solverx v2.1";

UsageRecord record(std::uint32_t status, std::string_view user = "alice",
                   std::string_view key = kKey) {
  UsageRecord r;
  r.feature_key = key;
  r.status_code = status;
  r.user_name = user;
  // These four values differ, so a counter fed from the wrong one of these fields gives a wrong
  // number.
  r.duration = 120;
  r.token_count = 5;
  r.capacity_flag = 1;
  r.capacity_issued = 7;
  return r;
}

// The counters a record can move, for one comparison per case.
struct Counters {
  std::uint32_t issued = 0, denied1 = 0, denied4 = 0, queued = 0, queue_granted = 0,
                duration_count = 0, tokens = 0, capacity_issued = 0;
  std::int32_t capacity_flag = 0;
  // The minimum starts at the value held by an entry without durations, so a default Counters
  // equals an untouched entry.
  std::int64_t duration_min = 5256000, duration_max = 0, duration_sum = 0;

  // Compares all members, so a case also fails when a record moves a counter it should leave
  // alone. A member added here must also be copied in counters_of, or it keeps its default.
  bool operator==(const Counters&) const = default;
};

// GoogleTest finds this operator through the namespace of Counters and uses it to print both sides
// of a failed comparison. Without it the message would show only raw bytes.
std::ostream& operator<<(std::ostream& os, const Counters& c) {
  return os << "issued " << c.issued << " denied1 " << c.denied1 << " denied4 " << c.denied4
            << " queued " << c.queued << " granted " << c.queue_granted << " durations "
            << c.duration_count << " tokens " << c.tokens << " capacity " << c.capacity_issued
            << " flag " << c.capacity_flag << " min " << c.duration_min << " max " << c.duration_max
            << " sum " << c.duration_sum;
}

Counters counters_of(const FeatureEntry& e) {
  Counters c;
  c.issued = e.issued_count;
  c.denied1 = e.denied1_count;
  c.denied4 = e.denied4_count;
  c.queued = e.queued_count;
  c.queue_granted = e.queue_granted_count;
  c.duration_count = e.duration_count;
  c.tokens = e.tokens_issued;
  c.capacity_issued = e.capacity_issued;
  c.capacity_flag = e.capacity_flag;
  c.duration_min = e.duration_min;
  c.duration_max = e.duration_max;
  c.duration_sum = e.duration_sum;
  return c;
}

// What the table prints when a 1001st key is refused.
constexpr const char* kTableFullMessage =
    "*********************************************\n"
    "Cannot proceed further.. Log File too long..\n"
    "WARNING : Generating incomplete report...\n"
    "*********************************************\n";

std::vector<std::string> thousand_and_one_keys() {
  std::vector<std::string> keys;
  // Key i sits at index i, so tests can check that entries keep the order in which their keys
  // arrived.
  for (int i = 0; i < 1001; ++i) keys.push_back("feature" + std::to_string(i) + " v1");
  return keys;
}

class StatisticsTest : public ::testing::Test {
 protected:
  // A failed ASSERT leaves only this helper, not the test that called it, so the test runs on
  // after the failure is recorded.
  void add(const UsageRecord& r) { ASSERT_EQ(table_->add_record(r, out_), AddResult::kAdded); }

  // GoogleTest builds a new fixture for each test, so each starts with an empty table. A test that
  // runs several cases on it has to call reset() between them.
  std::unique_ptr<StatisticsTable> table_ = std::make_unique<StatisticsTable>();
  StringOutput out_;
};

// The figures expected from issues made by record(): tokens and capacity add up, while the flag is
// held and not summed. Two issues give 10 tokens, capacity 14 and flag 1.
Counters issue(std::uint32_t times) {
  Counters c;
  c.issued = times;
  c.tokens = 5 * times;
  c.capacity_issued = 7 * times;
  c.capacity_flag = 1;
  return c;
}
Counters durations(std::uint32_t times) {
  // Repeating the same duration moves only the count and the sum; both extremes stay at 120.
  Counters c;
  c.duration_count = times;
  c.duration_min = 120;
  c.duration_max = 120;
  c.duration_sum = 120 * times;
  return c;
}

// The record that creates an entry counts only as an issue, a status-1
// denial, a duration or a queue; later records of the key count by status.
TEST_F(StatisticsTest, CreationAndUpdateRules) {
  struct Case {
    std::uint32_t status;
    const char* user;
    Counters after_first;
    Counters after_second;
  };
  const Counters none;
  // The first Counters in a row is expected after the record that creates the entry, the second
  // after the same record again. Statuses 4, 5 and 6 count nothing at creation and once after the
  // second record. LM_SERVER is left out of issues and queues, but its status-1 denials count like
  // those of other users.
  std::vector<Case> cases = {
      {0, "alice", issue(1), issue(2)},
      {8, "alice", issue(1), issue(2)},
      {14, "alice", issue(1), issue(2)},
      {0, "LM_SERVER", none, none},
      {14, "LM_SERVER", none, none},
      {0, "lm_server", issue(1), issue(2)},   // the server test is case-sensitive
      {0, "LM_SERVER ", issue(1), issue(2)},  // and takes the whole name
      {3, "alice", Counters{.queued = 1}, Counters{.queued = 2}},
      {3, "LM_SERVER", none, none},
      {1, "alice", Counters{.denied1 = 1}, Counters{.denied1 = 2}},
      {1, "LM_SERVER", Counters{.denied1 = 1}, Counters{.denied1 = 2}},
      {4, "alice", none, Counters{.denied4 = 1}},
      {5, "alice", none, Counters{.queue_granted = 1}},
      {6, "alice", none, Counters{.tokens = 5}},
      {6, "LM_SERVER", none, Counters{.tokens = 5}},
  };
  for (std::uint32_t status : {2u, 9u, 10u, 11u, 12u, 16u, 19u}) {
    cases.push_back({status, "alice", durations(1), durations(2)});
  }
  cases.push_back({2, "LM_SERVER", durations(1), durations(2)});
  // These codes still create the entry but move no counter, not even on the second record.
  for (std::uint32_t status : {7u, 13u, 15u, 17u, 18u, 20u, 4294967295u}) {
    cases.push_back({status, "alice", none, none});
  }

  for (const Case& c : cases) {
    // All cases use the same key, so without the reset the first record of a case would update the
    // entry of the case before it.
    table_->reset();
    add(record(c.status, c.user));
    ASSERT_EQ(table_->count(), 1u);
    EXPECT_EQ(table_->entry(0).key(), kKey);
    EXPECT_EQ(counters_of(table_->entry(0)), c.after_first)
        << "status " << c.status << " " << c.user;
    add(record(c.status, c.user));
    EXPECT_EQ(table_->count(), 1u);
    EXPECT_EQ(counters_of(table_->entry(0)), c.after_second)
        << "status " << c.status << " " << c.user;
  }
  EXPECT_EQ(out_.text(), "");
}

TEST_F(StatisticsTest, CapacityFlagIsSetAtCreationOrNever) {
  struct Case {
    const char* what;
    UsageRecord first;
    std::int32_t flag_after_issue;
  };
  UsageRecord issue_without_flag = record(0);
  issue_without_flag.capacity_flag = 0;
  // The creating record settles the flag: an entry made by a denial or by LM_SERVER keeps 0 even
  // when an issue with a flag follows.
  const Case cases[] = {
      {"created by an issue", record(0), 1},
      {"created by a denial", record(1), 0},
      {"created by a server issue", record(0, "LM_SERVER"), 0},
      {"created by an issue without flag", issue_without_flag, 0},
  };
  for (const Case& c : cases) {
    table_->reset();
    add(c.first);
    UsageRecord later = record(0);
    // The value 3 differs from both expected results, 0 and 1, so copying the later flag would
    // show in each case.
    later.capacity_flag = 3;
    add(later);
    EXPECT_EQ(table_->entry(0).capacity_flag, c.flag_after_issue) << c.what;
  }
}

TEST_F(StatisticsTest, DurationExtremesAndSum) {
  struct Case {
    const char* what;
    std::vector<std::int64_t> durations;
    std::int64_t min, max, sum;
  };
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  // The minimum starts at 5256000 and the maximum at 0, and a first value replaces them only if it
  // goes beyond them: 5256001 leaves the minimum alone, and -60 leaves the maximum at 0. The last
  // case expects the sum to wrap from the largest int64 to the smallest, which plain signed
  // addition in C++ does not promise.
  const Case cases[] = {
      {"one above the starting minimum", {5256001}, 5256000, 5256001, 5256001},
      {"exactly the starting minimum", {5256000}, 5256000, 5256000, 5256000},
      {"60 and 120", {60, 120}, 60, 120, 180},
      {"a negative duration is never the maximum", {-60}, -60, 0, -60},
      {"zero", {0}, 0, 0, 0},
      {"the sum wraps in 64 bits", {big, 1}, 1, big, std::numeric_limits<std::int64_t>::min()},
  };
  for (const Case& c : cases) {
    table_->reset();
    for (const std::int64_t d : c.durations) {
      UsageRecord r = record(2);
      r.duration = d;
      add(r);
    }
    const FeatureEntry& e = table_->entry(0);
    EXPECT_EQ(e.duration_count, c.durations.size()) << c.what;
    EXPECT_EQ(e.duration_min, c.min) << c.what;
    EXPECT_EQ(e.duration_max, c.max) << c.what;
    EXPECT_EQ(e.duration_sum, c.sum) << c.what;
  }
}

TEST(SaturatingAddTokens, StopsAtTheCeiling) {
  struct Case {
    std::uint32_t total, tokens, expected;
  };
  // The ceiling is 4294967294, one below the largest 32-bit value, and a total already at that
  // largest value is lowered to it even when 0 is added. Adding 1 and 4294967295 in 32 bits would
  // wrap to 0, so the limit has to apply to the exact sum.
  const Case cases[] = {
      {0, 5, 5},
      {0, 4294967293u, 4294967293u},
      {0, 4294967294u, 4294967294u},
      {0, 4294967295u, 4294967294u},
      {4294967290u, 3, 4294967293u},
      {4294967290u, 4, 4294967294u},
      {1, 4294967295u, 4294967294u},  // the exact sum, not a wrapped one
      {4294967294u, 0, 4294967294u},
      {4294967295u, 0, 4294967294u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(saturating_add_tokens(c.total, c.tokens), c.expected) << c.total << " + " << c.tokens;
  }
}

TEST_F(StatisticsTest, TokensSaturateAcrossIssuesAndTokenRecords) {
  UsageRecord issue_record = record(0);
  issue_record.token_count = 4000000000u;
  // The issue comes first because a status-6 record that creates the entry is not counted.
  // 4000000000 + 294967293 ends one short of the ceiling, one more token reaches it, and further
  // records of both kinds leave it there.
  add(issue_record);
  UsageRecord tokens_record = record(6);
  tokens_record.token_count = 294967293u;
  add(tokens_record);
  EXPECT_EQ(table_->entry(0).tokens_issued, 4294967293u);
  tokens_record.token_count = 1;
  add(tokens_record);
  EXPECT_EQ(table_->entry(0).tokens_issued, 4294967294u);
  add(tokens_record);
  add(issue_record);
  EXPECT_EQ(table_->entry(0).tokens_issued, 4294967294u);
}

TEST_F(StatisticsTest, CapacityIssuedWrapsModulo2To32) {
  UsageRecord infinite = record(0);
  // In the unsigned counter -1 becomes 4294967295; a second one brings it to 4294967294, and
  // adding 2 passes 2^32 and gives 0. Unlike the tokens, this counter has no ceiling.
  infinite.capacity_issued = -1;
  add(infinite);
  EXPECT_EQ(table_->entry(0).capacity_issued, 4294967295u);
  add(infinite);
  EXPECT_EQ(table_->entry(0).capacity_issued, 4294967294u);
  UsageRecord two = record(0);
  two.capacity_issued = 2;
  add(two);
  EXPECT_EQ(table_->entry(0).capacity_issued, 0u);
}

TEST_F(StatisticsTest, KeysAreComparedWhole) {
  const char* keys[] = {"solverx v2.1",     "Solverx v2.1",  "solverx V2.1",
                        "solverx v2.1 1 5", "solverx v2.1 ", "solverx v2.1 1 5"};
  // Case, a trailing space and tokens after the version each make a different key. Only the last
  // text repeats an earlier one, at index 3, so six records give five entries.
  for (const char* key : keys) add(record(1, "alice", key));
  ASSERT_EQ(table_->count(), 5u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(table_->entry(i).key(), keys[i]);
  EXPECT_EQ(table_->entry(3).denied1_count, 2u);
  EXPECT_EQ(table_->entry(0).denied1_count, 1u);
}

TEST_F(StatisticsTest, ResetEmptiesEveryEntry) {
  add(record(0));
  add(record(2, "alice", "meshgen v1"));
  table_->reset();
  EXPECT_EQ(table_->count(), 0u);
  // Status 4 counts nothing at creation, so a figure left over from before the reset would show.
  // Entry 0 held an issue then, and this key had a duration.
  add(record(4, "alice", "meshgen v1"));
  ASSERT_EQ(table_->count(), 1u);
  EXPECT_EQ(table_->entry(0).key(), "meshgen v1");
  EXPECT_EQ(counters_of(table_->entry(0)), Counters{});
}

TEST_F(StatisticsTest, ThousandKeysFitAndTheNextOneIsRefused) {
  const std::vector<std::string> keys = thousand_and_one_keys();
  for (int i = 0; i < 1000; ++i) add(record(1, "alice", keys[i]));
  EXPECT_EQ(table_->count(), 1000u);
  EXPECT_EQ(out_.text(), "");

  // The refused record must print the message once and leave the number of entries as it was.
  EXPECT_EQ(table_->add_record(record(1, "alice", keys[1000]), out_), AddResult::kFull);
  EXPECT_EQ(out_.text(), kTableFullMessage);
  EXPECT_EQ(table_->count(), 1000u);

  // A key already held is still counted when the table is full.
  add(record(1, "alice", keys[500]));
  EXPECT_EQ(table_->entry(500).denied1_count, 2u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(table_->entry(i).key(), keys[i]);
}

TEST_F(StatisticsTest, KeysAloneFillTheTableAsCountedRecordsDo) {
  // An export enters only the keys: the same entries in the same order, the
  // same refusal of the 1001st key, and nothing counted.
  const std::vector<std::string> keys = thousand_and_one_keys();
  for (int i = 0; i < 1000; ++i) {
    // Statuses 0 and 2 would count at creation through add_record, so the untouched counters
    // checked below show that add_key counts nothing.
    ASSERT_EQ(table_->add_key(record(i % 2 == 0 ? 0 : 2, "alice", keys[i]), out_), AddResult::kAdded);
    // The key at i / 2 is already held. The answer is still kAdded, but no second entry may
    // appear, or the order and the total below would be wrong.
    ASSERT_EQ(table_->add_key(record(1, "alice", keys[i / 2]), out_), AddResult::kAdded);
  }
  EXPECT_EQ(table_->count(), 1000u);
  EXPECT_EQ(out_.text(), "");
  EXPECT_EQ(table_->add_key(record(1, "alice", keys[1000]), out_), AddResult::kFull);
  EXPECT_EQ(out_.text(), kTableFullMessage);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(table_->entry(i).key(), keys[i]);
    ASSERT_EQ(counters_of(table_->entry(i)), Counters{});
  }
}

TEST_F(StatisticsTest, LongestKeyStoredWhole) {
  const std::string key = std::string(506, 'k') + " v1.0";  // 511 characters, a full line
  add(record(1, "alice", key));
  // If the key were cut when stored, the full key would not equal it here and this record would
  // make a second entry.
  add(record(1, "alice", key));
  ASSERT_EQ(table_->count(), 1u);
  EXPECT_EQ(table_->entry(0).key(), key);
  EXPECT_EQ(table_->entry(0).denied1_count, 2u);
}

}  // namespace
}  // namespace kdk
