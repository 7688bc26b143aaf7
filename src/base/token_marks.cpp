#include "base/token_marks.h"

#include <algorithm>
#include <bit>

#include "base/cpu_features.h"
#include "base/plain_bytes.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KDK_TOKENS_SSE2 1
#endif
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#include <immintrin.h>
#define KDK_TOKENS_AVX512 1
#endif

namespace kdk {
namespace {

constexpr std::size_t kSpaceWindow = 64;

// Bit i set: text[start + i] is a space, for `count` (at most 64) characters.
std::uint64_t space_bits(const char* text, std::size_t start, std::size_t count) {
  const char* const word = text + start;
  std::uint64_t bits = 0;
  std::size_t i = 0;
#if KDK_TOKENS_SSE2
  const __m128i space = _mm_set1_epi8(' ');
  const auto marks_at = [&space](const char* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return std::uint64_t{
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, space)))};
  };
  for (; i + 16 <= count; i += 16) bits |= marks_at(word + i) << i;
  // A rest of fewer than sixteen: the sixteen characters that end it read
  // again (they lie inside the text), shifted into place.
  if (i < count && start + count >= 16) {
    return bits | (marks_at(word + count - 16) >> (i + 16 - count) << i);
  }
#endif
  for (; i < count; ++i) bits |= std::uint64_t{word[i] == ' '} << i;
  return bits;
}

#if KDK_TOKENS_AVX512
// For each low four bits, the one of LF, CR, '"' and ',' that has them, or
// 0x80; the same for each of the four 16-byte lanes a lookup works in.
constexpr std::array<char, 64> make_specials_by_low_bits() {
  std::array<char, 64> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<char>(0x80);
  for (const char special : {'\n', '\r', '"', ','}) {
    for (std::size_t lane = 0; lane < 64; lane += 16) table[lane + (special & 0x0F)] = special;
  }
  return table;
}
constexpr std::array<char, 64> kSpecialsByLowBits = make_specials_by_low_bits();

// The space bits of a whole text, one mask word per 64 characters at once;
// the last group read under a mask, so nothing past the text is read. With
// `note_plain`, the same characters are tested for the bytes an export
// quotes or converts (the result: none).
__attribute__((target("avx512f,avx512bw"))) bool space_words_avx512(const char* text, std::size_t n,
                                                                    std::uint64_t* words,
                                                                    bool note_plain) {
  const __m512i space = _mm512_set1_epi8(' ');
  // LF, CR, '"' and ',' differ in their low four bits: each byte is compared
  // with the one of them that has its low bits (0x80 where none has: no
  // ASCII byte equals it; a byte from 0x80 up looks up 0 and is caught by
  // its high bit).
  const __m512i specials = _mm512_loadu_si512(kSpecialsByLowBits.data());
  __mmask64 special = 0;
  for (std::size_t start = 0, w = 0; start < n; start += 64, ++w) {
    const std::size_t count = n - start < 64 ? n - start : 64;
    const __mmask64 present = count == 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1;
    const __m512i bytes = _mm512_maskz_loadu_epi8(present, text + start);
    words[w] = _mm512_mask_cmpeq_epi8_mask(present, bytes, space);
    if (note_plain) {
      special |= _mm512_cmpeq_epi8_mask(bytes, _mm512_shuffle_epi8(specials, bytes)) |
                 _mm512_movepi8_mask(bytes);
    }
  }
  return note_plain && special == 0;  // bytes past the text were loaded as 0: none counts
}

bool has_avx512bw() { return cpu_features().avx512bw; }
#endif

}  // namespace

std::uint64_t space_mask(std::string_view text) {
  return space_bits(text.data(), 0, std::min(text.size(), kSpaceWindow));
}

std::size_t last_spaces(std::string_view text, std::span<std::size_t> at) {
  std::size_t found = 0;
  std::size_t end = text.size();
  while (found < at.size() && end > 0) {
    // The 64 characters (or fewer) before `end`, last space first.
    const std::size_t start = end > kSpaceWindow ? end - kSpaceWindow : 0;
    std::uint64_t bits = space_bits(text.data(), start, end - start);
    while (bits != 0 && found < at.size()) {
      const int highest = 63 - std::countl_zero(bits);
      at[found++] = start + static_cast<std::size_t>(highest);
      bits &= ~(std::uint64_t{1} << highest);
    }
    end = start;
  }
  return found;
}

bool mark_path_available(MarkPath path) {
  switch (path) {
    case MarkPath::kPortable:
      return true;
    case MarkPath::kAvx512:
#if KDK_TOKENS_AVX512
      return has_avx512bw();
#else
      return false;
#endif
  }
  return false;
}

bool TokenMarks::mark(std::string_view text, bool note_plain) {
#if KDK_TOKENS_AVX512
  if (has_avx512bw()) return mark_as(MarkPath::kAvx512, text, note_plain);
#endif
  return mark_as(MarkPath::kPortable, text, note_plain);
}

bool TokenMarks::mark_as(MarkPath path, std::string_view text, bool note_plain) {
  const std::size_t n = text.size();
  if (n > kMaskChars) {
    words = 0;
    plain = false;
    return false;
  }
  words = static_cast<std::uint32_t>((n + kWordBits - 1) / kWordBits);
  const char* const p = text.data();
  // Bit i set: text[i] is a space. Places past the end count as spaces, so
  // that the last token ends there.
  std::array<std::uint64_t, kWords> spaces;
#if KDK_TOKENS_AVX512
  if (path == MarkPath::kAvx512) {
    plain = space_words_avx512(p, n, spaces.data(), note_plain);
  } else
#endif
  {
    (void)path;
    for (std::size_t w = 0; w < words; ++w) {
      const std::size_t start = w * kWordBits;
      spaces[w] = space_bits(p, start, std::min(kWordBits, n - start));
    }
    plain = note_plain && is_plain_text_as(PlainPath::kWords, text);
  }
  if (n % kWordBits != 0) spaces[words - 1] |= ~std::uint64_t{0} << (n % kWordBits);

  // A first character follows a space (or starts the text); a last one is
  // followed by a space (or ends the text).
  for (std::size_t w = 0; w < words; ++w) {
    const std::uint64_t before = w == 0 ? 1 : spaces[w - 1] >> (kWordBits - 1);
    const std::uint64_t after =
        w + 1 < words ? spaces[w + 1] << (kWordBits - 1) : std::uint64_t{1} << (kWordBits - 1);
    const std::uint64_t others = ~spaces[w];
    bits[2 * w] = others & ((spaces[w] << 1) | before);
    bits[2 * w + 1] = others & ((spaces[w] >> 1) | after);
  }
  return true;
}
}  // namespace kdk
