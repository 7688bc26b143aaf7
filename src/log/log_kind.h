// Whether a file holds a usage log, told from its first lines: kdk-report
// passes over the other files among its inputs (notes, exports, reports).
#pragma once

#include <cstddef>
#include <string_view>

#include "log/log_format.h"

namespace kdk {

// How many lines that are not empty tell whether a text is a usage log...
inline constexpr std::size_t kLogKindLines = 64;
// ...and how many first bytes of a file hold them: that many lines of the
// longest piece a reader takes, each with its line feed.
inline constexpr std::size_t kLogKindBytes = kLogKindLines * (kMaxReadChars + 1);

// True when at least half of the first kLogKindLines lines of `start` that
// are not empty (nor only blanks) look like a usage log's lines: a marker
// line (a "#" and the startup, shutdown or switch keyword) or a record line
// that begins with its leading group (two whole numbers, the layout
// numbers, and a third token). So a log whose first lines are damaged is
// still told as a log, and a note that mentions a marker keyword once is
// not. A last line cut off by the end of `start` is judged as it stands.
// False for empty text, or when no line of `start` is anything but blank.
bool begins_like_a_usage_log(std::string_view start);

}  // namespace kdk
