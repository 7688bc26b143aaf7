// The console table of licence use: a row per feature, the line on what the
// logs cover, then a line per log with its period and findings (the
// findings themselves when asked).
#pragma once

#include <vector>

#include "base/output.h"
#include "figures/report_period.h"
#include "figures/usage_over_time.h"

namespace kdk {

void print_report_table(Output& out, const std::vector<LogUsage>& logs, UsageReport& report,
                        const ReportScope& scope, bool with_findings);

}  // namespace kdk
