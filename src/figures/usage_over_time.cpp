/*
 * Gathers licence use from the callbacks of one log scan into a LogUsage, then merges such logs
 * into a UsageReport. Each selected record is resolved to its feature, counted there and in the
 * feature's timeline, and its user's share goes through a short queue into one hash table keyed by
 * feature and user. Session markers and stamps meanwhile build the stretches of time the log
 * covers. The end of the scan either spreads the table over the features' user lists or keeps it
 * for the report. Early uses must be added before the log's features are taken, since that empties
 * the lists and tables they index.
 */
#include "figures/usage_over_time.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>

#include "base/numbers.h"
#include "base/text_hash.h"
#include "integrity/findings.h"
#include "engine/selection.h"
#include "log/log_format.h"
#include "log/tokens.h"
#include "figures/stamp_time.h"

namespace kdk {
namespace {

bool is_denial(std::uint32_t status) {
  return status == kStatusDenied || status == kStatusDeniedOther;
}

constexpr std::array<std::string_view, 7> kWeekdays = {"Mon", "Tue", "Wed", "Thu",
                                                       "Fri", "Sat", "Sun"};

// "2019-02-14T09:30:00", the form of the project's log writer.
std::optional<std::int64_t> iso_marker_time(std::string_view token) {
  // The length is tested first, so the fixed positions read after it exist: 10 characters of date,
  // the T, and 8 of time.
  if (token.size() != 19 || token[10] != 'T' || token[13] != ':' || token[16] != ':') {
    return std::nullopt;
  }
  const std::optional<std::int64_t> day = parse_iso_date(token.substr(0, 10));
  if (!day) return std::nullopt;
  const std::optional<std::int64_t> at =
      stamp_seconds("Jan", "1", token.substr(11), "1");  // the time of day alone
  if (!at) return std::nullopt;
  // For a time of 09:30:00 the second term is 34200, added to the seconds of the whole days
  // before.
  return *day * kSecondsPerDay + *at;
}

}  // namespace

// Both forms are tried at each token, so a time may stand anywhere in the line and the one
// completed first wins.
std::optional<std::int64_t> marker_time(std::string_view line) {
  // The last five tokens read, for the record stamps' form: weekday, month
  // name, day, time, year ("Sun Apr  7 08:00:00 2024").
  std::array<std::string_view, 5> recent{};
  std::size_t count = 0;
  Tokenizer tokens(line);
  std::string_view token;
  while (tokens.next(token)) {
    if (const std::optional<std::int64_t> at = iso_marker_time(token)) return at;
    std::rotate(recent.begin(), recent.begin() + 1, recent.end());
    recent.back() = token;
    // The window is full from the fifth token on; before that its front still holds empty views.
    if (++count < recent.size()) continue;
    // A weekday name whose next four tokens do not read as a stamp does not end the search: the
    // window slides on.
    if (std::find(kWeekdays.begin(), kWeekdays.end(), recent[0]) == kWeekdays.end()) continue;
    if (const std::optional<std::int64_t> at =
            stamp_seconds(recent[1], recent[2], recent[3], recent[4])) {
      return at;
    }
  }
  return std::nullopt;
}

namespace {

// Weight x seconds a use interval counts, cut as the timeline cuts it.
std::uint64_t counted_seconds(std::int64_t end, std::int64_t duration) {
  // The bound by `end` keeps the interval from starting before second 0: an end of 100 with a
  // duration of 250 counts 100. Both arguments must be positive, as a negative minimum would wrap
  // in the cast.
  return static_cast<std::uint64_t>(std::min({duration, kMaxUseSeconds, end}));
}

}  // namespace

Capacity capacity_of_key(std::string_view feature_key) {
  Tokenizer tokens(feature_key);
  std::string_view name, version, flag, capacity;
  Capacity result;
  // A key with fewer than four tokens keeps the default kNone, as does one whose flag reads as 0.
  if (!tokens.next(name) || !tokens.next(version) || !tokens.next(flag) || !tokens.next(capacity)) {
    return result;
  }
  if (to_int32(flag) == 0) return result;
  result.number = dash_or_int32(capacity, 0);
  result.kind = result.number == -1 ? Capacity::Kind::kInfinite : Capacity::Kind::kNumber;
  return result;
}

void UserUsage::add_figures_of(const UserUsage& other) {
  licence_weight_seconds += other.licence_weight_seconds;
  denials += other.denials;
  issued += other.issued;
  longest_hold_seconds = std::max(longest_hold_seconds, other.longest_hold_seconds);
  holds_over_24_hours += other.holds_over_24_hours;
}

// `users` and `user_places` grow together, so a returned place equal to the old size can only be a
// new user. The reference holds until the next new user is appended, which may move the list.
UserUsage& FeatureUsage::user(std::uint32_t user_number, std::string_view name) {
  const auto next = static_cast<std::uint32_t>(users.size());
  const std::uint32_t place = user_places.find_or_add(user_number, next);
  if (place == next) users.push_back(UserUsage{std::string(name), {}, 0, 0});
  return users[place];
}

namespace {

// The feature number fills the upper half, so sorting by pair groups by feature; feature 2 with
// user 5 gives 0x200000005. It is widened before the shift because shifting a 32-bit value by 32
// is undefined. The pair with all bits set is kFree and must not occur.
std::uint64_t pair_of(std::uint32_t feature_number, std::uint32_t user_number) {
  return std::uint64_t{feature_number} << 32 | user_number;
}

// The low 32 bits of the product depend on the user number alone, so the slot is taken from the
// bits above them, where the feature number counts too. `mask` must be a power of two less one.
std::size_t first_slot_of(std::uint64_t pair, std::size_t mask) {
  return (pair * 0x9E3779B97F4A7C15u) >> 32 & mask;
}

}  // namespace

void UserFigureTable::count_denial(std::uint32_t feature_number, std::uint32_t user_number) {
  wait({pair_of(feature_number, user_number), 0, 0, 0, Kind::kDenial});
}

void UserFigureTable::count_issue(std::uint32_t feature_number, std::uint32_t user_number) {
  wait({pair_of(feature_number, user_number), 0, 0, 0, Kind::kIssue});
}

void UserFigureTable::add_use(std::uint32_t feature_number, std::uint32_t user_number,
                              std::uint32_t weight, std::uint64_t seconds,
                              std::uint32_t hold_seconds) {
  // A use's seconds are cut to kMaxUseSeconds before they come here.
  wait({pair_of(feature_number, user_number), static_cast<std::uint32_t>(seconds), hold_seconds,
        weight, Kind::kUse});
}

// The place about to be written holds the oldest share, which is counted first to make room. A
// share is thus counted on the sixteenth call after its own, or by apply_waiting.
void UserFigureTable::wait(const Share& share) {
  Share& place = waiting_[waiting_next_];
  if (place.kind != Kind::kNone) apply(place);
  place = share;
  waiting_next_ = (waiting_next_ + 1) % kWaitingShares;
#if defined(__GNUC__)
  // This is only a hint: if the table grows before the share is counted, find_or_add works out the
  // new slot and the result is the same. An empty table has no slot to address.
  if (!slots_.empty()) __builtin_prefetch(&slots_[first_slot_of(share.pair, slots_.size() - 1)]);
#endif
}

void UserFigureTable::apply(const Share& share) {
  Slot& slot = find_or_add(share.pair);
  Figures& figures = slot.figures;
  switch (share.kind) {
    case Kind::kDenial: ++figures.denials; break;
    case Kind::kIssue: ++figures.issued; break;
    case Kind::kUse:
      figures.licence_weight_seconds.add_product(share.weight, share.seconds);
      slot.longest_hold_seconds = std::max(slot.longest_hold_seconds, share.hold_seconds);
      // A hold of exactly kLongHoldSeconds is not counted. A hold of 0, passed for the early part
      // of a use, changes neither this count nor the longest hold.
      if (share.hold_seconds > kLongHoldSeconds) ++figures.holds_over_24_hours;
      break;
    case Kind::kNone: break;
  }
}

// Starts at the oldest share and goes once round the ring, so shares are counted in order of
// arrival. This matters because a new pair gets its order number when it is first counted.
void UserFigureTable::apply_waiting() {
  for (std::size_t count = 0; count < kWaitingShares; ++count) {
    Share& share = waiting_[waiting_next_];
    if (share.kind != Kind::kNone) apply(share);
    // Emptied so that a later call cannot count the same share twice.
    share = Share{};
    waiting_next_ = (waiting_next_ + 1) % kWaitingShares;
  }
}

UserFigureTable::Slot& UserFigureTable::find_or_add(std::uint64_t pair) {
  // Keeps the table at most half full, so the probe below is sure to meet a free slot and end.
  // With 1024 slots the 512th pair still fits and the next doubles the table. An empty table also
  // grows here, before the mask is taken.
  if ((used_ + 1) * 2 > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = first_slot_of(pair, mask);; slot = (slot + 1) & mask) {
    Slot& entry = slots_[slot];
    if (entry.pair == pair) return entry;
    if (entry.pair == kFree) {
      entry.pair = pair;
      // Numbers the pairs by first arrival; grow copies the number along, so it outlives the
      // pair's slot.
      entry.order = used_++;
      return entry;
    }
  }
}

void UserFigureTable::grow() {
  std::vector<Slot> old = std::move(slots_);
  // Starting at 1024 and doubling keeps the size a power of two, which the mask and the
  // wrap-around of the probe rely on.
  slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& entry : old) {
    if (entry.pair == kFree) continue;
    // Slots depend on the mask, so each pair is placed anew. The old pairs are distinct, so
    // finding a free slot is enough and none are compared.
    std::size_t slot = first_slot_of(entry.pair, mask);
    while (slots_[slot].pair != kFree) slot = (slot + 1) & mask;
    slots_[slot] = entry;
  }
}

