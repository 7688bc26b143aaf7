// Texts numbered in order of first appearance, looked up by open addressing
// with a fast hash: the feature keys and user names every record looks up.
// Lookups of a known text never allocate.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_hash.h"

namespace kdk {

class TextTable {
 public:
  static constexpr std::uint32_t kAbsent = 0xFFFFFFFF;

  // The number of `text`, or kAbsent.
  std::uint32_t find(std::string_view text) const {
    if (slots_.empty()) return kAbsent;
    const std::uint64_t hash = hash_text(text);
    const auto check = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
      const Slot& entry = slots_[slot];
      if (entry.number == kAbsent) return kAbsent;
      // The hash's high half, kept in the slot, spares most text compares.
      if (entry.check == check && texts_[entry.number] == text) return entry.number;
    }
  }
  // The number of `text`, added when new; `added` says which.
  std::uint32_t find_or_add(std::string_view text, bool& added);

  std::size_t size() const { return texts_.size(); }
  const std::string& text(std::uint32_t number) const { return texts_[number]; }

 private:
  void grow();

  struct Slot {
    std::uint32_t number = kAbsent;  // kAbsent where free
    std::uint32_t check = 0;         // the high half of the text's hash
  };
  std::vector<std::string> texts_;
  std::vector<std::uint64_t> hashes_;
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
};

// Small numbers mapped to small numbers (a feature's user numbers to its
// users), by open addressing.
class NumberTable {
 public:
  static constexpr std::uint32_t kAbsent = 0xFFFFFFFF;
  // The value of `key`, inserting `value_if_new` when it has none.
  std::uint32_t find_or_add(std::uint32_t key, std::uint32_t value_if_new);

 private:
  void grow();
  struct Slot {
    std::uint32_t key = kAbsent;
    std::uint32_t value = 0;
  };
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

}  // namespace kdk
