#include "integrity/verification.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "base/base64.h"
#include "base/checksum.h"
#include "log/log_format.h"
#include "base/numbers.h"
#include "log/record_parser.h"
#include "log/tokens.h"

namespace kdk {
namespace {

constexpr std::size_t kScratchChars = 512;  // a line holds at most 511 characters

// Splits `text` at its last space into what stands before and the token after.
// Without a space the token is missing (empty) and the text stays whole.
std::string_view cut_last_token(std::string_view& text) {
  const std::size_t space = text.rfind(' ');
  if (space == std::string_view::npos) return {};
  const std::string_view token = text.substr(space + 1);
  text = text.substr(0, space);
  return token;
}

std::uint32_t seed_chain_value(std::int64_t seed) {
  // Truncating remainder, negative for a negative seed; the low 32 bits count.
  return static_cast<std::uint32_t>(seed % kSeedModulus);
}

// The seed value as the plain body shows it: the token after the stamp, when
// a space follows it.
std::uint32_t seed_from_plain_body(std::string_view check_text) {
  std::string_view after_stamp = trim_leading(check_text.substr(std::min(check_text.size(), kStampChars - 1)));
  const std::size_t space = after_stamp.find(' ');
  if (space == std::string_view::npos) return 0;
  return seed_chain_value(to_int64(after_stamp.substr(0, space)));
}

// The seed value read from the check text decoded as a whole (layout 4).
std::uint32_t seed_from_decoded_body(std::string_view check_text) {
  char scratch[kScratchChars];
  // A line holds at most 511 characters; a longer text is decoded as far as
  // the scratch buffer goes.
  const std::string_view decoded = base64_decode_to(check_text.substr(0, kScratchChars), scratch);
  if (decoded.size() < kStampChars) return 0;
  std::string_view seed = trim_leading(decoded.substr(kStampChars - 1));
  const std::size_t space = seed.find(' ');
  if (space != std::string_view::npos) seed = seed.substr(0, space);
  return seed_chain_value(to_int64(seed));
}

std::uint32_t check_text_checksum(const VerifyContext& context, std::string_view check_text) {
  return context.known_checksum != nullptr ? *context.known_checksum
                                           : line_checksum(check_text, kChecksumVariant);
}

}  // namespace

VerifiedBody verify_record_line(VerifyContext context, std::string_view text,
                                std::int32_t record_position, int record_layout) {
  VerificationState& state = context.state;
  const bool raise = record_layout > kLastSilentLayout;
  const std::int32_t session = state.session_number;

  RecordLineParts found;
  const RecordLineParts& parts =
      context.known_parts != nullptr ? *context.known_parts : (found = split_record_line(text));
  const std::uint32_t chain_field = parts.chain_field;
  const std::uint32_t line_checksum_token = parts.line_checksum_token;
  const std::int32_t sequence = parts.sequence_number;
  const std::string_view check_text = parts.check_text.of(text);

  const bool seeded = state.chain_value == 0 && record_position == 1;
  if (seeded) {
    if (record_layout != kLayoutEncodedBody) state.chain_value = seed_from_plain_body(check_text);
    if (state.chain_value == 0) state.chain_value = seed_from_decoded_body(check_text);
  }

  const std::uint32_t expected_chain = line_checksum_token + state.chain_value + state.chain_addend;
  if (expected_chain != chain_field) {
    if (raise) {
      if (seeded) {
        context.findings.add_formatted(1, " Line is tampered for session number %d \n", session);
      } else {
        context.findings.add_formatted(
            record_position, " Either line is missing or tampered for session number %d \n",
            session);
      }
    }
    const std::uint32_t actual_checksum = check_text_checksum(context, check_text);
    if (raise && sequence > record_position) {
      context.findings.add_formatted(sequence,
                                     " Lines from %d to %d are missing for session number %d \n",
                                     record_position, sequence, session);
    }
    if (raise && actual_checksum != line_checksum_token) {
      context.findings.add_formatted(sequence, " Line is tampered for session number %d \n",
                                     session);
    }
    state.expected_sequence_number = wrapping_add(sequence, 1);
    state.chain_value = line_checksum_token;
    return {false, {}};
  }

  if (check_text_checksum(context, check_text) != line_checksum_token) {
    if (raise) {
      context.findings.add_formatted(record_position,
                                     " Line is tampered for session number %d \n", session);
    }
    state.expected_sequence_number = wrapping_add(state.expected_sequence_number, 1);
    state.chain_value = line_checksum_token;
    return {false, {}};
  }

  const std::string_view body = parts.body.of(text);
  if (sequence != wrapping_add(record_position, -1) &&
      sequence != state.expected_sequence_number) {
    if (raise) {
      context.findings.add_formatted(record_position,
                                     " Line is missing for session number %d \n", session);
    }
    state.expected_sequence_number = wrapping_add(state.expected_sequence_number, 1);
    state.chain_value = line_checksum_token;
    return {false, {}};
  }

  state.previous_chain_value = state.chain_value;
  state.chain_value = line_checksum_token;
  state.expected_sequence_number = wrapping_add(state.expected_sequence_number, 1);
  return {true, body};
}

int verify_and_parse(VerifyContext context, std::string_view line, std::span<char> work,
                     UsageRecord& record, LeadingGroup& group, int& record_layout,
                     int log_version, std::int32_t record_position) {
  constexpr int kLayoutCount = 5;
  // Every attempt verifies the same line: its parts are found once.
  RecordLineParts parts;
  if (context.known_parts == nullptr) {
    parts = split_record_line(line);
    context.known_parts = &parts;
  }
  bool tried[kLayoutCount] = {};
  int current = record_layout;
  if (current >= 0 && current < kLayoutCount) tried[current] = true;
  int failures = 0;
  for (;;) {
    record_layout = current;
    const VerifiedBody verified = verify_record_line(context, line, record_position, current);
    if (!verified.ok) {
      // Only the first record line of a session is tried in other layouts.
      if (record_position != 1) return -2;
      current = current >= kLayoutEncodedBody ? 0 : current + 1;
      if (++failures > 5) return -2;
      context.state.chain_value = 0;
      context.state.previous_chain_value = 0;
      continue;
    }
    std::string_view body = verified.body;
    const TokenMarks* marks = context.known_body_marks;
    if (current == kLayoutEncodedBody) {
      marks = nullptr;  // the decoded body is another text
      // Every attempt starts from the line as read: the body is decoded in a copy.
      std::memcpy(work.data(), body.data(), body.size());
      const long decoded = base64_decode_in_place(work.first(body.size()));
      if (decoded < 0) return -2;
      body = std::string_view(work.data(), static_cast<std::size_t>(decoded));
    }
    if (parse_record_body(body, record, group, current, log_version, marks, context.copy_notes) ==
        0) {
      return 0;
    }

    // The parse failed: undo the chain step and try the lowest untried layout.
    context.state.chain_value = context.state.previous_chain_value;
    context.state.previous_chain_value = 0;
    record.reset();
    group.first_layout_number = 0;
    int next = -1;
    for (int layout = 0; layout < kLayoutCount; ++layout) {
      if (!tried[layout]) {
        next = layout;
        break;
      }
    }
    if (next < 0) return -2;
    tried[next] = true;
    current = next;
    failures = 1;
  }
}

StartupCheck check_startup_line(Findings& findings, std::string_view line) {
  StartupCheck check{};
  check.log_version = log_version_of(line);
  check.session_number = session_number_of(line, check.log_version).number;
  if (check.log_version < kLogVersion2) return check;

  // A line without any space has no checksum token: it reads as 0 and the
  // whole line is checked against it.
  std::string_view signed_text = line;
  const std::string_view token = cut_last_token(signed_text);
  check.chain_value = to_uint32(token);
  if (line_checksum(signed_text, kChecksumVariant) == check.chain_value) return check;
  findings.add_formatted(kNoLineNumber, " Start up message  for session %d is tampered",
                         check.session_number);
  check.result = -1;
  return check;
}

}  // namespace kdk
