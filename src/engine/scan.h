// The scan engine: reads one usage log from its first line to its end,
// verifies every line and session, parses and selects the records, and hands
// every event to a record sink. Every report reads logs through it.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/date_window.h"
#include "engine/record_sink.h"
#include "engine/selection.h"
#include "integrity/findings.h"
#include "integrity/session_report.h"
#include "integrity/verification.h"
#include "log/read_ahead.h"

namespace kdk {

// What the scan of one log keeps from start to end: the verification state,
// the findings and the sessions closed. Large (the findings list holds its
// texts): create it on the heap.
struct ScanState {
  VerificationState verification;
  Findings findings;
  SessionReport session_report;
};

struct ScanSettings {
  const SelectionList& selection;
  const DateWindow& window;
  // kReaderThread splits the log and works out checksums on a second thread;
  // the results are the same as without.
  ReadAhead read_ahead = ReadAhead::kNone;
  // Read no byte from this offset on (a line still being written); -1 reads
  // to the end.
  std::int64_t byte_limit = -1;
  // Raised by the bytes read, when given (a progress line reads it).
  std::atomic<std::uint64_t>* bytes_read = nullptr;
};

// Scans an open log, which stays owned by the caller, from where it stands.
ScanEnd scan_log(std::FILE* log, const ScanSettings& settings, ScanState& state, RecordSink& sink);

// Scans the bytes of `log` (a decompressed log, say); a failed read of the
// source ends the scan with kReadError.
ScanEnd scan_log(ByteSource& log, const ScanSettings& settings, ScanState& state,
                 RecordSink& sink);

// Opens the log at `path` (as bytes) and scans it; kCannotOpen, with no event
// handed to the sink, when it cannot be opened.
ScanEnd scan_log_file(const std::string& path, const ScanSettings& settings, ScanState& state,
                      RecordSink& sink);

// True when a second processor can run a reader thread.
bool reader_thread_pays();

}  // namespace kdk