void UserFigureTable::hand_to(std::vector<std::unique_ptr<FeatureUsage>>& features,
                              const TextTable& names, ReadyCount* handed) {
  // Must come first: up to 16 shares are not in the table yet, and counting them may grow it,
  // which would invalidate the slot pointers collected below.
  apply_waiting();
  std::vector<const Slot*> pairs;
  pairs.reserve(used_);
  for (const Slot& entry : slots_) {
    if (entry.pair != kFree) pairs.push_back(&entry);
  }
  // Feature after feature, each one's users in the order they came: the
  // lists are those the order of arrival alone gives, and a feature is done
  // before the next is begun.
  std::sort(pairs.begin(), pairs.end(), [](const Slot* a, const Slot* b) {
    return (a->pair >> 32) != (b->pair >> 32) ? a->pair < b->pair : a->order < b->order;
  });
  // Threads waiting on `handed` hear every few features: seldom enough to
  // cost nothing, often enough that they hardly wait.
  constexpr std::size_t kToldEvery = 64;
  std::size_t told = 0;
  for (const Slot* entry : pairs) {
    const std::size_t feature_number = entry->pair >> 32;
    // The pairs are sorted by feature, so on reaching feature 64 all lower ones have their users
    // and the count can advance to 64. A gap in the numbers is passed in one step.
    if (handed != nullptr && feature_number >= told + kToldEvery) {
      handed->advance_to(feature_number);
      told = feature_number;
    }
    const auto user_number = static_cast<std::uint32_t>(entry->pair);
    UserUsage& user = features[feature_number]->user(user_number, names.text(user_number));
    user.licence_weight_seconds += entry->figures.licence_weight_seconds;
    user.denials += entry->figures.denials;
    user.issued += entry->figures.issued;
    user.longest_hold_seconds =
        std::max<std::int64_t>(user.longest_hold_seconds, entry->longest_hold_seconds);
    user.holds_over_24_hours += entry->figures.holds_over_24_hours;
  }
  // Assigning a new vector gives the memory back, which clear() would not.
  slots_ = std::vector<Slot>();
  used_ = 0;
  // Covers the features after the last number told, including those without a user.
  if (handed != nullptr) handed->advance_to(features.size());
}

