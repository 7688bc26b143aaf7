/*
 * Checks the exact text printed from the findings of a log check and from its session report. The
 * findings tests fill a Findings object through its plain and printf-style calls, then compare the
 * whole output, including the caps on count and on text length. The session tests note numbers in
 * order, since a gap is measured from the number noted just before, and compare the two lists and
 * the returned value. Both parts print into a StringOutput, so every space and line break counts.
 */
#include "integrity/findings.h"
#include "integrity/session_report.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "log/log_format.h"
#include "base/output.h"

namespace kdk {
namespace {

std::string print(const Findings& findings) {
  StringOutput out;
  findings.print_findings(out);
  return out.text();
}

TEST(Findings, PrintFormatsWithAndWithoutLineNumber) {
  auto findings = std::make_unique<Findings>();
  // Only kNoLineNumber drops the "On line number" prefix; 0 is printed like any other line number.
  findings->add_finding(kNoLineNumber, " Shut down message is missing for session ID 7  .");
  findings->add_finding(0, " Start up message is missing");
  findings->add_formatted(3, " Line is tampered for session number %d \n", 7);
  findings->add_formatted(12, " Lines from %d to %d are missing for session number %d \n", 4, 12,
                          7);
  EXPECT_EQ(findings->finding_count(), 4);
  // Each text gets a space and a line break after it, so a text that already ends in a line break
  // leaves a line holding one space.
  EXPECT_EQ(print(*findings),
            "  Shut down message is missing for session ID 7  . \n"
            "On line number : 0  ERROR:    Start up message is missing \n"
            "On line number : 3  ERROR:    Line is tampered for session number 7 \n"
            " \n"
            "On line number : 12  ERROR:    Lines from 4 to 12 are missing for session number 7 \n"
            " \n");
}

TEST(Findings, KeepsTheFirstThousandOnly) {
  auto findings = std::make_unique<Findings>();
  for (int i = 0; i < 1005; ++i) {
    // Asked before each add: room remains for i = 0 to 999, and the five later adds are dropped
    // without disturbing what is held.
    EXPECT_EQ(findings->has_room(), i < 1000) << i;
    findings->add_formatted(i, "f%d", i);
  }
  EXPECT_EQ(findings->finding_count(), 1000);
  const std::string printed = print(*findings);
  // The last match must end exactly where the output ends, so f999 is the final finding printed.
  EXPECT_EQ(printed.rfind("On line number : 999  ERROR:   f999 \n"),
            printed.size() - std::string("On line number : 999  ERROR:   f999 \n").size());
  EXPECT_EQ(printed.find("f1000"), std::string::npos);
  EXPECT_EQ(printed.find("On line number : 0  ERROR:   f0 \n"), 0u);
}

TEST(Findings, TextIsCutAt511Characters) {
  auto findings = std::make_unique<Findings>();
  findings->add_finding(kNoLineNumber, std::string(600, 'x'));
  // The formatted route must cut at the same length as the plain one.
  findings->add_formatted(kNoLineNumber, "%s", std::string(600, 'y').c_str());
  EXPECT_EQ(print(*findings),
            " " + std::string(511, 'x') + " \n" + " " + std::string(511, 'y') + " \n");
}

// Returns the printed text; the returned value goes to result only when the caller passes a
// pointer.
std::string report_of(const SessionReport& report, int finding_count = 0, int* result = nullptr) {
  StringOutput out;
  const int r = report.print_session_report(out, finding_count);
  if (result != nullptr) *result = r;
  return out.text();
}

SessionReport noted(std::initializer_list<int> sessions) {
  SessionReport report;
  for (const int s : sessions) report.note_session(s);
  return report;
}

TEST(SessionReport, ListsSessionsAndTheGapsBetweenThem) {
  // In {5, 3, 5} the gap 4 is counted from the 3, not from the highest number so far.
  struct Case {
    std::initializer_list<int> sessions;
    const char* printed;
  } cases[] = {
      {{4, 5, 6}, "**** LOG REPORT FOR Sessions: 4 5 6 \n"},
      {{1, 2, 5},
       "**** LOG REPORT FOR Sessions: 1 2 5 \n"
       "**** MISSING LOG SESSIONS: 3-4 \n"},
      {{1, 3}, "**** LOG REPORT FOR Sessions: 1 3 \n**** MISSING LOG SESSIONS: 2 \n"},
      {{1, 4, 8}, "**** LOG REPORT FOR Sessions: 1 4 8 \n**** MISSING LOG SESSIONS: 2-3 5-7 \n"},
      {{9}, "**** LOG REPORT FOR Sessions: 9 \n"},  // the first session opens no gap
      {{0}, "**** LOG REPORT FOR Sessions: 0 \n"},
      // A number that does not run ahead adds no gap: numbering that starts
      // again, or a session closed twice.
      {{6, 4}, "**** LOG REPORT FOR Sessions: 6 4 \n"},
      {{5, 5}, "**** LOG REPORT FOR Sessions: 5 5 \n"},
      {{6, 4, 5}, "**** LOG REPORT FOR Sessions: 6 4 5 \n"},
      {{5, 3, 5}, "**** LOG REPORT FOR Sessions: 5 3 5 \n**** MISSING LOG SESSIONS: 4 \n"},
      {{-2, 1}, "**** LOG REPORT FOR Sessions: -2 1 \n**** MISSING LOG SESSIONS: -1-0 \n"},
  };
  for (const auto& c : cases) {
    const SessionReport report = noted(c.sessions);
    // Starts at a value that neither outcome returns.
    int result = -1;
    EXPECT_EQ(report_of(report, 0, &result), c.printed) << c.printed;
    EXPECT_EQ(result, 0);
  }
}

// The value is 1 when findings silence the report, but 0 when there was just no session to list.
TEST(SessionReport, SilentWhenFindingsExistOrNoSessionWasNoted) {
  int result = -1;
  EXPECT_EQ(report_of(noted({1, 4}), 1, &result), "");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(report_of(noted({1, 4}), 1000, &result), "");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(report_of(noted({}), 0, &result), "");
  EXPECT_EQ(result, 0);
}

TEST(SessionReport, SessionsTextStopsOnceItReaches500Characters) {
  // "1 " to "9 " take 18 characters, "10 " to "99 " 270, "100 " to "152 " 212: 500.
  std::string expected;
  for (int s = 1; s <= 152; ++s) expected += std::to_string(s) + " ";
  // Stops here if the limit changes, as the expected text would no longer end at session 152.
  ASSERT_EQ(expected.size(), kSessionTextLimit);
  SessionReport report;
  for (int s = 1; s <= 200; ++s) report.note_session(s);
  EXPECT_EQ(report.sessions_text(), expected);
  EXPECT_EQ(report.missing_sessions_text(), "");
}

TEST(SessionReport, MissingTextNeverGrowsBeyond511Characters) {
  // Sessions 1, 3, ..., 277 leave the single gaps 2, 4, ..., 276: 499 characters.
  std::string gaps;
  SessionReport report;
  for (int s = 1; s <= 277; s += 2) {
    report.note_session(s);
    if (s > 1) gaps += std::to_string(s - 1) + " ";
  }
  // One character below the limit, so the next gap is still accepted.
  ASSERT_EQ(gaps.size(), kSessionTextLimit - 1);
  ASSERT_EQ(report.missing_sessions_text(), gaps);
  // The next gap, "278-1999999999 ", fits only in part.
  report.note_session(2000000000);
  // 511 - 499 leaves 12 characters, which is "278-19999999".
  EXPECT_EQ(report.missing_sessions_text(), gaps + "278-19999999");
  EXPECT_EQ(report.missing_sessions_text().size(), kMaxSessionTextChars);
  // Once full, nothing more is added; the last number still follows the sessions.
  report.note_session(2000000005);
  // The gap 2000000001-2000000004 finds no room left.
  EXPECT_EQ(report.missing_sessions_text().size(), kMaxSessionTextChars);
  EXPECT_LE(report.sessions_text().size(), kMaxSessionTextChars);
}

}  // namespace
}  // namespace kdk
