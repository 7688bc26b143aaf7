#include "base/checksum.h"

#include "base/cpu_features.h"
#include "base/counted_values.h"

#include <algorithm>
#include <array>
#include <bit>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KDK_CHECKSUM_SSE2 1
#endif

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define KDK_CHECKSUM_BMI2 1
#define KDK_CHECKSUM_INLINE inline __attribute__((always_inline))
#else
#define KDK_CHECKSUM_INLINE inline
#endif

namespace kdk {
namespace {

// 200 primes from 97 to 1423, each once, in the order the log server uses.
constexpr std::array<std::int32_t, 200> kWeights = {
    1373, 101,  103,  1327, 1321, 113,  127,  1303, 1301, 139,  1289, 1283, 163,  167,  1259,
    1249, 181,  191,  1229, 1223, 199,  211,  1201, 1193, 229,  233,  1171, 1163, 251,  257,
    1129, 1123, 271,  277,  1103, 1097, 293,  307,  1087, 1069, 317,  331,  1051, 1049, 349,
    353,  1031, 1021, 373,  379,  1009, 997,  397,  401,  977,  971,  421,  431,  947,  941,
    443,  449,  919,  911,  463,  467,  883,  881,  491,  499,  859,  857,  521,  523,  829,
    827,  557,  563,  811,  809,  577,  587,  773,  769,  601,  607,  751,  743,  619,  631,
    727,  719,  647,  653,  691,  683,  673,  677,  661,  659,  701,  709,  643,  641,  733,
    739,  617,  613,  757,  761,  599,  593,  787,  797,  571,  569,  821,  823,  547,  541,
    839,  853,  509,  503,  863,  877,  487,  479,  887,  907,  461,  457,  929,  937,  439,
    433,  953,  967,  419,  409,  983,  991,  389,  383,  1013, 1019, 367,  359,  1033, 1039,
    347,  337,  1061, 1063, 313,  311,  1091, 1093, 283,  281,  1109, 1117, 269,  263,  1151,
    1153, 241,  239,  1181, 1187, 227,  223,  1213, 1217, 197,  193,  1231, 1237, 179,  173,
    1277, 1279, 157,  151,  1291, 1297, 137,  131,  1307, 1319, 109,  107,  1361, 1367, 97,
    1381, 149,  1399, 1409, 1423};

// A fold follows every 14th counted character of a run of 200 (14 ... 196);
// the last four weights of a run form a short segment without a fold.
constexpr std::size_t kFoldEvery = 14;
constexpr std::size_t kSegmentLanes = 16;  // one segment's weights, zero-padded
constexpr std::size_t kSegments = (kWeights.size() + kFoldEvery - 1) / kFoldEvery;  // 15

// Segment weights laid out for 16-lane multiplication; lanes past the
// segment's end are 0, so whatever stands there adds nothing.
struct SegmentWeights {
  alignas(16) std::int16_t lanes[kSegments][kSegmentLanes];
};
constexpr SegmentWeights make_segment_weights() {
  SegmentWeights w{};
  for (std::size_t i = 0; i < kWeights.size(); ++i) {
    w.lanes[i / kFoldEvery][i % kFoldEvery] = static_cast<std::int16_t>(kWeights[i]);
  }
  return w;
}
constexpr SegmentWeights kSegmentWeights = make_segment_weights();

// Rotates the significant bits of `sum` (at least two) left by `amount`:
// the same as `amount` single-bit steps of the window. This is on the chain
// from one segment to the next, so it is written without branches but for
// the rare sum narrower than the amount: the width comes from a bit count,
// and the rotation is done in 64 bits, where a shift by the full width is
// defined and the mask needs no special case.
KDK_CHECKSUM_INLINE std::uint32_t fold(std::uint32_t sum, std::uint32_t amount) {
  const auto width = static_cast<std::uint32_t>(std::bit_width(sum | 2u));
  std::uint32_t shift = amount;
  if (shift >= width) [[unlikely]] shift %= width;  // a branch: never a division per fold
  const std::uint64_t wide = sum;
  const std::uint64_t mask = (std::uint64_t{1} << width) - 1;
  return static_cast<std::uint32_t>(((wide << shift) | (wide >> (width - shift))) & mask);
}

// Sum of weight times value over one segment of counted values; `values`
// holds at least 16 readable bytes, zero past the segment's counted ones.
KDK_CHECKSUM_INLINE std::uint32_t segment_sum(const std::uint8_t* values, std::size_t segment) {
#if defined(KDK_CHECKSUM_SSE2)
  // Products stay below 2^19 and pairs below 2^20, so 16-bit lanes with
  // 32-bit pair sums are exact.
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values));
  const __m128i zero = _mm_setzero_si128();
  const auto* w = reinterpret_cast<const __m128i*>(kSegmentWeights.lanes[segment]);
  const __m128i low = _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), _mm_load_si128(w));
  const __m128i high = _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), _mm_load_si128(w + 1));
  __m128i s = _mm_add_epi32(low, high);
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(s));
#else
  std::uint32_t s = 0;
  for (std::size_t j = 0; j < kSegmentLanes; ++j) {
    s += static_cast<std::uint32_t>(kSegmentWeights.lanes[segment][j]) * values[j];
  }
  return s;
