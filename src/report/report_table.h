// The console report of licence use: the headline (the logs' integrity,
// what they cover, the answer's counts), a row per licence pool with its
// verdict (its keys' rows, and each pool's months and trend, when asked),
// then a line per log with its period and findings (the findings
// themselves when asked) and the files skipped.
#pragma once

#include <vector>

#include "base/output.h"
#include "figures/report_period.h"
#include "figures/usage_over_time.h"
#include "report/skipped_file.h"

namespace kdk {

void print_report_table(Output& out, const std::vector<LogUsage>& logs, UsageReport& report,
                        const ReportScope& scope, const std::vector<SkippedFile>& skipped,
                        bool verbose);

}  // namespace kdk
