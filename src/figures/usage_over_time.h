// Licence use over time: what kdk-report gathers from the records of one log
// (a sink on the scan), and how the logs of one report are put together in
// log order. Any number of feature keys and users; per record nothing is kept
// but its use interval (in the feature's timeline).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/ready_count.h"
#include "engine/record_sink.h"
#include "figures/statistics.h"
#include "figures/text_table.h"
#include "figures/usage_timeline.h"

namespace kdk {

// Holds longer than this are counted apart: a licence kept over a day and
// a night.
inline constexpr std::int64_t kLongHoldSeconds = 86400;

struct UserUsage {
  std::string user;
  WeightSeconds licence_weight_seconds;
  std::uint64_t denials = 0;
  std::uint64_t issued = 0;
  // Each use interval is one hold, of its whole duration as the log records
  // it (cut to kMaxUseSeconds as the timeline cuts it), whatever part of it
  // falls in the report period: the longest, and how many were longer than
  // kLongHoldSeconds.
  std::int64_t longest_hold_seconds = 0;
  std::uint64_t holds_over_24_hours = 0;

  // Adds the figures of `other` (the same user's, of another key or log):
  // the sums, and the longer of the two longest holds.
  void add_figures_of(const UserUsage& other);
};

// A feature key's capacity, from the key's capacity flag and capacity tokens.
struct Capacity {
  enum class Kind { kNone, kNumber, kInfinite } kind = Kind::kNone;
  std::int32_t number = 0;
};
Capacity capacity_of_key(std::string_view feature_key);

// The time a marker line shows, in seconds: the first token of the form
// "2019-02-14T09:30:00", or the first five tokens that read as a record
// stamp after a weekday name ("Sun Apr  7 08:00:00 2024"); nullopt when none
// reads.
std::optional<std::int64_t> marker_time(std::string_view line);

struct FeatureUsage {
  std::string key;
  std::string name;
  std::string version;  // the version token without its "v"
  Capacity capacity;
  // The summary's figures for the key, and what its first record in this log
  // would have added had the entry existed (for logs put together later).
  FeatureEntry summary;
  std::uint32_t first_status = 0;
  std::uint32_t first_token_count = 0;
  UsageTimeline timeline;
  // The latest valid stamp of a counted record of the key.
  std::optional<std::int64_t> last_stamp;
  std::uint64_t denials = 0;
  std::uint64_t issued = 0;
  std::uint64_t queued = 0;
  std::vector<UserUsage> users;  // in order of first appearance
  // The log's user numbers (LogUsage::user_names) to places in `users`.
  NumberTable user_places;

  UserUsage& user(std::uint32_t user_number, std::string_view name);
};

struct SessionRun {
  std::int32_t number = 0;
  int log_version = 0;
  // Seconds, from the marker line's time; where its line shows none that
  // reads, the stamp of the run's first (last) dated record, and the flag says so.
  std::optional<std::int64_t> start;
  std::optional<std::int64_t> end;
  bool closed = false;  // a shutdown line closed it
  bool start_from_record = false;
  bool end_from_record = false;
  // False for a shutdown line with no run open: listed, but no run.
  bool opened = true;
};

// A use interval that reached back before the log's first day: the users'
// figures count it from `cut` on, and the report adds the part before that
// which falls in its period.
struct EarlyUse {
  std::uint32_t feature_number = 0;
  std::uint32_t user_number = 0;
  std::uint32_t weight = 0;
  std::int64_t start = 0;
  std::int64_t cut = 0;
};

struct FindingText {
  std::optional<std::int32_t> line;  // as kdk-usage prints it
  std::int64_t file_line = 0;        // the log's line that raised it; 0: the log's end
  std::string text;
};

// Each feature's figures per user while one log is scanned, found by the
// pair of numbers in one probe of one table, whatever the number of features
// and users. A record's share waits in a short queue while its place is
// brought into the cache: with tens of thousands of pairs the table is larger
// than the cache, and a probe that waits for memory costs more than the rest
// of the record's work. Then handed to the features' user lists.
class UserFigureTable {
 public:
  struct Figures {
    WeightSeconds licence_weight_seconds;
    std::uint64_t denials = 0;
    std::uint64_t issued = 0;
    std::uint64_t holds_over_24_hours = 0;
  };
  void count_denial(std::uint32_t feature_number, std::uint32_t user_number);
  void count_issue(std::uint32_t feature_number, std::uint32_t user_number);
  // Adds weight x `seconds` to the pair's use and counts a hold of
  // `hold_seconds` (at most kMaxUseSeconds; 0: no hold, the part of one
  // counted before).
  void add_use(std::uint32_t feature_number, std::uint32_t user_number, std::uint32_t weight,
               std::uint64_t seconds, std::uint32_t hold_seconds);
  // Appends every pair's figures to its feature's `users` (`features`
  // numbered as the pairs' feature numbers, the users named from `names`):
  // feature after feature in order, each feature's users in the order they
  // first came. With `handed`, it is advanced past the features done as it
  // goes, for threads that write them meanwhile. The table is empty after.
  void hand_to(std::vector<std::unique_ptr<FeatureUsage>>& features, const TextTable& names,
               ReadyCount* handed = nullptr);

 private:
  struct Slot {
    std::uint64_t pair = kFree;  // feature number << 32 | user number
    std::uint32_t order = 0;     // the pair's place among all pairs
    // Beside the order, where the figures' alignment leaves room.
    std::uint32_t longest_hold_seconds = 0;
    Figures figures;
  };
  enum class Kind : std::uint8_t { kNone, kDenial, kIssue, kUse };
  // Seconds of one use: never above kMaxUseSeconds, so 32 bits each.
  struct Share {
    std::uint64_t pair = 0;
    std::uint32_t seconds = 0;
    std::uint32_t hold_seconds = 0;
    std::uint32_t weight = 0;
    Kind kind = Kind::kNone;
  };
  static constexpr std::uint64_t kFree = ~std::uint64_t{0};
  // Records between a share's arrival and its count: enough for its place to
  // come from memory meanwhile.
  static constexpr std::size_t kWaitingShares = 16;

