// The fast paths of the per-line work checked against plain, step-by-step
// versions written from the description of each algorithm, on many random
// inputs: the line checksum and its packing of counted characters, the
// decimal conversions and the token split.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/base64.h"
#include "base/checksum.h"
#include "base/counted_values.h"
#include "integrity/verification.h"
#include "base/numbers.h"
#include "base/plain_bytes.h"
#include "base/short_copy.h"
#include "log/tokens.h"
#include "../reference.h"

namespace kdk {
namespace {

// Random text shaped like log lines: mostly printable with runs of spaces,
// sometimes tabs, control characters and bytes from 0x80 up.
std::string random_text(std::mt19937& rng, std::size_t length) {
  std::string text(length, ' ');
  std::uniform_int_distribution<int> kind(0, 99);
  std::uniform_int_distribution<int> printable(0x21, 0x7E);
  std::uniform_int_distribution<int> any(1, 255);
  for (char& c : text) {
    const int k = kind(rng);
    if (k < 15) {
      c = ' ';
    } else if (k < 95) {
      c = static_cast<char>(printable(rng));
    } else {
      c = static_cast<char>(any(rng));
    }
  }
  return text;
}

// Every way of computing the checksum this processor runs, not only the one
// line_checksum picks.
std::vector<ChecksumPath> checksum_paths() {
  std::vector<ChecksumPath> paths;
  for (const ChecksumPath path : {ChecksumPath::kPlain, ChecksumPath::kBmi2}) {
    if (checksum_path_available(path)) paths.push_back(path);
  }
  return paths;
}

TEST(FastChecksum, MatchesThePlainAlgorithmOnRandomTexts) {
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<std::size_t> length(0, 1300);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = random_text(rng, length(rng));
    const std::uint32_t variant = round % 7 == 0 ? static_cast<std::uint32_t>(rng()) : 1u;
    const std::uint32_t expected = reference::line_checksum(text, variant);
    ASSERT_EQ(line_checksum(text, variant), expected) << "length " << text.size();
    for (const ChecksumPath path : checksum_paths()) {
      ASSERT_EQ(line_checksum_as(path, text, variant), expected)
          << "path " << static_cast<int>(path) << " length " << text.size() << " variant " << variant;
    }
  }
}

TEST(FastChecksum, PairsMatchTheirTextsOneByOne) {
  // Two texts at once: of any lengths against each other (so that either
  // chain of folds ends first, and one is longer than the paired reading
  // takes), either one empty, and sums narrower than their rotations.
  std::mt19937 rng(31);
  std::uniform_int_distribution<std::size_t> length(0, 700);
  for (int round = 0; round < 3000; ++round) {
    std::string a = random_text(rng, length(rng));
    std::string b = round % 10 == 0 ? std::string() : random_text(rng, length(rng));
    if (round % 10 == 1) a.assign(200, '\0'), a[round % 20] = '\x01';
    if (round % 2 == 1) std::swap(a, b);
    const std::uint32_t variant = round % 7 == 0 ? static_cast<std::uint32_t>(rng()) : 1u;
    const std::uint32_t expected_a = reference::line_checksum(a, variant);
    const std::uint32_t expected_b = reference::line_checksum(b, variant);
    std::uint32_t sum_a = 0;
    std::uint32_t sum_b = 0;
    line_checksum_pair(a, b, variant, sum_a, sum_b);
    ASSERT_EQ(sum_a, expected_a) << "lengths " << a.size() << " " << b.size();
    ASSERT_EQ(sum_b, expected_b) << "lengths " << a.size() << " " << b.size();
    for (const ChecksumPath path : checksum_paths()) {
      line_checksum_pair_as(path, a, b, variant, sum_a, sum_b);
      ASSERT_EQ(sum_a, expected_a) << "path " << static_cast<int>(path);
      ASSERT_EQ(sum_b, expected_b) << "path " << static_cast<int>(path);
    }
  }
}

TEST(FastChecksum, MatchesAroundSegmentAndRunBoundaries) {
  // Counted lengths next to every fold (multiples of 14), the short segment
  // at 196..200, a second run of 200 and the 512-byte input chunks, with and
  // without spaces shifting the counted characters against the bytes.
  std::mt19937 rng(7);
  for (std::size_t n = 0; n <= 1100; ++n) {
    std::string dense = random_text(rng, n);
    for (char& c : dense) {
      if (c == ' ') c = 'q';
    }
    const std::string spaced = std::string(n % 5, ' ') + dense + std::string(n % 3, ' ');
    for (const ChecksumPath path : checksum_paths()) {
      ASSERT_EQ(line_checksum_as(path, dense, 1), reference::line_checksum(dense, 1))
          << "path " << static_cast<int>(path) << " dense length " << n;
      ASSERT_EQ(line_checksum_as(path, spaced, 1), reference::line_checksum(spaced, 1))
          << "path " << static_cast<int>(path) << " spaced length " << n;
    }
  }
  // Only spaces: nothing is counted.
  EXPECT_EQ(line_checksum(std::string(700, ' '), 1), 0u);
}

TEST(FastChecksum, MatchesWhenTheSumIsNarrowerThanTheRotation) {
  // One small value among bytes of value 0 keeps the sum at a few bits, so
  // later folds rotate by more than its width.
  for (std::uint32_t variant = 0; variant < 30; ++variant) {
    for (std::size_t at = 0; at < 20; ++at) {
      for (const char small : {'\x01', '\x05', '!'}) {
        std::string text(200, '\0');
        text[at] = small;
        for (const ChecksumPath path : checksum_paths()) {
          ASSERT_EQ(line_checksum_as(path, text, variant), reference::line_checksum(text, variant))
              << "path " << static_cast<int>(path) << " at " << at << " variant " << variant;
        }
      }
    }
  }
}

TEST(FastChecksum, PackedValuesMatchTheBytewisePacking) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<std::size_t> length(0, 600);
  for (int round = 0; round < 2000; ++round) {
    const std::string text = random_text(rng, length(rng));
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    std::vector<std::uint8_t> plain(text.size() + kCountedValuesSlack);
    const std::size_t n = pack_counted_values_bytewise(in, text.size(), plain.data());
    // Every packing this processor runs, not only the one the checksum picks.
    for (const Packing packing : {Packing::kSsse3, Packing::kAvx512}) {
      if (!packing_available(packing)) continue;
      std::vector<std::uint8_t> fast(text.size() + kCountedValuesSlack);
      ASSERT_EQ(pack_counted_values_as(packing, in, text.size(), fast.data()), n);
      ASSERT_TRUE(std::equal(fast.begin(), fast.begin() + static_cast<std::ptrdiff_t>(n),
                             plain.begin()))
          << text;
    }
  }
}

