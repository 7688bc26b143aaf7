// A fast hash of a short text, for the tables keyed by feature key or user
// name that every record looks up.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace kdk {

// Only picks the slot where the search starts; keys are compared whole.
// Mixes eight bytes per step instead of one, so a key costs a few
// multiplications rather than one per character.
inline std::uint64_t hash_text(std::string_view key) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = key.size() * kMultiplier;
  std::size_t i = 0;
  const auto mix = [&h](std::uint64_t word) {
    h = (h ^ word) * kMultiplier;
    h ^= h >> 29;
  };
  for (; i + 8 <= key.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, key.data() + i, 8);
    mix(word);
  }
  if (i < key.size()) {
    std::uint64_t word = 0;
    if (key.size() >= 8) {
      std::memcpy(&word, key.data() + key.size() - 8, 8);  // the last eight, overlapping
    } else {
      for (std::size_t k = i; k < key.size(); ++k) {
        word = (word << 8) | static_cast<unsigned char>(key[k]);
      }
    }
    mix(word);
  }
  return h ^ (h >> 32);
}

}  // namespace kdk
