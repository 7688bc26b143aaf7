// The console's months of a licence pool (kdk-report -v): its sizing
// figures calendar month by calendar month of the report period, and the
// trend through them.
#pragma once

#include <string>
#include <string_view>

#include "base/output.h"
#include "figures/licence_pools.h"
#include "figures/usage_timeline.h"
#include "figures/usage_trend.h"

namespace kdk {

// "+1.1 licences a month, full by 2025-04", "-0.3 licences a month": the
// slope to one decimal, signed (a slope rounded to 0.0 is signed only when
// the line still reaches the capacity), and the month it reaches it.
std::string trend_text(const UsageTrend& trend);

// Prints "LABEL, month by month:", a row per month (Month, Days: "17 of
// 31" for a month the period holds in part, Covered h, Peak, Avg, Needed,
// Licence h and, against a capacity above 0, Cap h and the denials at and
// below it) and the trend's line. Prints nothing when `sizing` holds fewer
// than two months. Within 132 columns.
void print_month_table(Output& out, std::string_view label, const SizingFigures& sizing,
                       const Capacity& capacity);

}  // namespace kdk