// The conversions as described: white space, one sign, digits; the
// magnitude sticks at the 64-bit maximum, beyond every range, once it gets there.
struct PlainNumber {
  bool negative = false;
  std::uint64_t magnitude = 0;
};
PlainNumber plain_number(const std::string& text) {
  constexpr std::uint64_t kStuck = std::numeric_limits<std::uint64_t>::max();
  PlainNumber n;
  std::size_t i = 0;
  while (i < text.size() && std::string_view(" \t\n\v\f\r").find(text[i]) != std::string_view::npos) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) n.negative = text[i++] == '-';
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const auto digit = static_cast<std::uint64_t>(text[i] - '0');
    n.magnitude = n.magnitude > (kStuck - digit) / 10 ? kStuck : n.magnitude * 10 + digit;
  }
  return n;
}
template <typename Int>
Int plain_signed(const std::string& text) {
  const PlainNumber n = plain_number(text);
  const auto max = static_cast<std::uint64_t>(std::numeric_limits<Int>::max());
  if (n.negative) {
    if (n.magnitude > max) return std::numeric_limits<Int>::min();
    return static_cast<Int>(-static_cast<std::int64_t>(n.magnitude));
  }
  return n.magnitude > max ? std::numeric_limits<Int>::max() : static_cast<Int>(n.magnitude);
}
std::uint32_t plain_uint32(const std::string& text) {
  const PlainNumber n = plain_number(text);
  if (n.magnitude > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  const auto value = static_cast<std::uint32_t>(n.magnitude);
  return n.negative ? 0u - value : value;
}

// Numbers near every limit, with leading zeros, white space, signs and junk.
std::string random_number_text(std::mt19937& rng) {
  static const std::vector<std::string> cores = {
      "0", "1", "9", "2147483647", "2147483648", "2147483649", "4294967295", "4294967296",
      "9223372036854775807", "9223372036854775808", "9223372036854775809",
      "18446744073709551615", "18446744073709551616", "99999999999999999999", "1234567890123"};
  std::uniform_int_distribution<int> pick(0, 9);
  std::string text;
  if (pick(rng) == 0) text += " \t";
  const int sign = pick(rng);
  if (sign < 3) text += '-';
  if (sign == 3) text += '+';
  if (pick(rng) < 3) text.append(static_cast<std::size_t>(pick(rng) * 3), '0');
  if (pick(rng) < 7) {
    text += cores[std::uniform_int_distribution<std::size_t>(0, cores.size() - 1)(rng)];
  } else {
    const int digits = std::uniform_int_distribution<int>(0, 24)(rng);
    for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + pick(rng));
  }
  if (pick(rng) == 0) text += "x9";
  return text;
}

