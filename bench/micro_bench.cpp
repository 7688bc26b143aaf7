// Per-component costs of the per-line work: the line checksum, the body
// parse, the split of a record line, the number conversions, the line
// reader and the export's rows, on lines of the kind the licence server
// writes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/selection.h"
#include "base/checksum.h"
#include "integrity/verification.h"
#include "log/line_reader.h"
#include "log/log_format.h"
#include "base/numbers.h"
#include "log/record_parser.h"
#include "log/tokens.h"
#include "report/csv_writer.h"

namespace {

// Check texts (record body, one space, sequence-number token) of typical lines.
const std::vector<std::string>& check_texts() {
  static const std::vector<std::string> texts = {
      "Wed Jan 16 21:57:49 2019  profiler_std v5.8 12 157 3167 niaj3 "
      "ws-design-a-1413.build.emea.corp.korvane.example 9.7.1.0003 2 /dev/pts/19 - - - "
      "design-a - 1 48 2 1 lic-60849538312 NDk1Mw==",
      "Wed Jan 16 21:58:53 2019  lvschk_dev v4.3 14 5647 0 erin2 "
      "ws-design-b-1196.build.emea.corp.korvane.example 9.5.0.0001 4 /dev/pts/28 - - - "
      "design-b - 1 lic-43823336692 NDk1Ng==",
      "Tue Jan  1 02:48:47 2019  1546310927 femcalc v3.3 5 32 0 grace5 "
      "ws-ops-batch-1714.build.emea.corp.korvane.example 9.4.2.0010 2 /dev/pts/22 38 1 2476 "
      "ops-batch - MA==",
  };
  return texts;
}

std::size_t total_size(const std::vector<std::string>& texts) {
  std::size_t n = 0;
  for (const auto& t : texts) n += t.size();
  return n;
}

void BM_LineChecksum(benchmark::State& state) {
  const auto& texts = check_texts();
  for (auto _ : state) {
    for (const auto& t : texts) benchmark::DoNotOptimize(kdk::line_checksum(t, 1));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_size(texts)));
}
BENCHMARK(BM_LineChecksum);

void BM_LineChecksumLong(benchmark::State& state) {
  const std::string text(511, 'x');
  for (auto _ : state) benchmark::DoNotOptimize(kdk::line_checksum(text, 1));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LineChecksumLong);

// Record bodies as the verification leaves them: trailer and sequence number cut off.
struct Body {
  std::string text;
  int log_version;
};
const std::vector<Body>& bodies() {
  static const std::vector<Body> list = [] {
    std::vector<Body> out;
    const int versions[] = {2, 2, 0};
    for (std::size_t i = 0; i < check_texts().size(); ++i) {
      const std::string& t = check_texts()[i];
      out.push_back({t.substr(0, t.rfind(' ')), versions[i]});
    }
    return out;
  }();
  return list;
}

void BM_ParseRecordBody(benchmark::State& state) {
  kdk::UsageRecord record;
  kdk::LeadingGroup group;
  group.first_layout_number = 2;
  group.second_layout_number = 2;
  std::vector<std::string> work;
  for (const auto& b : bodies()) work.push_back(b.text);
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < work.size(); ++i) {
      benchmark::DoNotOptimize(
          kdk::parse_record_body(work[i], record, group, 2, bodies()[i].log_version));
      bytes += work[i].size();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ParseRecordBody);

// Export rows of the bodies, parsed with the marks an export makes (which
// note a body the row may copy) and written as the scan writes them, into
// large blocks handed to /dev/null. All of one day, as most neighbouring
// records of a log are: the date column is then formatted once.
void BM_CsvRow(benchmark::State& state) {
  std::FILE* sink = std::fopen("/dev/null", "w");
  if (sink == nullptr) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  kdk::LeadingGroup group;
  group.first_layout_number = 2;
  group.second_layout_number = 2;
  const kdk::SelectionList all;
  const kdk::RunOptions options;
  std::vector<std::string> texts;
  for (const auto& b : bodies()) {
    texts.push_back(bodies()[0].text.substr(0, kdk::kStampChars) + b.text.substr(kdk::kStampChars));
  }
  std::vector<kdk::UsageRecord> records(texts.size());  // the keys live in the records
  std::vector<kdk::RecordTokens> tokens(texts.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    kdk::TokenMarks marks;
    const std::string& body = texts[i];
    const bool marked = kdk::mark_record_body(body, marks, true);
    if (kdk::parse_record_body(body, records[i], group, 2, bodies()[i].log_version,
                               marked ? &marks : nullptr) != 0 ||
        kdk::select_record(records[i], all, options, tokens[i]) != kdk::Selection::kSelected) {
      state.SkipWithError("a benchmark body does not parse");
      std::fclose(sink);
      return;
    }
  }
  {
    kdk::CsvWriter writer(sink);
    for (auto _ : state) {
      for (std::size_t i = 0; i < records.size(); ++i) {
        benchmark::DoNotOptimize(
            writer.write_csv_row(records[i], bodies()[i].log_version, &tokens[i]));
      }
    }
  }
  std::fclose(sink);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * records.size()));
}
BENCHMARK(BM_CsvRow);

void BM_NumberConversions(benchmark::State& state) {
  const std::string_view tokens[] = {"12", "157", "3167", "1546310927", "-", "-1", "48", "0"};
  for (auto _ : state) {
    for (const auto t : tokens) {
      benchmark::DoNotOptimize(kdk::to_int32(t));
      benchmark::DoNotOptimize(kdk::to_uint32(t));
      benchmark::DoNotOptimize(kdk::to_int64(t));
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * std::size(tokens) * 3));
}
BENCHMARK(BM_NumberConversions);

// Whole record lines: leading group, check text and the trailer's numbers.
void BM_SplitRecordLine(benchmark::State& state) {
  std::vector<std::string> lines;
  for (const auto& t : check_texts()) lines.push_back("2 2 MTIzNDU= " + t + " 338981 NzU3NTAw");
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& line : lines) {
      benchmark::DoNotOptimize(kdk::split_record_line(line));
      bytes += line.size();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_SplitRecordLine);

// 16 MB of typical lines read back through the line reader from a temporary file.
void BM_LineReader(benchmark::State& state) {
  std::string log;
  while (log.size() < (16u << 20)) {
    for (const auto& t : check_texts()) {
      log += "2 2 MTIzNDU= ";
      log += t;
      log += " 338981 NzU3NTAw\n";
    }
  }
  std::FILE* file = std::tmpfile();
  if (file == nullptr || std::fwrite(log.data(), 1, log.size(), file) != log.size()) {
    state.SkipWithError("cannot write the temporary log");
    return;
  }
  for (auto _ : state) {
    std::rewind(file);
    kdk::LineReader reader(file);
    kdk::LinePiece piece;
    std::size_t lines = 0;
    while (reader.next(piece) == kdk::LineReader::Status::kPiece) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  std::fclose(file);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}
BENCHMARK(BM_LineReader)->Unit(benchmark::kMillisecond);

}  // namespace
