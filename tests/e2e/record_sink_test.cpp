// A report of its own on the scan engine: a sink that counts records per
// status, written here without touching the engine, run on the example log
// as the log writer writes it.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/scan.h"
#include "process.h"

namespace kdk {
namespace {

class StatusCounter final : public RecordSink {
 public:
  explicit StatusCounter(int stop_after = -1) : stop_after_(stop_after) {}

  SinkAnswer on_record(const SelectedRecord& selected) override {
    if (selected.record.status_code < per_status.size()) ++per_status[selected.record.status_code];
    line_numbers.push_back(selected.line_number);
    return static_cast<int>(line_numbers.size()) == stop_after_ ? SinkAnswer::kStop
                                                                : SinkAnswer::kGoOn;
  }
  void on_session_start(const SessionStart& start) override {
    sessions.push_back(start.session_number);
  }
  void on_session_end(const SessionEnd& end) override { ends.push_back(end.session_number); }
  void on_finding(const RaisedFinding& finding) override {
    finding_lines.push_back(finding.line_number);
  }
  void on_scan_end(const ScanEnding& ending) override { endings.push_back(ending); }

  std::array<int, 20> per_status{};
  std::vector<std::int64_t> line_numbers;
  std::vector<std::int32_t> sessions, ends, finding_lines;
  std::vector<ScanEnding> endings;

 private:
  int stop_after_;
};

std::string example_log(const e2e::OwnTemporaryFolder& folder) {
  const std::string path = folder.file("record_sink_example.log");
  const auto written = e2e::run_process(
      {KDK_LOGWRITER_BIN, "-o", path, std::string(KDK_EXAMPLES_DIR) + "/usage.txt"}, {}, "");
  EXPECT_EQ(written.status, 0) << written.err;
  return path;
}

TEST(RecordSink, ACountingSinkSeesEveryEventOfTheExampleLog) {
  const e2e::OwnTemporaryFolder folder;
  const std::string log = example_log(folder);
  const SelectionList all;
  const DateWindow any_date;
  for (const ReadAhead read_ahead : {ReadAhead::kNone, ReadAhead::kReaderThread}) {
    const auto state = std::make_unique<ScanState>();
    StatusCounter counter;
    EXPECT_EQ(scan_log_file(log, {all, any_date, read_ahead}, *state, counter), ScanEnd::kEndOfLog);
    // Sessions 11 to 13, each closed.
    EXPECT_EQ(counter.sessions, (std::vector<std::int32_t>{11, 12, 13}));
    EXPECT_EQ(counter.ends, counter.sessions);
    // Durations: four in session 11, none in 12, and in 13 four of the
    // six written (one line is missing, the line after it and one altered
    // line fail their checks).
    EXPECT_EQ(counter.per_status[2], 8);
    // Issues (status 0): four in session 11, two in 12 (one the server's
    // own), six in 13.
    EXPECT_EQ(counter.per_status[0], 4 + 2 + 6);
    EXPECT_EQ(counter.line_numbers.front(), 2);  // line 1 is the startup line
    // The findings as raised, with the line numbers the list prints.
    EXPECT_EQ(counter.finding_lines, (std::vector<std::int32_t>{10, 12}));
    ASSERT_EQ(counter.endings.size(), 1u);
    EXPECT_EQ(counter.endings[0].end, ScanEnd::kEndOfLog);
  }
}

TEST(RecordSink, ASinkCanStopTheScan) {
  const e2e::OwnTemporaryFolder folder;
  const std::string log = example_log(folder);
  const SelectionList all;
  const DateWindow any_date;
  const auto state = std::make_unique<ScanState>();
  StatusCounter counter(3);
  EXPECT_EQ(scan_log_file(log, {all, any_date}, *state, counter), ScanEnd::kStoppedBySink);
  EXPECT_EQ(counter.line_numbers.size(), 3u);
  ASSERT_EQ(counter.endings.size(), 1u);
  EXPECT_EQ(counter.endings[0].end, ScanEnd::kStoppedBySink);
  // Session 11 was open when the scan stopped.
  EXPECT_EQ(counter.finding_lines, (std::vector<std::int32_t>{kNoLineNumber}));
}

TEST(RecordSink, AByteLimitLeavesTheRestOfTheLogUnread) {
  const e2e::OwnTemporaryFolder folder;
  const std::string log = example_log(folder);
  const std::string bytes = e2e::read_file(log);
  // The log up to the end of its third line: the startup line and two records.
  std::size_t third_end = 0;
  for (int i = 0; i < 3; ++i) third_end = bytes.find('\n', third_end) + 1;
  const SelectionList all;
  const DateWindow any_date;
  for (const ReadAhead read_ahead : {ReadAhead::kNone, ReadAhead::kReaderThread}) {
    const auto state = std::make_unique<ScanState>();
    StatusCounter counter;
    ScanSettings settings{all, any_date, read_ahead};
    settings.byte_limit = static_cast<std::int64_t>(third_end);
    EXPECT_EQ(scan_log_file(log, settings, *state, counter), ScanEnd::kEndOfLog);
    EXPECT_EQ(counter.line_numbers, (std::vector<std::int64_t>{2, 3}));
  }
}

TEST(RecordSink, ALogThatCannotBeOpenedGivesNoEvent) {
  const SelectionList all;
  const DateWindow any_date;
  const auto state = std::make_unique<ScanState>();
  StatusCounter counter;
  EXPECT_EQ(scan_log_file(::testing::TempDir() + "no-such-log", {all, any_date}, *state, counter),
            ScanEnd::kCannotOpen);
  EXPECT_TRUE(counter.endings.empty());
}

}  // namespace
}  // namespace kdk
