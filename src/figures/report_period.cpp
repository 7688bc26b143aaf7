/*
 * Turns the usage of the given logs into a report scope, then answers questions about that scope.
 * Missing runs and overlaps are worked out first and on uncut times, so they are filled in even
 * when no period results. The period comes from the logs' joint reach, rounded to whole days and
 * narrowed by the date window; covered stretches are then cut to it, and gaps and the sweep index
 * are built from the cut stretches. The sizing question and the months read a finished scope, and
 * the question keeps a pointer into it, so the scope must outlive the question and stay in place.
 */
#include "figures/report_period.h"

#include <algorithm>
#include <map>
#include <utility>

#include "figures/stamp_time.h"

namespace kdk {
namespace {

// The earliest and latest second a log reaches: its covered time and the
// stamps of its counted records (a record's stamp may lie outside its run's
// marker times when a clock was set).
struct Reach {
  std::int64_t first = 0;
  // Inclusive, unlike a stretch's end, so day_of gives the last day reached and not the day after
  // it.
  std::int64_t last = 0;
};

// Gives nullopt for a log with neither covered time nor both stamps; report_scope then passes over
// that log.
std::optional<Reach> reach_of(const LogUsage& log) {
  std::optional<Reach> reach;
  const auto take = [&reach](std::int64_t first, std::int64_t last) {
    if (!reach) {
      reach = Reach{first, last};
      return;
    }
    reach->first = std::min(reach->first, first);
    reach->last = std::max(reach->last, last);
  };
  if (!log.covered.empty()) {
    // The last covered second is the one before a stretch's end.
    std::int64_t last = log.covered.front().start;
    for (const TimeStretch& stretch : log.covered) {
      // An end is exclusive, so 100..160 reaches second 159. An empty stretch 100..100 still
      // counts as reaching second 100.
      last = std::max(last, stretch.end > stretch.start ? stretch.end - 1 : stretch.end);
    }
    take(log.covered.front().start, last);
  }
  if (log.first_stamp && log.last_stamp) take(*log.first_stamp, *log.last_stamp);
  return reach;
}

// Rounds down below zero too, where plain division would round towards zero: second -1 lies on day
// -1, and so does -86400, while -86401 lies on day -2.
std::int64_t day_of(std::int64_t second) {
  return second >= 0 ? second / kSecondsPerDay : -((-second + kSecondsPerDay - 1) / kSecondsPerDay);
}

std::vector<TimeStretch> covered_in(const std::vector<LogUsage>& logs, const ReportPeriod& period) {
  std::vector<TimeStretch> all;
  std::size_t count = 0;
  for (const LogUsage& log : logs) count += log.covered.size();
  all.reserve(count);
  for (const LogUsage& log : logs) {
    for (const TimeStretch& stretch : log.covered) {
      // A stretch wholly outside the period comes out with its start at or after its end, and the
      // next test drops it.
      const TimeStretch cut{std::max(stretch.start, period.start), std::min(stretch.end, period.end)};
      if (cut.start < cut.end) all.push_back(cut);
    }
  }
  return joined_stretches(std::move(all));
}

std::vector<TimeStretch> gaps_in(const ReportPeriod& period, const std::vector<TimeStretch>& covered) {
  std::vector<TimeStretch> gaps;
  std::int64_t from = period.start;
  const auto gap_to = [&](std::int64_t to) {
    if (to - from >= kShortestGapSeconds) gaps.push_back({from, to});
  };
  for (const TimeStretch& stretch : covered) {
    gap_to(stretch.start);
    from = stretch.end;
  }
  gap_to(period.end);
  return gaps;
}

// The first and last run a startup line opened; null when none.
const SessionRun* first_opened_run(const LogUsage& log) {
  for (const SessionRun& run : log.sessions) {
    if (run.opened) return &run;
  }
  return nullptr;
}
const SessionRun* last_opened_run(const LogUsage& log) {
  for (auto run = log.sessions.rbegin(); run != log.sessions.rend(); ++run) {
    if (run->opened) return &*run;
  }
  return nullptr;
}

// A rise by more than one from `before` to `after`; a run without a number,
std::optional<RunsMissing> jump(const SessionRun& before, const SessionRun& after) {
  if (before.number < 0 || after.number < 0) return std::nullopt;
  // Compared in 64 bits so that adding 1 to the largest run number cannot overflow. Runs 5 and 9
  // give 6..8 missing; an equal or lower number, as when the numbering starts again, gives
  // nothing.
  if (std::int64_t{after.number} <= std::int64_t{before.number} + 1) return std::nullopt;
  return RunsMissing{before.number + 1, after.number - 1, before.number, after.number, {}};
}

std::vector<std::vector<RunsMissing>> runs_missing_in(const std::vector<LogUsage>& logs) {
  std::vector<std::vector<RunsMissing>> missing(logs.size());
  for (std::size_t i = 0; i < logs.size(); ++i) {
    const SessionRun* before = nullptr;
    for (const SessionRun& run : logs[i].sessions) {
      // A run without a startup line is passed over and does not become `before`, so the opened
      // runs on either side of it are compared with each other.
      if (!run.opened) continue;
      if (before != nullptr) {
        if (const auto found = jump(*before, run)) missing[i].push_back(*found);
      }
      before = &run;
    }
  }
  // Across logs: each log and the one that follows it in time, where the two
  // do not overlap.
  std::vector<std::size_t> in_time;
  for (std::size_t i = 0; i < logs.size(); ++i) {
    if (!logs[i].covered.empty() && first_opened_run(logs[i]) != nullptr) in_time.push_back(i);
  }
  // Stable, so logs that start at the same second keep their report order and the result does not
  // vary.
  std::stable_sort(in_time.begin(), in_time.end(), [&](std::size_t a, std::size_t b) {
    return logs[a].covered.front().start < logs[b].covered.front().start;
  });
  for (std::size_t k = 1; k < in_time.size(); ++k) {
    const std::size_t before = in_time[k - 1];
    const std::size_t after = in_time[k];
    // Ends are exclusive, so a log that starts at the very second the other ends does not overlap
    // it and is still compared.
    if (logs[before].covered.back().end > logs[after].covered.front().start) continue;
    // Neither pointer can be null here: in_time holds just the logs with an opened run.
    if (auto found = jump(*last_opened_run(logs[before]), *first_opened_run(logs[after]))) {
      found->after_log = before;
      // Goes in front because these runs come before the log's own first opened run, which keeps
      // the list in run order.
      missing[after].insert(missing[after].begin(), *found);
    }
  }
  return missing;
}

// The numbers of the runs both logs hold with the same number and start
// (at most kListedRunsInBoth listed).
constexpr std::size_t kListedRunsInBoth = 100;
// Sorts both logs' keys, then walks them side by side, moving on the smaller one. A run counts as
// the same when number and start both match, so equal numbers from different times are not paired.
std::vector<std::int32_t> runs_in_both(const LogUsage& first, const LogUsage& second) {
  const auto keyed = [](const LogUsage& log) {
    std::vector<std::pair<std::int32_t, std::int64_t>> keys;
    for (const SessionRun& run : log.sessions) {
      if (run.opened && run.number >= 0 && run.start) keys.emplace_back(run.number, *run.start);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
  };
  const auto a = keyed(first);
  const auto b = keyed(second);
  std::vector<std::int32_t> both;
  for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
    if (a[i] < b[j]) {
      ++i;
    } else if (b[j] < a[i]) {
      ++j;
    } else {
      if (both.size() < kListedRunsInBoth) both.push_back(a[i].first);
      ++i;
      ++j;
    }
  }
  return both;
}

// Sweeps all logs' stretches by start time, comparing each with the earlier ones still open.
// Stretches 0..100 of one log and 60..150 of another share 60..100, which adds 40 seconds to that
// pair.
std::vector<LogOverlap> overlaps_in(const std::vector<LogUsage>& logs) {
  struct Piece {
    TimeStretch stretch;
    std::size_t log;
  };
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < logs.size(); ++i) {
    for (const TimeStretch& stretch : logs[i].covered) {
      if (stretch.start < stretch.end) pieces.push_back({stretch, i});
    }
  }
  std::sort(pieces.begin(), pieces.end(),
            [](const Piece& a, const Piece& b) { return a.stretch.start < b.stretch.start; });
  std::map<std::pair<std::size_t, std::size_t>, LogOverlap> found;
  std::vector<Piece> open;  // pieces that reach past the start of the one at hand
  for (const Piece& piece : pieces) {
    // Must come before the comparison: with the ended pieces gone, each piece left in `open`
    // overlaps this one by at least a second.
    std::erase_if(open, [&](const Piece& other) { return other.stretch.end <= piece.stretch.start; });
    for (const Piece& other : open) {
      if (other.log == piece.log) continue;
      const TimeStretch both{piece.stretch.start, std::min(piece.stretch.end, other.stretch.end)};
      // Smaller place first, so a pair of logs shares one entry whichever log's piece started
      // earlier.
      const auto pair = std::minmax(piece.log, other.log);
      auto [place, added] = found.try_emplace(pair);
      LogOverlap& overlap = place->second;
      if (added) {
        overlap.first_log = pair.first;
        overlap.second_log = pair.second;
        // Seeds the span with a real overlap; otherwise min and max below would widen the default
        // one.
        overlap.span = both;
      }
      overlap.span.start = std::min(overlap.span.start, both.start);
      overlap.span.end = std::max(overlap.span.end, both.end);
      overlap.seconds += both.seconds();
    }
    open.push_back(piece);
  }
  std::vector<LogOverlap> overlaps;
  for (auto& [pair, overlap] : found) {
    overlap.runs_in_both = runs_in_both(logs[pair.first], logs[pair.second]);
    overlaps.push_back(std::move(overlap));
  }
  std::sort(overlaps.begin(), overlaps.end(), [](const LogOverlap& a, const LogOverlap& b) {
    return a.span.start != b.span.start ? a.span.start < b.span.start : a.first_log < b.first_log;
  });
  return overlaps;
}

}  // namespace

