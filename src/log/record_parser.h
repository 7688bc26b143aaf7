// The record parser: the leading group of a record line, the record body in
// every layout and log version, and the fields of a startup line.
#pragma once

#include <string_view>

#include "log/record_line.h"
#include "log/tokens.h"
#include "log/usage_record.h"

namespace kdk {

// Reads a record body (trailer cut off; in layout 4 already decoded) into
// `record`, whose text fields then point into `body`. `record_layout` is the
// layout being tried; with the group's first layout number it decides whether
// the number field and token count are Base64 (decision value 3). Returns 0,
// or -2 on failure, leaving the fields before the failing token changed.
// `marks`, when given, are the token marks of the body after its stamp,
// made before (a reader thread makes them ahead of the scan). `notes`, when
// given, receive what an export may copy of the body as it stands.
int parse_record_body(std::string_view body, UsageRecord& record, const LeadingGroup& group,
                      int record_layout, int log_version, const TokenMarks* marks = nullptr,
                      BodyCopyNotes* notes = nullptr);

// Makes the marks parse_record_body takes for `body`: those of the text after
// its stamp. False (nothing to hand on) when the body is shorter than a stamp
// or too long for the marks. With `note_plain`, the marks also note a body an
// export can copy as it stands.
bool mark_record_body(std::string_view body, TokenMarks& marks, bool note_plain);

// 0, 1 or 2 from the version tag that starts at the line's last "v".
int log_version_of(std::string_view startup_line);

struct SessionNumber {
  int number;                 // -2 when the line has too few spaces
  std::string_view text_before;  // the line cut just before the number's token
};
// Cuts 1 + log_version trailing tokens, then reads the session number from the
// token before them and cuts before it.
SessionNumber session_number_of(std::string_view startup_line, int log_version);

}  // namespace kdk
