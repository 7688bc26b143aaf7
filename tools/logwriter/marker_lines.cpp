#include "marker_lines.h"

#include "base/checksum.h"
#include "log/log_format.h"

namespace kdk::logwriter {
namespace {

constexpr std::string_view kServerPrefix = "# Korvane licence server ";

}  // namespace

std::string startup_text(int session_number, int log_version, LogTime time) {
  std::string line(kServerPrefix);
  line.append(kStartupKeyword).append(" ").append(std::to_string(session_number)).append(" ");
  append_marker_time(line, time);
  if (log_version == kLogVersion1) line.append(" ").append(kVersionTag1);
  if (log_version >= kLogVersion2) line.append(" ").append(kVersionTag2);
  return line;
}

std::uint32_t startup_checksum(std::string_view text) {
  return line_checksum(text, kChecksumVariant);
}

std::string shutdown_line(int session_number, LogTime time) {
  std::string line(kServerPrefix);
  line.append(kShutdownKeyword).append(" ").append(std::to_string(session_number)).append(" ");
  append_marker_time(line, time);
  return line;
}

std::string switch_line(std::string_view next_file, LogTime time) {
  std::string line(kServerPrefix);
  line.append(kSwitchKeyword).append(" to ").append(next_file).append(" ");
  append_marker_time(line, time);
  return line;
}

}  // namespace kdk::logwriter
