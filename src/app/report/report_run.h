// One run of kdk-report: from the command line to the exit status.
#pragma once

#include <span>
#include <string_view>

#include "base/output.h"

namespace kdk {

inline constexpr int kReportOk = 0;
inline constexpr int kReportBadInput =
    1;  // command line, a log that cannot be read, an output file
inline constexpr int kReportEarlyEnd =
    2;  // a log's scan ended early; the report shows what was read

// `out` is standard output, `err` standard error; `progress_on_terminal`
// allows the progress line (standard error is a terminal).
int run_kdk_report(std::span<const std::string_view> args, Output& out, Output& err,
                   bool progress_on_terminal);

}  // namespace kdk
