// Plain, byte-by-byte statements of the format's arithmetic, written from the
// format description and kept slow on purpose: the fuzz targets compare the
// tool's fast code against them on every input, and so do the unit tests
// of the fast paths.
#pragma once

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace kdk::reference {

inline constexpr std::int32_t kWeights[200] = {
    1373, 101,  103,  1327, 1321, 113,  127,  1303, 1301, 139,  1289, 1283, 163,  167,  1259, 1249,
    181,  191,  1229, 1223, 199,  211,  1201, 1193, 229,  233,  1171, 1163, 251,  257,  1129, 1123,
    271,  277,  1103, 1097, 293,  307,  1087, 1069, 317,  331,  1051, 1049, 349,  353,  1031, 1021,
    373,  379,  1009, 997,  397,  401,  977,  971,  421,  431,  947,  941,  443,  449,  919,  911,
    463,  467,  883,  881,  491,  499,  859,  857,  521,  523,  829,  827,  557,  563,  811,  809,
    577,  587,  773,  769,  601,  607,  751,  743,  619,  631,  727,  719,  647,  653,  691,  683,
    673,  677,  661,  659,  701,  709,  643,  641,  733,  739,  617,  613,  757,  761,  599,  593,
    787,  797,  571,  569,  821,  823,  547,  541,  839,  853,  509,  503,  863,  877,  487,  479,
    887,  907,  461,  457,  929,  937,  439,  433,  953,  967,  419,  409,  983,  991,  389,  383,
    1013, 1019, 367,  359,  1033, 1039, 347,  337,  1061, 1063, 313,  311,  1091, 1093, 283,  281,
    1109, 1117, 269,  263,  1151, 1153, 241,  239,  1181, 1187, 227,  223,  1213, 1217, 197,  193,
    1231, 1237, 179,  173,  1277, 1279, 157,  151,  1291, 1297, 137,  131,  1307, 1319, 109,  107,
    1361, 1367, 97,   1381, 149,  1399, 1409, 1423};

// The line checksum of a NUL-free text: spaces skipped, printable bytes
// counted from the space up, a one-bit-at-a-time rotation after every 14th
// counted character of each run of 200.
inline std::uint32_t line_checksum(std::string_view text, std::uint32_t variant) {
  const std::uint32_t d = variant % 99;
  std::uint32_t sum = 0;
  std::uint32_t position = 0;
  std::uint32_t rotation = 1;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == ' ') continue;
    const std::uint32_t value = (byte >= 0x21 && byte <= 0x7E) ? byte - 32u : byte;
    const std::uint32_t index = position == 200 ? 0 : position;
    sum += static_cast<std::uint32_t>(kWeights[index]) * value - d;
    position = index + 1;
    if (position % 14 == 0) {
      rotation = (d * rotation) % 13 + 1;
      int width = 0;
      for (std::uint32_t s = sum; s != 0; s >>= 1) ++width;
      if (width < 2) width = 2;
      for (std::uint32_t step = 0; step < rotation; ++step) {
        const std::uint32_t top = (sum >> (width - 1)) & 1u;
        const std::uint32_t window = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1u;
        sum = ((sum << 1) & window) | top;
      }
    }
  }
  return sum;
}

// The tolerant Base64 decoding of a NUL-free, non-empty text.
inline std::string base64_decode(std::string_view text) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bits;
  for (const char c : text) {
    const std::size_t at = c == '=' ? std::string_view::npos : kAlphabet.find(c);
    const unsigned value = at == std::string_view::npos ? 0 : static_cast<unsigned>(at);
    for (int bit = 5; bit >= 0; --bit) bits.push_back(((value >> bit) & 1u) != 0 ? '1' : '0');
  }
  while (bits.size() % 8 != 0) bits.push_back('0');
  std::string decoded;
  for (std::size_t at = 0; at < bits.size(); at += 8) {
    unsigned byte = 0;
    for (std::size_t bit = 0; bit < 8; ++bit) byte = byte * 2 + (bits[at + bit] == '1' ? 1 : 0);
    if (byte < 4) break;
    decoded.push_back(static_cast<char>(byte));
  }
  return decoded;
}

// The tokens of a text split at spaces only, runs of spaces counting as one.
inline std::vector<std::string_view> tokens_of(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t start = 0;
  for (std::size_t at = 0; at <= text.size(); ++at) {
    if (at == text.size() || text[at] == ' ') {
      if (at > start) tokens.push_back(text.substr(start, at - start));
      start = at + 1;
    }
  }
  return tokens;
}

// The number conversions, through the C library's own readers.
inline std::int64_t to_int64(std::string_view text) {
  const std::string copy(text);
  return std::strtoll(copy.c_str(), nullptr, 10);
}
inline std::int32_t to_int32(std::string_view text) {
  const std::int64_t value = to_int64(text);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}
inline std::uint32_t to_uint32(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  std::uint64_t magnitude = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[at] - '0');
    if (magnitude > UINT32_MAX) return UINT32_MAX;
  }
  const auto value = static_cast<std::uint32_t>(magnitude);
  return negative ? 0u - value : value;
}

}  // namespace kdk::reference
