#include "base/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

namespace kdk {
namespace {

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

template <typename Int>
struct ConversionCase {
  std::string_view text;
  Int expected;
};

TEST(ToInt32, ReadsDecimalPrefixAndClamps) {
  const ConversionCase<std::int32_t> cases[] = {
      {"42", 42},
      {" \t\n\v\f\r42", 42},           // every white space character is skipped
      {"+7", 7},
      {"-7", -7},
      {"12a", 12},                     // digits up to the first other character
      {"007", 7},
      {"", 0},                         // no digit gives 0
      {"abc", 0},
      {"-", 0},
      {"+-5", 0},                      // one sign only
      {"- 5", 0},                      // no white space after the sign
      {"0x1A", 0},
      {"2147483647", kInt32Max},
      {"2147483648", kInt32Max},       // clamps, never wraps
      {"99999999999999999999999", kInt32Max},
      {"-2147483648", kInt32Min},
      {"-2147483649", kInt32Min},
      {"-99999999999999999999999", kInt32Min},
      {"\xA0" "5", 0},                 // a byte above 0x7F is no white space
      {"0000000000000000000000042", 42},  // leading zeros are no significant digits
      {"-00000000000000000000002147483648", kInt32Min},
  };
  for (const auto& c : cases) EXPECT_EQ(to_int32(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ToUint32, NegatesModuloTwoToThe32AndClampsMagnitude) {
  const ConversionCase<std::uint32_t> cases[] = {
      {"0", 0u},
      {" 17", 17u},
      {"2147483648", 2147483648u},     // above the signed range keeps its value
      {"4294967295", 4294967295u},
      {"4294967296", 4294967295u},     // a magnitude beyond 32 bits clamps
      {"99999999999999999999", 4294967295u},
      {"-1", 4294967295u},             // negated modulo 2^32
      {"-4294967295", 1u},
      {"-4294967296", 4294967295u},
      {"-0", 0u},
      {"-000000000000000000000000001", 4294967295u},
      {"12a", 12u},
      {"abc", 0u},
      {"", 0u},
  };
  for (const auto& c : cases) EXPECT_EQ(to_uint32(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ToInt64, UsesTheSixtyFourBitLimits) {
  const ConversionCase<std::int64_t> cases[] = {
      {"4294967296", 4294967296LL},
      {"-1550136600", -1550136600LL},
      {"9223372036854775807", kInt64Max},
      {"9223372036854775808", kInt64Max},
      {"123456789012345678901234567890", kInt64Max},
      {"-9223372036854775808", kInt64Min},
      {"-9223372036854775809", kInt64Min},
      {"1000000000000000000", 1000000000000000000LL},  // 19 digits that fit
      {"9999999999999999999", kInt64Max},               // 19 digits that do not
      {"18446744073709551617", kInt64Max},              // beyond 64 bits altogether
      {"-00000000000000000009223372036854775807", -kInt64Max},
      {"  +12 34", 12},
      {"x1", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(to_int64(c.text), c.expected) << '"' << c.text << '"';
}

TEST(DashOrInt32, OnlyALoneDashTakesTheDashValue) {
  EXPECT_EQ(dash_or_int32("-", -1), -1);
  EXPECT_EQ(dash_or_int32("-", 0), 0);
  EXPECT_EQ(dash_or_int32("-5", 0), -5);
  EXPECT_EQ(dash_or_int32("--", -1), 0);         // not exactly "-": converted, no digit
  EXPECT_EQ(dash_or_int32("-x", -1), 0);
  EXPECT_EQ(dash_or_int32("3000000000", -1), kInt32Max);
  EXPECT_EQ(dash_or_int32("17", -1), 17);
}

TEST(DigitsCheck, AcceptsOnlyNonEmptyDecimalDigits) {
  EXPECT_EQ(digits_check("0"), 0);
  EXPECT_EQ(digits_check("007"), 0);
  EXPECT_EQ(digits_check("99999999999999999999"), 0);  // length is not checked
  EXPECT_EQ(digits_check(""), 1);
  EXPECT_EQ(digits_check("12a"), 1);
  EXPECT_EQ(digits_check("+1"), 1);
  EXPECT_EQ(digits_check("-1"), 1);
  EXPECT_EQ(digits_check(" 1"), 1);
  EXPECT_EQ(digits_check("1 "), 1);
}

TEST(HasLeadingNumber, NeedsADigitAfterWhiteSpaceAndOneSign) {
  EXPECT_TRUE(has_leading_number(" -3"));
  EXPECT_TRUE(has_leading_number("7x"));
  EXPECT_FALSE(has_leading_number(""));
  EXPECT_FALSE(has_leading_number("-"));
  EXPECT_FALSE(has_leading_number("x7"));
  EXPECT_FALSE(has_leading_number("+-7"));
}

TEST(Trim, LeadingDropsEveryNonGraphicByte) {
  EXPECT_EQ(trim_leading("abc"), "abc");
  EXPECT_EQ(trim_leading(" \t\r\x7F\x80\xFF" "abc "), "abc ");  // trailing text untouched
  EXPECT_EQ(trim_leading(std::string_view("\0x", 2)), "x");    // a NUL is not graphic
  EXPECT_EQ(trim_leading("   "), "");
  EXPECT_EQ(trim_leading(""), "");
  EXPECT_EQ(trim_leading("!~"), "!~");                         // 0x21 and 0x7E are graphic
}

TEST(Trim, BothDropsOnlyTrailingSpaces) {
  EXPECT_EQ(trim_both("  abc  "), "abc");
  EXPECT_EQ(trim_both("\x01 a b  "), "a b");     // inner spaces stay
  EXPECT_EQ(trim_both("abc\t "), "abc\t");      // a tab at the end is kept
  EXPECT_EQ(trim_both("abc\xA0"), "abc\xA0");   // so is a high byte
  EXPECT_EQ(trim_both("    "), "");
  EXPECT_EQ(trim_both(""), "");
}

}  // namespace
}  // namespace kdk
