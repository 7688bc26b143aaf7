// Large, realistic usage logs for benchmarks: several hundred feature keys,
// every status group, mostly layouts 1 and 2, sessions of some thousand
// record lines (or of about as many as asked), written through one large
// buffer. The same options always give the same bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kdk::logwriter {

struct RandomLogOptions {
  std::uint64_t seed = 1;
  // The log ends with the first session end at or after this many bytes.
  std::uint64_t size_bytes = 64u << 20;
  // Log versions of the sessions, used in turn.
  std::vector<int> versions = {0, 1, 2};
  // Share of record lines damaged: left out, altered, altered and re-signed
  // or swapped with the next line.
  unsigned damage_percent = 0;
  // Record lines per session, about: each session draws from N - N/2 to
  // N + N/2. 0: 2,000 to 8,000, the sessions of a long-running server.
  std::uint32_t session_lines = 0;
  // Short text fields (host "ws1714", terminal "pts/22", licence id of six
  // digits): record lines of about 150 characters instead of about 200.
  bool short_lines = false;
};

// Writes the log to `out`. Returns false and fills `err` when writing fails.
bool write_random_log(const RandomLogOptions& options, std::FILE* out, std::string* err);

}  // namespace kdk::logwriter
