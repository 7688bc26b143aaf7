#include "log/record_parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kdk {
namespace {

constexpr std::string_view kStamp = "Thu Feb 14 09:30:00 2019  ";

// Body tokens after the stamp, without seed value, toolkit older than the
// capacity fields: the example record of the log format.
enum Field {
  kFeature, kVersion, kStatus, kNumber, kDuration, kUser, kTextA, kToolkit,
  kTokenCount, kTextB, kDetail1, kDetail2, kDetail3, kTextC, kDetail4,
};
std::vector<std::string> plain_tokens() {
  return {"solverx", "v2.1", "0", "1", "0", "alice", "ws17", "9.5.0.0001",
          "1",       "ttyA", "-", "-", "-", "grpA", "-"};
}

std::vector<std::string> with(std::vector<std::string> tokens, Field field, std::string value) {
  tokens[field] = std::move(value);
  return tokens;
}

std::vector<std::string> plus(std::vector<std::string> tokens,
                              const std::vector<std::string>& more) {
  tokens.insert(tokens.end(), more.begin(), more.end());
  return tokens;
}

std::string body_of(const std::vector<std::string>& tokens) {
  std::string body(kStamp);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (i > 0) body += ' ';
    body += tokens[i];
  }
  return body;
}

class RecordParserTest : public ::testing::Test {
 protected:
  // Parses `body` in the given layout and log version; the record's text
  // fields point into body_ until the next call.
  int parse(std::string body, int layout = 2, int log_version = 0) {
    body_ = std::move(body);
    return parse_record_body(body_, record_, group_, layout, log_version);
  }
  int parse_tokens(const std::vector<std::string>& tokens, int layout = 2, int log_version = 0) {
    return parse(body_of(tokens), layout, log_version);
  }

  std::string body_;
  UsageRecord record_;
  BodyCopyNotes notes_;
  LeadingGroup group_;
};

TEST_F(RecordParserTest, FillsEveryFieldOfABodyWithSeedValue) {
  const std::string body = std::string(kStamp) +
                           "1550136600 solverx v2.1 2 7 -3600 alice ws17 9.5.0.0001 3 ttyA 4 -5 - "
                           "grpA 6 trailing tokens";
  ASSERT_EQ(parse(body, 1, 0), 0);
  EXPECT_EQ(record_.date_time_stamp, kStamp);
  EXPECT_EQ(record_.seed_value, 1550136600);
  EXPECT_EQ(record_.feature_key, "solverx v2.1");
  EXPECT_EQ(record_.status_code, 2u);
  EXPECT_EQ(record_.number_field, 7u);
  EXPECT_EQ(record_.duration, -3600);
  EXPECT_EQ(record_.user_name, "alice");
  EXPECT_EQ(record_.text_field_a, "ws17");
  EXPECT_EQ(record_.toolkit_version, "9.5.0.0001");
  EXPECT_EQ(record_.token_count, 3u);
  EXPECT_EQ(record_.text_field_b, "ttyA");
  EXPECT_EQ(record_.status_detail_1, 4);
  EXPECT_EQ(record_.status_detail_2, -5);
  EXPECT_EQ(record_.status_detail_3, -1);
  EXPECT_EQ(record_.text_field_c, "grpA");
  EXPECT_EQ(record_.status_detail_4, 6);
  EXPECT_EQ(record_.capacity_flag, 0);
  EXPECT_EQ(record_.capacity, 0);
  EXPECT_EQ(record_.capacity_issued, 0);
  EXPECT_EQ(record_.extension_field, "");
}

TEST_F(RecordParserTest, ThirdTokenTellsWhetherASeedValueIsPresent) {
  ASSERT_EQ(parse_tokens(plain_tokens()), 0);
  EXPECT_EQ(record_.seed_value, 0);
  EXPECT_EQ(record_.feature_key, "solverx v2.1");
  EXPECT_EQ(record_.status_code, 0u);

  // "v" alone is a version token: no version, but still the seed variant.
  ASSERT_EQ(parse_tokens(plus({"-42"}, with(plain_tokens(), kVersion, "v"))), 0);
  EXPECT_EQ(record_.seed_value, -42);
  EXPECT_EQ(record_.feature_key, "solverx v");
  EXPECT_EQ(record_.feature_name, "solverx");
  EXPECT_EQ(record_.version_token, "v");

  ASSERT_EQ(parse_tokens(with(plain_tokens(), kVersion, "v")), 0);
  EXPECT_EQ(record_.seed_value, 0);
  EXPECT_EQ(record_.feature_key, "solverx v");

  // A feature name that starts with "v" does not make a seed variant.
  ASSERT_EQ(parse_tokens(with(plain_tokens(), kFeature, "vsolve")), 0);
  EXPECT_EQ(record_.seed_value, 0);
  EXPECT_EQ(record_.feature_key, "vsolve v2.1");
}

