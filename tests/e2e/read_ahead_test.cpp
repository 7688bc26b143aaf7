// The scan with a reader thread (pieces and line checksums prepared ahead)
// against the plain scan on the caller's thread: the same summary, session
// report, findings and CSV bytes, on random clean and damaged logs and on the
// log of every end-to-end case.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/run_state.h"
#include "log/scan.h"
#include "process.h"
#include "report/csv_writer.h"

namespace kdk {
namespace {

struct ScanOutput {
  ScanEnd end;
  std::string console;  // summary rows, session report, findings
  std::string csv;

  bool operator==(const ScanOutput&) const = default;
};

std::string read_all(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  return text;
}

ScanOutput scan(const std::string& log_path, bool csv_mode, ReadAhead read_ahead) {
  auto state = std::make_unique<RunState>();
  state->options.log_path = log_path;
  StringOutput out;
  StringOutput err;
  const Console console{out, err, nullptr};
  std::FILE* log = std::fopen(log_path.c_str(), "rb");
  EXPECT_NE(log, nullptr) << log_path;
  if (log == nullptr) return {};
  std::FILE* csv_file = csv_mode ? std::tmpfile() : nullptr;
  ScanOutput result;
  {
    std::unique_ptr<CsvWriter> writer = csv_mode ? std::make_unique<CsvWriter>(csv_file) : nullptr;
    result.end = scan_log_stream(*state, console, log, writer.get(), read_ahead);
  }
  std::fclose(log);
  state->session_report.print_session_report(out, state->findings.finding_count());
  state->findings.print_findings(out);
  result.console = out.text();
  if (csv_file != nullptr) {
    result.csv = read_all(csv_file);
    std::fclose(csv_file);
  }
  return result;
}

void expect_same_scans(const std::string& log_path, const std::string& what) {
  for (const bool csv_mode : {false, true}) {
    const ScanOutput plain = scan(log_path, csv_mode, ReadAhead::kNone);
    const ScanOutput ahead = scan(log_path, csv_mode, ReadAhead::kReaderThread);
    EXPECT_EQ(ahead.end, plain.end) << what;
    EXPECT_EQ(ahead.console, plain.console) << what << (csv_mode ? " (CSV mode)" : "");
    EXPECT_EQ(ahead.csv, plain.csv) << what;
    EXPECT_FALSE(plain.console.empty()) << what;
  }
}

std::string temp_path(const std::string& name) { return ::testing::TempDir() + name; }

TEST(ReadAhead, SameResultsOnRandomLogs) {
  struct RandomLog {
    const char* seed;
    const char* size;
    const char* damage_percent;
  };
  // Damaged logs exercise every failure path of the verification, and the
  // 3 MB logs span many blocks of the ring.
  const RandomLog logs[] = {{"21", "3M", "0"}, {"22", "3M", "10"}, {"23", "1M", "60"}};
  for (const RandomLog& l : logs) {
    const std::string path = temp_path(std::string("read-ahead-") + l.seed + ".log");
    const e2e::ProcessResult writer = e2e::run_process(
        {KDK_LOGWRITER_BIN, "--random", "--seed", l.seed, "--size", l.size, "--versions", "0,1,2",
         "--damage-percent", l.damage_percent, "-o", path},
        {"PATH=/usr/bin:/bin"}, "");
    ASSERT_EQ(writer.status, 0) << writer.err;
    expect_same_scans(path, std::string("seed ") + l.seed + ", damage " + l.damage_percent + "%");
    std::remove(path.c_str());
  }
}

TEST(ReadAhead, SameResultsOnEveryEndToEndLog) {
  // Marker lines with text before "#", long lines in pieces, CR LF, NUL
  // bytes, empty lines, early ends: whatever the cases describe.
  std::vector<std::string> cases;
  if (DIR* dir = ::opendir(KDK_E2E_CASES_DIR)) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      const std::string description = std::string(KDK_E2E_CASES_DIR) + "/" + name + "/log.txt";
      if (name[0] != '.' && e2e::file_exists(description)) cases.push_back(name);
    }
    ::closedir(dir);
  }
  ASSERT_FALSE(cases.empty());
  const std::string path = temp_path("read-ahead-case.log");
  for (const std::string& name : cases) {
    const e2e::ProcessResult writer = e2e::run_process(
        {KDK_LOGWRITER_BIN, "-o", path, std::string(KDK_E2E_CASES_DIR) + "/" + name + "/log.txt"},
        {"PATH=/usr/bin:/bin"}, "");
    ASSERT_EQ(writer.status, 0) << name << ": " << writer.err;
    expect_same_scans(path, name);
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace kdk