TEST(FastNumbers, MatchThePlainConversions) {
  std::mt19937 rng(4242);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = random_number_text(rng);
    ASSERT_EQ(to_int32(text), plain_signed<std::int32_t>(text)) << text;
    ASSERT_EQ(to_int64(text), plain_signed<std::int64_t>(text)) << text;
    ASSERT_EQ(to_uint32(text), plain_uint32(text)) << text;
    ASSERT_EQ(dash_or_int32(text, -7), text == "-" ? -7 : plain_signed<std::int32_t>(text)) << text;
  }
}

TEST(FastNumbers, ShortTokensReadAtOnceMatchThePlainConversions) {
  // Tokens of up to ten characters, mostly digits, with the characters next
  // to the digits in the code table ('/', ':', ';', '?') and high bytes
  // (0xB5: its low nibble is a digit's), behind eight random bytes (digits
  // among them) that must not count.
  std::mt19937 rng(8);
  const std::string alphabet = "0123456789012345678901234567890123456789/:;?-+ x\xB5";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> any(0, 255);
  std::uniform_int_distribution<std::size_t> length(0, 10);
  for (int round = 0; round < 50000; ++round) {
    std::string buffer;
    for (int i = 0; i < 8; ++i) buffer += static_cast<char>(any(rng));
    std::string token;
    const std::size_t n = length(rng);
    for (std::size_t i = 0; i < n; ++i) token += round % 3 == 0 ? alphabet[pick(rng)] : alphabet[pick(rng) % 10];
    buffer += token;
    const std::string_view in_buffer = std::string_view(buffer).substr(8);
    ASSERT_EQ(to_int32(in_buffer, ReadableBefore{}), plain_signed<std::int32_t>(token)) << token;
    ASSERT_EQ(to_int64(in_buffer, ReadableBefore{}), plain_signed<std::int64_t>(token)) << token;
    ASSERT_EQ(to_uint32(in_buffer, ReadableBefore{}), plain_uint32(token)) << token;
    ASSERT_EQ(dash_or_int32(in_buffer, -7, ReadableBefore{}),
              token == "-" ? -7 : plain_signed<std::int32_t>(token)) << token;
  }
}

TEST(ShortTexts, EqualWhereTheLibraryFindsThemEqual) {
  // Texts of 0 to 40 bytes, equal or differing in one byte at each place
  // (the words overlap at the end), or of other lengths.
  std::mt19937 rng(77);
  for (std::size_t n = 0; n <= 40; ++n) {
    const std::string a = random_text(rng, n);
    EXPECT_TRUE(equal_short(a, std::string(a))) << n;
    EXPECT_FALSE(equal_short(a, a + "x")) << n;
    for (std::size_t i = 0; i < n; ++i) {
      std::string b = a;
      b[i] = static_cast<char>(b[i] ^ 0x01);
      EXPECT_FALSE(equal_short(a, b)) << n << " at " << i;
      EXPECT_FALSE(equal_short(b, a)) << n << " at " << i;
    }
  }
}

TEST(FastBase64, MatchesThePlainDecodingOnRandomTexts) {
  // Runs of "A" decode to the small bytes that end a result at each of the
  // three places of a quad; "=" and foreign bytes read as 0.
  static constexpr std::string_view kChars =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=AAAA \x80!";
  std::mt19937 rng(64);
  std::uniform_int_distribution<std::size_t> length(1, 40);
  std::uniform_int_distribution<std::size_t> pick(0, kChars.size() - 1);
  std::uniform_int_distribution<int> percent(0, 99);
  for (int round = 0; round < 20000; ++round) {
    std::string text(length(rng), 'M');
    const bool sparse_small_bytes = percent(rng) < 50;
    for (char& c : text) {
      if (!sparse_small_bytes || percent(rng) < 10) c = kChars[pick(rng)];
    }
    std::string decoded = text;
    const long n = base64_decode_in_place(decoded);
    ASSERT_EQ(decoded.substr(0, static_cast<std::size_t>(n)), reference::base64_decode(text)) << text;
  }
}

