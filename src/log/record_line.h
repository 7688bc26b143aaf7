// The parts of a record line that depend on the line alone: the leading
// group (two layout numbers and the vendor code) and the trailer (sequence
// number, line checksum, chain field). They are found in one reading of the
// line, possibly ahead of the scan by the reader thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "log/usage_record.h"

namespace kdk {

// A stretch of a line given by offsets, so that it holds for any copy of it.
// A line read from the log holds at most 511 characters: 16 bits are ample,
// and keep the parts a reader thread hands over small. (A longer text, never
// read from a log, is split by the first 65535 characters.)
struct LinePart {
  std::uint16_t start = 0;
  std::uint16_t length = 0;
  std::string_view of(std::string_view line) const { return {line.data() + start, length}; }
};

// Where the parts of a record line (line end removed) lie. They depend on the
// line alone, so they are found once per line, possibly ahead of the scan.
struct RecordLineParts {
  bool has_leading_group = false;  // the line has three leading tokens
  std::int32_t first_layout_number = 0;
  std::int32_t second_layout_number = 0;
  LinePart vendor_code;
  // The trailer: the last token is the chain field, the one before it the
  // line checksum; without a space a token is missing (empty).
  LinePart chain_token;
  LinePart checksum_token;
  // The text after the leading group up to the end of the sequence-number
  // token, the text the line checksum covers.
  LinePart check_text;
  // The check text without its last token, the sequence number.
  LinePart body;
  // The trailer's numbers: the decoded chain field, the line checksum token
  // and the decoded sequence number.
  std::uint32_t chain_field = 0;
  std::uint32_t line_checksum_token = 0;
  std::int32_t sequence_number = 0;
};
RecordLineParts split_record_line(std::string_view line);

// The check text of a record line (line end removed).
std::string_view check_text_of(std::string_view line);

// Reads the three leading tokens (first layout number, second layout number,
// vendor code) of a record line without its line end, the way
// split_record_line reads them. Returns 0, or -2 when the line has fewer than
// three tokens.
int parse_leading_group(std::string_view line, LeadingGroup& group);

}  // namespace kdk
