/*
 * Pins the printed summary report character for character. Test records go through a
 * StatisticsTable, the rows are printed into a string output, and the whole text is compared with
 * literals, so a changed space or line break fails a test. The expected report is put together as
 * one heading and one row of figures per feature key, followed by a closing separator. The cases
 * also fix what happens with an empty table, extreme numbers, very long keys and keys that cannot
 * be split into their parts.
 */
#include "report/summary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console_texts.h"
#include "base/output.h"
#include "figures/statistics.h"

namespace kdk {
namespace {

// Ends a report that ran through all its entries. A report that stops early lacks it, which is how
// the last test tells the two apart.
const std::string kClosing = "\n" + test::kHyphens88 + "\n\n";

// One usage record in short form. The cases fill it by position, so the order of the fields
// matters; whatever a case leaves out keeps its default here.
struct Rec {
  std::string key;
  std::uint32_t status;
  std::string user = "alice";
  std::int64_t duration = 0;
  std::uint32_t tokens = 0;
  std::int32_t capacity_flag = 0;
  std::int32_t capacity_issued = 0;
};

// Fills a fresh table from the records, as the scan would, and prints the rows.
std::string rows_for(const std::vector<Rec>& records) {
  auto table = std::make_unique<StatisticsTable>();
  // Takes whatever add_record writes while the table is filled, so that the compared text holds
  // the printed rows alone.
  StringOutput ignored;
  for (const Rec& rec : records) {
    UsageRecord r;
    r.feature_key = rec.key;
    r.status_code = rec.status;
    r.user_name = rec.user;
    r.duration = rec.duration;
    r.token_count = rec.tokens;
    r.capacity_flag = rec.capacity_flag;
    r.capacity_issued = rec.capacity_issued;
    table->add_record(r, ignored);
  }
  StringOutput out;
  print_summary_rows(out, *table);
  return out.text();
}

TEST(SummaryHeader, ExactText) {
  StringOutput out;
  print_summary_header(out);
  EXPECT_EQ(out.text(), test::kSummaryHeader);
  // The percent signs are printed once each.
  EXPECT_NE(out.text().find(" %age      %age    Total    %age     %age       Min.App."),
            std::string::npos);
}

// With no entries the separator comes before the message, and no closing separator follows it.
TEST(SummaryRows, EmptyTable) {
  EXPECT_EQ(rows_for({}),
            "\n" + test::kHyphens88 + "\n\n *** Matching records not found. *** \n\n");
}

TEST(SummaryRows, OneEntryHeadingAndFigures) {
  const std::string plain_heading = " [For Feature Name: solverx, Version: 2.1]\n\n";
  struct Case {
    const char* what;
    std::vector<Rec> records;
    std::string heading;
    std::string row;
  };
  // Percentages are taken within their own group: one issue and three denials give 25.00 and
  // 75.00, while three grants against two queued give 150.00. Durations are fed in seconds and
  // printed in minutes, so 60 and 120 become 1.00, 1.50 and 2.00. For 100000001 seconds the exact
  // value is 1666666.68; single precision steps by 0.125 at that size, giving 1666666.625, printed
  // as 1666666.62. An issued capacity of -1 prints as Infinite, but -2 prints as the unsigned
  // 4294967294.
  const Case cases[] = {
      {"one denial",
       {{"solverx v2.1", 1}},
       plain_heading,
       "100.00      0.00      0      0.00      0.00      0.00      0.00        0.00    - \n\n"},
      {"one issue, three denials",
       {{"solverx v2.1", 0, "alice", 0, 5},
        {"solverx v2.1", 1},
        {"solverx v2.1", 4},
        {"solverx v2.1", 4}},
       plain_heading,
       " 75.00     25.00      5      0.00      0.00      0.00      0.00        0.00    - \n\n"},
      {"two queued, three granted",
       {{"solverx v2.1", 3},
        {"solverx v2.1", 3},
        {"solverx v2.1", 5},
        {"solverx v2.1", 5},
        {"solverx v2.1", 5}},
       plain_heading,
       "  0.00      0.00      0    100.00    150.00      0.00      0.00        0.00    - \n\n"},
      {"durations of 60 and 120 seconds",
       {{"solverx v2.1", 2, "alice", 60}, {"solverx v2.1", 9, "alice", 120}},
       plain_heading,
       "  0.00      0.00      0      0.00      0.00      1.00      1.50        2.00    - \n\n"},
      {"average in single precision, minimum never above its start",
       {{"solverx v2.1", 2, "alice", 100000001}},
       plain_heading,
       "  0.00      0.00      0      0.00      0.00   87600.00   1666666.62     1666666.68    - "
       "\n\n"},
      {"saturated tokens print as a number",
       {{"solverx v2.1", 0, "alice", 0, 4294967295u}},
       plain_heading,
       "  0.00    100.00 4294967294      0.00      0.00      0.00      0.00        0.00    - \n\n"},
      {"bare version prefix shows one space",
       {{"solverx v", 1}},
       " [For Feature Name: solverx, Version:  ]\n\n",
       "100.00      0.00      0      0.00      0.00      0.00      0.00        0.00    - \n\n"},
      {"capacity issued as a number",
       {{"solverx v2.1 1 10", 0, "alice", 0, 1, 1, 10}},
       " [For Feature Name: solverx, Version: 2.1, Capacity: 10 ]\n\n",
       "  0.00    100.00      1      0.00      0.00       0.00      0.00        0.00    10 \n\n"},
      {"infinite capacity in heading and last column",
       {{"solverx v2.1 1 -1", 0, "alice", 0, 1, 1, -1}},
       " [For Feature Name: solverx, Version: 2.1, Capacity:  Infinite ]\n\n",
       "  0.00    100.00      1      0.00      0.00       0.00      0.00        0.00     Infinite "
       "\n\n"},
      {"4294967294 capacity issued is a number",
       {{"solverx v2.1 1 -01", 0, "alice", 0, 1, 1, -2}},
       " [For Feature Name: solverx, Version: 2.1, Capacity:  Infinite ]\n\n",
       "  0.00    100.00      1      0.00      0.00       0.00      0.00        0.00    4294967294 "
       "\n\n"},
      {"capacity text that is not -1 is shown as written",
       {{"solverx v2.1 1 5x", 0, "alice", 0, 1, 1, 5}},
       " [For Feature Name: solverx, Version: 2.1, Capacity: 5x ]\n\n",
       "  0.00    100.00      1      0.00      0.00       0.00      0.00        0.00    5 \n\n"},
  };
  for (const Case& c : cases) {
    // The name of the case is added to the failure, since all cases share this one check.
    EXPECT_EQ(rows_for(c.records), c.heading + c.row + kClosing) << c.what;
  }
}

TEST(SummaryRows, EntriesInOrderOfFirstAppearance) {
  // The second meshgen record comes after solverx, from another user, and still joins the first
  // row. Its 60 seconds give 1.00 for minimum, average and maximum, so the denial without a
  // duration does not pull the average down.
  const std::string rows =
      rows_for({{"meshgen v1", 1}, {"solverx v2", 1}, {"meshgen v1", 2, "bob", 60}});
  EXPECT_EQ(
      rows,
      " [For Feature Name: meshgen, Version: 1]\n\n"
      "100.00      0.00      0      0.00      0.00      1.00      1.00        1.00    - \n\n"
      " [For Feature Name: solverx, Version: 2]\n\n"
      "100.00      0.00      0      0.00      0.00      0.00      0.00        0.00    - \n\n" +
          kClosing);
}

TEST(SummaryRows, LongFeatureNameIsSplitWhole) {
  // The capacity text lies far beyond the 75th character of the key.
  const std::string name(80, 'q');
  // Heading and last column have different sources: the heading takes the -1 from the key text and
  // shows Infinite, while the column shows the record's own capacity_issued, 3.
  const std::string rows =
      rows_for({{name + " v1.0 1 -1", 0, "alice", 0, 2, 1, 3}, {"meshgen v3", 1}});
  EXPECT_EQ(rows,
            " [For Feature Name: " + name + ", Version: 1.0, Capacity:  Infinite ]\n\n" +
                "  0.00    100.00      2      0.00      0.00       0.00      0.00        0.00    3 "
                "\n\n"
                " [For Feature Name: meshgen, Version: 3]\n\n"
                "100.00      0.00      0      0.00      0.00      0.00      0.00        0.00    - "
                "\n\n" +
                kClosing);
}

TEST(SummaryRows, KeyWithoutItsTokensEndsTheReport) {
  // What is left when the second entry cannot be split: the first entry stays in full, the broken
  // one prints nothing, and the valid entry after it is not reached.
  const std::string first =
      " [For Feature Name: meshgen, Version: 1]\n\n"
      "100.00      0.00      0      0.00      0.00      0.00      0.00        0.00    - \n\n";
  // No version token: nothing more, not even the closing separator.
  EXPECT_EQ(rows_for({{"meshgen v1", 1}, {"solverx", 1}, {"other v2", 1}}), first);
  // A capacity flag without the capacity token.
  EXPECT_EQ(rows_for({{"meshgen v1", 1}, {"solverx v2 1", 0, "alice", 0, 1, 1, 1}}), first);
}

}  // namespace
}  // namespace kdk
