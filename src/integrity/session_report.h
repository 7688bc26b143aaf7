// The session report: the sessions closed by a shutdown line and the gaps
// between their numbers, printed after a summary when the log gave no finding.
#pragma once

#include <cstdint>
#include <string>

#include "base/output.h"

namespace kdk {

class SessionReport {
 public:
  SessionReport();
  // Notes one closed session. The first noted session never opens a gap; a
  // number that does not run ahead of the last one (numbering that starts
  // again, a second shutdown of one session) adds no gap either.
  void note_session(std::int32_t session_number);
  // Prints "**** LOG REPORT FOR Sessions: ..." and, when sessions are missing,
  // "**** MISSING LOG SESSIONS: ...". Prints nothing and returns 1 when
  // findings exist, else returns 0.
  int print_session_report(Output& out, std::int32_t finding_count) const;

  const std::string& sessions_text() const { return sessions_; }
  const std::string& missing_sessions_text() const { return missing_; }

 private:
  std::string sessions_;  // capacity reserved once; never grows past 511 characters
  std::string missing_;
  std::int32_t last_session_number_ = 0;
  bool started_ = false;
};

}  // namespace kdk
