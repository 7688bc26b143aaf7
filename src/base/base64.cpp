#include "base/base64.h"

#include <array>
#include <cstdint>

namespace kdk {
namespace {

constexpr std::array<std::uint8_t, 256> make_reverse_map() {
  std::array<std::uint8_t, 256> map{};  // foreign bytes, "=" and 0x80..0xFF read as 0
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    map[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return map;
}
constexpr std::array<std::uint8_t, 256> kReverseMap = make_reverse_map();

// Smallest decoded byte that is kept; a smaller one ends the result.
constexpr unsigned kFirstKeptByte = 4;

// Decodes `in`, handing each kept byte to put(byte), which returns false to
// stop. Returns the number of bytes handed over.
template <typename Put>
std::size_t decode_with(const char* in, std::size_t length, Put&& put) {
  std::size_t written = 0;
  std::size_t i = 0;
  // Four characters give three whole bytes: their values are looked up
  // independently, then the bytes are cut out of the 24 bits.
  for (; i + 4 <= length; i += 4) {
    const auto value = [in, i](std::size_t k) {
      return std::uint32_t{kReverseMap[static_cast<unsigned char>(in[i + k])]};
    };
    const std::uint32_t quad = value(0) << 18 | value(1) << 12 | value(2) << 6 | value(3);
    for (const unsigned byte : {quad >> 16, (quad >> 8) & 0xFFu, quad & 0xFFu}) {
      if (byte < kFirstKeptByte || !put(byte)) return written;
      ++written;
    }
  }
  std::uint32_t bits = 0;
  int bit_count = 0;
  for (; i < length; ++i) {
    bits = (bits << 6) | kReverseMap[static_cast<unsigned char>(in[i])];
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      const unsigned byte = (bits >> bit_count) & 0xFFu;
      if (byte < kFirstKeptByte || !put(byte)) return written;
      ++written;
    }
  }
  if (bit_count > 0) {  // left-over bits, filled with zero bits on the right
    const unsigned byte = (bits << (8 - bit_count)) & 0xFFu;
    if (byte >= kFirstKeptByte && put(byte)) ++written;
  }
  return written;
}

// Works for out == in: the write position never passes the read position
// (the bytes of four characters are written only after they are read).
std::size_t decode(const char* in, std::size_t length, char* out) {
  return decode_with(in, length, [out, n = std::size_t{0}](unsigned byte) mutable {
    out[n++] = static_cast<char>(byte);
    return true;
  });
}

}  // namespace

long base64_decode_in_place(std::span<char> text) {
  if (text.empty()) return -2;
  return static_cast<long>(decode(text.data(), text.size(), text.data()));
}

std::string_view base64_decode_to(std::string_view encoded, std::span<char> out) {
  const std::size_t n = decode(encoded.data(), encoded.size(), out.data());
  return {out.data(), n};
}


std::int64_t base64_plain_decimal(std::string_view token) {
  constexpr int kMaxDigits = 18;  // below 2^63
  std::int64_t value = 0;
  int digits = 0;
  // Whole quads of three digits at a time, the digits of each combined apart
  // from the running value; anything else (an end, a non-digit, the last
  // characters) goes through the byte-wise decoder below.
  std::size_t i = 0;
  for (; i + 4 <= token.size() && digits + 3 <= kMaxDigits; i += 4) {
    const auto value_at = [&token, i](std::size_t k) {
      return std::uint32_t{kReverseMap[static_cast<unsigned char>(token[i + k])]};
    };
    const std::uint32_t quad = value_at(0) << 18 | value_at(1) << 12 | value_at(2) << 6 | value_at(3);
    const unsigned hundreds = (quad >> 16) - '0';
    const unsigned tens = ((quad >> 8) & 0xFFu) - '0';
    const unsigned ones = (quad & 0xFFu) - '0';
    if (hundreds <= 9 && tens <= 9 && ones <= 9) {
      value = value * 1000 + static_cast<std::int64_t>(hundreds * 100 + tens * 10 + ones);
      digits += 3;
      continue;
    }
    // The quad that ends the number ("Ng==" gives "6" and a zero byte): a
    // byte below kFirstKeptByte ends the decoded text, whatever follows.
    const unsigned first = quad >> 16;
    const unsigned second = (quad >> 8) & 0xFFu;
    const unsigned third = quad & 0xFFu;
    if (first < kFirstKeptByte) return digits > 0 ? value : -1;
    if (hundreds <= 9 && second < kFirstKeptByte && digits < kMaxDigits) {
      return value * 10 + static_cast<std::int64_t>(hundreds);
    }
    if (hundreds <= 9 && tens <= 9 && third < kFirstKeptByte && digits + 2 <= kMaxDigits) {
      return value * 100 + static_cast<std::int64_t>(hundreds * 10 + tens);
    }
    break;
  }
  bool plain = true;
  decode_with(token.data() + i, token.size() - i, [&](unsigned byte) {
    const unsigned digit = byte - '0';
    if (digit > 9 || digits == kMaxDigits) {
      plain = false;
      return false;
    }
    value = value * 10 + static_cast<std::int64_t>(digit);
    ++digits;
    return true;
  });
  return plain && digits > 0 ? value : -1;
}

}  // namespace kdk