TEST_F(RecordParserTest, TokensSplitAtSpacesOnlyAndStampIsTakenAsItStands) {
  ASSERT_EQ(parse(std::string(kStamp) +
                  "   solverx  v2.1 0   1 0 al\tice ws17 9.5.0.0001 1 ttyA - - - grpA -   "),
            0);
  EXPECT_EQ(record_.feature_key, "solverx v2.1");
  EXPECT_EQ(record_.user_name, "al\tice");  // a tab belongs to its token
  EXPECT_EQ(record_.text_field_c, "grpA");

  // The 26 characters count, whatever they hold; token splitting starts after them.
  const std::string odd_stamp(26, 'X');
  ASSERT_EQ(parse(odd_stamp + body_of(plain_tokens()).substr(kStamp.size())), 0);
  EXPECT_EQ(record_.date_time_stamp, odd_stamp);
  EXPECT_EQ(record_.feature_key, "solverx v2.1");
}

TEST_F(RecordParserTest, ShortBodiesFail) {
  EXPECT_EQ(parse(std::string(25, 'x')), -2);         // 25 characters or fewer
  EXPECT_EQ(parse(""), -2);
  EXPECT_EQ(parse(std::string(kStamp)), -2);          // passes the length test, has no tokens
  EXPECT_EQ(parse(std::string(kStamp) + "a b"), -2);  // fewer than three tokens
}

TEST_F(RecordParserTest, EveryRequiredTokenMustBePresent) {
  const std::vector<std::string> v0_tokens = plus({"1550136600"}, plain_tokens());
  const std::vector<std::string> v2_tokens =
      plus(plus({"1550136600"}, with(plain_tokens(), kToolkit, "9.6.0.0028")),
           {"1", "4", "2", "xtok", "extval"});
  struct Case {
    const char* what;
    const std::vector<std::string>& tokens;
    int log_version;
  } cases[] = {{"log version 0, old toolkit", v0_tokens, 0},
               {"log version 2, capacity toolkit", v2_tokens, 2}};
  for (const auto& c : cases) {
    ASSERT_EQ(parse_tokens(c.tokens, 2, c.log_version), 0) << c.what;
    for (std::size_t n = 0; n < c.tokens.size(); ++n) {
      const std::vector<std::string> cut(c.tokens.begin(), c.tokens.begin() + n);
      EXPECT_EQ(parse_tokens(cut, 2, c.log_version), -2) << c.what << ", first " << n << " tokens";
    }
  }
}

TEST_F(RecordParserTest, StatusCodeBoundDependsOnLogVersion) {
  struct Case {
    const char* token;
    int log_version;
    int result;
    std::uint32_t status;
  } cases[] = {
      {"9", 0, 0, 9},    {"10", 0, -2, 10}, {"12", 0, -2, 12},
      {"12", 1, 0, 12},  {"16", 1, 0, 16},  {"17", 1, -2, 17},
      {"12", 2, 0, 12},  {"17", 2, 0, 17},  {"19", 2, 0, 19},  {"20", 2, -2, 20},
      {"19", 5, 0, 19},  {"20", 5, -2, 20},  // above 2 counts as log version 2
      {"10", -1, -2, 10},                     // below 1 counts as log version 0
      {"abc", 0, 0, 0},                       // characters are not checked
      {"3x", 0, 0, 3},
      {"-1", 0, -2, 4294967295u},             // "-1" is 4294967295 and fails everywhere
      {"-1", 1, -2, 4294967295u},
      {"-1", 2, -2, 4294967295u},
  };
  for (const auto& c : cases) {
    std::vector<std::string> tokens = with(plain_tokens(), kStatus, c.token);
    if (c.log_version >= 2) tokens = plus(tokens, {"xtok", "ext"});
    EXPECT_EQ(parse_tokens(tokens, 2, c.log_version), c.result)
        << c.token << " in log version " << c.log_version;
    EXPECT_EQ(record_.status_code, c.status) << c.token << " in log version " << c.log_version;
  }
}