// Standard Base64 with "=" padding, for writing number tokens as the log does.
std::string base64_encode(std::string_view bytes) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = 0;
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    for (std::size_t k = 0; k < 3; ++k) {
      group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      out += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63u] : '=';
    }
  }
  return out;
}

TEST(FastBase64, PlainDecimalsMatchTheDecodedText) {
  // Numbers of 0 to 25 digits as the log writes them, sometimes with a sign,
  // a space or a letter, and random tokens: the value exactly when the
  // decoded text is 1 to 18 digits and nothing else.
  std::mt19937 rng(18);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> percent(0, 99);
  for (int round = 0; round < 20000; ++round) {
    std::string token;
    if (percent(rng) < 10) {
      token = random_text(rng, std::uniform_int_distribution<std::size_t>(1, 20)(rng));
    } else {
      std::string text(std::uniform_int_distribution<std::size_t>(0, 25)(rng), '0');
      for (char& c : text) c = static_cast<char>('0' + digit(rng));
      if (!text.empty() && percent(rng) < 10) text[static_cast<std::size_t>(rng() % text.size())] = "-+ x"[rng() % 4];
      // A byte below 4 ends the decoded text (what follows does not count);
      // 4 and 5 are text that is not a digit.
      if (percent(rng) < 10) {
        text += static_cast<char>(rng() % 6);
        text.append(rng() % 4, "7x"[rng() % 2]);
      }
      token = base64_encode(text);
    }
    const std::string decoded = reference::base64_decode(token);
    const bool plain = !decoded.empty() && decoded.size() <= 18 &&
                       decoded.find_first_not_of("0123456789") == std::string::npos;
    ASSERT_EQ(base64_plain_decimal(token), plain ? std::stoll(decoded) : -1) << token;
  }
}

// Tokens as the rule states it: split at the space only, runs of spaces
// separating like one, no empty token.
std::vector<std::string_view> plain_tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    tokens.push_back(text.substr(start, i - start));
  }
  return tokens;
}

template <typename Split>
std::vector<std::string_view> tokens_by(std::string_view text) {
  std::vector<std::string_view> tokens;
  Split split(text);
  for (std::string_view token; split.next(token);) tokens.push_back(token);
  return tokens;
}

TEST(FastTokens, MatchThePlainSplitOnRandomTexts) {
  // Token lengths from 0 to 40 put the spaces at every place of a word of
  // eight bytes and of a mask word; tabs and high bytes are no separators.
  // Texts run past the masked tokenizer's 512 characters too.
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> length(0, 40);
  std::uniform_int_distribution<int> spaces(1, 3);
  std::uniform_int_distribution<int> words(0, 40);
  for (int round = 0; round < 5000; ++round) {
    std::string text(static_cast<std::size_t>(length(rng) % 3), ' ');
    const int count = round % 4 == 0 ? words(rng) : length(rng) / 4;
    for (int t = 0; t < count; ++t) {
      std::string word = random_text(rng, static_cast<std::size_t>(length(rng)));
      for (char& c : word) {
        if (c == ' ') c = '\t';
      }
      text += word;
      text.append(static_cast<std::size_t>(spaces(rng)), ' ');
    }
    if (round % 2 == 0) text.append(static_cast<std::size_t>(spaces(rng)) * 40, ' ');
    const std::vector<std::string_view> plain = plain_tokens(text);
    ASSERT_EQ(tokens_by<Tokenizer>(text), plain) << text;
    ASSERT_EQ(tokens_by<MaskedTokenizer>(text), plain) << text;
    // Marks made ahead, along every path this processor has.
    for (const MarkPath path : {MarkPath::kPortable, MarkPath::kAvx512}) {
      if (!mark_path_available(path)) continue;
      TokenMarks marks;
      if (!marks.mark_as(path, text)) continue;  // longer than the masks
      MaskedTokenizer masked(text, marks);
      std::vector<std::string_view> tokens;
      for (std::string_view token; masked.next(token);) tokens.push_back(token);
      ASSERT_EQ(tokens, plain) << text;
    }
  }
}

