// The scan with a reader thread (pieces and line checksums prepared ahead)
// against the plain scan on the caller's thread: the same summary, session
// report, findings and CSV bytes, on random clean and damaged logs and on the
// log of every end-to-end case.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/usage/console.h"
#include "app/usage/run_state.h"
#include "base/checksum.h"
#include "log/log_format.h"
#include "log/read_ahead.h"
#include "app/usage/usage_scan.h"
#include "log/tokens.h"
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


// Raw bytes that put every piece rule at block boundaries: lines longer than
// one read, CR LF and lone CRs, NUL bytes, "#" anywhere, runs of empty lines
// long enough to fill a block's piece table.
std::string stress_bytes(std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<int> printable(0x20, 0x7E);
  std::string bytes;
  while (bytes.size() < (3u << 20)) {
    const int kind = percent(rng);
    if (kind < 2) {
      bytes.append(std::uniform_int_distribution<std::size_t>(1, 6000)(rng), '\n');
      continue;
    }
    const std::size_t length = kind < 10 ? std::uniform_int_distribution<std::size_t>(400, 1300)(rng)
                                          : std::uniform_int_distribution<std::size_t>(0, 300)(rng);
    for (std::size_t i = 0; i < length; ++i) {
      const int k = percent(rng);
      bytes += k == 0 ? '\0' : k == 1 ? '#' : k == 2 ? '\r' : static_cast<char>(printable(rng));
    }
    bytes += percent(rng) < 20 ? "\r\n" : "\n";
  }
  return bytes;
}

std::vector<std::string_view> tokens_of(std::string_view text, const TokenMarks* marks) {
  std::vector<std::string_view> tokens;
  MaskedTokenizer split = marks != nullptr ? MaskedTokenizer(text, *marks) : MaskedTokenizer(text);
  for (std::string_view token; split.next(token);) tokens.push_back(token);
  return tokens;
}

TEST(ReadAhead, SamePiecesAsTheLineReaderOnRawBytes) {
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    // The last round has the reader's marks note plain bodies, as for an
    // export, and lets the reader get ahead first so that it marks bodies.
    const bool noting_plain = seed == 3;
    const std::string bytes = stress_bytes(seed);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    LineReader reader(file);
    std::FILE* again = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), again);
    std::rewind(again);
    {
      PieceSource source(again, noting_plain ? ReadAhead::kReaderThreadNotingPlain
                                             : ReadAhead::kReaderThread);
      if (noting_plain) std::this_thread::sleep_for(std::chrono::milliseconds(200));
      PreparedPiece prepared;
      LinePiece expected;
      std::size_t count = 0;
      std::size_t marked = 0;
      for (;; ++count) {
        const LineReader::Status want = reader.next(expected);
        ASSERT_EQ(source.next(prepared), want) << "seed " << seed << ", piece " << count;
        if (want != LineReader::Status::kPiece) break;
        const std::string_view text = expected.text;
        ASSERT_EQ(prepared.piece.text, text) << "seed " << seed << ", piece " << count;
        ASSERT_EQ(prepared.piece.has_line_end, expected.has_line_end) << "piece " << count;
        const bool worked_ahead = expected.length() >= kMinLineChars && text.find('#') == text.npos;
        ASSERT_EQ(prepared.ahead != nullptr, worked_ahead) << "piece " << count;
        if (!worked_ahead) continue;
        const RecordLineParts parts = split_record_line(text);
        ASSERT_EQ(prepared.ahead->checksum,
                  line_checksum(parts.check_text.of(text), kChecksumVariant)) << "piece " << count;
        ASSERT_EQ(prepared.ahead->parts.check_text.of(text), parts.check_text.of(text));
        ASSERT_EQ(prepared.ahead->parts.sequence_number, parts.sequence_number);
        // Marks come while the reader is ahead; whenever they come they are
        // those of the body, and a body noted plain has nothing to quote or
        // convert.
        const TokenMarks* marks = prepared.ahead->body_marks;
        if (marks == nullptr) continue;
        ++marked;
        const std::string_view body = parts.body.of(text);
        ASSERT_GE(body.size(), kStampChars);
        const std::string_view after_stamp = body.substr(kStampChars);
        ASSERT_EQ(tokens_of(after_stamp, marks), tokens_of(after_stamp, nullptr)) << "piece " << count;
        const bool plain_text = std::none_of(after_stamp.begin(), after_stamp.end(), [](char c) {
          return c == ',' || c == '"' || c == '\r' || c == '\n' || static_cast<unsigned char>(c) >= 0x80;
        });
        const bool plain_noted = noting_plain && mark_path_available(MarkPath::kAvx512);
        ASSERT_EQ(marks->plain, plain_noted && plain_text) << "piece " << count;
      }
      EXPECT_GT(count, 10000u);
      if (noting_plain) {
        EXPECT_GT(marked, 0u);
      }
    }
    std::fclose(file);
    std::fclose(again);
  }
}

TEST(ReadAhead, SameResultsOnRandomLogs) {
  struct RandomLog {
    const char* seed;
    const char* size;
    const char* damage_percent;
  };
  // Damaged logs exercise every failure path of the verification, and the
  // 3 MB logs span many blocks of the ring.
  const RandomLog logs[] = {{"21", "3M", "0"}, {"22", "3M", "10"}, {"23", "1M", "60"}};
  const e2e::OwnTemporaryFolder folder;
  for (const RandomLog& l : logs) {
    const std::string path = folder.file(std::string("read-ahead-") + l.seed + ".log");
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
  const e2e::OwnTemporaryFolder folder;
  const std::string path = folder.file("read-ahead-case.log");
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