std::size_t ReportScope::runs_missing_count() const {
  std::size_t count = 0;
  for (const std::vector<RunsMissing>& log : runs_missing) {
    for (const RunsMissing& missing : log) {
      // Both ends are missing runs, hence the 1: 6..8 counts 3.
      count += static_cast<std::size_t>(std::int64_t{missing.last} - missing.first + 1);
    }
  }
  return count;
}

ReportScope report_scope(const std::vector<LogUsage>& logs, std::optional<std::int64_t> from_day,
                         std::optional<std::int64_t> to_day) {
  ReportScope scope;
  scope.runs_missing = runs_missing_in(logs);
  if (logs.size() > 1) scope.overlaps = overlaps_in(logs);
  std::optional<Reach> reach;
  for (const LogUsage& log : logs) {
    const std::optional<Reach> own = reach_of(log);
    if (!own) continue;
    if (!reach) {
      reach = own;
    } else {
      reach->first = std::min(reach->first, own->first);
      reach->last = std::max(reach->last, own->last);
    }
  }
  // Without any dated time there is no period, yet window_misses_logs stays false, as the window
  // is not the cause.
  if (!reach) return scope;
  const std::int64_t first_day = day_of(reach->first);
  const std::int64_t last_day = day_of(reach->last);
  ReportPeriod period;
  // A window day outside the logs' reach is replaced by the logs' own. With logs on days 10..20, a
  // window of 5..15 gives 10..15, and just the end is marked as the window's.
  period.start_from_window = from_day && *from_day >= first_day;
  period.end_from_window = to_day && *to_day <= last_day;
  const std::int64_t start_day = period.start_from_window ? *from_day : first_day;
  const std::int64_t end_day = period.end_from_window ? *to_day : last_day;
  // Holds when the window lies wholly before or after the logs, or is itself reversed: days 25..30
  // against logs on 10..20 give start 25 and end 20.
  if (start_day > end_day) {
    scope.window_misses_logs = true;
    return scope;
  }
  period.start = start_day * kSecondsPerDay;
  period.end = (end_day + 1) * kSecondsPerDay;
  scope.period = period;
  {
    std::vector<TimeStretch> covered = covered_in(logs, period);
    scope.gaps = gaps_in(period, covered);
    // Moves the stretches away, so the gaps have to be taken before this.
    scope.covered_for_sweeps = covered_time(std::move(covered), period.start, period.end);
  }
  scope.covered_seconds = scope.covered_for_sweeps.seconds;
  return scope;
}

