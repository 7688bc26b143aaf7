// Chained verification of record lines and startup lines: the line checksum,
// the chain field that ties a line to its predecessor and the sequence number,
// plus the layout retry that settles in which layout a line was written.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "integrity/findings.h"
#include "log/record_line.h"
#include "log/tokens.h"
#include "log/usage_record.h"

namespace kdk {

// Lives for the whole run, shared by all sessions.
struct VerificationState {
  std::uint32_t chain_value = 0;
  std::uint32_t previous_chain_value = 0;
  std::uint32_t chain_addend = 0;
  std::int32_t expected_sequence_number = 0;  // never reset during a run
  std::int32_t session_number = 0;
};

// What one record-line verification needs besides the line itself.
struct VerifyContext {
  VerificationState& state;
  Findings& findings;
  // The line checksum of the line's check text when it was computed ahead
  // (it depends on the line alone); null makes the verification compute it.
  const std::uint32_t* known_checksum = nullptr;
  // The parts of the line when they were found ahead; null makes the
  // verification find them.
  const RecordLineParts* known_parts = nullptr;
  // The token marks of the record body after its stamp when they were made
  // ahead; null makes the parse make them.
  const TokenMarks* known_body_marks = nullptr;
  // Filled by the parse for an export that asked for them; null otherwise.
  BodyCopyNotes* copy_notes = nullptr;
};

// Runs the chain, checksum and sequence tests on one record line (line end
// removed). `record_position` is the 1-based place of the line among the
// record lines since the last startup or shutdown line. Findings are raised
// only for layouts above 1. On success `body` is the record body, a view into
// `line`.
struct VerifiedBody {
  bool ok;
  std::string_view body;
};
VerifiedBody verify_record_line(VerifyContext context, std::string_view line,
                                std::int32_t record_position, int record_layout);

// Verifies `line` (line end removed) and parses its body, trying other layouts
// for the first record line of a session. The record's text fields point into
// `line`, or in layout 4 into `work` (at least line.size() bytes), which
// receives the decoded body. `record_layout` goes in as the layout to try
// first and comes out as the layout that verified. Returns 0, or -2 when the
// line is given up.
int verify_and_parse(VerifyContext context, std::string_view line, std::span<char> work,
                     UsageRecord& record, LeadingGroup& group, int& record_layout,
                     int log_version, std::int32_t record_position);

struct StartupCheck {
  int result;  // 0 (log version 0/1, or checksum matches), -1 (checksum mismatch)
  int log_version;
  std::int32_t session_number;
  std::uint32_t chain_value;  // the startup checksum token; log version 2 only
};
// Reads the log version and session number of a startup line and, for log
// version 2, its trailing checksum, raising a finding when it does not match.
StartupCheck check_startup_line(Findings& findings, std::string_view line);

}  // namespace kdk
