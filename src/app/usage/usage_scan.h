// kdk-usage's scan of its one log: opens the log (and, in CSV mode, creates
// the CSV file), wires the summary or the export to the scan engine and
// closes both.
#pragma once

#include <cstdio>

#include "app/usage/console.h"
#include "app/usage/run_state.h"
#include "engine/scan.h"
#include "report/csv_writer.h"

namespace kdk {

struct ScanResult {
  ScanEnd end;
  bool csv_write_failed;  // some CSV row or the closing of the file failed
};

// Scans the log of the run options. Prints the scan's messages and, in
// summary mode, the summary rows. The CSV file is never created when it is
// the log itself; kCannotOpen (message printed) when either cannot be opened.
ScanResult scan_usage_log(RunState& state, const Console& console);

// Scans an open log. `csv` is null in summary mode. With a reader thread the
// scan gives the same results as without; the run uses one when it pays.
ScanEnd scan_log_stream(RunState& state, const Console& console, std::FILE* log, CsvWriter* csv,
                        ReadAhead read_ahead = ReadAhead::kNone);

}  // namespace kdk