#endif
}

// Input is taken in chunks so that any length works with a fixed buffer; a
// chunk's counted values never exceed its bytes.
constexpr std::size_t kChunkBytes = 512;

// The chain of folds over one text's counted values, a segment at a time
// (so that two texts' chains can be interleaved); sum, rotation and segment
// carry on from one chunk of values to the next.
struct Chain {
  const std::uint8_t* values;  // counted values at hand, zeros after the last
  std::size_t count;
  std::uint32_t perturb;
  std::uint32_t sum = 0;
  std::uint32_t rotation = 1;
  std::size_t segment = 0;
  std::size_t at = 0;

  // One whole segment and its fold; false (nothing done) when fewer values
  // than a segment are left.
  KDK_CHECKSUM_INLINE bool step() {
    const bool short_segment = segment == kSegments - 1;
    const std::size_t length = short_segment ? kWeights.size() % kFoldEvery : kFoldEvery;
    if (count - at < length) return false;
    sum += segment_sum(values + at, segment) - perturb * static_cast<std::uint32_t>(length);
    at += length;
    if (short_segment) {
      segment = 0;
    } else {
      ++segment;
      rotation = (perturb * rotation) % 13u + 1u;
      sum = fold(sum, rotation);
    }
    return true;
  }
  // The unfinished segment at the end, which no fold follows.
  KDK_CHECKSUM_INLINE std::uint32_t finish() const {
    const std::size_t rest = count - at;
    return rest > 0 ? sum + segment_sum(values + at, segment) - perturb * static_cast<std::uint32_t>(rest)
                    : sum;
  }
};

// The checksum proper; compiled twice below, for any x86-64 processor and
// for one with BMI2, whose shifts by a variable amount shorten the chain of
// folds.
KDK_CHECKSUM_INLINE std::uint32_t checksum_of(std::string_view text, std::uint32_t variant) {
  // Counted values of the current chunk, then zeros so a segment may read on.
  std::uint8_t values[kChunkBytes + kCountedValuesSlack + kSegmentLanes];
  Chain chain{values, 0, variant % 99u};
  std::size_t pending = 0;  // counted values of an unfinished segment, at values[0]
  std::size_t offset = 0;
  for (;;) {
    // Append the counted values of the next chunk behind the pending ones.
    const std::size_t take = std::min(text.size() - offset, kChunkBytes - pending);
    const auto* in = reinterpret_cast<const unsigned char*>(text.data()) + offset;
    const std::size_t n = pending + pack_counted_values(in, take, values + pending);
    offset += take;
    std::fill_n(values + n, kSegmentLanes, std::uint8_t{0});

    // Whole segments, each followed by its fold (the short last one of a
    // run of 200 by none).
    chain.count = n;
    chain.at = 0;
    while (chain.step()) {
    }
    if (offset == text.size()) return chain.finish();
    pending = n - chain.at;
    std::copy(values + chain.at, values + n, values);
  }
}