TEST_F(RecordParserTest, NumberFieldNeedsDigitsAndIsBase64UnderDecisionValueThree) {
  struct Case {
    const char* token;
    int layout;
    int first_layout_number;
    int result;
    std::uint32_t number;
  } cases[] = {
      {"007", 2, 0, 0, 7},
      {"12a", 2, 0, -2, 0},
      {"+7", 2, 0, -2, 0},
      {"4294967296", 2, 0, 0, 4294967295u},  // digits only, then the clamping conversion
      {"Nw==", 3, 0, 0, 7},                  // layout 3 decodes
      {"NDI=", 3, 0, 0, 42},
      {"MA==", 3, 0, 0, 0},
      {"7", 3, 0, -2, 0},                    // undecoded 7 decodes to a byte that is no digit
      {"AQID", 3, 0, -2, 0},                 // decodes to the empty text
      {"Nw==", 0, 3, 0, 7},                  // layout 0: the first layout number decides
      {"Nw==", -1, 3, 0, 7},                 // so below 0
      {"Nw==", 2, 3, -2, 0},                 // a layout above 0 decides by itself
      {"Nw==", 4, 3, -2, 0},
      {"Nw==", 7, 3, -2, 0},
      {"Nw==", 0, 2, -2, 0},
  };
  for (const auto& c : cases) {
    group_.first_layout_number = c.first_layout_number;
    record_ = UsageRecord{};
    EXPECT_EQ(parse_tokens(with(plain_tokens(), kNumber, c.token), c.layout), c.result)
        << c.token << " layout " << c.layout << " first " << c.first_layout_number;
    if (c.result == 0) {
      EXPECT_EQ(record_.number_field, c.number) << c.token;
    }
  }
}

TEST_F(RecordParserTest, TokenCountIsReadWithoutDigitsTest) {
  struct Case {
    const char* token;
    int layout;
    std::uint32_t count;
  } cases[] = {
      {"12a", 2, 12},
      {"-1", 2, 4294967295u},
      {"x", 2, 0},
      {"MTI=", 3, 12},
      {"MTJh", 3, 12},  // "12a" once decoded
      {"12", 3, 0},     // undecoded text decodes to bytes that are no number
  };
  for (const auto& c : cases) {
    group_.first_layout_number = 0;
    // In layout 3 the number field is Base64 as well.
    const std::vector<std::string> tokens =
        with(with(plain_tokens(), kNumber, c.layout == 3 ? "MQ==" : "1"), kTokenCount, c.token);
    ASSERT_EQ(parse_tokens(tokens, c.layout), 0) << c.token;
    EXPECT_EQ(record_.token_count, c.count) << c.token;
  }
  // In layout 3 both fields are decoded in one body.
  ASSERT_EQ(parse_tokens(with(with(plain_tokens(), kNumber, "NDI="), kTokenCount, "MTI="), 3), 0);
  EXPECT_EQ(record_.number_field, 42u);
  EXPECT_EQ(record_.token_count, 12u);
  EXPECT_EQ(record_.user_name, "alice");
}

TEST_F(RecordParserTest, StatusDetailsReadDashAsMinusOne) {
  std::vector<std::string> tokens = plain_tokens();
  tokens[kDetail1] = "-";
  tokens[kDetail2] = "-7";
  tokens[kDetail3] = "x";
  tokens[kDetail4] = "-";
  ASSERT_EQ(parse_tokens(tokens), 0);
  EXPECT_EQ(record_.status_detail_1, -1);
  EXPECT_EQ(record_.status_detail_2, -7);
  EXPECT_EQ(record_.status_detail_3, 0);
  EXPECT_EQ(record_.status_detail_4, -1);
}