// A key's number is also its index in log_.features. That holds because each newly created key
// appends exactly one feature here.
FeatureUsage& UsageOverTimeSink::feature_of(const UsageRecord& record, bool& created,
                                            std::uint32_t& number) {
  const std::string_view key = record.feature_key;
  number = log_.feature_keys.find_or_add(key, created);
  if (!created) return *log_.features[number];
  auto feature = std::make_unique<FeatureUsage>();
  feature->key = std::string(key);
  Tokenizer tokens(key);
  std::string_view name, version;
  if (tokens.next(name)) feature->name = std::string(name);
  // The first character is dropped, "v7" giving "7". The test for empty is needed because
  // substr(1) on an empty view throws.
  if (tokens.next(version)) feature->version = std::string(version.substr(version.empty() ? 0 : 1));
  feature->capacity = capacity_of_key(key);
  // The summary's text has a fixed size, so a longer key is cut there; `key` above keeps it whole.
  const std::size_t length = std::min(key.size(), feature->summary.key_text.size());
  std::copy_n(key.data(), length, feature->summary.key_text.data());
  feature->summary.key_length = static_cast<std::uint16_t>(length);
  feature->first_status = record.status_code;
  feature->first_token_count = record.token_count;
  log_.features.push_back(std::move(feature));
  return *log_.features.back();
}

