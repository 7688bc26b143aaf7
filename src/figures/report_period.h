// The report period and what the logs cover of it: the whole days every
// figure counts use in, the time the logs' server runs span, the holes
// between them, server runs that no log given holds, and logs whose time
// overlaps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "figures/usage_over_time.h"
#include "figures/usage_timeline.h"

namespace kdk {

class PriceList;
class UserGroups;

// Seconds [start, end) of whole days. Each end is the date window's where
// one was given and the logs reach it; else the first (last) day the logs
// cover or hold a dated record on.
struct ReportPeriod {
  std::int64_t start = 0;
  std::int64_t end = 0;
  bool start_from_window = false;
  bool end_from_window = false;
};

// Server runs numbered between two runs that follow each other, in one log
// or across two logs that follow each other in time without overlapping.
struct RunsMissing {
  std::int32_t first = 0;  // the numbers first..last are missing
  std::int32_t last = 0;
  std::int32_t after_run = 0;
  std::int32_t before_run = 0;
  // The log of `after_run` when it is another log's last run.
  std::optional<std::size_t> after_log;
};

// Two logs whose covered time overlaps.
struct LogOverlap {
  std::size_t first_log = 0;   // places in the logs, first_log < second_log
  std::size_t second_log = 0;
  TimeStretch span;            // from the first overlapping second to the last
  std::int64_t seconds = 0;    // overlapping seconds within the span
  // Runs both logs hold (the same number and start): their use is counted
  // twice, as the logs are copies of one server's log.
  std::vector<std::int32_t> runs_in_both;
};

// Gaps shorter than this are not listed: a server restarted in minutes.
inline constexpr std::int64_t kShortestGapSeconds = 3600;

// The planning share when none is asked for: the licences a pool needs are
// those that carry 95 % of its use.
inline constexpr std::uint32_t kDefaultShare = 95;

struct ReportScope {
  std::optional<ReportPeriod> period;
  // What was asked of the figures beside the period: the planning share, a
  // whole percent from 50 to 100 (see SizingQuestion), the licence prices
  // (none: no cost is worked out) and the users' groups.
  std::uint32_t share = kDefaultShare;
  const PriceList* prices = nullptr;
  // Users' groups (none: no use per group is worked out).
  const UserGroups* groups = nullptr;
  // A date window that holds none of the logs' days: no period.
  bool window_misses_logs = false;
  // The union of the logs' covered time, cut to the period, as the sweeps
  // read it, and its seconds.
  CoveredTime covered_for_sweeps;
  std::int64_t covered_seconds = 0;
  // The stretches of the period of at least kShortestGapSeconds no log covers.
  std::vector<TimeStretch> gaps;
  // Per log, in the order of the logs given; not cut to the period.
  std::vector<std::vector<RunsMissing>> runs_missing;
  std::vector<LogOverlap> overlaps;

  std::size_t runs_missing_count() const;
};

// One calendar month the period touches: its part of the period and the
// seconds the logs cover of that part.
struct PeriodMonth {
  std::int64_t month = 0;  // the month number (figures/stamp_time.h)
  TimeStretch part;
  std::int64_t covered_seconds = 0;
};
// In order; none without a period.
std::vector<PeriodMonth> period_months(const ReportScope& scope);

// The scope of a report of `logs` (in their report order) with the date
// window's first and last day numbers, where given.
ReportScope report_scope(const std::vector<LogUsage>& logs, std::optional<std::int64_t> from_day,
                         std::optional<std::int64_t> to_day);

// What the sizing figures of a feature or pool with `capacity` ask within
// the period (nullopt without a period). It refers to `scope`'s covered
// stretches.
std::optional<SizingQuestion> sizing_question(const ReportScope& scope, const Capacity& capacity);

}  // namespace kdk
