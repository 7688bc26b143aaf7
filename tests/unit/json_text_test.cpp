#include "report/json_text.h"

#include "figures/stamp_time.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <random>
#include <nlohmann/json.hpp>
#include <string>

namespace kdk {
namespace {

std::string written(void (*put)(JsonText&)) {
  JsonText text;
  text.make_room(JsonText::kLongestNumber);
  put(text);
  return std::string(text.view());
}

std::string two_decimals_of(double value) {
  JsonText text;
  text.make_room(JsonText::kLongestNumber);
  text.put_two_decimals(value);
  return std::string(text.view());
}

std::string printf_two_decimals(double value) {
  char text[400];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// Every writer of a report must agree with nlohmann::json on a figure's text,
// and the summary's figures with printf's "%.2f".
TEST(JsonTextTest, NumbersAsTheOtherWritersWriteThem) {
  const double values[] = {0.0,     -0.0,    24.0,   0.5,      1.0 / 3600, 215.2613888888889,
                           1e15,    1e16,    1e-5,   0.0001,   123456789012.25,
                           -2.5,    1e300,   5e-324, 12915.675, 0.125, 2.675, 1e15 - 0.5,
                           1e15 - 1, 4096.0, -7.0};
  for (const double value : values) {
    JsonText text;
    text.make_room(JsonText::kLongestNumber);
    text.put_double(value);
    EXPECT_EQ(text.view(), nlohmann::json(value).dump()) << value;
    EXPECT_EQ(two_decimals_of(value), printf_two_decimals(value)) << value;
  }
  EXPECT_EQ(written([](JsonText& t) { t.put_double(std::numeric_limits<double>::infinity()); }),
            "null");
  EXPECT_EQ(written([](JsonText& t) { t.put_count(18446744073709551615u); }),
            "18446744073709551615");
  EXPECT_EQ(written([](JsonText& t) { t.put_integer(-9223372036854775807 - 1); }),
            "-9223372036854775808");
}

// Shares and minutes near a tie of the third decimal: 2.675 lies below it,
// 0.125 on it (rounded to even).
TEST(JsonTextTest, TwoDecimalsRoundAsPrintfDoes) {
  std::mt19937_64 random(5);
  for (int i = 0; i < 200000; ++i) {
    const double thousandths = static_cast<double>(random() % 2000000000);
    const double scale = i % 2 == 0 ? 1000.0 : 1000000.0;
    const double value = (thousandths + (i % 3 == 0 ? 0.5 : 0.0)) / scale;
    ASSERT_EQ(two_decimals_of(value), printf_two_decimals(value)) << value;
  }
}

TEST(JsonTextTest, DatesSecondsAndStrings) {
  // Day 737059 is 2019-01-01; the text keeps the last date and must not
  // reuse it for another day.
  JsonText text;
  text.add_second(737059LL * 86400 + 3 * 3600 + 4 * 60 + 5);
  text.write(" ");
  text.add_second(737060LL * 86400 + 86399);
  text.write(" ");
  text.add_second(-1);  // before 0001-01-01, as iso_second writes it
  text.write(" ");
  text.add_second(std::nullopt);
  text.write(" ");
  text.add_string("plain key v1.0");
  text.write(" ");
  text.add_string("quote\" back\\ bad\xff end");
  EXPECT_EQ(text.view(),
            "\"2019-01-01T03:04:05\" \"2019-01-02T23:59:59\" \"" + iso_second(-1) + "\" null \"plain key v1.0\" "
            "\"quote\\\" back\\\\ bad\xEF\xBF\xBD end\"");
}

// A text with an output writes through to it whenever its buffer fills, so
// that a heading of a million sessions never sits in memory whole; the bytes
// are those of a text held whole.
TEST(JsonTextTest, SpilledTextIsTheWholeText) {
  StringOutput out;
  JsonText spilled(out);
  JsonText whole;
  for (int i = 0; i < 20000; ++i) {
    for (JsonText* text : {&spilled, &whole}) {
      text->write(",{\"number\":");
      text->make_room(JsonText::kLongestNumber);
      text->put_count(static_cast<std::uint64_t>(i));
      text->write("}");
    }
  }
  EXPECT_LT(spilled.size(), 8192u);
  out.write(spilled.view());
  EXPECT_EQ(out.text(), whole.view());
}

}  // namespace
}  // namespace kdk
