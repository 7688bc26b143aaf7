// The console table of licence use: a row per feature, then a line per log
// with its period and findings (the findings themselves when asked).
#pragma once

#include <vector>

#include "base/output.h"
#include "figures/usage_over_time.h"

namespace kdk {

void print_report_table(Output& out, const std::vector<LogUsage>& logs, UsageReport& report,
                        bool with_findings);

}  // namespace kdk
