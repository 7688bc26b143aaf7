// Whether a file holds a usage log, told from its first bytes: kdk-report
// passes over the other files of a log folder (notes, exports, reports).
#pragma once

#include <string_view>

namespace kdk {

// How many first bytes of a file tell whether it is a usage log.
inline constexpr std::size_t kLogKindBytes = 4096;

// True when the first line of `start` that is not empty (nor only blanks)
// is a marker line (a "#" and the startup, shutdown or switch keyword) or a
// record line that begins with its leading group: two whole numbers, the
// layout numbers, and a third token. False for empty text, or when no line
// of `start` is anything but blank.
bool begins_like_a_usage_log(std::string_view start);

}  // namespace kdk