TEST(FastTokens, MarksKnowATextWithoutBytesAnExportQuotes) {
  // One comma, double quote, CR, LF or byte from 0x80 up at each place of
  // texts of one to three mask words (and bytes that share their low four
  // bits, which are plain): the marks of every path see it.
  const std::string base = std::string(150, 'a') + " b";
  for (std::size_t length : {1u, 63u, 64u, 65u, 130u, 152u}) {
    const std::string clean = base.substr(0, length);
    for (std::size_t at = 0; at <= length; ++at) {
      for (const char special : {',', '"', '\r', '\n', '\x80', '\xFF', '\xAC', '\t', '\x1A', '\x00',
                                 '<', '2', 'l', 'r'}) {
        std::string text = clean;
        if (at < length) text[at] = special;
        const bool plain = at == length || (static_cast<unsigned char>(special) < 0x80 &&
                                                special != ',' && special != '"' &&
                                                special != '\r' && special != '\n');
        for (const MarkPath path : {MarkPath::kPortable, MarkPath::kAvx512}) {
          if (!mark_path_available(path)) continue;
          TokenMarks marks;
          ASSERT_TRUE(marks.mark_as(path, text, true));
          ASSERT_EQ(marks.plain, plain)
              << "length " << length << " at " << at << " byte " << int(special);
          ASSERT_TRUE(marks.mark_as(path, text));
          ASSERT_FALSE(marks.plain);  // not asked for
        }
      }
    }
  }
}

// The parts of a record line found step by step: the three leading tokens,
// then the trailer after the group's length plus three separators, cut at the
// last space twice.
struct PlainParts {
  bool has_group = false;
  std::string vendor_code, chain_token, checksum_token, check_text, body;
  std::int32_t first_layout = 0, second_layout = 0;
  std::uint32_t chain_field = 0;
  std::int32_t sequence_number = 0;
};
PlainParts plain_parts(std::string_view line) {
  PlainParts parts;
  const std::vector<std::string_view> tokens = plain_tokens(line);
  std::size_t offset = 0;
  if (tokens.size() >= 3) {
    parts.has_group = true;
    parts.first_layout = to_int32(tokens[0]);
    parts.second_layout = to_int32(tokens[1]);
    parts.vendor_code = tokens[2];
    offset = tokens[0].size() + tokens[1].size() + tokens[2].size() + 3;
  }
  std::string rest(line.substr(std::min(offset, line.size())));
  for (std::string* token : {&parts.chain_token, &parts.checksum_token}) {
    const std::size_t space = rest.rfind(' ');
    if (space == std::string::npos) continue;
    *token = rest.substr(space + 1);
    rest.resize(space);
  }
  parts.check_text = rest;
  // The chain field and the sequence number are Base64 texts of decimals.
  char decoded[512];
  if (!parts.chain_token.empty()) {
    parts.chain_field = static_cast<std::uint32_t>(
        to_int64(base64_decode_to(parts.chain_token, decoded)));
  }
  const std::size_t space = rest.rfind(' ');
  parts.body = space == std::string::npos ? rest : rest.substr(0, space);
  if (space != std::string::npos && space + 1 < rest.size()) {
    parts.sequence_number = to_int32(base64_decode_to(std::string_view(rest).substr(space + 1), decoded));
  }
  return parts;
}

TEST(FastPlainBytes, EveryPathFindsEachByteToQuoteOrConvertAtEveryPlace) {
  // Each byte that needs quotes or a conversion, at each place of texts of
  // every length around the 16- and 64-byte groups, seen by every path as
  // by the bytewise test; and a text without one is plain on every path.
  const PlainPath paths[] = {PlainPath::kWords, PlainPath::kAvx512};
  for (std::size_t length = 0; length <= 140; ++length) {
    const std::string plain(length, 'a');
    for (const PlainPath path : paths) {
      if (!plain_path_available(path)) continue;
      EXPECT_TRUE(is_plain_text_as(path, plain)) << length;
      for (const char special : {',', '"', '\r', '\n', '\x80', '\xFF'}) {
        for (std::size_t at = 0; at < length; ++at) {
          std::string text = plain;
          text[at] = special;
          ASSERT_EQ(is_plain_text_as(path, text), byte_classes_of(text) == 0) << length << " " << at;
          ASSERT_FALSE(is_plain_text(text)) << length << " " << at;
        }
      }
    }
  }
}

