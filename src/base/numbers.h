// Number conversions and small text routines shared by the parser, the
// verification and the export. Every conversion reads a decimal prefix the
// way the log server's C runtime does (leading white space, one sign, digits
// up to the first other character) with the clamping rules written out.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kdk {

namespace number_detail {
// Most numeric tokens are plain digits: their value, or -1 for a text of any
// other shape (signs, white space, trailing text, more than MaxDigits
// digits), which the general conversions read. Nine digits always fit in 32
// bits and eighteen in 63.
template <std::size_t MaxDigits>
inline std::int64_t plain_number(std::string_view text) {
  static_assert(MaxDigits <= 18);
  if (text.empty() || text.size() > MaxDigits) return -1;
  std::int64_t value = 0;
  for (const char c : text) {
    const auto digit = static_cast<unsigned>(static_cast<unsigned char>(c) - '0');
    if (digit > 9) return -1;
    value = value * 10 + digit;
  }
  return value;
}
// The same for a token of one to eight characters with eight readable bytes
// before its end: all its digits at once, without a branch per digit. The
// bytes before the token are replaced by "0"s, so they add nothing.
inline std::int64_t plain_number_of_eight(std::string_view text) {
  const std::size_t n = text.size();
  if (n - 1 >= 8) return -1;  // empty or longer than eight
  std::uint64_t word;
  std::memcpy(&word, text.data() + n - 8, 8);
  if constexpr (std::endian::native != std::endian::little) return -1;  // read one by one
  constexpr std::uint64_t kZeros = 0x3030303030303030ull;
  constexpr std::uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0ull;
  const std::uint64_t before = n == 8 ? 0 : (std::uint64_t{1} << ((8 - n) * 8)) - 1;
  word = (word & ~before) | (kZeros & before);
  // Every byte 0x30..0x39: its high nibble is 3, also after adding 6.
  if ((word & kHighNibbles) != kZeros || ((word + 0x0606060606060606ull) & kHighNibbles) != kZeros) {
    return -1;
  }
  // The first character is the lowest byte: pairs, then fours, then all.
  std::uint64_t v = word - kZeros;
  v = v * 10 + (v >> 8);
  v = (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
       (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >> 32;
  return static_cast<std::int64_t>(v);
}
std::int32_t to_int32_general(std::string_view text);
std::uint32_t to_uint32_general(std::string_view text);
std::int64_t to_int64_general(std::string_view text);
}  // namespace number_detail

// Signed 32-bit: no digit gives 0; out of range clamps to INT32_MAX/INT32_MIN.
inline std::int32_t to_int32(std::string_view text) {
  const std::int64_t v = number_detail::plain_number<9>(text);
  return v >= 0 ? static_cast<std::int32_t>(v) : number_detail::to_int32_general(text);
}
// Unsigned 32-bit: "-" negates modulo 2^32 ("-1" gives 4294967295); a
// magnitude beyond 32 bits gives 4294967295.
inline std::uint32_t to_uint32(std::string_view text) {
  const std::int64_t v = number_detail::plain_number<9>(text);
  return v >= 0 ? static_cast<std::uint32_t>(v) : number_detail::to_uint32_general(text);
}
// Signed 64-bit: as to_int32 with the 64-bit limits.
inline std::int64_t to_int64(std::string_view text) {
  const std::int64_t v = number_detail::plain_number<18>(text);
  return v >= 0 ? v : number_detail::to_int64_general(text);
}
// A token that is exactly "-" gives `dash_value`, any other goes through to_int32.
inline std::int32_t dash_or_int32(std::string_view token, std::int32_t dash_value) {
  if (!token.empty() && token.front() == '-') {
    if (token.size() == 1) return dash_value;
    // "-1" and other short negative numbers are common in record bodies.
    const std::int64_t v = number_detail::plain_number<9>(token.substr(1));
    if (v >= 0) return static_cast<std::int32_t>(-v);
  }
  return to_int32(token);
}
// The same conversions for a token with at least eight readable bytes
// before its end (a token of a record body after its stamp, say): a short
// token's digits are read at once.
struct ReadableBefore {};
inline std::int32_t to_int32(std::string_view token, ReadableBefore) {
  const std::int64_t v = number_detail::plain_number_of_eight(token);
  return v >= 0 ? static_cast<std::int32_t>(v) : to_int32(token);
}
inline std::uint32_t to_uint32(std::string_view token, ReadableBefore) {
  const std::int64_t v = number_detail::plain_number_of_eight(token);
  return v >= 0 ? static_cast<std::uint32_t>(v) : to_uint32(token);
}
inline std::int64_t to_int64(std::string_view token, ReadableBefore) {
  const std::int64_t v = number_detail::plain_number_of_eight(token);
  return v >= 0 ? v : to_int64(token);
}
inline std::int32_t dash_or_int32(std::string_view token, std::int32_t dash_value, ReadableBefore) {
  if (!token.empty() && token.front() == '-') {
    if (token.size() == 1) return dash_value;
    const std::int64_t v = number_detail::plain_number_of_eight(token.substr(1));
    if (v >= 0) return static_cast<std::int32_t>(-v);
  }
  return to_int32(token, ReadableBefore{});
}

// True when the text, after white space and one sign, starts with a digit.
bool has_leading_number(std::string_view text);

// 0 when the text is not empty and all decimal digits, else 1.
int digits_check(std::string_view text);

// Graphic characters are 0x21..0x7E; the space and every byte from 0x80 up are not.
constexpr bool is_graphic(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x21 && b <= 0x7E;
}
// Drops the leading run of non-graphic characters.
std::string_view trim_leading(std::string_view text);
// trim_leading, then drops trailing spaces (0x20 only).
std::string_view trim_both(std::string_view text);

// Wrapping arithmetic on the 32-bit signed counters of the verification.
constexpr std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace kdk