std::optional<SizingQuestion> sizing_question(const ReportScope& scope, const Capacity& capacity) {
  if (!scope.period) return std::nullopt;
  SizingQuestion question{scope.period->start, scope.period->end, 0, &scope.covered_for_sweeps,
                          scope.share};
  // Any other capacity leaves the question's 0 in place, so none, infinite and 0 look the same to
  // the figures.
  if (capacity.kind == Capacity::Kind::kNumber && capacity.number > 0) {
    question.capacity = static_cast<std::uint64_t>(capacity.number);
  }
  return question;
}

std::vector<PeriodMonth> period_months(const ReportScope& scope) {
  std::vector<PeriodMonth> months;
  if (!scope.period) return months;
  const std::vector<TimeStretch>& covered = scope.covered_for_sweeps.stretches;
  std::size_t next = 0;  // the first covered stretch not wholly before the month
  for (std::int64_t start = scope.period->start; start < scope.period->end;) {
    PeriodMonth month;
    // Exact division: the period starts at midnight, and each later part starts on the first of a
    // month.
    month.month = month_number_of_day(start / kSecondsPerDay);
    month.part = {start, std::min(first_day_of_month(month.month + 1) * kSecondsPerDay,
                                  scope.period->end)};
    while (next < covered.size() && covered[next].end <= month.part.start) ++next;
    // Leaves `next` where it is, because a stretch that runs past the month's end also counts
    // towards the following month.
    for (std::size_t i = next; i < covered.size() && covered[i].start < month.part.end; ++i) {
      month.covered_seconds += std::min(covered[i].end, month.part.end) -
                               std::max(covered[i].start, month.part.start);
    }
    months.push_back(month);
    start = month.part.end;
  }
  return months;
}

}  // namespace kdk
