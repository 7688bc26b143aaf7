// Everything one run of kdk-usage keeps from start to exit: the scan's state
// (verification, findings, session report), the options, the selection list
// and the statistics. The run creates one; tests build fresh ones.
#pragma once

#include "app/usage/run_options.h"
#include "engine/scan.h"
#include "engine/selection.h"
#include "figures/statistics.h"

namespace kdk {

struct RunState : ScanState {
  RunOptions options;
  SelectionList selection;
  StatisticsTable statistics;
};

}  // namespace kdk
