#include "marker_lines.h"

#include "base/checksum.h"
#include "log/log_format.h"

namespace kdk::logwriter {
namespace {

// `text` with each "{stamp}" replaced by the clock as a record stamp.
std::string with_stamp(std::string_view text, LogTime time) {
  constexpr std::string_view kStampMark = "{stamp}";
  std::string out;
  for (std::size_t at = 0;;) {
    const std::size_t mark = text.find(kStampMark, at);
    out.append(text.substr(at, mark - at));
    if (mark == std::string_view::npos) return out;
    append_stamp(out, time);
    at = mark + kStampMark.size();
  }
}

// "# PREFIX KEYWORD".
std::string marker_start(std::string_view keyword, LogTime time, const MarkerForm& form) {
  std::string line = "# " + with_stamp(form.prefix, time);
  if (!form.prefix.empty()) line.append(" ");
  return line.append(keyword);
}

// " TIME", or the form's own tail.
void append_tail(std::string& line, LogTime time, const MarkerForm& form) {
  if (!form.tail) {
    line.append(" ");
    append_marker_time(line, time);
  } else if (!form.tail->empty()) {
    line.append(" ").append(with_stamp(*form.tail, time));
  }
}

}  // namespace

std::string startup_text(int session_number, int log_version, LogTime time,
                         const MarkerForm& form) {
  std::string line = marker_start(kStartupKeyword, time, form);
  line.append(" ").append(std::to_string(session_number));
  append_tail(line, time, form);
  if (log_version == kLogVersion1) line.append(" ").append(kVersionTag1);
  if (log_version >= kLogVersion2) line.append(" ").append(kVersionTag2);
  return line;
}

std::uint32_t startup_checksum(std::string_view text) {
  return line_checksum(text, kChecksumVariant);
}

std::string shutdown_line(int session_number, LogTime time, const MarkerForm& form) {
  std::string line = marker_start(kShutdownKeyword, time, form);
  line.append(" ").append(std::to_string(session_number));
  append_tail(line, time, form);
  return line;
}

std::string switch_line(std::string_view next_file, LogTime time, const MarkerForm& form) {
  std::string line = marker_start(kSwitchKeyword, time, form);
  line.append(" to ").append(next_file);
  append_tail(line, time, form);
  return line;
}

}  // namespace kdk::logwriter
