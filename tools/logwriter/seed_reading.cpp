#include "seed_reading.h"

#include <cstdint>
#include <limits>
#include <string>

#include "log/log_format.h"

namespace kdk::logwriter {
namespace {

bool is_graphic(unsigned char byte) { return byte >= 0x21 && byte <= 0x7E; }

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view drop_leading_non_graphic(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && !is_graphic(static_cast<unsigned char>(text[at]))) ++at;
  return text.substr(at);
}

// Decimal reading that never fails: blanks and one sign are skipped, digits
// read up to the first other byte, and a value out of range sticks at the limit.
std::int64_t read_clamped_int64(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && is_blank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  std::uint64_t magnitude = 0;
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  bool clamped = false;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    const std::uint64_t digit = static_cast<std::uint64_t>(text[at] - '0');
    if (clamped || magnitude > (limit - digit) / 10) {
      clamped = true;
      continue;
    }
    magnitude = magnitude * 10 + digit;
  }
  if (clamped) magnitude = limit;
  if (!negative) return static_cast<std::int64_t>(magnitude);
  return magnitude == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                               : -static_cast<std::int64_t>(magnitude);
}

int base64_value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 0;  // padding and every foreign byte count as zero bits in place
}

// The reader's tolerant decoding: every byte gives six bits, left-over bits
// make one more byte when not all zero, and the result ends at the first
// byte below 4.
std::string tolerant_decode(std::string_view text) {
  std::string decoded;
  std::uint32_t bits = 0;
  int bit_count = 0;
  for (const char c : text) {
    bits = (bits << 6) | static_cast<std::uint32_t>(base64_value(static_cast<unsigned char>(c)));
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      const auto byte = static_cast<unsigned char>((bits >> bit_count) & 0xFF);
      if (byte < 4) return decoded;
      decoded.push_back(static_cast<char>(byte));
    }
  }
  if (bit_count > 0) {
    const auto byte = static_cast<unsigned char>((bits << (8 - bit_count)) & 0xFF);
    if (byte >= 4) decoded.push_back(static_cast<char>(byte));
  }
  return decoded;
}

std::uint32_t seed_to_chain_value(std::int64_t seed) {
  // Truncating remainder, negative for a negative seed; its low 32 bits count.
  return static_cast<std::uint32_t>(seed % kSeedModulus);
}

std::uint32_t plain_reading(std::string_view check_text) {
  if (check_text.size() <= kStampChars - 1) return 0;
  const std::string_view after_stamp = drop_leading_non_graphic(check_text.substr(kStampChars - 1));
  const std::size_t space = after_stamp.find(' ');
  if (space == std::string_view::npos) return 0;
  return seed_to_chain_value(read_clamped_int64(after_stamp.substr(0, space)));
}

std::uint32_t decoded_reading(std::string_view check_text) {
  const std::string decoded = tolerant_decode(check_text);
  if (decoded.size() <= kStampChars - 1) return 0;
  std::string_view after_stamp =
      drop_leading_non_graphic(std::string_view(decoded).substr(kStampChars - 1));
  after_stamp = after_stamp.substr(0, after_stamp.find(' '));
  return seed_to_chain_value(read_clamped_int64(after_stamp));
}

}  // namespace

std::uint32_t chain_start_of(std::string_view check_text, bool encoded_body) {
  if (!encoded_body) {
    const std::uint32_t plain = plain_reading(check_text);
    if (plain != 0) return plain;
  }
  return decoded_reading(check_text);
}

}  // namespace kdk::logwriter
