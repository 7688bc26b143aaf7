// The logs a report reads: files as named and the regular files of a named
// folder (not recursively), each file once however often it is named. A file
// that holds no usage log, named or in a folder, is passed over; a log
// compressed with gzip is told by its first bytes and judged on its text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/platform.h"
#include "report/skipped_file.h"

namespace kdk {

// How many first bytes of a log's text tell a copy of another log.
inline constexpr std::size_t kContentStartBytes = 4096;

struct LogInput {
  std::string path;
  std::uint64_t size = 0;  // bytes of the file (compressed, for a compressed log)
  platform::FileIdentity identity;
  // The bytes before a last line that has no line end (a log being
  // written); -1 when the log ends with a line end, and for a compressed
  // log, which is complete by nature.
  std::int64_t complete_bytes = -1;
  bool compressed = false;  // gzip data, read decompressed
  // The first kContentStartBytes of the log's text (decompressed), or all
  // of a shorter one: what tells a copy.
  std::string content_start;
};

// The logs of `names`, the files among them that are no usage log, or the
// one-line message of the first name that cannot be read. Every regular
// file the names hold is in `logs` or in `skipped`, unless it is another
// name of a file listed before.
struct LogInputs {
  std::vector<LogInput> logs;
  std::vector<SkippedFile> skipped;  // reason "not a usage log", in the order met
  std::vector<platform::FileIdentity> skipped_identities;  // of skipped[i], index for index
  std::optional<std::string> error;
};
LogInputs gather_log_inputs(const std::vector<std::string>& names);

}  // namespace kdk
