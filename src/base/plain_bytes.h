// Plain-byte tests: whether a text holds a byte that a CSV column quotes (a
// comma, a double quote, CR, LF) or converts to the narrow character set
// (0x80 and up), and the copy of a run of tokens as columns. Each fast kernel
// sits beside the bytewise twin it is tested against; the widest the
// processor has is chosen here, once.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/cpu_features.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KDK_PLAIN_SSE2 1
#endif
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define KDK_PLAIN_AVX512 1
#endif

namespace kdk {

// What a byte asks of its column.
inline constexpr std::uint8_t kNeedsQuotes = 1;
inline constexpr std::uint8_t kNeedsConversion = 2;

// The plain twin: the classes of all the text's bytes, one at a time.
std::uint8_t byte_classes_of(std::string_view text);

// The ways the test can run: bytewise, in words (sixteen bytes with SSE2,
// else eight in a register), 64 bytes at a time with AVX-512.
enum class PlainPath { kBytewise, kWords, kAvx512 };
bool plain_path_available(PlainPath path);
// True when `text` holds no byte that needs quotes or a conversion; `path`
// must be available.
bool is_plain_text_as(PlainPath path, std::string_view text);

namespace plain_detail {
bool is_plain_avx512(std::string_view text);
inline bool has_avx512bw() { return cpu_features().avx512bw; }
bool is_plain_words(std::string_view text);

#if KDK_PLAIN_SSE2
// A bit for each of the sixteen bytes at `at` that needs quotes or a
// conversion.
inline int special_bytes(const char* at) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')),
                                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))),
                                       _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
  // The high bit of a byte from 0x80 up counts as well.
  return _mm_movemask_epi8(_mm_or_si128(special, bytes));
}
#endif
}  // namespace plain_detail

// The fastest test the processor has: the common column, tested in line.
inline bool is_plain_text(std::string_view text) {
#if KDK_PLAIN_AVX512
  if (text.size() >= 16 && plain_detail::has_avx512bw()) return plain_detail::is_plain_avx512(text);
#endif
  return plain_detail::is_plain_words(text);
}

// The same test of a record stamp (26 bytes: every row has one) as two
// overlapping groups of sixteen bytes.
inline bool is_plain_stamp(std::string_view stamp) {
#if KDK_PLAIN_SSE2
  constexpr std::size_t kStamp = 26;
  if (stamp.size() == kStamp) {
    return (plain_detail::special_bytes(stamp.data()) |
            plain_detail::special_bytes(stamp.data() + kStamp - 16)) == 0;
  }
#endif
  return is_plain_text(stamp);
}

// The plain twin of copy_as_columns.
inline char* copy_as_columns_bytewise(char* out, std::string_view run) {
  for (std::size_t i = 0; i < run.size(); ++i) out[i] = run[i] == ' ' ? ',' : run[i];
  return out + run.size();
}

// Copies a run of single-space separated tokens as columns, every space
// turned into a comma; returns the end of the copy. Sixteen bytes at a time
// where SSE2 is at hand, the last group overlapping the one before, so
// nothing past the run is written.
inline char* copy_as_columns(char* out, std::string_view run) {
#if KDK_PLAIN_SSE2
  const std::size_t n = run.size();
  if (n >= 16) {
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i space_to_comma = _mm_set1_epi8(' ' ^ ',');
    const auto convert = [&](std::size_t at) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run.data() + at));
      const __m128i spaces = _mm_cmpeq_epi8(bytes, space);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at),
                       _mm_xor_si128(bytes, _mm_and_si128(spaces, space_to_comma)));
    };
    for (std::size_t at = 0; at + 16 < n; at += 16) convert(at);
    convert(n - 16);  // the last sixteen, overlapping
    return out + n;
  }
#endif
  return copy_as_columns_bytewise(out, run);
}

}  // namespace kdk