SinkAnswer UsageOverTimeSink::on_record(const SelectedRecord& selected) {
  const UsageRecord& record = selected.record;
  ++log_.records;
  bool created = false;
  std::uint32_t feature_number = 0;
  FeatureUsage& feature = feature_of(record, created, feature_number);

  const std::uint32_t status = record.status_code;
  const bool server = record.user_name == kServerUserName;
  // Denials count for every user name, while issues and uses leave out the server's own.
  const bool denial = is_denial(status);
  const bool issue = !server && is_issue_status(status);
  const bool use = !server && is_duration_status(status) && record.duration > 0;
  std::uint32_t user_number = 0;
  // Only a record that may give a user figure has its name numbered. Otherwise the number stays 0
  // and no branch below reads it.
  if (denial || issue || use) {
    bool added = false;
    user_number = log_.user_names.find_or_add(record.user_name, added);
  }
  count_in_entry(feature.summary, record, created);

  const StampParts& stamp = selected.tokens.stamp;
  const std::optional<std::int64_t> at =
      stamp_seconds(stamp.month_name, stamp.day, stamp.time, stamp.year);
  if (at) {
    note_verified(*at);
    if (!log_.sessions.empty() && !log_.sessions.back().closed) {
      SessionRun& run = log_.sessions.back();
      if (!run.start) {
        run.start = at;
        run.start_from_record = true;
      }
      // The last dated record in log order, not the latest time; on_session_end falls back on it.
      run_last_record_ = at;
    }
    if (!feature.last_stamp || *at > *feature.last_stamp) feature.last_stamp = at;
    // Set once, in log order, while the next two are extremes: stamps 500, 300, 700 give 500 here,
    // 300 as the first and 700 as the last.
    if (!log_.first_record_stamp) log_.first_record_stamp = at;
    if (!log_.first_stamp || *at < *log_.first_stamp) log_.first_stamp = at;
    if (!log_.last_stamp || *at > *log_.last_stamp) log_.last_stamp = at;
  } else {
    ++log_.records_without_time;
  }
  const std::int64_t day = at ? *at / kSecondsPerDay : 0;
  // Use before the window's first second is not seen.
  std::int64_t duration = record.duration;
  // With the window at 1000, a use ending at 1500 after 800 seconds is cut to 500. One ending
  // before the window drops to 0 and then only has its day noted.
  if (use && at && window_start_ && *at - duration < *window_start_) {
    duration = std::max<std::int64_t>(*at - *window_start_, 0);
  }
  // One branch is taken per record, a denial first. Denials, issues and queued records without a
  // time still enter the totals but not the timeline; a use without a time adds no use.
  if (denial) {
    ++feature.denials;
    if (at) feature.timeline.count_denial_at(*at);
    user_figures_.count_denial(feature_number, user_number);
  } else if (issue) {
    ++feature.issued;
    if (at) feature.timeline.count_issue(day);
    user_figures_.count_issue(feature_number, user_number);
  } else if (status == kStatusQueued && !server) {
    ++feature.queued;
    if (at) feature.timeline.count_queue(day);
  } else if (use && at && *at > 0 && duration > 0) {
    // A token count of 0 weighs as one, or the use would add nothing.
    const std::uint32_t weight = record.token_count == 0 ? 1 : record.token_count;
    feature.timeline.add_interval(*at, duration, weight);
    feature.timeline.note_day(day);
    // The hold is the duration as the log records it, before the window's cut.
    const auto hold_seconds = static_cast<std::uint32_t>(counted_seconds(*at, record.duration));
    std::uint64_t user_seconds = counted_seconds(*at, duration);
    const std::int64_t start = *at - static_cast<std::int64_t>(user_seconds);
    // With the first day at 86400, a use from 80000 to 90000 gives the user 3600 seconds now and
    // leaves 6400 as an early use. The subtraction cannot go negative, since note_verified has
    // already taken this record's day into account.
    if (first_day_start_ && start < *first_day_start_) {
      // The report's period may start on a later day: what lies before this
      // log's first day is added once the period is known.
      user_seconds = static_cast<std::uint64_t>(*at - *first_day_start_);
      // The cut is stored with each use because a later record may still move the first day back.
      log_.early_uses.push_back({feature_number, user_number, weight, start, *first_day_start_});
    }
    user_figures_.add_use(feature_number, user_number, weight, user_seconds, hold_seconds);
  } else if (at) {
    feature.timeline.note_day(day);
  }
  return SinkAnswer::kGoOn;
}