TEST_F(RecordParserTest, CapacityFieldsFollowAByteWiseToolkitComparison) {
  struct Case {
    const char* what;
    std::string toolkit;
    std::vector<std::string> tail;
    int result;
    std::int32_t flag, capacity, issued;
    const char* key;
  } cases[] = {
      {"equal", "9.6.0.0028", {"1", "-", "5"}, 0, 1, 0, 5, "solverx v2.1 1 -"},
      // Each row after a capacity row checks that the fields are set again, not kept.
      {"older", "9.5.0.0001", {"1", "2", "3"}, 0, 0, 0, 0, "solverx v2.1"},
      {"greater", "9.7", {"0", "-1", "-"}, 0, 0, -1, 0, "solverx v2.1 0 -1"},
      {"text, not numeric", "10.0.0.0000", {"1", "2", "3"}, 0, 0, 0, 0, "solverx v2.1"},
      {"dash flag reads 0", "9.6.0.0028", {"-", "7", "8"}, 0, 0, 7, 8, "solverx v2.1 - 7"},
      {"one smaller digit", "9.6.0.0027", {"1", "2", "3"}, 0, 0, 0, 0, "solverx v2.1"},
      {"longer ranks higher", "9.6.0.0028a", {"+1", "0042", "9"}, 0, 1, 42, 9,
       "solverx v2.1 +1 0042"},  // key tokens exactly as written
      {"shorter ranks lower", "9.6.0.002", {"1", "2", "3"}, 0, 0, 0, 0, "solverx v2.1"},
      {"high bytes rank above digits", "\xC3\xA9", {"1", "2", "3"}, 0, 1, 2, 3, "solverx v2.1 1 2"},
      {"capacity issued missing", "9.6.0.0028", {"1", "-"}, -2, 0, 0, 0, ""},
      {"no capacity tokens", "9.6.0.0028", {}, -2, 0, 0, 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_tokens(plus(with(plain_tokens(), kToolkit, c.toolkit), c.tail)), c.result)
        << c.what;
    if (c.result != 0) continue;
    EXPECT_EQ(record_.capacity_flag, c.flag) << c.what;
    EXPECT_EQ(record_.capacity, c.capacity) << c.what;
    EXPECT_EQ(record_.capacity_issued, c.issued) << c.what;
    EXPECT_EQ(record_.feature_key, c.key) << c.what;
  }
}

TEST_F(RecordParserTest, LogVersionTwoRequiresExtensionTokenAndField) {
  const std::string long_field(40, 'e');  // used whole, however long
  struct Case {
    const char* what;
    std::string toolkit;
    std::vector<std::string> tail;
    int log_version;
    int result;
    std::string extension;
    std::int32_t flag;
  } cases[] = {
      {"old toolkit", "9.5.0.0001", {"xtok", "extval", "more"}, 2, 0, "extval", 0},
      {"version 1 has none", "9.5.0.0001", {"xtok", "extval"}, 1, 0, "", 0},
      {"capacity toolkit", "9.6.0.0028", {"1", "-", "5", "xtok", "extval"}, 2, 0, "extval", 1},
      {"long field", "9.5.0.0001", {"xtok", long_field}, 2, 0, long_field, 0},
      // Tokens go by position: capacity tokens of an old toolkit become the extension.
      {"old toolkit, capacity tokens", "9.5.0.0001", {"1", "-", "5"}, 2, 0, "-", 0},
      {"above 2 counts as 2", "9.5.0.0001", {"xtok", "e3"}, 3, 0, "e3", 0},
      {"body ends at status detail 4", "9.5.0.0001", {}, 2, -2, "", 0},
      {"extension field missing", "9.5.0.0001", {"xtok"}, 2, -2, "", 0},
      {"capacity toolkit, extension field missing", "9.6.0.0028", {"1", "-", "5", "xtok"}, 2, -2,
       "", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_tokens(plus(with(plain_tokens(), kToolkit, c.toolkit), c.tail), 2,
                           c.log_version),
              c.result)
        << c.what;
    if (c.result != 0) continue;
    EXPECT_EQ(record_.extension_field, c.extension) << c.what;
    EXPECT_EQ(record_.capacity_flag, c.flag) << c.what;
  }
}

