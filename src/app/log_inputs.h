// The logs a report reads: files as named, the regular files of a named
// folder (not recursively) that hold a usage log, each file once however
// often it is named. A log compressed with gzip is told by its first bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/platform.h"
#include "report/skipped_file.h"

namespace kdk {

struct LogInput {
  std::string path;
  std::uint64_t size = 0;  // bytes of the file (compressed, for a compressed log)
  platform::FileIdentity identity;
  // The bytes before a last line that has no line end (a log being
  // written); -1 when the log ends with a line end, and for a compressed
  // log, which is complete by nature.
  std::int64_t complete_bytes = -1;
  bool compressed = false;  // gzip data, read decompressed
  // The first kLogKindBytes of the log's text (decompressed), or all of a
  // shorter one: what tells a copy.
  std::string content_start;
};

// The logs of `names`, the files of a folder that are no usage log, or the
// one-line message of the first name that cannot be read.
struct LogInputs {
  std::vector<LogInput> logs;
  std::vector<SkippedFile> skipped;
  std::optional<std::string> error;
};
LogInputs gather_log_inputs(const std::vector<std::string>& names);

}  // namespace kdk
