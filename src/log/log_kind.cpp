#include "log/log_kind.h"

#include <algorithm>

#include "log/log_format.h"

namespace kdk {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool is_whole_number(std::string_view token) {
  return !token.empty() &&
         std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The next token of `line` from `at`, blanks skipped; empty at the end.
std::string_view next_token(std::string_view line, std::size_t& at) {
  while (at < line.size() && is_blank(line[at])) ++at;
  const std::size_t start = at;
  while (at < line.size() && !is_blank(line[at])) ++at;
  return line.substr(start, at - start);
}

bool is_marker_line(std::string_view line) {
  if (line.find(kMarkerHash) == std::string_view::npos) return false;
  for (const std::string_view keyword : {kStartupKeyword, kShutdownKeyword, kSwitchKeyword}) {
    if (line.find(keyword) != std::string_view::npos) return true;
  }
  return false;
}

bool begins_with_leading_group(std::string_view line) {
  std::size_t at = 0;
  const std::string_view first = next_token(line, at);
  const std::string_view second = next_token(line, at);
  return is_whole_number(first) && is_whole_number(second) && !next_token(line, at).empty();
}

}  // namespace

bool begins_like_a_usage_log(std::string_view start) {
  std::size_t lines = 0;
  std::size_t log_lines = 0;
  while (!start.empty() && lines < kLogKindLines) {
    const std::size_t end = std::min(start.find('\n'), start.size());
    const std::string_view line = start.substr(0, end);
    start.remove_prefix(std::min(end + 1, start.size()));
    if (std::all_of(line.begin(), line.end(), is_blank)) continue;
    ++lines;
    if (is_marker_line(line) || begins_with_leading_group(line)) ++log_lines;
  }
  // Half, not all: a log cut in the middle of a line at its start, or
  // damaged there, is read so that its damage is reported, not passed over.
  return lines > 0 && 2 * log_lines >= lines;
}

}  // namespace kdk