// An unselected record adds to no count; its stamp only widens the covered time and may move the
// first day back.
void UsageOverTimeSink::on_unselected_record(const UsageRecord& record) {
  StampParts stamp;
  if (!split_stamp(record.date_time_stamp, stamp)) return;
  if (const std::optional<std::int64_t> at =
          stamp_seconds(stamp.month_name, stamp.day, stamp.time, stamp.year)) {
    note_verified(*at);
  }
}

void UsageOverTimeSink::note_verified(std::int64_t at) {
  note_time(at);
  const bool in_a_run = !log_.sessions.empty() && !log_.sessions.back().closed;
  std::optional<TimeStretch>& extent = in_a_run ? run_verified_ : loose_records_;
  if (!extent) {
    extent = TimeStretch{at, at};
  } else {
    // Stamps may step backwards in a log, so both ends are compared.
    extent->start = std::min(extent->start, at);
    extent->end = std::max(extent->end, at);
  }
}

void UsageOverTimeSink::note_time(std::int64_t at) {
  // Division drops the time of day: 100000 becomes 86400.
  const std::int64_t day_start = at / kSecondsPerDay * kSecondsPerDay;
  if (!first_day_start_ || day_start < *first_day_start_) first_day_start_ = day_start;
}

void UsageOverTimeSink::close_loose_records() {
  if (loose_records_) log_.covered.push_back(*loose_records_);
  loose_records_.reset();
}

