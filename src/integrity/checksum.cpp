#include "integrity/checksum.h"

#include <algorithm>
#include <array>
#include <bit>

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

constexpr std::size_t kFoldEvery = 14;

// Value of one counted byte: printable characters count from the space up,
// every other byte counts as itself.
constexpr std::uint32_t value_of(unsigned char b) { return (b >= 0x21 && b <= 0x7E) ? b - 32u : b; }

// Rotates the significant bits of `sum` (at least two) left by `amount`.
std::uint32_t fold(std::uint32_t sum, std::uint32_t amount) {
  const int width = std::max(static_cast<int>(std::bit_width(sum)), 2);
  const std::uint32_t shift = amount % static_cast<std::uint32_t>(width);
  if (shift == 0) return sum;
  const std::uint32_t mask = width == 32 ? 0xFFFFFFFFu : ((1u << width) - 1u);
  return ((sum << shift) | (sum >> (width - static_cast<int>(shift)))) & mask;
}

}  // namespace

std::uint32_t line_checksum(std::string_view text, std::uint32_t variant) {
  const std::uint32_t perturb = variant % 99u;
  std::uint32_t sum = 0;
  std::uint32_t rotation = 1;
  std::size_t position = 0;  // counted characters in the current run of 200
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b == ' ') continue;
    if (position == kWeights.size()) position = 0;
    sum += static_cast<std::uint32_t>(kWeights[position]) * value_of(b) - perturb;
    ++position;
    if (position % kFoldEvery == 0) {
      rotation = (perturb * rotation) % 13u + 1u;
      sum = fold(sum, rotation);
    }
  }
  return sum;
}

}  // namespace kdk
