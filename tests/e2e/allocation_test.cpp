// The per-line path allocates nothing: a scan of a log twice as long, with
// damaged lines, findings, selection and CSV rows, makes exactly as many heap
// allocations as a scan of the shorter log.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "app/usage/console.h"
#include "app/usage/run_state.h"
#include "app/usage/usage_scan.h"
#include "process.h"
#include "report/csv_writer.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace kdk {
namespace {

std::string make_log(const e2e::OwnTemporaryFolder& folder, const std::string& name,
                     const char* size) {
  const std::string path = folder.file(name);
  const e2e::ProcessResult writer =
      e2e::run_process({KDK_LOGWRITER_BIN, "--random", "--seed", "7", "--size", size,
                        "--versions", "0,1,2", "--damage-percent", "10", "-o", path},
                       {"PATH=/usr/bin:/bin"}, "");
  EXPECT_EQ(writer.status, 0) << writer.err;
  return path;
}

// Heap allocations made by one scan of `log_path` (CSV mode when `csv`).
long allocations_of_scan(const std::string& log_path, bool csv) {
  auto state = std::make_unique<RunState>();
  state->options.log_path = log_path;
  state->selection.build("cadcore_batch:vision_net,2.9:solverx", *std::make_unique<StringOutput>());
  state->options.date_window_mode = 1;
  state->options.start_year = 2019;
  StringOutput out;
  StringOutput err;
  const Console console{out, err, nullptr};
  std::FILE* log = std::fopen(log_path.c_str(), "rb");
  std::FILE* csv_file = csv ? std::tmpfile() : nullptr;
  std::unique_ptr<CsvWriter> writer = csv ? std::make_unique<CsvWriter>(csv_file) : nullptr;
  out.write(std::string(1 << 20, ' '));  // room for the report, so the sink does not grow per line

  const long before = g_allocations.load();
  scan_log_stream(*state, console, log, writer.get());
  const long made = g_allocations.load() - before;

  writer.reset();  // hands its last rows to the file before the file goes
  std::fclose(log);
  if (csv_file != nullptr) std::fclose(csv_file);
  EXPECT_GT(state->statistics.count(), 0u);
  EXPECT_GT(state->findings.finding_count(), 0);
  return made;
}

TEST(PerLineAllocation, DoesNotGrowWithTheLog) {
  const e2e::OwnTemporaryFolder folder;
  const std::string small = make_log(folder, "alloc-small.log", "2M");
  const std::string large = make_log(folder, "alloc-large.log", "4M");
  for (const bool csv : {false, true}) {
    EXPECT_EQ(allocations_of_scan(small, csv), allocations_of_scan(large, csv))
        << (csv ? "CSV mode" : "summary mode");
  }
  std::remove(small.c_str());
  std::remove(large.c_str());
}

}  // namespace
}  // namespace kdk
