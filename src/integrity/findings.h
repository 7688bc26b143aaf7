// The findings list: everything the verification finds wrong with a log, in
// the order found, printed at the end of a summary run.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "log/log_format.h"
#include "base/output.h"

namespace kdk {

inline constexpr std::int32_t kNoLineNumber = -1;

class Findings {
 public:
  // Stores the finding (its "%d" fields already filled) while fewer than 1000
  // are held; every further finding is dropped without notice. A text longer
  // than 511 characters is cut.
  void add_finding(std::int32_t line_number, std::string_view text);
  // printf-style convenience for add_finding.
  void add_formatted(std::int32_t line_number, const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 3, 4)))
#endif
      ;
  std::int32_t finding_count() const { return count_; }
  // The finding at `index` (below finding_count()): its line number
  // (kNoLineNumber when none) and its text, valid while the list lives.
  std::int32_t line_number_of(std::int32_t index) const { return entries_[index].line_number; }
  std::string_view text_of(std::int32_t index) const {
    return {entries_[index].text.data(), entries_[index].length};
  }
  bool has_room() const { return static_cast<std::size_t>(count_) < kMaxFindings; }
  // Every finding in order: " %s \n" without a line number, else
  // "On line number : %d  ERROR:   %s \n".
  void print_findings(Output& out) const;

 private:
  struct Entry {
    std::array<char, kMaxFindingTextChars + 1> text;
    std::uint16_t length;
    std::int32_t line_number;
  };
  std::array<Entry, kMaxFindings> entries_;
  std::int32_t count_ = 0;
};

}  // namespace kdk
