// Time as the log writer handles it: seconds since 1970-01-01 00:00:00 with no
// time zone, written as the 24-character stamp that opens every record body.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kdk::logwriter {

using LogTime = std::int64_t;

// Appends the 24-character stamp of `time`, e.g. "Thu Feb 14 09:30:00 2019";
// a day below 10 is padded with a space ("Feb  4") so the width never changes.
void append_stamp(std::string& out, LogTime time);

// Appends "2019-02-14T09:30:00", the one-token time of marker lines.
void append_marker_time(std::string& out, LogTime time);

// Reads a stamp in the form append_stamp writes (runs of spaces allowed, the
// weekday not checked). Returns nothing when the text is no such stamp.
std::optional<LogTime> parse_stamp(std::string_view text);

}  // namespace kdk::logwriter
