/*
 * Builds two bounded texts as sessions are noted one by one, the numbers seen and the gaps between
 * them, and prints them at the end unless there are findings. Each gap is measured from the number
 * noted just before, so the order of calls matters.
 */
#include "integrity/session_report.h"

#include <cstdio>

#include "log/log_format.h"

namespace kdk {
namespace {

// Appends without letting the text grow beyond 511 characters.
void append_bounded(std::string& text, const char* piece, int length) {
  if (length <= 0) return;
  // Capping the size first keeps the unsigned subtraction from wrapping. A piece that does not fit
  // is cut, not dropped.
  const std::size_t room = kMaxSessionTextChars - std::min(text.size(), kMaxSessionTextChars);
  text.append(piece, std::min(static_cast<std::size_t>(length), room));
}

}  // namespace

SessionReport::SessionReport() {
  sessions_.reserve(kMaxSessionTextChars + 1);
  missing_.reserve(kMaxSessionTextChars + 1);
}

void SessionReport::note_session(std::int32_t session_number) {
  const std::int64_t s = session_number;
  if (!started_) {
    started_ = true;
    last_session_number_ = static_cast<std::int32_t>(s - 1);  // wraps like the log server
  }
  char piece[32];
  if (sessions_.size() < kSessionTextLimit) {
    append_bounded(sessions_, piece, std::snprintf(piece, sizeof piece, "%d ", session_number));
  }
  const std::int64_t last = last_session_number_;
  // In 64 bits last + 1 cannot overflow. After session 3, session 5 adds "4 " and session 7 adds
  // "4-6 ".
  if (s > last + 1 && missing_.size() < kSessionTextLimit) {
    const int n = s == last + 2
                      ? std::snprintf(piece, sizeof piece, "%lld ", static_cast<long long>(s - 1))
                      : std::snprintf(piece, sizeof piece, "%lld-%lld ",
                                      static_cast<long long>(last + 1),
                                      static_cast<long long>(s - 1));
    append_bounded(missing_, piece, n);
  }
  // Set even when the number falls back: after 9, 2 and 4 the only gap noted is 3.
  last_session_number_ = session_number;
}

int SessionReport::print_session_report(Output& out, std::int32_t finding_count) const {
  if (finding_count > 0) return 1;
  if (!sessions_.empty()) out.print("**** LOG REPORT FOR Sessions: %s\n", sessions_.c_str());
  if (!sessions_.empty() && !missing_.empty()) {
    out.print("**** MISSING LOG SESSIONS: %s\n", missing_.c_str());
  }
  return 0;
}

}  // namespace kdk
