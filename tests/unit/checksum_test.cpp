/*
 * Checks the line checksum and the base64 decoder against fixed results; most decoder cases go
 * through a helper that turns the returned length into comparable text.
 */
#include "base/base64.h"
#include "base/checksum.h"

#include <gtest/gtest.h>

#include <string>

namespace kdk {
namespace {

struct ChecksumCase {
  const char* what;
  std::string text;
  std::uint32_t variant;
  std::uint32_t expected;
};

TEST(LineChecksum, WorkedExamples) {
  // From variant 1 to 5 the sum for "abc" drops by 12, which is 4 for each letter.
  const ChecksumCase cases[] = {
      {"three letters", "abc", 1, 102809},
      {"spaces neither add nor count", "a b c", 1, 102809},
      {"variant perturbs every term", "abc", 5, 102797},
      {"fold after the fourteenth character", "ABCDEFGHIJKLMN", 1, 12839},
      {"one character past the fold", "ABCDEFGHIJKLMNO", 1, 72011},
      {"punctuation and a space", "Hello, world!", 1, 596439},
      {"a tab counts as itself", "abc\tdef", 1, 221263},
      {"weights start again after 200", std::string(250, 'x'), 1, 5468760},
      {"empty text", "", 1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(line_checksum(c.text, c.variant), c.expected) << c.what;
  }
}

// Where plain char is signed, 0xE9 is -23, so the byte has to be read as unsigned.
TEST(LineChecksum, HighBytesCountAsThemselves) {
  // 0xE9 counts with value 233, a printable 'i' (0x69) with 0x69 - 32.
  EXPECT_EQ(line_checksum("\xE9", 1), 1373u * 233u - 1u);
  EXPECT_EQ(line_checksum("i", 1), 1373u * (0x69u - 32u) - 1u);
}

// Works on a copy, as decoding overwrites its argument; "<fail>" keeps a negative result apart
// from empty text.
std::string decode(std::string text) {
  const long n = base64_decode_in_place(text);
  return n < 0 ? std::string("<fail>") : text.substr(0, static_cast<std::size_t>(n));
}

TEST(Base64Decode, WorkedExamples) {
  EXPECT_EQ(decode("MTIz"), "123");
  EXPECT_EQ(decode("QUJD"), "ABC");
  EXPECT_EQ(decode("QQ=="), "A");
  // Q and R are 16 and 17, bits 010000 010001: the first eight give 'A', the last four, filled
  // with zeros, 0x10.
  EXPECT_EQ(decode("QR"), std::string("A\x10"));  // left-over bits kept
  EXPECT_EQ(decode("AQID"), "");                    // first decoded byte is 1
}

TEST(Base64Decode, ToleratesForeignBytesAndRefusesEmpty) {
  EXPECT_EQ(decode(""), "<fail>");
  // "=" and foreign characters read as 0 in place, they are not skipped.
  EXPECT_EQ(decode("Q=Q="), decode("QAQA"));
  EXPECT_EQ(decode("\xFF\xFF"), "");
  char buf[4] = {'M', 'T', 'I', 'z'};
  EXPECT_EQ(base64_decode_to("MTIz", buf), "123");
}

}  // namespace
}  // namespace kdk