TEST_F(RecordParserTest, FeatureKeyJoinsItsTokensOfEveryLength) {
  // Names, versions and capacity tokens of 1 to 30 characters put each token
  // end at every place of the words the key is copied in.
  for (std::size_t name = 1; name <= 30; ++name) {
    for (std::size_t capacity = 1; capacity <= 30; capacity += 3) {
      const std::string n(name, static_cast<char>('a' + name % 26));
      std::string v(1 + capacity % 7, '7');
      v[0] = 'v';
      const std::string c(capacity, '9');
      const std::vector<std::string> tokens =
          plus(with(with(with(plain_tokens(), kFeature, n), kVersion, v), kToolkit, "9.6.0.0028"),
               {"1", c, "5"});
      ASSERT_EQ(parse_tokens(tokens), 0);
      EXPECT_EQ(record_.feature_key, n + " " + v + " 1 " + c);
      // The name and version the selection reads, as the key's split gives them.
      EXPECT_EQ(record_.feature_name, n);
      EXPECT_EQ(record_.version_token, v);
    }
  }
}

TEST_F(RecordParserTest, AKeyCutAtItsBufferCarriesNoSplit) {
  // A text longer than any line: the key is cut inside the name, and the
  // selection must split the cut key itself (it finds one token only).
  const std::string name(600, 'n');
  ASSERT_EQ(parse_tokens(with(plain_tokens(), kFeature, name)), 0);
  EXPECT_EQ(record_.feature_key, name.substr(0, record_.feature_key_buffer.size()));
  EXPECT_EQ(record_.feature_name, "");
  EXPECT_EQ(record_.version_token, "");
  // The next record's key is whole again.
  ASSERT_EQ(parse_tokens(plain_tokens()), 0);
  EXPECT_EQ(record_.feature_name, "solverx");
  EXPECT_EQ(record_.version_token, "v2.1");
}

TEST_F(RecordParserTest, RunOfColumnsOnlyWhenEveryNumberIsItsOwnText) {
  // The tokens from the status to the third text field, noted for an export
  // when it may copy them as they stand; parsed with marks that note a plain
  // body, as an export makes them.
  const auto run_of = [this](const std::vector<std::string>& tokens, int layout = 2) {
    body_ = body_of(tokens);
    TokenMarks marks;
    EXPECT_TRUE(mark_record_body(body_, marks, true));
    EXPECT_EQ(parse_record_body(body_, record_, group_, layout, 0, &marks, &notes_), 0) << body_;
    return std::string(notes_.written_run);
  };
  const std::string plain_run = "0 1 0 alice ws17 9.5.0.0001 1 ttyA - - - grpA";
  EXPECT_EQ(run_of(plain_tokens()), plain_run);
  EXPECT_EQ(notes_.dashed_details, 7);

  struct Case {
    Field field;
    const char* token;
    bool copied;
  };
  const Case cases[] = {
      {kStatus, "7", true},         {kStatus, "07", false},         {kNumber, "12345678", true},
      {kNumber, "0", true},         {kNumber, "00", false},         {kNumber, "123456789", false},
      {kDuration, "10", true},      {kDuration, "-5", false},       {kDuration, "+5", false},
      {kDuration, "5x", false},     {kTokenCount, "010", false},    {kTokenCount, "4", true},
      {kDetail1, "-7", true},       {kDetail1, "-0", false},        {kDetail1, "-07", false},
      {kDetail2, "0", true},        {kDetail2, "012", false},       {kDetail3, "--", false},
      {kDetail3, "99999999", true}, {kDetail3, "999999999", false}, {kDetail4, "007", true},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> tokens = with(plain_tokens(), c.field, c.token);
    const std::string run = run_of(tokens);
    if (c.copied) {
      std::string expected = body_of(tokens).substr(kStamp.size());
      expected = expected.substr(expected.find(' ', expected.find(' ') + 1) + 1);
      expected = expected.substr(0, expected.rfind(' '));
      EXPECT_EQ(run, expected) << c.token;
    } else {
      EXPECT_EQ(run, "") << c.token;
    }
  }
  EXPECT_EQ(run_of(with(with(plain_tokens(), kDetail1, "1"), kDetail3, "-3")),
            "0 1 0 alice ws17 9.5.0.0001 1 ttyA 1 - -3 grpA");
  EXPECT_EQ(notes_.dashed_details, 2);

  // Two spaces inside the run, the seed value before it, Base64 numbers,
  // and marks that do not note a plain body.
  EXPECT_EQ(run_of(with(plain_tokens(), kUser, " alice")), "");
  EXPECT_EQ(run_of(plus({"1550136600"}, plain_tokens())), plain_run);
  EXPECT_EQ(run_of(with(with(plain_tokens(), kNumber, "MQ=="), kTokenCount, "MQ=="), 3), "");
  ASSERT_EQ(parse_record_body(body_of(plain_tokens()), record_, group_, 2, 0, nullptr, &notes_), 0);
  EXPECT_EQ(notes_.written_run, "");
}