TEST(FastPlainBytes, ColumnsCopiedAsTheBytewiseCopyMakesThem) {
  std::mt19937 rng(99);
  for (std::size_t length = 0; length <= 80; ++length) {
    std::string run(length, 'x');
    for (char& c : run) c = "ab1 -."[rng() % 6];
    std::string fast(length + 16, '#');
    std::string plain(length + 16, '#');
    EXPECT_EQ(copy_as_columns(fast.data(), run) - fast.data(), static_cast<std::ptrdiff_t>(length));
    copy_as_columns_bytewise(plain.data(), run);
    EXPECT_EQ(fast, plain) << run;  // nothing written past the run either
  }
}

TEST(FastLineParts, MatchThePlainSplitOnRandomLines) {
  // Random runs of spaces before, between and after tokens, lines of fewer
  // than three tokens and lines without a space among them; some tokens
  // longer than the 64 characters the trailer is searched in at a time.
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> length(0, 12);
  std::uniform_int_distribution<int> spaces(0, 3);
  std::uniform_int_distribution<int> long_length(50, 150);
  for (int round = 0; round < 5000; ++round) {
    std::string line(static_cast<std::size_t>(spaces(rng)), ' ');
    const int count = length(rng);
    for (int t = 0; t < count; ++t) {
      const int word_length = round % 3 == 0 && t % 2 == 1 ? long_length(rng) : 1 + length(rng);
      std::string word = random_text(rng, static_cast<std::size_t>(word_length));
      for (char& c : word) {
        if (c == ' ') c = '7';
      }
      line += word;
      line.append(static_cast<std::size_t>(t + 1 < count ? 1 + spaces(rng) % 2 : spaces(rng)), ' ');
    }
    if (round % 2 == 0) {
      // A trailer as the log writes it: Base64 sequence number, checksum,
      // Base64 chain field, numbers of up to 20 digits.
      for (int k = 0; k < 3; ++k) {
        std::string digits(1 + rng() % 20, '0');
        for (char& c : digits) c = static_cast<char>('0' + rng() % 10);
        line += ' ' + (k == 1 ? digits : base64_encode(digits));
      }
    }
    const RecordLineParts parts = split_record_line(line);
    const PlainParts plain = plain_parts(line);
    ASSERT_EQ(parts.has_leading_group, plain.has_group) << line;
    if (plain.has_group) {
      EXPECT_EQ(parts.first_layout_number, plain.first_layout) << line;
      EXPECT_EQ(parts.second_layout_number, plain.second_layout) << line;
      EXPECT_EQ(parts.vendor_code.of(line), plain.vendor_code) << line;
    }
    EXPECT_EQ(parts.chain_token.of(line), plain.chain_token) << line;
    EXPECT_EQ(parts.checksum_token.of(line), plain.checksum_token) << line;
    EXPECT_EQ(parts.check_text.of(line), plain.check_text) << line;
    EXPECT_EQ(check_text_of(line), plain.check_text) << line;
    EXPECT_EQ(parts.body.of(line), plain.body) << line;
    EXPECT_EQ(parts.line_checksum_token, to_uint32(plain.checksum_token)) << line;
    EXPECT_EQ(parts.chain_field, plain.chain_field) << line;
    EXPECT_EQ(parts.sequence_number, plain.sequence_number) << line;
  }
}

TEST(FastLineParts, LeadingGroupAroundTheEndOfItsWindow) {
  // The group's tokens are read from the spaces of the first 64 characters:
  // a third token that ends just before, at or after the 64th, with the line
  // ending there or going on.
  for (std::size_t end = 56; end <= 72; ++end) {
    for (const char* rest : {"", " ", " more text", "x"}) {
      const std::string line = "1 12 " + std::string(end - 5, 'v') + rest;
      const RecordLineParts parts = split_record_line(line);
      const PlainParts plain = plain_parts(line);
      ASSERT_TRUE(parts.has_leading_group);
      EXPECT_EQ(parts.first_layout_number, 1) << line;
      EXPECT_EQ(parts.second_layout_number, 12) << line;
      EXPECT_EQ(parts.vendor_code.of(line), plain.vendor_code) << line;
    }
  }
}

}  // namespace
}  // namespace kdk
