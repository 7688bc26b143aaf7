/*
 * Turns text bytes into the packed values the checksum weighs: spaces are dropped, 0x21 to 0x7E
 * lose 32, and other bytes pass unchanged. pack_counted_values takes the widest kernel the
 * processor offers, AVX-512 before SSSE3 before the bytewise loop, and all three give the same
 * values and count. The SSSE3 kernel leaves its last bytes to the bytewise loop, whose table is
 * built at compile time.
 */
#include "base/counted_values.h"

#include <array>

#include "base/cpu_features.h"

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#include <immintrin.h>
#define KDK_PACK_SSSE3 1
#endif

namespace kdk {
namespace {

constexpr std::uint8_t value_of(unsigned b) {
  return static_cast<std::uint8_t>((b >= 0x21 && b <= 0x7E) ? b - 32u : b);
}

constexpr std::array<std::uint8_t, 256> make_value_table() {
  std::array<std::uint8_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) t[b] = value_of(b);
  return t;
}
constexpr std::array<std::uint8_t, 256> kValues = make_value_table();

#if defined(KDK_PACK_SSSE3)

// For every 8-bit mask of counted bytes: the shuffle that moves them to the
// front, in order.
struct PackShuffles {
  alignas(8) std::uint8_t order[256][8];
  std::uint8_t count[256];
};
// Mask 0b00000101 gives the order 0, 2, then 0x80 six times, and the count 2; the byte shuffle
// writes zero for an index with its top bit set.
constexpr PackShuffles make_pack_shuffles() {
  PackShuffles p{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    std::uint8_t n = 0;
    for (unsigned bit = 0; bit < 8; ++bit) {
      if ((mask >> bit) & 1u) p.order[mask][n++] = static_cast<std::uint8_t>(bit);
    }
    for (unsigned k = n; k < 8; ++k) p.order[mask][k] = 0x80;  // zero fill
    p.count[mask] = n;
  }
  return p;
}
constexpr PackShuffles kPackShuffles = make_pack_shuffles();

__attribute__((target("ssse3"))) std::size_t pack_ssse3(const unsigned char* in,
                                                        std::size_t length, std::uint8_t* out) {
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i first_printable = _mm_set1_epi8(0x21);
  const __m128i printable_span = _mm_set1_epi8(0x7E - 0x21);
  const __m128i offset = _mm_set1_epi8(32);
  std::uint8_t* const start = out;
  std::size_t i = 0;
  for (; i + 16 <= length; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    // The subtraction wraps, so one unsigned comparison tests both ends of the range: 'A' (0x41)
    // becomes 0x20 and passes, the space becomes 0xFF and 0x80 becomes 0x5F, both above 0x5D. SSE2
    // lacks an unsigned byte comparison, so "the minimum is the value itself" stands in for it.
    const __m128i shifted = _mm_sub_epi8(bytes, first_printable);
    const __m128i printable = _mm_cmpeq_epi8(_mm_min_epu8(shifted, printable_span), shifted);
    const __m128i values = _mm_sub_epi8(bytes, _mm_and_si128(printable, offset));
    // The complement also sets the bits above the sixteen lanes; the mask clears them, so `high`
    // stays a valid table index.
    const unsigned counted =
        ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, space))) & 0xFFFFu;
    const unsigned low = counted & 0xFFu;
    const unsigned high = counted >> 8;
    const __m128i low_order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPackShuffles.order[low]));
    const __m128i high_order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPackShuffles.order[high]));
    // Each store writes eight bytes whatever the count, and the next one overwrites the surplus.
    // `out` has advanced at most i bytes before this group, so both stores end within i + 16,
    // which is at most `length`.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(values, low_order));
    out += kPackShuffles.count[low];
    // The shuffle orders hold indices 0 to 7 only, so the upper eight bytes are first moved down.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                     _mm_shuffle_epi8(_mm_srli_si128(values, 8), high_order));
    out += kPackShuffles.count[high];
  }
  const auto packed = static_cast<std::size_t>(out - start);
  return packed + pack_counted_values_bytewise(in + i, length - i, out);
}

