/*
 * Keeps findings in a fixed array and replays them in order of arrival. Formatted text is built in
 * a local buffer and then stored through add_finding; a full list ignores both kinds.
 */
#include "integrity/findings.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace kdk {

void Findings::add_finding(std::int32_t line_number, std::string_view text) {
  if (!has_room()) return;
  Entry& entry = entries_[static_cast<std::size_t>(count_)];
  const std::size_t n = std::min(text.size(), kMaxFindingTextChars);
  std::memcpy(entry.text.data(), text.data(), n);
  // No terminator is written: length alone bounds the text, which is why printing uses %.*s.
  entry.length = static_cast<std::uint16_t>(n);
  entry.line_number = line_number;
  ++count_;
}

void Findings::add_formatted(std::int32_t line_number, const char* format, ...) {
  if (!has_room()) return;
  char text[kMaxFindingTextChars + 1];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return;
  // vsnprintf returns the uncut length: for 600 characters n is 600 while the buffer holds 511, so
  // the view is clamped.
  add_finding(line_number,
              std::string_view(text, std::min(static_cast<std::size_t>(n), kMaxFindingTextChars)));
}

void Findings::print_findings(Output& out) const {
  for (std::int32_t i = 0; i < count_; ++i) {
    const Entry& entry = entries_[static_cast<std::size_t>(i)];
    const int length = entry.length;
    if (entry.line_number == kNoLineNumber) {
      out.print(" %.*s \n", length, entry.text.data());
    } else {
      out.print("On line number : %d  ERROR:   %.*s \n", entry.line_number, length,
                entry.text.data());
    }
  }
}

}  // namespace kdk
