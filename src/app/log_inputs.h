// The logs a report reads: files as named, the regular files of a named
// folder (not recursively), each file once however often it is named.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/platform.h"

namespace kdk {

struct LogInput {
  std::string path;
  std::uint64_t size = 0;
  platform::FileIdentity identity;
  // The bytes before a last line that has no line end (a log being
  // written); -1 when the log ends with a line end.
  std::int64_t complete_bytes = -1;
};

// The logs of `names`, or the one-line message of the first that cannot be
// read.
struct LogInputs {
  std::vector<LogInput> logs;
  std::optional<std::string> error;
};
LogInputs gather_log_inputs(const std::vector<std::string>& names);

}  // namespace kdk