// With AVX-512 (VBMI2) the counted bytes of 64 input bytes are packed by one
// compress instruction; the last part group is read and written under a
// mask, so nothing outside the input and the packed values is touched.
__attribute__((target("avx512f,avx512bw,avx512vbmi2"))) std::size_t pack_avx512(
    const unsigned char* in, std::size_t length, std::uint8_t* out) {
  const __m512i space = _mm512_set1_epi8(' ');
  const __m512i first_printable = _mm512_set1_epi8(0x21);
  const __m512i printable_span = _mm512_set1_epi8(0x7E - 0x21);
  const __m512i offset = _mm512_set1_epi8(32);
  std::size_t packed = 0;
  for (std::size_t i = 0; i < length; i += 64) {
    const std::size_t n = length - i < 64 ? length - i : 64;
    // Shifting by 64 is undefined, so a full group gets its mask separately; three remaining bytes
    // give 0b111. The same holds for `written` below, where a count of 0 stores nothing.
    const __mmask64 present = n == 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1;
    const __m512i bytes = _mm512_maskz_loadu_epi8(present, in + i);
    const __mmask64 printable =
        _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, first_printable), printable_span);
    const __m512i values = _mm512_mask_sub_epi8(bytes, printable, bytes, offset);
    // Lanes beyond the input were loaded as zero, which is not a space, so without `present` they
    // would be counted.
    const __mmask64 counted = _mm512_cmpneq_epi8_mask(bytes, space) & present;
    const auto count = static_cast<std::size_t>(__builtin_popcountll(counted));
    const __mmask64 written = count == 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1;
    _mm512_mask_storeu_epi8(out + packed, written, _mm512_maskz_compress_epi8(counted, values));
    packed += count;
  }
  return packed;
}

bool has_ssse3() { return cpu_features().ssse3; }

// This flag is set only together with AVX-512F and AVX-512BW, which pack_avx512 needs as well.
bool has_avx512_compress() { return cpu_features().avx512vbmi2; }

#endif

}  // namespace

std::size_t pack_counted_values_bytewise(const unsigned char* in, std::size_t length,
                                         std::uint8_t* out) {
  // A store for every byte; only a counted byte moves the write position on.
  std::size_t n = 0;
  for (std::size_t i = 0; i < length; ++i) {
    // For "A B" this stores 33, then 32 for the space, then 34 over that 32, and returns 2. After
    // a trailing space the 32 stays just past the count, so callers must not expect zeros there.
    out[n] = kValues[in[i]];
    n += in[i] != ' ';
  }
  return n;
}

bool packing_available(Packing packing) {
  switch (packing) {
    case Packing::kBytewise:
      return true;
#if defined(KDK_PACK_SSSE3)
    case Packing::kSsse3:
      return has_ssse3();
    case Packing::kAvx512:
      return has_avx512_compress();
#else
    case Packing::kSsse3:
    case Packing::kAvx512:
      return false;
#endif
  }
  return false;
}

std::size_t pack_counted_values_as(Packing packing, const unsigned char* in, std::size_t length,
                                   std::uint8_t* out) {
#if defined(KDK_PACK_SSSE3)
  if (packing == Packing::kAvx512) return pack_avx512(in, length, out);
  if (packing == Packing::kSsse3) return pack_ssse3(in, length, out);
#endif
  return pack_counted_values_bytewise(in, length, out);
}

std::size_t pack_counted_values(const unsigned char* in, std::size_t length, std::uint8_t* out) {
#if defined(KDK_PACK_SSSE3)
  if (has_avx512_compress()) return pack_avx512(in, length, out);
  if (has_ssse3()) return pack_ssse3(in, length, out);
#endif
  return pack_counted_values_bytewise(in, length, out);
}

}  // namespace kdk