void UsageOverTimeSink::close_run_cover() {
  // The flag makes a second call harmless and also guards back() below, since it is set only after
  // a run has been added.
  if (!run_cover_open_) return;
  run_cover_open_ = false;
  const SessionRun& run = log_.sessions.back();
  // A start taken from a record comes from selected records only, so the verified extent, which
  // includes unselected ones, is used in its place. The end is chosen the same way.
  std::optional<std::int64_t> from = run.start && !run.start_from_record
                                         ? run.start
                                         : (run_verified_ ? std::optional(run_verified_->start)
                                                          : std::nullopt);
  std::optional<std::int64_t> to =
      run.closed && run.end && !run.end_from_record
          ? run.end
          : (run_verified_ ? std::optional(run_verified_->end) : std::nullopt);
  run_verified_.reset();
  // With one end known the run covers a single moment; with neither, nothing is added. An end
  // before the start, such as 400 against 500, is raised to the start.
  if (!from) from = to;
  if (!to) to = from;
  if (from) log_.covered.push_back({*from, std::max(*from, *to)});
}

void UsageOverTimeSink::on_session_start(const SessionStart& start) {
  // Must run before the new run is appended, because it reads the last entry of `sessions`. A run
  // without a shutdown line is ended here but stays marked as not closed.
  close_run_cover();
  close_loose_records();
  SessionRun run;
  run.number = start.session_number;
  run.log_version = start.log_version;
  run.start = marker_time(start.line);
  // A negative time stays the run's start but does not move the first day.
  if (run.start && *run.start >= 0) note_time(*run.start);
  log_.sessions.push_back(run);
  run_last_record_.reset();
  run_cover_open_ = true;
}

void UsageOverTimeSink::on_session_end(const SessionEnd& end) {
  // A shutdown line with no open run gets an entry of its own, marked as not opened. It adds no
  // covered time, as run_cover_open_ is false.
  if (log_.sessions.empty() || log_.sessions.back().closed) {
    close_loose_records();
    SessionRun run;
    run.number = end.session_number;
    run.opened = false;
    log_.sessions.push_back(run);
    run_last_record_.reset();
  }
  SessionRun& run = log_.sessions.back();
  run.end = marker_time(end.line);
  if (!run.end && run_last_record_) {
    run.end = run_last_record_;
    run.end_from_record = true;
  }
  // Set before close_run_cover, which uses the marker's end only for a closed run.
  run.closed = true;
  run_last_record_.reset();
  close_run_cover();
}

void UsageOverTimeSink::on_finding(const RaisedFinding& finding) {
  FindingText text;
  // A finding without a line number leaves `line` empty.
  if (finding.line_number != kNoLineNumber) text.line = finding.line_number;
  text.file_line = finding.file_line;
  // The list keeps the spaces and line end it prints around a text.
  std::string_view trimmed = finding.text;
  while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\n'))
    trimmed.remove_prefix(1);
  while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\n'))
    trimmed.remove_suffix(1);
  text.text = std::string(trimmed);
  log_.findings.push_back(std::move(text));
}

void UsageOverTimeSink::on_scan_end(const ScanEnding& ending) {
  if (hand_over_ == UserHandOver::kLater) {
    // Shares still waiting move along with the table, and hand_to counts them later.
    log_.users_to_hand = std::make_unique<UserFigureTable>(std::move(user_figures_));
  } else {
    user_figures_.hand_to(log_.features, log_.user_names);
  }
  log_.end = ending.end;
  log_.left_out = ending.left_out;
  log_.end_record_counter = ending.record_counter;
  close_run_cover();
  close_loose_records();
  log_.covered = joined_stretches(std::move(log_.covered));
  // Summed after joining, so time covered by two stretches counts once.
  for (const TimeStretch& stretch : log_.covered) log_.covered_seconds += stretch.seconds();
}

std::vector<TimeStretch> joined_stretches(std::vector<TimeStretch> stretches) {
  std::sort(stretches.begin(), stretches.end(),
            [](const TimeStretch& a, const TimeStretch& b) { return a.start < b.start; });
  // Joined in place: a log may hold a million runs.
  std::size_t kept = 0;
  for (const TimeStretch& stretch : stretches) {
    // Sorted by start, a stretch can only touch the last one kept. {0,10}, {10,20} and {30,40}
    // become {0,20} and {30,40}.
    if (kept > 0 && stretch.start <= stretches[kept - 1].end) {
      stretches[kept - 1].end = std::max(stretches[kept - 1].end, stretch.end);
    } else {
      // `kept` never passes the stretch being read, so nothing unread is overwritten.
      stretches[kept++] = stretch;
    }
  }
  stretches.resize(kept);
  return stretches;
}

