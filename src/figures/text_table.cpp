/*
 * Both tables probe linearly from a hashed slot to the first match or free slot. They grow before
 * more than half the slots are taken, so a free slot always ends the walk, and slot counts stay
 * powers of two so a mask can wrap it.
 */
#include "figures/text_table.h"

namespace kdk {

std::uint32_t TextTable::find_or_add(std::string_view text, bool& added) {
  added = false;
  const std::uint32_t known = find(text);
  if (known != kAbsent) return known;
  // Growing changes mask_, so it comes before the slot is worked out. With 64 slots, the 33rd text
  // gives 66 > 64 and doubles them.
  if ((texts_.size() + 1) * 2 > slots_.size()) grow();
  const std::uint64_t hash = hash_text(text);
  std::size_t slot = hash & mask_;
  while (slots_[slot].number != kAbsent) slot = (slot + 1) & mask_;
  const auto number = static_cast<std::uint32_t>(texts_.size());
  slots_[slot] = {number, static_cast<std::uint32_t>(hash >> 32)};
  texts_.emplace_back(text);
  hashes_.push_back(hash);
  added = true;
  return number;
}

void TextTable::grow() {
  const std::size_t count = slots_.empty() ? 64 : slots_.size() * 2;
  slots_.assign(count, Slot{});
  mask_ = count - 1;
  // Slots are refilled from the kept hashes, so no text is hashed again and numbers stay the same.
  for (std::uint32_t number = 0; number < texts_.size(); ++number) {
    std::size_t slot = hashes_[number] & mask_;
    while (slots_[slot].number != kAbsent) slot = (slot + 1) & mask_;
    slots_[slot] = {number, static_cast<std::uint32_t>(hashes_[number] >> 32)};
  }
}

// `key` must not be kAbsent, which marks a free slot.
std::uint32_t NumberTable::find_or_add(std::uint32_t key, std::uint32_t value_if_new) {
  if ((used_ + 1) * 2 > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = (key * 0x9E3779B1u) & mask;; slot = (slot + 1) & mask) {
    if (slots_[slot].key == key) return slots_[slot].value;
    if (slots_[slot].key == kAbsent) {
      slots_[slot] = {key, value_if_new};
      ++used_;
      return value_if_new;
    }
  }
}

void NumberTable::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& entry : old) {
    if (entry.key == kAbsent) continue;
    // The start slot must be computed as in find_or_add, or moved keys would not be found.
    std::size_t slot = (entry.key * 0x9E3779B1u) & mask;
    while (slots_[slot].key != kAbsent) slot = (slot + 1) & mask;
    slots_[slot] = entry;
  }
}

}  // namespace kdk
