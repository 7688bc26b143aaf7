#include "base/numbers.h"

#include <cstddef>
#include <limits>

namespace kdk {
namespace {

constexpr bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Any 19 decimal digits fit in an unsigned 64-bit number.
constexpr std::ptrdiff_t kDigitsThatFit = 19;

struct DecimalPrefix {
  bool negative = false;
  bool overflow = false;        // magnitude exceeded `limit`
  std::uint64_t magnitude = 0;  // valid when !overflow
};

// Reads white space, one sign and digits; a magnitude above `limit` (at most
// 2^63) is an overflow. Leading zeros add nothing; 19 further digits always
// fit in 64 bits, and 20 exceed every limit, so no digit needs a range check.
DecimalPrefix read_decimal(std::string_view text, std::uint64_t limit) {
  DecimalPrefix result;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end && is_space(*p)) ++p;
  if (p < end && (*p == '+' || *p == '-')) {
    result.negative = *p == '-';
    ++p;
  }
  while (p < end && *p == '0') ++p;
  const char* const significant = p;
  std::uint64_t magnitude = 0;
  while (p < end && is_digit(*p) && p - significant < kDigitsThatFit) {
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p - '0');
    ++p;
  }
  if ((p < end && is_digit(*p)) || magnitude > limit) {
    result.overflow = true;
  } else {
    result.magnitude = magnitude;
  }
  return result;
}

template <typename Int>
Int to_signed(std::string_view text) {
  using Limits = std::numeric_limits<Int>;
  // The negative limit has one more unit of magnitude than the positive one.
  const auto max_magnitude = static_cast<std::uint64_t>(Limits::max()) + 1u;
  const DecimalPrefix d = read_decimal(text, max_magnitude);
  if (d.negative) {
    if (d.overflow || d.magnitude == max_magnitude) return Limits::min();
    return static_cast<Int>(-static_cast<std::int64_t>(d.magnitude));
  }
  if (d.overflow || d.magnitude >= max_magnitude) return Limits::max();
  return static_cast<Int>(d.magnitude);
}

}  // namespace

namespace number_detail {

std::int32_t to_int32_general(std::string_view text) { return to_signed<std::int32_t>(text); }
std::int64_t to_int64_general(std::string_view text) { return to_signed<std::int64_t>(text); }

std::uint32_t to_uint32_general(std::string_view text) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  const DecimalPrefix d = read_decimal(text, kMax);
  if (d.overflow) return static_cast<std::uint32_t>(kMax);
  const auto value = static_cast<std::uint32_t>(d.magnitude);
  return d.negative ? static_cast<std::uint32_t>(0u - value) : value;
}

}  // namespace number_detail

bool has_leading_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  return i < text.size() && is_digit(text[i]);
}

int digits_check(std::string_view text) {
  if (text.empty()) return 1;
  for (const char c : text) {
    if (!is_digit(c)) return 1;
  }
  return 0;
}

std::string_view trim_leading(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && !is_graphic(text[i])) ++i;
  return text.substr(i);
}

std::string_view trim_both(std::string_view text) {
  text = trim_leading(text);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace kdk
