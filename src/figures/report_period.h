// The report period: the whole days the report's figures count use in.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "figures/usage_over_time.h"
#include "figures/usage_timeline.h"

namespace kdk {

// The report period: from 00:00:00 of the first day of a valid stamp of a
// counted record over all logs to 24:00:00 of the last, as seconds
// [start, end); nullopt when no counted record has a valid stamp.
struct ReportPeriod {
  std::int64_t start = 0;
  std::int64_t end = 0;
};
std::optional<ReportPeriod> report_period(const std::vector<LogUsage>& logs);

// What the sizing figures of a feature or pool with `capacity` ask within
// the period (nullopt without a period).
std::optional<SizingQuestion> sizing_question(const std::optional<ReportPeriod>& period,
                                              const Capacity& capacity);

}  // namespace kdk
