// The report of licence use over time as one JSON object (docs/report-json.md
// describes it), written as it is worked out so that a year of hourly peaks
// for thousands of features never sits in memory at once.
#pragma once

#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/output.h"
#include "base/ready_count.h"
#include "figures/licence_pools.h"
#include "figures/licence_prices.h"
#include "figures/pool_verdict.h"
#include "figures/report_period.h"
#include "figures/usage_over_time.h"
#include "figures/user_groups.h"
#include "report/json_text.h"
#include "report/skipped_file.h"

namespace kdk {

// The JSON report's "schema": raised whenever a reader of the last one could
// misread the new one. 2: hours and days as stretches ("hours", "days").
// 3: runs of a value in the days' arrays as in the hours'; a pool of one key
// names its key, and its figures are the key's. 4: the average in use over
// the time the logs cover; the period's ends from the date window.
// 5: the planning share, a verdict per feature and pool, the answer.
inline constexpr int kReportJsonSchema = 5;

struct ReportSelection {
  std::optional<std::string> features;  // the -f list as given
  std::optional<std::string> from;      // YYYY-MM-DD
  std::optional<std::string> to;
};

// Writes the report. Text from the logs is written byte for byte where it is
// valid UTF-8, each invalid byte as U+FFFD. Works out each feature's figures
// (see UsageTimeline::figures) as it writes them, on `worker_threads`
// threads beside the calling one (none: all on the calling thread); the
// bytes are the same either way. With `users_handed`, another thread is
// still handing the users to the features (UserFigureTable::hand_to): a
// feature's users are written once it has passed the feature. `scope`: the
// report period and coverage (report_scope); null: those of the logs alone,
// with no date window.
void write_report_json(Output& out, std::string_view tool_version, const ReportSelection& selection,
                       const std::vector<LogUsage>& logs, UsageReport& report,
                       unsigned worker_threads = 0, const std::vector<SkippedFile>& skipped = {},
                       ReadyCount* users_handed = nullptr, const ReportScope* scope = nullptr);

// How many sessions and findings of each log a view of the report lists.
// Past `sessions`, the runs with the shortest gaps between them are listed
// as one entry (with "joined_sessions": how many), and the log gets
// "session_count"; past `findings`, the first ones are listed and the log
// gets "finding_count". The JSON report lists all.
struct LogListLimits {
  std::size_t sessions = std::numeric_limits<std::size_t>::max();
  std::size_t findings = std::numeric_limits<std::size_t>::max();
};

// The report's fields before "features" (tool, version, selection, period,
// coverage, logs, skipped), for a writer of another view of the same report: written after the
// object's "{", with no comma before the first.
void write_report_heading_fields(Output& out, std::string_view tool_version,
                                 const ReportSelection& selection,
                                 const std::vector<LogUsage>& logs,
                                 const LogListLimits& limits = {},
                                 const std::vector<SkippedFile>& skipped = {},
                                 const ReportScope* scope = nullptr);

// A feature's "{" and its fields from "key" to "queued", as the report
// writes them; the caller adds its other fields and the closing "}".
void write_feature_totals_fields(Output& out, const FeatureUsage& feature,
                                 const TimelineFigures& figures,
                                 const PriceList* prices = nullptr);

// A pool's "{" and its fields from "name" to its sizing figures, as the
// report writes them; the caller adds the closing "}".
void write_pool_totals_fields(Output& out, const LicencePool& pool, const TimelineFigures& figures,
                              const PriceList* prices = nullptr);

// `,"groups":[...]`: a feature's or pool's use per group as the report
// writes it (`cost_per_year` only `with_prices`).
void write_groups_field(JsonText& text, std::span<const GroupPart> parts, bool with_prices);

// The users the report lists of a feature or pool: those with a figure (a
// hold counts, though none of it fell in the period), most licence hours
// first, then in order of appearance.
std::vector<const UserUsage*> listed_users(const std::vector<UserUsage>& users);

}  // namespace kdk
