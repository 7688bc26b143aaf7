#include "base64_text.h"

#include <cstddef>
#include <cstdint>

namespace kdk::logwriter {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

void append_base64(std::string& out, std::string_view bytes) {
  const std::size_t old_size = out.size();
  out.resize(old_size + (bytes.size() + 2) / 3 * 4);
  char* dest = out.data() + old_size;
  std::size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    const std::uint32_t group = (std::uint32_t{static_cast<unsigned char>(bytes[at])} << 16) |
                                (std::uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 8) |
                                std::uint32_t{static_cast<unsigned char>(bytes[at + 2])};
    *dest++ = kAlphabet[(group >> 18) & 63];
    *dest++ = kAlphabet[(group >> 12) & 63];
    *dest++ = kAlphabet[(group >> 6) & 63];
    *dest++ = kAlphabet[group & 63];
  }
  const std::size_t left = bytes.size() - at;
  if (left == 0) return;
  std::uint32_t group = std::uint32_t{static_cast<unsigned char>(bytes[at])} << 16;
  if (left == 2) group |= std::uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 8;
  *dest++ = kAlphabet[(group >> 18) & 63];
  *dest++ = kAlphabet[(group >> 12) & 63];
  *dest++ = left == 2 ? kAlphabet[(group >> 6) & 63] : '=';
  *dest = '=';
}

std::string to_base64(std::string_view bytes) {
  std::string out;
  append_base64(out, bytes);
  return out;
}

}  // namespace kdk::logwriter