void add_early_uses(LogUsage& log, std::int64_t period_start) {
  for (const EarlyUse& use : log.early_uses) {
    const std::int64_t from = std::max(use.start, period_start);
    // Nothing of the use before its cut lies in the period. With start 80000, cut 86400 and period
    // start 82800, 3600 seconds are added instead.
    if (from >= use.cut) continue;
    const auto seconds = static_cast<std::uint64_t>(use.cut - from);
    // Its hold was counted with its record: this adds only the seconds.
    if (log.users_to_hand) {
      log.users_to_hand->add_use(use.feature_number, use.user_number, use.weight, seconds, 0);
      continue;
    }
    FeatureUsage& feature = *log.features[use.feature_number];
    feature.user(use.user_number, log.user_names.text(use.user_number))
        .licence_weight_seconds.add_product(use.weight, seconds);
  }
  // Emptied so that a second call adds nothing.
  log.early_uses = std::vector<EarlyUse>();
}

void UsageReport::add_log_features(LogUsage& log) {
  // The merge below works on the features' user lists, so they must be filled first.
  if (log.users_to_hand) {
    log.users_to_hand->hand_to(log.features, log.user_names);
    log.users_to_hand.reset();
  }
  // The table was handed over above, so the pointer add_only_log_features returns is null and can
  // be ignored.
  if (features_.empty() && user_names_.size() == 0) {
    // The first log's numbers serve the report as they are.
    add_only_log_features(log);
    return;
  }
  for (std::unique_ptr<FeatureUsage>& feature : log.features) {
    bool added = false;
    const std::uint32_t number = keys_.find_or_add(feature->key, added);
    if (added) {
      // Its users are renumbered in the report's own table of names.
      feature->user_places = NumberTable();
      // The users keep their places; only the map to them is rebuilt, from the report's numbers
      // instead of the log's.
      for (std::uint32_t place = 0; place < feature->users.size(); ++place) {
        bool new_name = false;
        feature->user_places.find_or_add(
            user_names_.find_or_add(feature->users[place].user, new_name), place);
      }
      features_.push_back(std::move(feature));
      continue;
    }
    FeatureUsage& into = *features_[number];
    // The key is already in the report, so the status and token count kept from its first record
    // in this log go along with the summary.
    add_later_entry(into.summary, feature->summary, feature->first_status,
                    feature->first_token_count);
    into.timeline.merge(std::move(feature->timeline));
    if (feature->last_stamp && (!into.last_stamp || *feature->last_stamp > *into.last_stamp)) {
      into.last_stamp = feature->last_stamp;
    }
    into.denials += feature->denials;
    into.issued += feature->issued;
    into.queued += feature->queued;
    for (const UserUsage& user : feature->users) {
      bool added = false;
      // The number comes from the report's table of names; the log's own number could belong to
      // another user here.
      into.user(user_names_.find_or_add(user.user, added), user.user).add_figures_of(user);
    }
  }
  log.features.clear();
  log.feature_keys = TextTable();
  log.user_names = TextTable();
}

std::unique_ptr<UserFigureTable> UsageReport::add_only_log_features(LogUsage& log) {
  features_ = std::move(log.features);
  // exchange leaves the log a fresh empty table rather than a moved-from one.
  keys_ = std::exchange(log.feature_keys, TextTable());
  user_names_ = std::exchange(log.user_names, TextTable());
  log.features.clear();
  // The table's feature and user numbers still fit, because the features and names were taken over
  // without renumbering. The pointer is null if the users were already handed over.
  return std::move(log.users_to_hand);
}

}  // namespace kdk
