// The report as the HTML page carries it: the --json report's heading and
// feature totals as they are, but per feature only what the page draws, in
// a compact form whose size has a ceiling however long and wide the logs
// are. A feature's use over time goes in hour by hour while it fits its
// share of the page's point budget; past that, the oldest part goes in as
// the highest peak per run of days and only the most recent days hour by
// hour. docs/architecture.md describes the fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/output.h"
#include "report/page_pools.h"
#include "report/report_json.h"
#include "figures/usage_timeline.h"

namespace kdk {

// Numbers in the page's charts, over all features: about 3 bytes each, so
// a page stays within a few MB (the totals and users come on top).
inline constexpr std::size_t kPagePointBudget = 800000;
// The least share a feature gets, however many features share the budget.
inline constexpr std::size_t kLeastPointShare = 100;
// What the page lists of each log: a log of short sessions or many damaged
// lines would otherwise fill it (the JSON lists all).
inline constexpr LogListLimits kPageLogLists{500, 1000};

// One feature's use over time as the page draws it. Arrays are dense: entry
// i stands for the start's day, hour or bucket + i; a day or hour not in
// the figures is 0. Day and hour numbers as in report/stamp_time.h.
struct PageTimeline {
  // The coarse part, empty when bucket_days is 0 (every hour is in the fine
  // part): buckets of bucket_days days from buckets_from (a multiple of
  // bucket_days, so 7-day buckets start on Mondays) up to window_from, the
  // last one cut there. A bucket's peak is the highest hourly peak in it.
  std::int64_t bucket_days = 0;
  std::int64_t buckets_from = 0;
  std::int64_t window_from = 0;
  std::vector<std::uint64_t> bucket_peaks;
  std::vector<std::uint64_t> bucket_denials;  // empty when the feature has no denial
  // The fine part, from window_from on (from the first figure when there is
  // no coarse part): the hourly peaks from the first hour with a peak to the
  // last, and the denials per day from the first day with a denial to the
  // last.
  std::int64_t hours_from = 0;
  std::vector<std::uint64_t> hourly_peaks;
  std::int64_t days_from = 0;
  std::vector<std::uint64_t> daily_denials;

  bool lossless() const { return bucket_days == 0; }
  // Numbers in the arrays: what counts against a share.
  std::size_t points() const;
};

// The points the page needs to carry FIGURES without loss.
std::size_t lossless_points(const TimelineFigures& figures);

// FIGURES within POINT_SHARE points (at least kLeastPointShare): without
// loss when lossless_points fits, else with the shortest buckets of 1, 7,
// 28, 91, 364 days (then doubling) whose part takes at most half the share
// and the most recent whole days that fit the rest hour by hour (at least
// one day). FIGURES must be sorted as TimelineFigures promises.
PageTimeline page_timeline(const TimelineFigures& figures, std::size_t point_share);

// Each feature's share of BUDGET points given the points it needs: what it
// needs when all fit, else the same ceiling for all (never below
// kLeastPointShare) with what the small ones leave over spread to the rest.
std::vector<std::size_t> point_shares(std::span<const std::size_t> needs, std::size_t budget);

// Writes ,"timeline":{...} for a feature object.
void write_page_timeline_field(Output& out, const PageTimeline& timeline);

// Writes ,"months":{"licences_needed":[...],"peak_in_use":[...]} for a
// feature or pool whose report period touches two calendar months or more,
// nothing otherwise: a value per month of the period (the months named once,
// in the heading's period.months), [n] standing for n more of the value
// before it, as in the answer table's columns.
void write_page_months_field(Output& out, const std::optional<SizingFigures>& sizing);

// The figures by which the page ranks a feature's users.
struct UserFigures {
  double licence_hours = 0;
  double denials = 0;
};

// The places in USERS (in order) of the users the page shows: the 10 with
// the most licence hours and the 10 with the most denials (each above 0,
// ties to the earlier one), as the page picks them from the full list.
std::vector<std::size_t> page_user_places(std::span<const UserFigures> users);

// Writes the page's report object: the heading and each feature's totals as
// write_report_json does, then its timeline within its share of
// POINT_BUDGET, its shown users and, with the users' groups, its shown
// groups (page_groups.h); past kPageFeaturesInFull keys only the keys of the
// pools page_pool_places keeps. Then the pools of the features table
// ("table_pools", see write_page_table_pool), the answer's table of every
// pool, the pools sized on their own (with their shown users and groups)
// and, with the users' groups, the use per group over every pool
// ("group_totals"). Works out each feature's figures twice, one feature at
// a time: once for the shares, once to write. `scope` as write_report_json
// takes it.
void write_report_page_data(Output& out, std::string_view tool_version,
                            const ReportSelection& selection, const std::vector<LogUsage>& logs,
                            UsageReport& report, std::size_t point_budget = kPagePointBudget,
                            const std::vector<SkippedFile>& skipped = {},
                            const ReportScope* scope = nullptr);

}  // namespace kdk
