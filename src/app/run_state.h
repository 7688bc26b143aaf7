// Everything one run keeps from start to exit: the options, the selection
// list, the verification state, the findings, the session report and the
// statistics. The run creates one; tests build fresh ones.
#pragma once

#include "app/run_options.h"
#include "app/selection.h"
#include "integrity/findings.h"
#include "integrity/session_report.h"
#include "integrity/verification.h"
#include "report/statistics.h"

namespace kdk {

struct RunState {
  RunOptions options;
  SelectionList selection;
  VerificationState verification;
  Findings findings;
  SessionReport session_report;
  StatisticsTable statistics;
};

}  // namespace kdk