// Two texts of at most one chunk each: a fold waits for the one before it,
// so one chain alone leaves the processor idle; two run side by side.
KDK_CHECKSUM_INLINE void checksum_pair_of(std::string_view a, std::string_view b,
                                          std::uint32_t variant, std::uint32_t& sum_a,
                                          std::uint32_t& sum_b) {
  std::uint8_t values_a[kChunkBytes + kCountedValuesSlack + kSegmentLanes];
  std::uint8_t values_b[kChunkBytes + kCountedValuesSlack + kSegmentLanes];
  const auto pack = [](std::string_view text, std::uint8_t* values) {
    const std::size_t n =
        pack_counted_values(reinterpret_cast<const unsigned char*>(text.data()), text.size(), values);
    std::fill_n(values + n, kSegmentLanes, std::uint8_t{0});
    return n;
  };
  const std::uint32_t perturb = variant % 99u;
  Chain first{values_a, pack(a, values_a), perturb};
  Chain second{values_b, pack(b, values_b), perturb};
  // While both have segments left they are at the same place, segment and
  // rotation, so those are kept once.
  const std::size_t both = std::min(first.count, second.count);
  for (;;) {
    const bool short_segment = first.segment == kSegments - 1;
    const std::size_t length = short_segment ? kWeights.size() % kFoldEvery : kFoldEvery;
    if (both - first.at < length) break;
    const std::uint32_t removed = perturb * static_cast<std::uint32_t>(length);
    first.sum += segment_sum(first.values + first.at, first.segment) - removed;
    second.sum += segment_sum(second.values + first.at, first.segment) - removed;
    first.at += length;
    if (short_segment) {
      first.segment = 0;
    } else {
      ++first.segment;
      first.rotation = (perturb * first.rotation) % 13u + 1u;
      first.sum = fold(first.sum, first.rotation);
      second.sum = fold(second.sum, first.rotation);
    }
  }
  second.at = first.at;
  second.segment = first.segment;
  second.rotation = first.rotation;
  while (first.step()) {
  }
  while (second.step()) {
  }
  sum_a = first.finish();
  sum_b = second.finish();
}

#if KDK_CHECKSUM_BMI2
__attribute__((target("bmi2"))) std::uint32_t checksum_bmi2(std::string_view text,
                                                           std::uint32_t variant) {
  return checksum_of(text, variant);
}

__attribute__((target("bmi2"))) void checksum_pair_bmi2(std::string_view a, std::string_view b,
                                                       std::uint32_t variant,
                                                       std::uint32_t& sum_a,
                                                       std::uint32_t& sum_b) {
  checksum_pair_of(a, b, variant, sum_a, sum_b);
}

bool has_bmi2() { return cpu_features().bmi2; }
#endif

}  // namespace

bool checksum_path_available(ChecksumPath path) {
  switch (path) {
    case ChecksumPath::kPlain:
      return true;
    case ChecksumPath::kBmi2:
#if KDK_CHECKSUM_BMI2
      return has_bmi2();
#else
      return false;
#endif
  }
  return false;
}

std::uint32_t line_checksum_as(ChecksumPath path, std::string_view text, std::uint32_t variant) {
#if KDK_CHECKSUM_BMI2
  if (path == ChecksumPath::kBmi2) return checksum_bmi2(text, variant);
#endif
  (void)path;
  return checksum_of(text, variant);
}

void line_checksum_pair_as(ChecksumPath path, std::string_view a, std::string_view b,
                           std::uint32_t variant, std::uint32_t& sum_a, std::uint32_t& sum_b) {
  // A text longer than a line (never one of the log's) goes on its own.
  if (a.size() > kChunkBytes || b.size() > kChunkBytes) {
    sum_a = line_checksum_as(path, a, variant);
    sum_b = line_checksum_as(path, b, variant);
    return;
  }
#if KDK_CHECKSUM_BMI2
  if (path == ChecksumPath::kBmi2) return checksum_pair_bmi2(a, b, variant, sum_a, sum_b);
#endif
  checksum_pair_of(a, b, variant, sum_a, sum_b);
}

void line_checksum_pair(std::string_view a, std::string_view b, std::uint32_t variant,
                        std::uint32_t& sum_a, std::uint32_t& sum_b) {
#if KDK_CHECKSUM_BMI2
  if (has_bmi2()) return line_checksum_pair_as(ChecksumPath::kBmi2, a, b, variant, sum_a, sum_b);
#endif
  line_checksum_pair_as(ChecksumPath::kPlain, a, b, variant, sum_a, sum_b);
}

std::uint32_t line_checksum(std::string_view text, std::uint32_t variant) {
#if KDK_CHECKSUM_BMI2
  if (has_bmi2()) return checksum_bmi2(text, variant);
#endif
  return checksum_of(text, variant);
}

}  // namespace kdk
