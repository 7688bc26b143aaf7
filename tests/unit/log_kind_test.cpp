// Telling a usage log from the other files of a folder by its first bytes,
// and copies among logs by their first bytes and lengths.
#include <gtest/gtest.h>

#include "app/log_copies.h"
#include "log/log_kind.h"

namespace kdk {
namespace {

TEST(LogKind, TellsAUsageLogByItsFirstLineThatIsNotBlank) {
  struct Row {
    const char* start;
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
      // Not a log.
      {"", false},
      {"\n\n   \n", false},
      {"# Logs of lic01\n# Startup\n", false},  // its first line decides
      {"The licence server writes its logs here.\n", false},
      {"solverx,v2.1,Mon,03/04/2019,09:00:00,2,1,3600,alice\n", false},
      {"{\"tool\":\"kdk-report\"}\n", false},
      {"<!DOCTYPE html>\n", false},
      {"1 1\n", false},          // no third token
      {"1 x2 y\n", false},       // the second is no whole number
      {"Startup 1 2\n", false},  // a keyword without "#"
  };
  for (const Row& row : rows) {
    EXPECT_EQ(begins_like_a_usage_log(row.start), row.log) << row.start;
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
