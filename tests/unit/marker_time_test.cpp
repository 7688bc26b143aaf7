// The time of a marker line: its text is the server's own, so each form a
// server may write is read, and a text that only looks like one is not.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "figures/stamp_time.h"
#include "figures/usage_over_time.h"

namespace kdk {
namespace {

struct MarkerCase {
  const char* line;
  const char* time;  // "YYYY-MM-DDTHH:MM:SS", or null when none reads
};

const MarkerCase kCases[] = {
    // Our log writer's form, after the number.
    {"# Korvane licence server Startup 11 2019-03-04T08:02:11", "2019-03-04T08:02:11"},
    {"# Korvane licence server Shutdown 13 2019-03-06T18:31:47", "2019-03-06T18:31:47"},
    // The record stamps' form, first on the line or after other text.
    {"# Sun Apr  7 08:00:00 2024 Startup 11 9671", "2024-04-07T08:00:00"},
    {"# Sat Apr 27 08:01:00 2024 Server Shutdown 11", "2024-04-27T08:01:00"},
    {"# (kvsrv) 12:00:01 Mon Mar  4 12:00:00 2019 Startup 3 311", "2019-03-04T12:00:00"},
    // The weekday is a name but not checked against the date (as in stamps).
    {"# Fri Mar  4 12:00:00 2019 Startup 3 311", "2019-03-04T12:00:00"},
    // Looks like a time, names none: no such day, hour 24, no weekday,
    // a month name in another case, an ISO time with a space.
    {"# Sat Feb 30 16:00:00 2019 Startup 5 77", nullptr},
    {"# Mon Mar  4 24:00:00 2019 Startup 5 77", nullptr},
    {"# Mar  4 12:00:00 2019 Startup 5 77", nullptr},
    {"# Mon mar  4 12:00:00 2019 Startup 5 77", nullptr},
    {"# Server Startup 4 2019-03-04 08:00:00", nullptr},
    {"# Server Startup 4 4242 v2.0 842935", nullptr},
    {"", nullptr},
};

TEST(MarkerTime, ReadsBothFormsAndNothingElse) {
  for (const MarkerCase& c : kCases) {
    const std::optional<std::int64_t> at = marker_time(c.line);
    if (c.time == nullptr) {
      EXPECT_FALSE(at.has_value()) << c.line << " read as " << iso_second(at.value_or(0));
    } else {
      ASSERT_TRUE(at.has_value()) << c.line;
      EXPECT_EQ(iso_second(*at), c.time) << c.line;
    }
  }
}

}  // namespace
}  // namespace kdk
