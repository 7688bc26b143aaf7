// The Application Usage Summary: the header printed before the scan and one
// heading and row of figures per feature entry after it.
#pragma once

#include "base/output.h"
#include "figures/statistics.h"

namespace kdk {

// The title and the three-line column header.
void print_summary_header(Output& out);

// A heading and a row per entry in table order, then the closing separator
// and, for an empty table, " *** Matching records not found. *** ".
void print_summary_rows(Output& out, const StatisticsTable& table);

// The figures of one row, as the summary computes them.
struct RowFigures {
  double denied_percent;
  double issued_percent;
  double queued_percent;
  double queue_granted_percent;
  double min_minutes;
  double avg_minutes;
  double max_minutes;
};
RowFigures row_figures(const FeatureEntry& entry);

}  // namespace kdk
