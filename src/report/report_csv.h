// The report as tidy CSV tables, one file each (docs/report-csv.md): the
// licence pools, their keys, each pool's days, hours, months, users and
// (with the users' groups) use per group, the logs, their findings and the
// files skipped. Figures are those of the JSON
// report, worked out by the same functions, pool by pool as they are
// written.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "base/output.h"
#include "base/ready_count.h"
#include "figures/report_period.h"
#include "figures/usage_over_time.h"
#include "report/skipped_file.h"

namespace kdk {

enum class CsvTable : std::size_t {
  kPools,
  kKeys,
  kDays,
  kHours,
  kMonths,
  kUsers,
  kGroups,
  kLogs,
  kFindings,
  kSkipped
};
inline constexpr std::size_t kCsvTableCount = 10;
inline constexpr std::array<CsvTable, kCsvTableCount> kCsvTables = {
    CsvTable::kPools,  CsvTable::kKeys,  CsvTable::kDays, CsvTable::kHours,
    CsvTable::kMonths, CsvTable::kUsers, CsvTable::kGroups, CsvTable::kLogs,
    CsvTable::kFindings, CsvTable::kSkipped};

// The table's file name: "pools.csv", "keys.csv", "months.csv", ...
std::string_view csv_table_file_name(CsvTable table);

// The tables a report writes, in kCsvTables' order: every one but
// groups.csv, which only a report with the users' groups has.
std::vector<CsvTable> csv_tables_written(bool with_groups);

// Where each table goes, by CsvTable; null for a table not written.
using CsvTableOutputs = std::array<Output*, kCsvTableCount>;

// Writes every table of csv_tables_written(scope.groups != nullptr). Works
// out each pool's figures (and its keys') as it writes them, on
// `worker_threads` threads beside the calling one (none: all on the calling
// thread); the bytes are the same either way. With
// `users_handed`, another thread is still handing the users to the features
// (UserFigureTable::hand_to): a pool's users are read once it has passed
// every key of the pool.
void write_report_csv(const CsvTableOutputs& tables, const std::vector<LogUsage>& logs,
                      UsageReport& report, const ReportScope& scope,
                      const std::vector<SkippedFile>& skipped, unsigned worker_threads = 0,
                      ReadyCount* users_handed = nullptr);

}  // namespace kdk
