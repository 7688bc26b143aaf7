// The events of one scan, as a report receives them. A report is a sink: the
// scan reads, verifies, parses and selects; the sink counts or writes. Views
// handed to a sink are valid only during the call.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/selection.h"
#include "log/usage_record.h"

namespace kdk {

// Why a scan ended.
enum class ScanEnd {
  kEndOfLog,       // read to the end
  kLineError,      // a record line without its three leading tokens
  kStoppedBySink,  // the sink asked to stop (kdk-usage's table of 1000 keys is full)
  kReadError,      // the log could not be read to its end
  kCannotOpen,     // the log could not be opened (scan_log_file only)
};

struct SelectedRecord {
  const UsageRecord& record;
  int log_version;             // of the record's session
  std::int64_t line_number;    // 1-based line of the log that holds it
  const RecordTokens& tokens;  // its key and stamp, split by the selection
  // What an export may copy as it stands; only for a sink that wants them.
  const BodyCopyNotes* copy_notes;
};

struct SessionStart {
  std::int32_t session_number;  // -2 when the line holds none
  int log_version;
  std::int64_t line_number;
  std::string_view line;  // the startup line, line end removed
};

struct SessionEnd {
  std::int32_t session_number;  // of the session the shutdown line closes
  std::int64_t line_number;
  std::string_view line;
};

struct RaisedFinding {
  std::int32_t line_number;  // as the findings list prints it; kNoLineNumber when none
  std::string_view text;
  // 1-based line of the log whose reading raised it; 0 when raised at the
  // log's end (a session left open).
  std::int64_t file_line;
};

// Record lines the scan read in full but handed to no sink, by reason.
struct LeftOutLines {
  std::uint64_t failed_verification = 0;  // a check or the parse failed: given up
  std::uint64_t encoded_layout = 0;       // verified, but never reported
  std::uint64_t not_selected = 0;         // outside the feature list or date window
};

struct ScanEnding {
  ScanEnd end;
  LeftOutLines left_out;
  // For kLineError: the count the message reports as its line number (the
  // records selected or rejected before, plus one).
  std::int32_t record_counter;
  std::int64_t lines_read;
};

enum class SinkAnswer { kGoOn, kStop };

class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // Asked once before the scan: whether selected records come with copy
  // notes (this costs the parse a little).
  virtual bool wants_copy_notes() const { return false; }
  // Asked once before the scan: whether records that pass verification but
  // not the selection come to on_unselected_record.
  virtual bool wants_unselected_records() const { return false; }
  // Every selected record, in log order. kStop ends the scan (kStoppedBySink).
  virtual SinkAnswer on_record(const SelectedRecord& selected) = 0;
  // A verified record the feature list or date window left out (only when
  // wanted): what the log covers does not depend on the selection.
  virtual void on_unselected_record(const UsageRecord&) {}
  virtual void on_session_start(const SessionStart&) {}
  virtual void on_session_end(const SessionEnd&) {}
  // Every finding the findings list keeps, as soon as it is raised.
  virtual void on_finding(const RaisedFinding&) {}
  // Once, last.
  virtual void on_scan_end(const ScanEnding&) {}
};

}  // namespace kdk
