// kdk-report's JSON written with worker threads against the plain write, on
// a random log as the log writer writes it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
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

  // Scanned again with the users left for later: written while another
  // thread hands them over, the bytes are the same.
  for (const unsigned threads : {0u, 2u}) {
    std::vector<LogUsage> later(1);
    later[0].path = log;
    UsageOverTimeSink later_sink(later[0], std::nullopt, UserHandOver::kLater);
    ASSERT_EQ(scan_log_file(log, {all, any_date}, *std::make_unique<ScanState>(), later_sink),
              ScanEnd::kEndOfLog);
    ASSERT_TRUE(later[0].users_to_hand);
    UsageReport later_report;
    const std::unique_ptr<UserFigureTable> users = later_report.add_only_log_features(later[0]);
    ReadyCount handed;
    std::thread handing(
        [&] { users->hand_to(later_report.features(), later_report.user_names(), &handed); });
    StringOutput written;
    write_report_json(written, "test", {}, later, later_report, threads, {}, &handed);
    handing.join();
    EXPECT_TRUE(written.text() == plain.text()) << threads << " threads, users handed meanwhile";
  }
}

}  // namespace
}  // namespace kdk
