/*
 * Tests text for bytes a CSV column cannot take as they are, by three routes that give the same
 * answer. A table built at compile time serves the bytewise route, which also finishes the tail
 * the word route leaves. The AVX-512 route masks its tail instead, and forwards to the word route
 * where it is not compiled in.
 */
#include "base/plain_bytes.h"

#if KDK_PLAIN_AVX512
#include <immintrin.h>
#endif

namespace kdk {
namespace {

constexpr std::array<std::uint8_t, 256> make_byte_classes() {
  std::array<std::uint8_t, 256> classes{};
  for (const unsigned char c : {',', '"', '\r', '\n'}) classes[c] = kNeedsQuotes;
  for (unsigned b = 0x80; b < 256; ++b) classes[b] = kNeedsConversion;
  return classes;
}
constexpr std::array<std::uint8_t, 256> kByteClasses = make_byte_classes();

}  // namespace

std::uint8_t byte_classes_of(std::string_view text) {
  std::uint8_t classes = 0;
  // Classes add up as bits: a comma and a 0xE9 byte give 1 | 2 = 3. The cast keeps 0xE9 from
  // becoming a negative index where char is signed.
  for (const char c : text) classes |= kByteClasses[static_cast<unsigned char>(c)];
  return classes;
}

namespace plain_detail {

#if KDK_PLAIN_AVX512
// 64 bytes at a time, the last group read under a mask.
__attribute__((target("avx512f,avx512bw"))) bool is_plain_avx512(std::string_view text) {
  const __m512i comma = _mm512_set1_epi8(',');
  const __m512i quote = _mm512_set1_epi8('"');
  const __m512i cr = _mm512_set1_epi8('\r');
  const __m512i lf = _mm512_set1_epi8('\n');
  for (std::size_t i = 0; i < text.size(); i += 64) {
    const std::size_t n = text.size() - i < 64 ? text.size() - i : 64;
    // Shifting by 64 is undefined, hence the separate full mask; a tail of 3 bytes gives (1 << 3)
    // - 1 = 0b111.
    const __mmask64 present = n == 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1;
    // Bytes masked out are not read, so the load cannot fault past the text's end.
    const __m512i bytes = _mm512_maskz_loadu_epi8(present, text.data() + i);
    const __mmask64 special =
        _mm512_cmpeq_epi8_mask(bytes, comma) | _mm512_cmpeq_epi8_mask(bytes, quote) |
        _mm512_cmpeq_epi8_mask(bytes, cr) | _mm512_cmpeq_epi8_mask(bytes, lf) |
        _mm512_movepi8_mask(bytes);  // the high bit: 0x80 and up
    if ((special & present) != 0) return false;
  }
  return true;
}

#else
bool is_plain_avx512(std::string_view text) { return is_plain_words(text); }
#endif

bool is_plain_words(std::string_view text) {
  std::size_t i = 0;
#if KDK_PLAIN_SSE2
  for (; i + 16 <= text.size(); i += 16) {
    if (special_bytes(text.data() + i) != 0) return false;
  }
#else
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    const auto has_byte = [](std::uint64_t word, unsigned char c) {
      const std::uint64_t x = word ^ (kOnes * c);
      // A byte equal to c is zero in x, and 0x00 - 1 sets its high bit. A borrow can mark a
      // neighbour too, but only above a real match, so the yes or no holds.
      return ((x - kOnes) & ~x & kHighs) != 0;
    };
    for (; i + 8 <= text.size(); i += 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      if ((word & kHighs) != 0 || has_byte(word, ',') || has_byte(word, '"') ||
          has_byte(word, '\r') || has_byte(word, '\n')) {
        return false;
      }
    }
  }
#endif
  // At most 15 bytes remain after SSE2, 7 after the eight-byte loop; on a big-endian machine i is
  // still 0 and the table tests the whole text.
  return byte_classes_of(text.substr(i)) == 0;
}

}  // namespace plain_detail

bool plain_path_available(PlainPath path) {
  switch (path) {
    case PlainPath::kBytewise:
    case PlainPath::kWords:
      return true;
    case PlainPath::kAvx512:
      return plain_detail::has_avx512bw();
  }
  return false;
}

bool is_plain_text_as(PlainPath path, std::string_view text) {
  switch (path) {
    case PlainPath::kBytewise:
      return byte_classes_of(text) == 0;
    case PlainPath::kWords:
      return plain_detail::is_plain_words(text);
    case PlainPath::kAvx512:
      // May execute AVX-512 instructions, which fault on a processor without them.
      return plain_detail::is_plain_avx512(text);
  }
  return false;
}

}  // namespace kdk