TEST(LeadingGroup, ReadsTwoLayoutNumbersAndTheVendorCode) {
  struct Case {
    std::string_view line;
    int result;
    std::int32_t first, second;
    std::string_view vendor;
  } cases[] = {
      {"1 1 MTIzNDU= Thu Feb 14", 0, 1, 1, "MTIzNDU="},
      {"2 0 V", 0, 2, 0, "V"},
      {"-3 7 V rest", 0, -3, 7, "V"},
      {"a b c", 0, 0, 0, "c"},  // no digits read as 0
      {"99999999999 -99999999999 x", 0, std::numeric_limits<std::int32_t>::max(),
       std::numeric_limits<std::int32_t>::min(), "x"},
      {"  4   3  V", 0, 4, 3, "V"},  // runs of spaces separate like one
      {"# note", -2, 0, 0, ""},
      {"1 1", -2, 0, 0, ""},
      {"   ", -2, 0, 0, ""},
      {"", -2, 0, 0, ""},
  };
  for (const auto& c : cases) {
    LeadingGroup group;
    EXPECT_EQ(parse_leading_group(c.line, group), c.result) << '"' << c.line << '"';
    if (c.result != 0) continue;
    EXPECT_EQ(group.first_layout_number, c.first) << c.line;
    EXPECT_EQ(group.second_layout_number, c.second) << c.line;
    EXPECT_EQ(group.vendor_code, c.vendor) << c.line;
  }
  // The vendor code is taken whole, however long.
  const std::string vendor(600, 'Q');
  LeadingGroup group;
  const std::string line = "1 1 " + vendor + " body";
  ASSERT_EQ(parse_leading_group(line, group), 0);
  EXPECT_EQ(group.vendor_code, vendor);
}

TEST(StartupLine, LogVersionComesFromTheTextAtTheLastV) {
  struct Case {
    std::string_view line;
    int version;
  } cases[] = {
      {"# Startup 12 77", 0},  // no "v"
      {"", 0},
      {"# Startup 12 77 v1.0 ", 1},
      {"# Startup 12 77 1 v2.0 123", 2},
      {"# Startup v1.0 12 x v2.0 77", 2},  // only the text from the last "v" counts
      {"# Startup v2.0 12 x v1.0 77", 1},
      {"# Startup 12 v1.0 server-v7", 0},   // a later "v" hides the tag
      {"# Startup 12 77 V1.0 5", 0},        // case-sensitive
      {"# Startup 12 77 xv1.01", 1},        // "contains", not "equals"
      {"# Startup 12 v2.0v1.0", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(log_version_of(c.line), c.version) << c.line;
}

TEST(StartupLine, SessionNumberStandsBeforeOnePlusLogVersionTokens) {
  struct Case {
    std::string_view line;
    int log_version;
    int number;
    std::string_view text_before;
  } cases[] = {
      {"Thu # Startup 4711 77 v2.0 123456", 2, 4711, "Thu # Startup"},
      {"Thu # Startup 4711 77 v2.0 123456\n", 2, 4711, "Thu # Startup"},
      {"# Startup 12 x v1.0\n", 1, 12, "# Startup"},
      {"# Startup 12 x\n", 0, 12, "# Startup"},
      {"# Startup -5 x", 0, -5, "# Startup"},
      {"# Startup 99999999999 x", 0, 2147483647, "# Startup"},
      {"# Startup abc x", 0, 0, "# Startup"},
      {"# Startup  x", 0, 0, "# Startup"},  // two spaces enclose an empty token
      // Too few spaces: -2, the text keeps the cuts made so far.
      {"Startup", 0, -2, "Startup"},
      {"a b", 0, -2, "a"},
      {"a b", 1, -2, "a"},
      {"a b c", 2, -2, "a"},
  };
  for (const auto& c : cases) {
    const SessionNumber s = session_number_of(c.line, c.log_version);
    EXPECT_EQ(s.number, c.number) << c.line;
    EXPECT_EQ(s.text_before, c.text_before) << c.line;
  }
}

}  // namespace
}  // namespace kdk
