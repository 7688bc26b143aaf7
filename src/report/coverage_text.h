// The console's line on what the logs cover of the report period: covered
// hours and share, the longest hole, server runs no log holds, logs that
// overlap.
#pragma once

#include <string>
#include <vector>

#include "figures/report_period.h"
#include "figures/usage_over_time.h"

namespace kdk {

// "Logs cover 912.0 of 1,464.0 hours (62.3 %): 3 gaps, longest ... ; runs
// 7-10 of logs/a.log missing; 1 overlap", with its line end; a line on the
// date window when it misses the logs; empty without a period.
std::string coverage_line(const ReportScope& scope, const std::vector<LogUsage>& logs);

// Hours to one decimal with thousands grouped by commas: "1,464.0".
std::string grouped_hours(std::int64_t seconds);

// `value` to `decimals` places with thousands grouped by commas: "41,250.00".
std::string grouped_decimal(double value, int decimals);

}  // namespace kdk
