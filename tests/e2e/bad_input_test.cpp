// Bad input, end to end: every row makes its input in a fresh folder, runs
// the real kdk-usage with an empty standard input, and checks the exit
// status, the message and that the usage log is byte-identical afterwards.
// Inputs that are not logs, damaged logs, files that cannot be opened or
// written, and values far beyond every limit must all end with the stated
// output: never a crash, a hang or memory that grows with the input.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "process.h"

namespace kdk::e2e {
namespace {

// ---- Expected texts ------------------------------------------------------

const std::string kPause = "\n Press Enter to continue . . . \n";
const std::string kRule = "            =============================================\n";
const std::string kProductLine = "                         Korvane Development Kit 9.6.0.0028 \n";
const std::string kNotice = "  Copyright (c) Korvane. All rights reserved.\n\n";
const std::string kTitle = "                      Application Usage Summary \n";
const std::string kHyphens(88, '-');

// The summary banner followed at once by the summary header.
std::string summary_start() {
  return "\n" + kRule + kProductLine + "\t\t " + kNotice + kRule + "\n" + kTitle +
         "                      ------------------------- \n\n" + kHyphens + "\n" +
         " %age      %age    Total    %age     %age       Min.App.   Avg.App.  Max.App.   Total\n"
         " Denied   Issued   Tokens   Queued   QRequest   duration  duration  duration   capacity\n"
         "                   Issued   Granted              (mins)    (mins)    (mins)   issued\n" +
         kHyphens + "\n";
}

// The summary rows of an empty statistics table.
std::string empty_summary_rows() {
  return "\n" + kHyphens + "\n\n *** Matching records not found. *** \n\n";
}

std::string usage_text(const std::string& program) {
  return "\n" + kRule + kProductLine + "\t\t" + kNotice + kTitle + kRule + "\n" +
         " Usage: " + program +
         " -l Usage-log-file \n [-c CSV-Format-New-log-file]\n"
         " [-f Feature-Name1,Version:Feature-Name2,Version ...]\n"
         " [-y Start-Year(YYYY) [-m Start-Month(MM) [-a Start-Day(DD)]]] \n"
         " [-Y End-Year(YYYY)   [-M End-Month(MM)]  [-A End-Day(DD)]]]\n";
}

const std::string kTableFullWarning =
    "*********************************************\n"
    "Cannot proceed further.. Log File too long..\n"
    "WARNING : Generating incomplete report...\n"
    "*********************************************\n";

// ---- Making inputs -------------------------------------------------------

// One prepared run: its arguments and environment, and the files that must
// be byte-identical after it.
struct Invocation {
  std::vector<std::string> args;  // after the program name
  std::vector<std::string> env;   // LC_ALL=C is always set
  std::string log;                // the -l path (or MOLDRSTA's), for messages
  std::string csv;                // the -c path, for messages
  std::vector<std::string> unchanged;
};

// A fresh folder per row, and the tools to fill it.
class Sandbox {
 public:
  Sandbox() {
    char tmp_template[] = "/tmp/kdk-bad-input-XXXXXX";
    if (::mkdtemp(tmp_template) != nullptr) dir_ = tmp_template;
  }
  ~Sandbox() { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // A signed log written by the log writer from a description.
  std::string signed_log(const std::string& description, const std::string& name = "usage.log") {
    const std::string log = path(name);
    const ProcessResult made = run_process({KDK_LOGWRITER_BIN, "-o", log, "-"}, {}, description);
    EXPECT_EQ(made.status, 0) << made.err;
    return log;
  }
  std::string file(const std::string& name, const std::string& bytes) {
    write_file(path(name), bytes);
    return path(name);
  }

 private:
  std::string dir_;
};

const std::string kSmallLog =
    "startup session=1 version=0\n"
    "record feature=solverx version=2.1 user=alice\n"
    "record feature=solverx version=2.1 user=bob status=1\n"
    "record feature=meshpro version=7.0 user=carol\n"
    "shutdown\n";

Invocation summary_of(const std::string& log) { return {{"-l", log}, {}, log, "", {log}}; }
Invocation csv_of(const std::string& log, const std::string& csv) {
  return {{"-l", log, "-c", csv}, {}, log, csv, {log}};
}

std::string random_bytes(std::size_t size) {
  std::mt19937 generator(20190214);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// A path of exactly `length` characters inside `dir` that names no file.
std::string long_path(const std::string& dir, std::size_t length) {
  std::string path = dir + "/";
  while (path.size() < length) path += (path.size() % 200 == 0) ? '/' : 'p';
  return path.substr(0, length);
}

// The record line at `line_index` (0-based) without the token `from_end`
// places before its end (0: chain field, 1: line checksum, 2: sequence number).
std::string without_trailer_token(const std::string& log, int line_index, int from_end) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t lf = log.find('\n'); lf != std::string::npos; lf = log.find('\n', start)) {
    lines.push_back(log.substr(start, lf - start));
    start = lf + 1;
  }
  std::string& line = lines.at(static_cast<std::size_t>(line_index));
  std::size_t end = line.size();
  for (int i = 0; i < from_end; ++i) end = line.rfind(' ', end - 1);
  const std::size_t begin = line.rfind(' ', end - 1);
  line.erase(begin, end - begin);
  std::string joined;
  for (const std::string& l : lines) joined += l + "\n";
  return joined;
}

Invocation trailer_token_missing(Sandbox& box, int from_end) {
  const std::string log = box.signed_log(kSmallLog);
  write_file(log, without_trailer_token(read_file(log), 2, from_end));
  return summary_of(log);
}

// ---- The table -----------------------------------------------------------

// kEquals: standard output is the texts joined; kContainsInOrder: it holds
// each text, one after the other.
enum class Match { kEquals, kContainsInOrder };
using Texts = std::vector<std::string>;

struct BadInput {
  const char* name;
  std::function<Invocation(Sandbox&)> make;
  int status;
  Match match;
  // {log}, {csv} and {bin} stand for the run's paths and the program.
  std::function<Texts()> expected_out;
  // When not 0: the run may use at most this much more memory than the same
  // run over an empty log.
  long max_extra_memory_kb = 0;
};

const BadInput kBadInputs[] = {
    {"missing_file", [](Sandbox& box) { return summary_of(box.path("absent.log")); }, 1,
     Match::kEquals,
     []() -> Texts { return {summary_start() + "Unable to open {log}\n" + kPause}; }},
    {"directory",
     [](Sandbox& box) {
       ::mkdir(box.path("logs").c_str(), 0755);
       return summary_of(box.path("logs"));
     },
     1, Match::kEquals,
     []() -> Texts { return {summary_start() + "Unable to open {log}\n" + kPause}; }},
    {"empty_file", [](Sandbox& box) { return summary_of(box.file("usage.log", "")); }, 0,
     Match::kEquals, []() -> Texts { return {summary_start() + empty_summary_rows()}; }},
    // Read in pieces like any log; a piece with fewer than three tokens ends
    // the scan before any record was counted.
    {"random_bytes_1mb",
     [](Sandbox& box) { return summary_of(box.file("usage.log", random_bytes(1 << 20))); }, 2,
     Match::kContainsInOrder,
     []() -> Texts { return {"Error in Line number 1 of file {log}. Exiting\n"}; }},
    // A NUL byte ends the text of its piece: every piece is empty.
    {"nul_bytes",
     [](Sandbox& box) { return summary_of(box.file("usage.log", std::string(1 << 16, '\0'))); }, 0,
     Match::kEquals, []() -> Texts { return {summary_start() + empty_summary_rows()}; }},
    // 50 MB in pieces of 511 characters, each with three tokens that verify
    // in no layout: the whole file is read through one fixed buffer. Only the
    // first piece, the first record line of a session, is tried in every
    // layout; the three layouts that report failures find it tampered.
    {"50mb_without_line_feed",
     [](Sandbox& box) {
       std::string block;
       while (block.size() < (1 << 20)) block += "ab cd ef ";
       block.resize(1 << 20);
       const std::string log = box.path("usage.log");
       std::FILE* file = std::fopen(log.c_str(), "wb");
       for (int mb = 0; mb < 50; ++mb) std::fwrite(block.data(), 1, block.size(), file);
       std::fclose(file);
       return summary_of(log);
     },
     0, Match::kEquals,
     [] {
       const std::string tampered =
           "On line number : 1  ERROR:    Line is tampered for session number 0 \n \n";
       return Texts{summary_start(), empty_summary_rows(), tampered, tampered, tampered};
     },
     4096},
    // CR is no line end: the whole log is one line, a startup line (it holds
    // "Startup") that also holds "Shutdown"; its session number is read
    // before the last token, the shutdown line's 1.
    {"cr_only_line_ends",
     [](Sandbox& box) {
       const std::string log = box.signed_log(kSmallLog);
       std::string bytes = read_file(log);
       for (char& c : bytes) c = c == '\n' ? '\r' : c;
       write_file(log, bytes);
       return summary_of(log);
     },
     0, Match::kEquals,
     []() -> Texts {
       return {summary_start() + empty_summary_rows() + "**** LOG REPORT FOR Sessions: 1 \n"};
     }},
    // The last record line (position 3) stops in its body and the shutdown
    // line is gone.
    {"truncated_in_a_line",
     [](Sandbox& box) {
       const std::string log = box.signed_log(kSmallLog);
       const std::string bytes = read_file(log);
       const std::size_t last_record = bytes.rfind('\n', bytes.rfind("carol"));
       write_file(log, bytes.substr(0, last_record + 50));
       return summary_of(log);
     },
     0, Match::kContainsInOrder,
     [] {
       return Texts{
           "On line number : 3  ERROR:    Either line is missing or tampered for session "
           "number 1 \n \n",
           "  Shut down message is missing for session ID 1  . \n"};
     }},
    // Trailer tokens, one missing at a time, on the second record line: the
    // line checksum covers the sequence number, the chain field covers the
    // line checksum.
    {"sequence_number_missing", [](Sandbox& box) { return trailer_token_missing(box, 2); }, 0,
     Match::kContainsInOrder,
     []() -> Texts {
       return {"On line number : 2  ERROR:    Line is tampered for session number 1 \n \n"};
     }},
    {"line_checksum_missing", [](Sandbox& box) { return trailer_token_missing(box, 1); }, 0,
     Match::kContainsInOrder,
     [] {
       return Texts{
           "On line number : 2  ERROR:    Either line is missing or tampered for "
           "session number 1 \n \n"};
     }},
    {"chain_field_missing", [](Sandbox& box) { return trailer_token_missing(box, 0); }, 0,
     Match::kContainsInOrder,
     [] {
       return Texts{
           "On line number : 2  ERROR:    Either line is missing or tampered for "
           "session number 1 \n \n"};
     }},
    {"csv_onto_dev_full",
     [](Sandbox& box) { return csv_of(box.signed_log(kSmallLog), "/dev/full"); }, 1, Match::kEquals,
     []() -> Texts { return {"Unable to write /dev/full\n" + kPause}; }},
    {"csv_onto_the_log",
     [](Sandbox& box) {
       const std::string log = box.signed_log(kSmallLog);
       return csv_of(log, log);
     },
     1, Match::kEquals, []() -> Texts { return {"Unable to open {csv}\n" + kPause}; }},
    {"csv_onto_a_symbolic_link_to_the_log",
     [](Sandbox& box) {
       const std::string log = box.signed_log(kSmallLog);
       EXPECT_EQ(::symlink(log.c_str(), box.path("link.csv").c_str()), 0);
       return csv_of(log, box.path("link.csv"));
     },
     1, Match::kEquals, []() -> Texts { return {"Unable to open {csv}\n" + kPause}; }},
    {"csv_onto_a_hard_link_to_the_log",
     [](Sandbox& box) {
       const std::string log = box.signed_log(kSmallLog);
       EXPECT_EQ(::link(log.c_str(), box.path("hard.csv").c_str()), 0);
       return csv_of(log, box.path("hard.csv"));
     },
     1, Match::kEquals, []() -> Texts { return {"Unable to open {csv}\n" + kPause}; }},
    // Paths are never cut: the message shows all 5,000 characters.
    {"log_path_of_5000_characters",
     [](Sandbox& box) { return summary_of(long_path(box.dir(), 5000)); }, 1, Match::kEquals,
     []() -> Texts { return {summary_start() + "Unable to open {log}\n" + kPause}; }},
    {"csv_path_of_5000_characters",
     [](Sandbox& box) { return csv_of(box.signed_log(kSmallLog), long_path(box.dir(), 5000)); }, 1,
     Match::kEquals, []() -> Texts { return {"Unable to open {csv}\n" + kPause}; }},
    {"moldrsta_of_256_characters",
     [](Sandbox& box) {
       const std::string log = box.signed_log(kSmallLog);
       return Invocation{{}, {"MOLDRSTA=" + long_path(box.dir(), 256)}, log, "", {log}};
     },
     1, Match::kEquals, []() -> Texts { return {usage_text("{bin}") + kPause}; }},
    {"moldrsta_of_255_characters_is_used_whole",
     [](Sandbox& box) {
       const std::string path = long_path(box.dir(), 255);
       return Invocation{{}, {"MOLDRSTA=" + path}, path, "", {}};
     },
     1, Match::kEquals,
     []() -> Texts { return {summary_start() + "Unable to open {log}\n" + kPause}; }},
    // The one item that matches is the last of 10,000.
    {"feature_list_of_10000_items",
     [](Sandbox& box) {
       const std::string log = box.signed_log(kSmallLog);
       std::string list;
       // Short items: one argument may hold at most 128 KiB.
       for (int i = 1; i < 10000; ++i) {
         list += 'f';
         list += std::to_string(i);
         list += ",1:";
       }
       list += "solverx,2.1";
       return Invocation{{"-l", log, "-f", list}, {}, log, "", {log}};
     },
     0, Match::kContainsInOrder,
     [] {
       // alice's issue creates the entry, bob's denial is counted in it.
       return Texts{
           kHyphens +
           "\n [For Feature Name: solverx, Version: 2.1]\n\n"
           " 50.00     50.00      1      0.00      0.00      0.00      0.00        0.00    - "
           "\n\n" +
           ("\n" + kHyphens + "\n\n")};
     }},
    // 1,101 sessions, each left open by the next startup line: the first
    // 1,000 findings are kept, the rest dropped.
    {"more_than_1000_findings",
     [](Sandbox& box) {
       std::string description;
       for (int session = 1; session <= 1101; ++session) {
         description += "startup session=" + std::to_string(session) + " version=0\n";
       }
       return summary_of(box.signed_log(description));
     },
     0, Match::kEquals,
     [] {
       std::string findings;
       for (int session = 1; session <= 1000; ++session) {
         findings +=
             "  Shut down message is missing for session ID " + std::to_string(session) + "  . \n";
       }
       return Texts{summary_start(), empty_summary_rows(), findings};
     }},
    {"more_than_1000_feature_keys",
     [](Sandbox& box) {
       std::string description = "startup session=1 version=0\n";
       for (int key = 1; key <= 1001; ++key) {
         description += "record feature=f" + std::to_string(key) + "\n";
       }
       description += "shutdown\n";
       return summary_of(box.signed_log(description));
     },
     2, Match::kContainsInOrder, []() -> Texts { return {kTableFullWarning}; }},
};

void PrintTo(const BadInput& row, std::ostream* out) { *out << row.name; }

ProcessResult run_tool(const Invocation& run) {
  std::vector<std::string> argv{KDK_USAGE_BIN};
  argv.insert(argv.end(), run.args.begin(), run.args.end());
  std::vector<std::string> env{"LC_ALL=C"};
  env.insert(env.end(), run.env.begin(), run.env.end());
  return run_process(argv, env, "");
}

class BadInputTest : public testing::TestWithParam<BadInput> {};

TEST_P(BadInputTest, EndsWithItsMessageAndLeavesTheLogUnchanged) {
  const BadInput& row = GetParam();
  Sandbox box;
  ASSERT_FALSE(box.dir().empty());
  const Invocation run = row.make(box);
  std::vector<std::string> before;
  for (const std::string& path : run.unchanged) before.push_back(read_file(path));

  const ProcessResult result = run_tool(run);

  EXPECT_EQ(result.status, row.status);
  EXPECT_EQ(result.err, "");
  Texts expected = row.expected_out();
  for (std::string& text : expected) {
    text = replace_all(text, "{log}", run.log);
    text = replace_all(text, "{csv}", run.csv);
    text = replace_all(text, "{bin}", KDK_USAGE_BIN);
  }
  if (row.match == Match::kEquals) {
    std::string joined;
    for (const std::string& text : expected) joined += text;
    EXPECT_EQ(result.out, joined);
  } else {
    std::size_t at = 0;
    for (const std::string& text : expected) {
      at = result.out.find(text, at);
      ASSERT_NE(at, std::string::npos) << "expected, in this order:\n"
                                       << text << "\nin:\n"
                                       << result.out.substr(0, 20000);
      at += text.size();
    }
  }
  for (std::size_t i = 0; i < run.unchanged.size(); ++i) {
    EXPECT_TRUE(read_file(run.unchanged[i]) == before[i]) << run.unchanged[i] << " was changed";
  }
  if (row.max_extra_memory_kb != 0) {
    Invocation empty_run = run;
    empty_run.args = {"-l", box.file("empty.log", "")};
    const long baseline_kb = run_tool(empty_run).peak_rss_kb;
    EXPECT_LE(result.peak_rss_kb, baseline_kb + row.max_extra_memory_kb)
        << "peak resident memory " << result.peak_rss_kb << " KiB against " << baseline_kb
        << " KiB for an empty log";
  }
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, BadInputTest, testing::ValuesIn(kBadInputs),
                         [](const testing::TestParamInfo<BadInput>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kdk::e2e
