// The text of the server's marker lines: startup, shutdown and log switch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "stamp_clock.h"

namespace kdk::logwriter {

// How a marker line is written around its keyword: servers differ, and the
// text is free. "{stamp}" in either part is the clock as a record stamp
// ("Sun Apr  7 08:00:00 2024").
struct MarkerForm {
  std::string prefix = "Korvane licence server";  // between "# " and the keyword
  // In place of the time after the number (or the next file's name); empty
  // writes nothing there. None: the clock as "2019-02-14T09:30:00".
  std::optional<std::string> tail;
};

// A startup line without its checksum: "# Korvane licence server Startup 4
// 2019-02-14T09:29:58" for log version 0, then " v1.0" or " v2.0". The session
// number is the fourth-last token of a finished version 2 line, the
// third-last of version 1 and the second-last of version 0; no "v" may follow
// the version tag, so the time is written without one.
std::string startup_text(int session_number, int log_version, LogTime time,
                         const MarkerForm& form = {});

// The checksum a version 2 startup line carries: over `text`, which is the
// line up to (not including) the space before the checksum.
std::uint32_t startup_checksum(std::string_view text);

std::string shutdown_line(int session_number, LogTime time, const MarkerForm& form = {});
std::string switch_line(std::string_view next_file, LogTime time, const MarkerForm& form = {});

}  // namespace kdk::logwriter
