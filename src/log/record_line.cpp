#include "log/record_line.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <span>

#include "base/base64.h"
#include "base/numbers.h"
#include "log/tokens.h"

namespace kdk {
namespace {

constexpr std::size_t kScratchChars = 512;  // a line holds at most 511 characters

// A Base64 number token (chain field, sequence number) as its decoded text.
std::string_view decode_number_token(std::string_view token, std::span<char> scratch) {
  if (token.empty()) return {};
  // A line holds at most 511 characters; a longer text given here is read
  // only as far as the scratch buffer goes.
  return base64_decode_to(token.substr(0, scratch.size()), scratch);
}

// A Base64 number token read as a signed 32- or 64-bit number (to_int32 or
// to_int64 of its decoded text); the plain digits the log writes are read
// without the decoded text.
template <typename Int>
Int number_of_token(std::string_view token) {
  const std::int64_t plain = base64_plain_decimal(token);
  if (plain >= 0) {
    return plain > std::numeric_limits<Int>::max() ? std::numeric_limits<Int>::max()
                                                   : static_cast<Int>(plain);
  }
  char scratch[kScratchChars];
  const std::string_view decoded = decode_number_token(token, scratch);
  if constexpr (sizeof(Int) == sizeof(std::int32_t)) {
    return to_int32(decoded);
  } else {
    return to_int64(decoded);
  }
}

// The line's first three tokens, read from one mask of the spaces of its
// first 64 characters when they end inside them (the leading group is a
// few characters long), else token by token.
bool leading_tokens(std::string_view line, std::string_view (&group)[3]) {
  const std::size_t window = std::min<std::size_t>(line.size(), 64);
  const std::uint64_t inside = window == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << window) - 1;
  const std::uint64_t chars = ~space_mask(line) & inside;
  std::uint64_t firsts = chars & ~(chars << 1);
  // A token's last character is followed by a space inside the window, or
  // ends the line.
  const std::uint64_t known_end = window == line.size() ? inside : inside >> 1;
  std::uint64_t lasts = chars & ~(chars >> 1) & known_end;
  for (std::string_view& token : group) {
    if (firsts == 0 || lasts == 0) return first_tokens(line, group);
    const auto first = static_cast<std::size_t>(std::countr_zero(firsts));
    const auto last = static_cast<std::size_t>(std::countr_zero(lasts));
    token = line.substr(first, last + 1 - first);
    firsts &= firsts - 1;
    lasts &= lasts - 1;
  }
  return true;
}

// `piece` lies inside `line`, or is empty.
LinePart part_of(std::string_view line, std::string_view piece) {
  if (piece.empty()) return {};
  return {static_cast<std::uint16_t>(piece.data() - line.data()),
          static_cast<std::uint16_t>(piece.size())};
}

}  // namespace

int parse_leading_group(std::string_view line, LeadingGroup& group) {
  std::string_view tokens[3];
  if (!leading_tokens(line, tokens)) return -2;
  group.first_layout_number = to_int32(tokens[0]);
  group.second_layout_number = to_int32(tokens[1]);
  group.vendor_code = tokens[2];
  return 0;
}

RecordLineParts split_record_line(std::string_view line) {
  line = line.substr(0, std::numeric_limits<std::uint16_t>::max());  // what LinePart reaches
  RecordLineParts parts;
  std::string_view group[3];
  // The trailer follows the leading group, located by the lengths of its
  // tokens (as if single spaces separated them).
  std::size_t offset = 0;
  if (leading_tokens(line, group)) {
    parts.has_leading_group = true;
    parts.first_layout_number = to_int32(group[0]);
    parts.second_layout_number = to_int32(group[1]);
    parts.vendor_code = part_of(line, group[2]);
    offset = group[0].size() + group[1].size() + group[2].size() + 3;
  }
  // The trailer: each token is cut at the last space of what is left, so the
  // cuts are the last three spaces; a missing space leaves a token empty.
  const std::size_t rest_start = std::min(offset, line.size());
  const std::string_view rest = line.substr(rest_start);
  std::size_t spaces[3];
  const std::size_t cuts = last_spaces(rest, spaces);
  const auto part = [&](std::size_t from, std::size_t to) {
    return LinePart{static_cast<std::uint16_t>(rest_start + from),
                    static_cast<std::uint16_t>(to - from)};
  };
  std::size_t check_end = rest.size();
  if (cuts >= 1) {
    parts.chain_token = part(spaces[0] + 1, rest.size());
    check_end = spaces[0];
  }
  if (cuts >= 2) {
    parts.checksum_token = part(spaces[1] + 1, spaces[0]);
    check_end = spaces[1];
  }
  parts.check_text = part(0, check_end);
  std::size_t body_end = check_end;
  std::string_view sequence_token;
  if (cuts >= 3) {
    sequence_token = rest.substr(spaces[2] + 1, spaces[1] - spaces[2] - 1);
    body_end = spaces[2];
  }
  parts.body = part(0, body_end);
  parts.chain_field =
      static_cast<std::uint32_t>(number_of_token<std::int64_t>(parts.chain_token.of(line)));
  // The checksum token ends far enough into the line to be read at once.
  const std::string_view checksum_token = parts.checksum_token.of(line);
  parts.line_checksum_token = parts.checksum_token.start + parts.checksum_token.length >= 8
                                  ? to_uint32(checksum_token, ReadableBefore{})
                                  : to_uint32(checksum_token);
  parts.sequence_number = number_of_token<std::int32_t>(sequence_token);
  return parts;
}

std::string_view check_text_of(std::string_view line) {
  return split_record_line(line).check_text.of(line);
}

}  // namespace kdk
