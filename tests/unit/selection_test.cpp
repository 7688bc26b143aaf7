/*
 * Tests how usage records are selected. A colon-separated feature list is split into name and
 * version items, a month name is turned into a number, and a date is held against a window;
 * select_record answers selected, rejected or passed over for a whole record. The list, the month
 * names and the window also have tests of their own, which helps to trace a failure in the
 * select_record table to one step. The final test compares split_stamp with a slow, plain split
 * written here.
 */
#include "engine/selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/output.h"

namespace kdk {
namespace {

using Items = std::vector<std::pair<std::string, std::string>>;

Items build(std::string_view feature_list) {
  SelectionList list;
  StringOutput out;
  list.build(feature_list, out);
  // Building must print nothing for the lists that come through this helper. The items are then
  // copied into plain pairs in list order, so one comparison covers names, versions and order.
  EXPECT_EQ(out.text(), "");
  Items items;
  for (const SelectionItem& item : list.items())
    items.emplace_back(item.feature_name, item.version);
  return items;
}

TEST(SelectionList, BuildSplitsPiecesAndVersions) {
  const std::string long_name(80, 'n');
  const std::string long_version(20, '9');
  struct Case {
    const char* what;
    std::string feature_list;
    Items items;
  };
  // A colon ends a piece, and the first comma in a piece ends its name: "a,1,2" gives name "a" and
  // version "1,2". Only a piece with no characters is dropped; ",1.0" stays as an item with an
  // empty name, and spaces are kept as part of the text.
  const Case cases[] = {
      {"empty text", "", {}},
      {"colons only", ":::", {}},
      {"empty pieces skipped", "::a::b:", {{"a", ""}, {"b", ""}}},
      {"name and version, in order", "b,2.0:a", {{"b", "2.0"}, {"a", ""}}},
      {"trailing comma gives any version", "a,", {{"a", ""}}},
      {"version keeps further commas", "a,1,2", {{"a", "1,2"}}},
      {"leading comma gives an empty name", ",1.0", {{"", "1.0"}}},
      {"nothing trimmed", " a , 1 ", {{" a ", " 1 "}}},
      {"long name and version kept whole",
       long_name + "," + long_version,
       {{long_name, long_version}}},
  };
  for (const Case& c : cases) EXPECT_EQ(build(c.feature_list), c.items) << c.what;
}

TEST(SelectionList, MatchRules) {
  struct Case {
    const char* list;
    const char* name;
    const char* version;
    bool selected;
  };
  // An item selects a record when the names are equal and the item's version is either empty or
  // equal to the record's, character by character, so 1.0 and 1.00 differ. One matching item is
  // enough: in "solverx,1.0:solverx" the second item accepts version 3.0, which the first does
  // not. Items need not be sorted, and a name may appear several times with different versions.
  const Case cases[] = {
      {"solverx", "solverx", "", true},  // no version in the item: every version
      {"solverx", "solverx", "2.1", true},
      {"solverx,", "solverx", "7", true},
      {"solverx,1.0", "solverx", "1.0", true},
      {"solverx,1.0", "solverx", "1.00", false},
      {"solverx,1.0", "solverx", "1.0.1", false},
      {"solverx,1.0", "solverx", "", false},  // an empty record version matches only "any"
      {"solverx,1.0", "solverx", "1", false},
      {"solverx,1.0:solverx", "solverx", "3.0", true},
      {"solverx:solverx,1.0", "solverx", "", true},
      {"SOLVERX", "solverx", "1.0", false},
      {"solverx,V1", "solverx", "v1", false},
      {"b,2:a,1", "a", "1", true},
      {"b,2:a,1", "a", "2", false},
      {"b,2:a,1", "b", "2", true},
      {"b,2:a,1", "c", "", false},
      {"a,1:a,3:a,2", "a", "2", true},
      {"a,1:a,3:a,2", "a", "4", false},
      {"ab", "a", "", false},
      {"a", "ab", "", false},
  };
  for (const Case& c : cases) {
    SelectionList list;
    StringOutput out;
    list.build(c.list, out);
    EXPECT_EQ(list.matches(c.name, c.version), c.selected)
        << c.list << " vs " << c.name << "/" << c.version;
  }
}

TEST(SelectionList, ReleaseEmptiesTheList) {
  SelectionList list;
  StringOutput out;
  list.build("a:b", out);
  ASSERT_FALSE(list.empty());
  list.release();
  EXPECT_TRUE(list.empty());
  // An empty list matches nothing here, yet select_record lets a record through when the list is
  // empty. Whether a feature filter exists must therefore be decided by the list being empty, not
  // by the result of matches().
  EXPECT_FALSE(list.matches("a", ""));
}

TEST(MonthNumber, NamesAndEverythingElse) {
  const char* names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const char* numbers[] = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12"};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(month_number(names[i]), numbers[i]) << names[i];
  // These texts are not exact short names and all read as December, so the result cannot tell a
  // real Dec from a misspelt month. Empty text is different and gives empty text.
  for (const char* other : {"JAN", "jan", "January", "Fe", "Febr", "13", "x"}) {
    EXPECT_EQ(month_number(other), "12") << other;
  }
  EXPECT_EQ(month_number(""), "");
}

// Takes the mode, then the start and the end, each as year, month and day. All seven are plain
// integers, so swapped arguments compile without complaint.
DateWindow window(std::int32_t mode, std::int32_t sy, std::int32_t sm, std::int32_t sd,
                  std::int32_t ey, std::int32_t em, std::int32_t ed) {
  DateWindow o;
  o.date_window_mode = mode;
  o.start_year = sy;
  o.start_month = sm;
  o.start_day = sd;
  o.end_year = ey;
  o.end_month = em;
  o.end_day = ed;
  return o;
}

TEST(DateWindow, ModesAndInclusiveBounds) {
  struct Case {
    const char* what;
    DateWindow options;
    std::int32_t y, m, d;
    bool inside;
  };
  // Start 2019-03-05 and end 2019-03-05 unless said otherwise.
  const DateWindow start_only = window(1, 2019, 3, 5, 2099, 12, 31);
  const DateWindow end_only = window(2, 1900, 1, 1, 2019, 3, 5);
  const DateWindow both = window(3, 2019, 3, 5, 2019, 3, 10);
  // With the start after the end no date can meet both bounds, so this window holds nothing, not
  // even its own two bounds.
  const DateWindow reversed = window(3, 2020, 1, 1, 2019, 12, 31);
  // Dates compare by year, then month, then day, so 2020-01-01 lies after a start of 2019-03-05
  // although its month and day are smaller. Mode 1 looks only at the start, mode 2 only at the end
  // and mode 3 at both, and the bounds themselves are inside.
  const Case cases[] = {
      {"mode 0 takes anything", window(0, 2019, 3, 5, 2019, 3, 5), 1, 99, -7, true},
      {"mode 1 start day", start_only, 2019, 3, 5, true},
      {"mode 1 day before", start_only, 2019, 3, 4, false},
      {"mode 1 later year, earlier month", start_only, 2020, 1, 1, true},
      {"mode 1 later month, earlier day", start_only, 2019, 4, 1, true},
      {"mode 1 earlier year, later month", start_only, 2018, 12, 31, false},
      {"mode 1 ignores the end", start_only, 2150, 1, 1, true},
      {"mode 2 end day", end_only, 2019, 3, 5, true},
      {"mode 2 day after", end_only, 2019, 3, 6, false},
      {"mode 2 ignores the start", end_only, 1000, 1, 1, true},
      {"mode 2 year 0 (no number)", end_only, 0, 1, 1, true},
      {"mode 3 inside", both, 2019, 3, 7, true},
      {"mode 3 start bound", both, 2019, 3, 5, true},
      {"mode 3 end bound", both, 2019, 3, 10, true},
      {"mode 3 before", both, 2019, 3, 4, false},
      {"mode 3 after", both, 2019, 3, 11, false},
      {"no calendar check: day 31 of April", window(2, 1900, 1, 1, 2019, 4, 30), 2019, 4, 31,
       false},
      {"start after end: the start", reversed, 2020, 1, 1, false},
      {"start after end: the end", reversed, 2019, 12, 31, false},
      {"start after end: later", reversed, 2021, 6, 1, false},
      {"start after end: earlier", reversed, 2018, 6, 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(in_date_window(c.options, c.y, c.m, c.d), c.inside) << c.what;
  }
}

UsageRecord record(std::string_view key, std::string_view stamp) {
  UsageRecord r;
  r.feature_key = key;
  r.date_time_stamp = stamp;
  return r;
}

// Gives a failed comparison words to print in place of a bare enum value.
const char* to_text(Selection s) {
  switch (s) {
    case Selection::kSelected:
      return "selected";
    case Selection::kRejected:
      return "rejected";
    case Selection::kPassedOver:
      return "passed over";
  }
  // Reached only for a value that no case above names. Leaving out a default label lets the
  // compiler warn when an enumerator is added but not handled.
  return "?";
}

TEST(SelectionStep, SelectedRejectedOrPassedOver) {
  const std::string long_name(90, 'q');
  const std::string long_key = long_name + " v1.0 1 -1";
  // The case table keeps only a pointer into this string, so the string must outlive the table and
  // stay unchanged.
  const std::string long_item = long_name + ",1.0";
  struct Case {
    const char* what;
    const char* feature_list;  // null: no -f
    DateWindow options;
    std::string key;
    std::string stamp;
    Selection expected;
  };
  // The default window has to let the dates in these cases through, or the rows without a date
  // filter would fail.
  const DateWindow any_date;
  const DateWindow from_march_5 = window(1, 2019, 3, 5, 2099, 12, 31);
  // A month read as 12 falls outside this window, while the January that the stamp seems to name
  // would lie inside. That makes the fallback to December visible in the result.
  const DateWindow until_november = window(2, 1900, 1, 1, 2019, 11, 30);
  const std::string stamp = "Tue Mar 05 09:30:00 2019";
  // A key needs a second token and a stamp needs five, or the record is passed over before the
  // feature test. The version is the second token without its first character, whatever that is:
  // "v2.1" and "x2.1" both give 2.1. A lone "v" gives an empty version, which the item "solverx"
  // accepts and the item "solverx,v" does not.
  const Case cases[] = {
      {"no filters", nullptr, any_date, "solverx v2.1", stamp, Selection::kSelected},
      {"capacity tokens after the version", "solverx,2.1", any_date, "solverx v2.1 1 -1", stamp,
       Selection::kSelected},
      {"prefix character dropped", "solverx,2.1", any_date, "solverx x2.1", stamp,
       Selection::kSelected},
      {"one-character version token is no version (any)", "solverx", any_date, "solverx v", stamp,
       Selection::kSelected},
      {"one-character version token is no version", "solverx,v", any_date, "solverx v", stamp,
       Selection::kRejected},
      {"other feature", "meshgen", any_date, "solverx v2.1", stamp, Selection::kRejected},
      {"case matters", "Solverx", any_date, "solverx v2.1", stamp, Selection::kRejected},
      {"colons only: no feature test", ":::", any_date, "solverx v2.1", stamp,
       Selection::kSelected},
      {"no version token", nullptr, any_date, "solverx", stamp, Selection::kPassedOver},
      {"passed over before the feature test", "meshgen", any_date, "solverx", stamp,
       Selection::kPassedOver},
      {"stamp without the year", nullptr, any_date, "solverx v2.1", "Tue Mar 05 09:30:00",
       Selection::kPassedOver},
      {"empty stamp", nullptr, any_date, "solverx v2.1", "", Selection::kPassedOver},
      {"on the start day", nullptr, from_march_5, "solverx v2.1", stamp, Selection::kSelected},
      {"the day before", nullptr, from_march_5, "solverx v2.1", "Mon Mar 04 09:30:00 2019",
       Selection::kRejected},
      {"feature match, date outside", "solverx", from_march_5, "solverx v2.1",
       "Mon Mar 04 09:30:00 2019", Selection::kRejected},
      {"upper-case month is December", nullptr, until_november, "solverx v2.1",
       "Tue JAN 01 09:30:00 2019", Selection::kRejected},
      {"spelled-out month is December", nullptr, until_november, "solverx v2.1",
       "Tue January 01 09:30:00 2019", Selection::kRejected},
      {"year without a number reads 0", nullptr, from_march_5, "solverx v2.1",
       "Tue Mar 05 09:30:00 yyyy", Selection::kRejected},
      {"runs of spaces in the stamp", nullptr, from_march_5, "solverx v2.1",
       "Tue Mar  5 09:30:00 2019", Selection::kSelected},
      {"long feature name still has its version", long_item.c_str(), any_date, long_key, stamp,
       Selection::kSelected},
  };
  for (const Case& c : cases) {
    SelectionList list;
    StringOutput out;
    // With no feature list the object stays empty as constructed, and select_record then applies
    // no feature test.
    if (c.feature_list != nullptr) list.build(c.feature_list, out);
    const UsageRecord r = record(c.key, c.stamp);
    RecordTokens tokens;
    EXPECT_STREQ(to_text(select_record(r, list, c.options, tokens)), to_text(c.expected)) << c.what;
  }
}

// The stamp's five tokens, split step by step at single spaces.
std::vector<std::string> plain_stamp_tokens(const std::string& stamp) {
  std::vector<std::string> tokens;
  std::string token;
  // The added space ends the last token, so nothing is left to store after the loop.
  for (const char c : stamp + ' ') {
    if (c != ' ') {
      token += c;
    } else if (!token.empty()) {
      tokens.push_back(token);
      token.clear();
    }
  }
  // Text after the fifth token is ignored, so the result is shorter than five only when the stamp
  // has too few tokens.
  if (tokens.size() > 5) tokens.resize(5);
  return tokens;
}

TEST(StampSplit, MatchesThePlainSplitAroundTheWrittenLayout) {
  // Stamps as written (26 characters with the two spaces after the year),
  // then each with one character made a space or a space made a character,
  // and shorter or longer texts: the split at fixed places must never differ
  // from the plain one.
  std::vector<std::string> stamps;
  for (const std::string written : {"Tue Jan  1 02:48:47 2019  ", "Wed Jan 16 21:57:49 2019  "}) {
    stamps.push_back(written);
    for (std::size_t i = 0; i < written.size(); ++i) {
      std::string changed = written;
      // Blanking a character can split or remove a token, and filling a space can join two: in
      // "Tue Jan  1 02:48:47 2019" blanking the single day digit leaves four tokens, so the split
      // must fail. The tab then takes the same place; it is no separator and must stay inside its
      // token.
      changed[i] = changed[i] == ' ' ? '7' : ' ';
      stamps.push_back(changed);
      changed[i] = '\t';
      stamps.push_back(changed);
    }
    // First the text without its two closing spaces, then the text with a sixth token, "x", after
    // them.
    stamps.push_back(written.substr(0, 24));
    stamps.push_back(written + "x");
  }
  for (const std::string& stamp : stamps) {
    StampParts parts;
    const std::vector<std::string> plain = plain_stamp_tokens(stamp);
    ASSERT_EQ(split_stamp(stamp, parts), plain.size() == 5) << stamp;
    // When there are too few tokens only the return value is checked, not what the split leaves in
    // the parts.
    if (plain.size() < 5) continue;
    const std::vector<std::string> split = {std::string(parts.weekday), std::string(parts.month_name),
                                            std::string(parts.day), std::string(parts.time),
                                            std::string(parts.year)};
    EXPECT_EQ(split, plain) << "'" << stamp << "'";
  }
}

}  // namespace
}  // namespace kdk
