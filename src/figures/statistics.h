// The statistics table: per feature key, in order of first appearance, the
// counts, duration extremes and token totals that the summary prints.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "log/log_format.h"
#include "log/usage_record.h"
#include "base/output.h"

namespace kdk {

// The key's length and the figures come first: a lookup that finds a short
// key reads them and the key from the entry's first cache lines.
struct FeatureEntry {
  std::uint16_t key_length = 0;
  std::uint32_t issued_count = 0;
  std::uint32_t denied1_count = 0;
  std::int64_t duration_min = 5256000;  // ten years of minutes: nothing lasts longer
  std::int64_t duration_max = 0;
  std::uint32_t duration_count = 0;
  std::int64_t duration_sum = 0;
  std::uint32_t queued_count = 0;
  std::uint32_t denied4_count = 0;
  std::uint32_t queue_granted_count = 0;
  std::uint32_t tokens_issued = 0;  // saturates at kTokensIssuedCeiling
  std::int32_t capacity_flag = 0;
  std::uint32_t capacity_issued = 0;  // wraps modulo 2^32
  std::array<char, 512> key_text{};

  std::string_view key() const { return {key_text.data(), key_length}; }
};

inline constexpr std::uint32_t kTokensIssuedCeiling = 4294967294u;

enum class AddResult { kAdded, kFull };

class StatisticsTable {
 public:
  StatisticsTable();
  // Empties the table; called once per scan before the first line.
  void reset();
  // Counts one selected record under its feature key. When the key is new and
  // all 1000 entries are taken, prints the four warning lines to `out` and
  // returns kFull; the record is then not counted.
  AddResult add_record(const UsageRecord& record, Output& out);
  // The same for a record that is only exported: its key takes an entry
  // (so the table fills as it would), nothing is counted.
  AddResult add_key(const UsageRecord& record, Output& out);

  std::size_t count() const { return count_; }
  const FeatureEntry& entry(std::size_t index) const { return entries_[index]; }

 private:
  AddResult add(const UsageRecord& record, Output& out, bool counted);
  // Open addressing over entry indexes; kEmptySlot marks a free slot.
  static constexpr std::size_t kSlotCount = 2048;
  static constexpr std::uint16_t kEmptySlot = 0xFFFF;

  std::unique_ptr<FeatureEntry[]> entries_;
  std::array<std::uint16_t, kSlotCount> slots_{};
  std::size_t count_ = 0;
};

// Counts `record` into its key's entry by the summary's rules. The record
// that creates the entry counts only as an issue, a denial of status 1, a
// duration or a queue, and sets the capacity flag (or nothing ever does).
void count_in_entry(FeatureEntry& entry, const UsageRecord& record, bool creates_entry);

// Adds `later`, the same key's entry counted from a later log, to `entry`,
// as if one table had counted both logs in turn: the record that created
// `later` (status `first_status`, `first_token_count` tokens) then counts all
// that a record adds to an entry that exists.
void add_later_entry(FeatureEntry& entry, const FeatureEntry& later, std::uint32_t first_status,
                     std::uint32_t first_token_count);

// Adds a token count without passing the ceiling; once there it stays.
std::uint32_t saturating_add_tokens(std::uint32_t total, std::uint32_t tokens);

}  // namespace kdk
