/*
 * Keeps one entry of figures per feature key and folds usage records into it. A lookup walks
 * slots_, which holds indexes into entries_, so the entries themselves stay in order of first
 * appearance. A record whose key is known goes through update_entry, while the one that makes the
 * entry goes through the narrower create_entry. Entries counted from separate logs are merged by
 * first making up that difference and then adding the figures.
 */
#include "figures/statistics.h"

#include <algorithm>
#include <cstring>

#include "base/short_copy.h"
#include "base/text_hash.h"

namespace kdk {
namespace {

bool is_server(const UsageRecord& record) { return record.user_name == kServerUserName; }

void count_duration(FeatureEntry& entry, std::int64_t duration) {
  entry.duration_count += 1;
  // An entry starts with its minimum at 5256000 and its maximum at 0, so a first duration of 30
  // sets both to 30 without a special case.
  if (duration <= entry.duration_min) entry.duration_min = duration;
  if (duration >= entry.duration_max) entry.duration_max = duration;
  // The sum is taken unsigned because signed overflow would be undefined; unsigned addition wraps
  // instead.
  entry.duration_sum = static_cast<std::int64_t>(static_cast<std::uint64_t>(entry.duration_sum) +
                                                 static_cast<std::uint64_t>(duration));
}

void count_issue(FeatureEntry& entry, const UsageRecord& record) {
  entry.issued_count += 1;
  entry.tokens_issued = saturating_add_tokens(entry.tokens_issued, record.token_count);
  entry.capacity_issued += static_cast<std::uint32_t>(record.capacity_issued);
}

// The rules for a record whose key already has an entry.
void update_entry(FeatureEntry& entry, const UsageRecord& record) {
  const std::uint32_t status = record.status_code;
  if (is_issue_status(status)) {
    // Issues and queues of the server user are left out, but its durations, denials and token
    // issues still count.
    if (!is_server(record)) count_issue(entry, record);
  } else if (is_duration_status(status)) {
    count_duration(entry, record.duration);
  } else if (status == kStatusDenied) {
    entry.denied1_count += 1;
  } else if (status == kStatusQueued) {
    if (!is_server(record)) entry.queued_count += 1;
  } else if (status == kStatusDeniedOther) {
    entry.denied4_count += 1;
  } else if (status == kStatusQueueGranted) {
    entry.queue_granted_count += 1;
  } else if (status == kStatusTokenIssue) {
    entry.tokens_issued = saturating_add_tokens(entry.tokens_issued, record.token_count);
  }
}

// The record that creates an entry counts only as an issue, a denial of
// status 1, a duration or a queue; the capacity flag is set here or never.
void create_entry(FeatureEntry& entry, const UsageRecord& record) {
  const std::uint32_t status = record.status_code;
  const bool counted = is_issue_status(status) || is_duration_status(status) ||
                       status == kStatusDenied || status == kStatusQueued;
  // The entry still exists after this return, with all its figures at their defaults, so the key's
  // next record goes to update_entry.
  if (!counted) return;
  update_entry(entry, record);
  if (is_issue_status(status) && !is_server(record)) entry.capacity_flag = record.capacity_flag;
}

// What the first record of a key adds to an entry that already exists,
// beyond what it added when it created the entry.
void add_first_record_rest(FeatureEntry& entry, std::uint32_t status, std::uint32_t tokens) {
  // If `later` was created by a kStatusDeniedOther record and then met two more, its denied4_count
  // is 2; this step supplies the third.
  if (status == kStatusDeniedOther) entry.denied4_count += 1;
  if (status == kStatusQueueGranted) entry.queue_granted_count += 1;
  if (status == kStatusTokenIssue)
    entry.tokens_issued = saturating_add_tokens(entry.tokens_issued, tokens);
}

// capacity_flag is left alone: had one table counted both logs, only the record that created
// `into` could have set it.
void add_counts(FeatureEntry& into, const FeatureEntry& from) {
  into.issued_count += from.issued_count;
  into.denied1_count += from.denied1_count;
  // A side without durations holds 5256000 and 0, which leave the other side's extremes as they
  // are, so duration_count needs no check.
  into.duration_min = std::min(into.duration_min, from.duration_min);
  into.duration_max = std::max(into.duration_max, from.duration_max);
  into.duration_count += from.duration_count;
  into.duration_sum = static_cast<std::int64_t>(static_cast<std::uint64_t>(into.duration_sum) +
                                                static_cast<std::uint64_t>(from.duration_sum));
  into.queued_count += from.queued_count;
  into.denied4_count += from.denied4_count;
  into.queue_granted_count += from.queue_granted_count;
  into.tokens_issued = saturating_add_tokens(into.tokens_issued, from.tokens_issued);
  into.capacity_issued += from.capacity_issued;
}

}  // namespace

void count_in_entry(FeatureEntry& entry, const UsageRecord& record, bool creates_entry) {
  if (creates_entry) {
    create_entry(entry, record);
  } else {
    update_entry(entry, record);
  }
}

void add_later_entry(FeatureEntry& entry, const FeatureEntry& later, std::uint32_t first_status,
                     std::uint32_t first_token_count) {
  add_first_record_rest(entry, first_status, first_token_count);
  add_counts(entry, later);
}

std::uint32_t saturating_add_tokens(std::uint32_t total, std::uint32_t tokens) {
  if (total >= kTokensIssuedCeiling) return kTokensIssuedCeiling;
  // The sum needs 64 bits: 4294967290 + 10 is 4294967300, which is cut to the ceiling, where 32
  // bits would wrap to 4.
  const std::uint64_t sum = static_cast<std::uint64_t>(total) + tokens;
  return sum >= kTokensIssuedCeiling ? kTokensIssuedCeiling : static_cast<std::uint32_t>(sum);
}

StatisticsTable::StatisticsTable() : entries_(new FeatureEntry[kMaxFeatureEntries]) { reset(); }

void StatisticsTable::reset() {
  // Only the first count_ entries can have been written, so the rest still hold their defaults.
  // This must run before count_ is cleared.
  for (std::size_t i = 0; i < count_; ++i) entries_[i] = FeatureEntry{};
  // Zero is a valid entry index, so the zeroed slots_ of a new table would not read as free
  // without this fill.
  slots_.fill(kEmptySlot);
  count_ = 0;
}

AddResult StatisticsTable::add_record(const UsageRecord& record, Output& out) {
  return add(record, out, true);
}

AddResult StatisticsTable::add_key(const UsageRecord& record, Output& out) {
  return add(record, out, false);
}

AddResult StatisticsTable::add(const UsageRecord& record, Output& out, bool counted) {
  const std::string_view key = record.feature_key;
  // kSlotCount is a power of two, so the mask does the work of a remainder, here and where the
  // probe wraps round.
  std::size_t slot = hash_text(key) & (kSlotCount - 1);
  // The walk ends because the entry limit leaves free slots in the 2048.
  while (slots_[slot] != kEmptySlot) {
    FeatureEntry& entry = entries_[slots_[slot]];
    if (equal_short(entry.key(), key)) {
      if (counted) update_entry(entry, record);
      return AddResult::kAdded;
    }
    slot = (slot + 1) & (kSlotCount - 1);
  }
  // Checked only after the lookup has failed, so keys already in a full table go on being counted.
  if (count_ == kMaxFeatureEntries) {
    out.write(
        "*********************************************\n"
        "Cannot proceed further.. Log File too long..\n"
        "WARNING : Generating incomplete report...\n"
        "*********************************************\n");
    return AddResult::kFull;
  }
  FeatureEntry& entry = entries_[count_];
  // The copy is bounded by key_text, and the stored length is that of the copied part.
  const std::size_t length = std::min(key.size(), entry.key_text.size());
  std::memcpy(entry.key_text.data(), key.data(), length);
  entry.key_length = static_cast<std::uint16_t>(length);
  if (counted) create_entry(entry, record);
  // The slot takes the index before count_ moves on; the walk stopped at this free slot, where a
  // later lookup of the key will arrive.
  slots_[slot] = static_cast<std::uint16_t>(count_);
  ++count_;
  return AddResult::kAdded;
}

}  // namespace kdk
