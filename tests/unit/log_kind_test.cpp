// Telling a usage log from the other files among the inputs by its first
// lines, and copies among logs by their first bytes and lengths.
#include <gtest/gtest.h>

#include <string>

#include "app/report/log_copies.h"
#include "log/log_kind.h"

namespace kdk {
namespace {

// `count` lines of `line`.
std::string lines_of(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

TEST(LogKind, TellsAUsageLogByHalfOfItsFirstLinesThatAreNotBlank) {
  const std::string record = "1 1 NDcxMQ== Mon Mar  4 08:03:46 2019  solverx v2.1 0 1 0 alice\n";
  const std::string prose = "Logs older than a month are compressed.\n";
  struct Row {
    std::string start;
    bool log;
  };
  const Row rows[] = {
      // Marker lines of any writer: the keyword after a "#", time anywhere.
      {"# Korvane licence server Startup 11 2019-03-04T08:02:11\n", true},
      {"# Sun Apr  7 08:00:00 2024 Startup 11 9671\r\n", true},
      {"\n\r\n  \n# Sat Apr 27 08:01:00 2024 Server Shutdown 11\n", true},
      {"# Switched Usage-Log file to b.log\n", true},
      // A record line: two whole numbers, then a third token.
      {"1 1 NDcxMQ== Mon Mar  4 08:03:46 2019  solverx v2.1 0 1 0 alice", true},
      {"2\t2 x", true},
      // Damaged first lines: a log cut in the middle of a line, junk before
      // the first startup line, half the lines garbled.
      {"r  4 08:03:46 2019  solverx v2.1 0 1 0 alice\n" + record + record, true},
      {"\x1f\x8b\x08 junk\n@@@@\n# Korvane licence server Startup 2 x\n" + record + record, true},
      {lines_of("garbled\n", 32) + lines_of(record, 32), true},
      {"# Logs of lic01\n# Korvane licence server Startup 4\n", true},  // half is enough
      // Only the first 64 lines that are not blank count: blank lines
      // between them do not, and what follows them is not looked at.
      {lines_of("garbled\n\n  \n", 33) + lines_of(record, 31), false},
      {lines_of("garbled\n", 31) + lines_of("\n", 40) + lines_of(record, 33), true},
      {lines_of(prose, 64) + lines_of(record, 100), false},
      // Not a log: notes that mention a marker once, exports, reports.
      {"", false},
      {"\n\n   \n", false},
      {"# Logs of lic01\n\nThe server writes # Startup and # Shutdown lines.\n" + prose, false},
      {"## Startup\nStart the server at boot; it logs here.\n" + prose + prose, false},
      {"feature,version,day\nsolverx,v2.1,Mon,03/04/2019,09:00:00,2,1,3600,alice\n", false},
      {"{\"tool\":\"kdk-report\",\n\"logs\":[]}\n", false},
      {"<!DOCTYPE html>\n<html lang=\"en\">\n", false},
      {"1 1\n", false},          // no third token
      {"1 x2 y\n", false},       // the second is no whole number
      {"Startup 1 2\n", false},  // a keyword without "#"
  };
  for (const Row& row : rows) {
    EXPECT_EQ(begins_like_a_usage_log(row.start), row.log) << row.start.substr(0, 200);
  }
}

TEST(LogCopies, ALogThatBeginsALongerOneOrEqualsAnEarlierOneIsACopy) {
  const std::string live = "# Startup 1\n1 1 a\n1 1 b\n";
  const std::vector<LogText> logs = {
      {std::string_view(live).substr(0, 18), 18},  // 0: yesterday's copy of the live log
      {live, 24},                                  // 1: the live log
      {live, 24},                                  // 2: its compressed copy, named later
      {"# Startup 2\n", 12},                       // 3: another log
      {"", 0},                                     // 4: empty: no copy
  };
  const std::vector<std::optional<std::size_t>> copy_of = find_log_copies(logs);
  ASSERT_EQ(copy_of.size(), logs.size());
  EXPECT_EQ(copy_of[0], std::optional<std::size_t>(1));
  EXPECT_EQ(copy_of[1], std::nullopt);
  EXPECT_EQ(copy_of[2], std::optional<std::size_t>(1));
  EXPECT_EQ(copy_of[3], std::nullopt);
  EXPECT_EQ(copy_of[4], std::nullopt);
  // The same first bytes but a shorter text than the start shows: a log
  // longer than the bytes compared, cut after them, is still a copy.
  const std::string start(4096, 'x');
  EXPECT_EQ(find_log_copies({{start, 5000}, {start, 9000}})[0], std::optional<std::size_t>(1));
  const std::string other(4096, 'y');
  EXPECT_EQ(find_log_copies({{start, 5000}, {other, 9000}})[0], std::nullopt);
}

}  // namespace
}  // namespace kdk
