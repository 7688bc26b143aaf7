// The scan driver: reads one usage log from its first line to its end and
// routes every line (sessions, verification, selection, export, statistics).
#pragma once

#include <cstdio>

#include "app/console.h"
#include "app/run_state.h"
#include "log/read_ahead.h"
#include "report/csv_writer.h"

namespace kdk {

enum class ScanEnd {
  kEndOfLog,     // read to the end
  kLineError,    // a record line without its three leading tokens
  kTableFull,    // a 1001st feature key
  kReadError,    // the log could not be read to its end
  kCannotOpen,   // the log or the CSV file could not be opened (message printed)
};

struct ScanResult {
  ScanEnd end;
  bool csv_write_failed;  // some CSV row or the closing of the file failed
};

// Opens the log of the run options (and, in CSV mode, creates the CSV file),
// scans it and closes both. Prints the scan's messages and, in summary mode,
// the summary rows. The CSV file is never created when it is the log itself.
ScanResult scan_usage_log(RunState& state, const Console& console);

// Scans an open log. `csv` is null in summary mode. With a reader thread the
// scan gives the same results as without; the run uses one when it pays.
ScanEnd scan_log_stream(RunState& state, const Console& console, std::FILE* log, CsvWriter* csv,
                        ReadAhead read_ahead = ReadAhead::kNone);

}  // namespace kdk