  void wait(const Share& share);
  void apply(const Share& share);
  void apply_waiting();
  Slot& find_or_add(std::uint64_t pair);
  void grow();

  std::vector<Slot> slots_;
  std::uint32_t used_ = 0;
  // A ring, oldest share first from waiting_next_.
  std::array<Share, kWaitingShares> waiting_{};
  std::size_t waiting_next_ = 0;
};

// Everything one log gives.
struct LogUsage {
  std::string path;
  std::uint64_t size = 0;
  bool incomplete_last_line = false;
  ScanEnd end = ScanEnd::kEndOfLog;
  std::int32_t end_record_counter = 0;
  // Seconds of the earliest and latest valid stamp of a counted record (the
  // log's period), and of the first one in log order (the logs' order).
  std::optional<std::int64_t> first_stamp;
  std::optional<std::int64_t> last_stamp;
  std::optional<std::int64_t> first_record_stamp;
  std::uint64_t records = 0;
  std::uint64_t records_without_time = 0;
  LeftOutLines left_out;
  std::vector<SessionRun> sessions;
  // The time the log covers, sorted and joined where stretches meet or
  // overlap: each run from its startup line's time to its shutdown line's,
  // where a marker shows no time that reads (or the run is not closed) from
  // (to) its first (last) stamp of a verified record, whatever the
  // selection; records outside a run make one of their own, from the first
  // to the last.
  std::vector<TimeStretch> covered;
  std::int64_t covered_seconds = 0;  // the sum over `covered`
  std::vector<EarlyUse> early_uses;
  std::vector<FindingText> findings;
  std::vector<std::unique_ptr<FeatureUsage>> features;  // numbered as in feature_keys
  TextTable feature_keys;
  TextTable user_names;  // every user of the log, numbered once
  // The users' figures, when the scan left handing them to `features` for
  // later (see UsageOverTimeSink); UsageReport does it.
  std::unique_ptr<UserFigureTable> users_to_hand;
};

// When a scan hands the users' figures to the features' lists: at its end,
// or later, by the report, while it writes the features that have them.
enum class UserHandOver { kAtScanEnd, kLater };

// Fills a LogUsage from the records of one scan. With `window_start` (the
// second 00:00:00 of a --from date) every use interval is cut there: no use
// before the window counts. The users' figures count a use from the log's
// first day on (the earliest day its runs or stamps reach so far), and keep
// what reached back before it in `early_uses`.
class UsageOverTimeSink final : public RecordSink {
 public:
  explicit UsageOverTimeSink(LogUsage& log,
                             std::optional<std::int64_t> window_start = std::nullopt,
                             UserHandOver hand_over = UserHandOver::kAtScanEnd)
      : log_(log), window_start_(window_start), hand_over_(hand_over) {}
  bool wants_unselected_records() const override { return true; }
  SinkAnswer on_record(const SelectedRecord& selected) override;
  void on_unselected_record(const UsageRecord& record) override;
  void on_session_start(const SessionStart& start) override;
  void on_session_end(const SessionEnd& end) override;
  void on_finding(const RaisedFinding& finding) override;
  void on_scan_end(const ScanEnding& ending) override;

 private:
  FeatureUsage& feature_of(const UsageRecord& record, bool& created, std::uint32_t& number);
  // A verified record's valid stamp: the open run's or the loose records' extent.
  void note_verified(std::int64_t at);
  void note_time(std::int64_t at);
  void close_loose_records();
  // Adds the time the last run covers, once it is over (closed, followed by
  // another startup line, or at the log's end).
  void close_run_cover();
  LogUsage& log_;
  std::optional<std::int64_t> window_start_;
  UserHandOver hand_over_;
  UserFigureTable user_figures_;
  // The stamp of the open run's last dated record, for an end its shutdown
  // line does not show.
  std::optional<std::int64_t> run_last_record_;
  // Records outside any run, from the first to the last stamp.
  std::optional<TimeStretch> loose_records_;
  // The open run's first and last stamp of a verified record, and whether
  // its time is still to be added to the log's.
  std::optional<TimeStretch> run_verified_;
  bool run_cover_open_ = false;
  // 00:00:00 of the earliest day the log reached so far.
  std::optional<std::int64_t> first_day_start_;
};

// `stretches` sorted by start, those that meet or overlap joined.
std::vector<TimeStretch> joined_stretches(std::vector<TimeStretch> stretches);

// Adds to the users' figures of `log` the part of each early use from
// `period_start` on (before the users are handed to the report).
void add_early_uses(LogUsage& log, std::int64_t period_start);

// The features of several logs put together in log order, as if one
// statistics table had been fed every log in turn.
class UsageReport {
 public:
  // Takes the features of `log` (emptied), its users handed over first if
  // the scan left that for later; call in log order.
  void add_log_features(LogUsage& log);
  // Takes the features of a report's only log whose users are still to be
  // handed over, and returns them: the caller hands them to features() with
  // user_names(), while it writes the features whose users are in.
  std::unique_ptr<UserFigureTable> add_only_log_features(LogUsage& log);
  std::vector<std::unique_ptr<FeatureUsage>>& features() { return features_; }
  const TextTable& user_names() const { return user_names_; }

 private:
  std::vector<std::unique_ptr<FeatureUsage>> features_;
  TextTable keys_;
  TextTable user_names_;
};

}  // namespace kdk
