// Copies among the logs of a report: a log whose text (decompressed) is the
// same as, or the beginning of, another log's (a compressed copy, yesterday's
// copy of a live log) would count its records twice. Told by the first bytes
// and the lengths: startup lines carry session numbers and times, so two
// different logs do not begin alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kdk {

struct LogText {
  std::string_view start;    // the first bytes of the text (all of a shorter one)
  std::uint64_t length = 0;  // bytes of the whole text
};

// For each log, the index of the log read in its place when it is a copy,
// else nullopt: the longest log it begins, the first named of equal ones.
// An empty log is no copy.
std::vector<std::optional<std::size_t>> find_log_copies(const std::vector<LogText>& logs);

}  // namespace kdk
