// An export over last run's CSV file (users re-run the same command): the
// rows are written over the old file, which ends where the new rows end.
#include <gtest/gtest.h>

#include <string>

#include "process.h"

namespace kdk::e2e {
namespace {

TEST(Reexport, OverALongerOlderFileGivesExactlyTheNewRows) {
  const OwnTemporaryFolder dir;
  const std::string log = dir.file("reexport.log");
  const auto written = run_process(
      {KDK_LOGWRITER_BIN, "-o", log, std::string(KDK_EXAMPLES_DIR) + "/usage.txt"}, {}, "");
  ASSERT_EQ(written.status, 0) << written.err;

  const std::string fresh = dir.file("reexport-fresh.csv");
  ASSERT_EQ(run_process({KDK_USAGE_BIN, "-l", log, "-c", fresh}, {}, "").status, 0);
  const std::string rows = read_file(fresh);
  ASSERT_FALSE(rows.empty());

  // Longer, shorter and as long as the rows; the old bytes must all go.
  for (const std::size_t old_size : {rows.size() * 3, rows.size() / 2, rows.size()}) {
    const std::string again = dir.file("reexport-again.csv");
    write_file(again, std::string(old_size, 'X'));
    ASSERT_EQ(run_process({KDK_USAGE_BIN, "-l", log, "-c", again}, {}, "").status, 0);
    EXPECT_EQ(read_file(again), rows) << old_size;
  }
}

}  // namespace
}  // namespace kdk::e2e
