#include "integrity/base64.h"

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

// Works for out == in: the write position never passes the read position
// (three bytes are written only after their four characters are read).
std::size_t decode(const char* in, std::size_t length, char* out) {
  std::uint32_t bits = 0;
  int bit_count = 0;
  std::size_t written = 0;
  std::size_t i = 0;
  // Four characters give three whole bytes: their values are looked up
  // independently, then the bytes are cut out of the 24 bits.
  for (; i + 4 <= length; i += 4) {
    const auto value = [in, i](std::size_t k) {
      return std::uint32_t{kReverseMap[static_cast<unsigned char>(in[i + k])]};
    };
    const std::uint32_t quad = value(0) << 18 | value(1) << 12 | value(2) << 6 | value(3);
    const unsigned first = quad >> 16;
    const unsigned second = (quad >> 8) & 0xFFu;
    const unsigned third = quad & 0xFFu;
    if (first < kFirstKeptByte) return written;
    if (second < kFirstKeptByte) {
      out[written] = static_cast<char>(first);
      return written + 1;
    }
    if (third < kFirstKeptByte) {
      out[written] = static_cast<char>(first);
      out[written + 1] = static_cast<char>(second);
      return written + 2;
    }
    out[written] = static_cast<char>(first);
    out[written + 1] = static_cast<char>(second);
    out[written + 2] = static_cast<char>(third);
    written += 3;
  }
  for (; i < length; ++i) {
    bits = (bits << 6) | kReverseMap[static_cast<unsigned char>(in[i])];
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      const unsigned byte = (bits >> bit_count) & 0xFFu;
      if (byte < kFirstKeptByte) return written;
      out[written++] = static_cast<char>(byte);
    }
  }
  if (bit_count > 0) {  // left-over bits, filled with zero bits on the right
    const unsigned byte = (bits << (8 - bit_count)) & 0xFFu;
    if (byte >= kFirstKeptByte) out[written++] = static_cast<char>(byte);
  }
  return written;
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

}  // namespace kdk
