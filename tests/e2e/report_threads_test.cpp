// kdk-report's JSON written with worker threads against the plain write, on
// a random log as the log writer writes it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scan.h"
#include "process.h"
#include "report/report_json.h"
#include "figures/usage_over_time.h"

namespace kdk {
namespace {

TEST(ReportJsonThreads, WorkerThreadsWriteTheBytesOfThePlainWrite) {
  const e2e::OwnTemporaryFolder folder;
  const std::string log = folder.file("report_threads.log");
  const auto written = e2e::run_process(
      {KDK_LOGWRITER_BIN, "--random", "--seed", "7", "--size", "3M", "-o", log}, {}, "");
  ASSERT_EQ(written.status, 0) << written.err;

  std::vector<LogUsage> logs(1);
  logs[0].path = log;
  const auto state = std::make_unique<ScanState>();
  UsageOverTimeSink sink(logs[0]);
  const SelectionList all;
  const DateWindow any_date;
  ASSERT_EQ(scan_log_file(log, {all, any_date}, *state, sink), ScanEnd::kEndOfLog);
  UsageReport report;
  report.add_log_features(logs[0]);
  ASSERT_GT(report.features().size(), 20u);

  // The figures may be asked for again, so one report serves every write.
  StringOutput plain;
  write_report_json(plain, "test", {}, logs, report, 0);
  for (const unsigned threads : {1u, 2u, 5u}) {
    StringOutput threaded;
    write_report_json(threaded, "test", {}, logs, report, threads);
    EXPECT_TRUE(threaded.text() == plain.text()) << threads << " threads";
  }
}

}  // namespace
}  // namespace kdk
