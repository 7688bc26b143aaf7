// kdk-report end to end, through the real binaries:
//
//   - the cases under report_cases/, one folder each:
//       log.txt, log1.txt, log2.txt   descriptions for the log writer; the
//                 logs are written at test time as {tmp}/usage.log,
//                 {tmp}/usage1.log, {tmp}/usage2.log
//       setup     optional shell lines run in {tmp} first ($LOGWRITER is the
//                 log writer, $LOG the path of usage.log)
//       args      kdk-report's arguments, one per line ({log}, {log1},
//                 {log2}, {tmp} are replaced)
//       expected.json   a part of the JSON report, worked out by hand (see
//                 expect_part_of), with each feature's days and hours as
//                 one object per day and per hour ("daily", "hourly_peak":
//                 the report's stretches go through report_rows.h first);
//                 comments allowed
//       stdout, stderr, status   exact output ({tmp} stands for the
//                 folder); missing stdout is not compared, missing stderr
//                 means empty, missing status means 0
//       same_as   arguments of a second run whose output must be the same
//       tables/NAME.csv   a CSV table the run writes with `--csv
//                 {tmp}/tables`, exact, each line ended by CR LF there (LF
//                 in the case's file); tables not named are not compared
//     Every report a case makes must have the documented shape, and every
//     file in {tmp} must be byte-identical after the run.
//   - bad input: a table of runs that must end with status 1, their one-line
//     message and nothing on standard output, leaving every file alone;
//   - kdk-usage's own end-to-end cases: each feature's `summary` must be the
//     row kdk-usage prints for the same log and selection.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"
#include "report_rows.h"
#include "report_tools.h"

namespace kdk::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kTimedOut = 124;  // timeout(1)'s status for a run that hung

// Writes a case's logs from their descriptions (log.txt as usage.log,
// logN.txt as usageN.log) and runs its setup lines in the folder.
void prepare_case(const std::string& case_dir, const ScratchFolder& tmp) {
  for (const char* suffix : {"", "1", "2"}) {
    const std::string description = case_dir + "/log" + suffix + ".txt";
    if (!file_exists(description)) continue;
    const std::string log = tmp.file(std::string("usage") + suffix + ".log");
    const ProcessResult written = run_process({KDK_LOGWRITER_BIN, "-o", log, description}, {}, "");
    ASSERT_EQ(written.status, 0) << description << ": " << written.err;
  }
  if (file_exists(case_dir + "/setup")) {
    const ProcessResult setup =
        run_process({"/bin/sh", "-ec", "cd \"$TMP\"\n" + read_file(case_dir + "/setup")},
                    {"PATH=/usr/bin:/bin", "TMP=" + tmp.path(), "LOG=" + tmp.file("usage.log"),
                     std::string("LOGWRITER=") + KDK_LOGWRITER_BIN},
                    "");
    ASSERT_EQ(setup.status, 0) << setup.err;
  }
}

// The bytes of every regular file under `folder`, to tell that none changed.
std::map<std::string, std::string> snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file(error)) files[it->path().string()] = read_file(it->path().string());
  }
  return files;
}

void expect_unchanged(const std::map<std::string, std::string>& before) {
  for (const auto& [path, bytes] : before) {
    EXPECT_TRUE(read_file(path) == bytes) << path << " was changed";
  }
}

// ---- The documented shape of the report ---------------------------------

// Every documented key with the kinds of value it may hold: "|" between
// kinds; an object names its keys, an array of one element the shape of each
// element; {"null_or": SHAPE} is null or of SHAPE; a key ending in "?" may
// be left out. Keys the report holds beyond these are not looked at.
constexpr const char* kReportShape = R"({
  "schema": "count", "tool": "text", "version": "text",
  "selection": {"features": "text|null", "from": "date|null", "to": "date|null"},
  "share": "count",
  "period": {"from": "date|null", "to": "date|null", "hours": "number|null",
             "from_source": "text|null", "to_source": "text|null", "note": "text|null",
             "months": {"null_or": [{"month": "month", "days": "count", "days_in_month": "count",
                                     "covered_hours": "number"}]}},
  "month_columns": ["text"],
  "coverage": {"hours": "number|null", "share": "number|null",
               "gaps": [{"from": "second", "to": "second", "hours": "number"}],
               "overlaps": [{"logs": ["text"], "from": "second", "to": "second",
                             "hours": "number", "runs_in_both": ["integer"]}]},
  "logs": [{
    "path": "text", "size": "count", "first_stamp": "second|null", "last_stamp": "second|null",
    "records": "count", "records_without_time": "count", "incomplete_last_line": "boolean",
    "left_out": {"failed_verification": "count", "encoded_layout": "count", "not_selected": "count"},
    "sessions": [{"number": "integer", "log_version": "integer",
                  "start": "second|null", "end": "second|null", "closed": "boolean"}],
    "covered_hours": "number",
    "runs_missing": [{"first": "integer", "last": "integer", "after_run": "integer",
                      "before_run": "integer", "after_log": "text|null"}],
    "findings": [{"line": "integer|null", "file_line": "count|null", "text": "text"}]}],
  "skipped": [{"path": "text", "reason": "text", "copy_of": "text|null"}],
  "features": [{
    "key": "text", "name": "text", "version": "text",
    "capacity": "integer|infinite|null", "utilisation": "number|null",
    "summary": {"denied_percent": "number", "issued_percent": "number", "tokens_issued": "count",
                "queued_percent": "number", "queue_granted_percent": "number",
                "duration_min_minutes": "number", "duration_avg_minutes": "number",
                "duration_max_minutes": "number", "capacity_issued": "count|infinite|null"},
    "peak_in_use": "count", "peak_at": "second|null", "licence_hours": "number",
    "denials": "count", "issued": "count", "queued": "count",
    "average_in_use": "number|null", "hours_in_use": "number|null",
    "licence_levels": {"null_or": [{"in_use": "count", "hours": "number"}]},
    "licences_for_use": {"null_or": {"p90": "count", "p95": "count", "p99": "count"}},
    "hours_at_capacity": "number|null", "denials_at_capacity": "count|null",
    "denials_below_capacity": "count|null",
    "verdict": {"null_or": {"kind": "text", "licences_needed": "count", "spare?": "count|null",
                            "short_by?": "count|null", "hours_above_capacity?": "number"}},
    "trend": {"null_or": {"licences_per_month": "number", "first_month_licences": "number",
                          "full_by?": "month|null"}},
    "days": [{"from": "date", "peak_in_use": ["integer"], "licence_hours": ["number"],
              "denials": ["integer"], "issued": ["integer"], "queued": ["integer"]}],
    "hours": [{"from": "hour", "peak_in_use": ["integer"]}],
    "months": {"null_or": [["month|number|null"]]},
    "users": [{"user": "text", "licence_hours": "number", "denials": "count", "issued": "count",
               "longest_hold_hours": "number", "holds_over_24_hours": "count"}]}],
  "pools": [{
    "name": "text", "version": "text", "keys": ["text"], "capacity": "integer|infinite|null"}],
  "answer": {"null_or": {"pools": "count", "short": "count", "above_capacity": "count",
                         "at_capacity": "count", "unused": "count", "no_capacity": "count",
                         "spare": "count", "spare_licences": "count"}}
})";

// Whether `value` is of `kind`: text, count (a whole number >= 0), integer,
// number, boolean, null, infinite (the text "infinite"), date
// ("YYYY-MM-DD"), month ("YYYY-MM"), second ("YYYY-MM-DDTHH:MM:SS") or hour ("YYYY-MM-DDTHH").
bool is_of_kind(const json& value, const std::string& kind) {
  static const std::map<std::string, std::regex> kPatterns = {
      {"date", std::regex(R"(\d{4}-\d{2}-\d{2})")},
      {"month", std::regex(R"(\d{4}-\d{2})")},
      {"second", std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2})")},
      {"hour", std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2})")}};
  if (kind == "text") return value.is_string();
  if (kind == "count") return value.is_number_unsigned();
  if (kind == "integer") return value.is_number_integer();
  if (kind == "number") return value.is_number();
  if (kind == "boolean") return value.is_boolean();
  if (kind == "null") return value.is_null();
  if (kind == "infinite") return value == "infinite";
  const auto pattern = kPatterns.find(kind);
  return pattern != kPatterns.end() && value.is_string() &&
         std::regex_match(value.get<std::string>(), pattern->second);
}

void expect_shape(const json& shape, const json& value, const std::string& where) {
  if (shape.is_object() && shape.contains("null_or")) {
    if (!value.is_null()) expect_shape(shape["null_or"], value, where);
  } else if (shape.is_object()) {
    if (!value.is_object()) {
      ADD_FAILURE() << where << " is not an object: " << value.dump().substr(0, 200);
      return;
    }
    for (const auto& [shape_key, inner] : shape.items()) {
      const bool optional = shape_key.back() == '?';
      const std::string key = optional ? shape_key.substr(0, shape_key.size() - 1) : shape_key;
      if (value.contains(key)) {
        expect_shape(inner, value[key], where + "." + key);
      } else if (!optional) {
        ADD_FAILURE() << where << "." << key << " is missing";
      }
    }
  } else if (shape.is_array()) {
    if (!value.is_array()) {
      ADD_FAILURE() << where << " is not an array: " << value.dump().substr(0, 200);
      return;
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
      expect_shape(shape[0], value[i], where + "[" + std::to_string(i) + "]");
    }
  } else {
    std::istringstream kinds(shape.get<std::string>());
    bool matches = false;
    for (std::string kind; std::getline(kinds, kind, '|');) {
      matches = matches || is_of_kind(value, kind);
    }
    EXPECT_TRUE(matches) << where << " is " << value.dump() << ", not " << shape.get<std::string>();
  }
}

// The report's shape: a pool has a feature's figures (see
// expect_pool_fields).
json report_shape() {
  json shape = json::parse(kReportShape);
  for (const auto& [key, inner] : shape["features"][0].items()) {
    if (!shape["pools"][0].contains(key) && key != "key" && key != "utilisation" &&
        key != "summary") {
      shape["pools"][0][key + "?"] = inner;
    }
  }
  return shape;
}

// A pool of one key names its key and capacity only (its figures are the
// key's); a pool of several keys has every figure.
void expect_pool_fields(const json& pools, const json& pool_shape) {
  for (std::size_t i = 0; i < pools.size(); ++i) {
    const std::string where = "report.pools[" + std::to_string(i) + "]";
    if (pools[i]["keys"].size() == 1) {
      EXPECT_EQ(pools[i].size(), 4u) << where << " of one key has figures: " << pools[i].dump();
      continue;
    }
    for (const auto& [shape_key, inner] : pool_shape.items()) {
      EXPECT_TRUE(pools[i].contains(shape_key.substr(0, shape_key.find('?'))))
          << where << "." << shape_key << " is missing";
    }
  }
}

void expect_report_shape(const json& report) {
  static const json kShape = report_shape();
  expect_shape(kShape, report, "report");
  if (report.contains("pools") && report["pools"].is_array()) {
    expect_pool_fields(report["pools"], kShape["pools"][0]);
  }
}

// The report on standard output, parsed, or a failure.
json parsed_report(const std::string& text) {
  const json report = json::parse(text, nullptr, false);
  EXPECT_FALSE(report.is_discarded()) << "not JSON:\n" << text.substr(0, 2000);
  return report;
}

// ---- A report against the part of it worked out by hand ----------------

bool same_number(double expected, double actual) {
  return std::fabs(expected - actual) <= 1e-9 * std::max(1.0, std::fabs(expected));
}

// `expected` names a part of `actual`: an object's members by key (members
// it does not name are not compared), an array element by element and of the
// same length, numbers to 1e-9 relative. In the outermost object a key that
// starts with "/" is a JSON pointer into the report, and "POINTER#count" the
// length of the array there.
void expect_part_of(const json& expected, const json& actual, const std::string& where,
                    bool outermost = false) {
  if (expected.is_object()) {
    if (!actual.is_object()) {
      ADD_FAILURE() << where << ": expected an object, got " << actual.dump();
      return;
    }
    for (const auto& [key, value] : expected.items()) {
      if (outermost && key.rfind('/', 0) == 0) {
        const std::size_t count_mark = key.find("#count");
        const json::json_pointer pointer(key.substr(0, count_mark));
        if (!actual.contains(pointer)) {
          ADD_FAILURE() << key << " is missing";
        } else if (count_mark != std::string::npos) {
          EXPECT_EQ(actual[pointer].size(), value.get<std::size_t>()) << key;
        } else {
          expect_part_of(value, actual[pointer], key);
        }
      } else if (!actual.contains(key)) {
        ADD_FAILURE() << where << "." << key << " is missing";
      } else {
        expect_part_of(value, actual[key], where + "." + key);
      }
    }
  } else if (expected.is_array()) {
    if (!actual.is_array() || actual.size() != expected.size()) {
      ADD_FAILURE() << where << ": expected " << expected.dump() << "\ngot " << actual.dump();
      return;
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
      expect_part_of(expected[i], actual[i], where + "[" + std::to_string(i) + "]");
    }
  } else if (expected.is_number() && actual.is_number()) {
    EXPECT_TRUE(same_number(expected.get<double>(), actual.get<double>()))
        << where << ": expected " << expected.dump() << ", got " << actual.dump();
  } else {
    EXPECT_EQ(actual, expected) << where;
  }
}

// ---- The cases under report_cases/ --------------------------------------

std::vector<std::string> case_names(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (fs::exists(it->path() / "args")) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string test_name_of(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  std::replace_if(
      name.begin(), name.end(),
      [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }, '_');
  return name;
}

// The Python converter documented beside the schema and its C++ twin turn
// the report into the same rows (where Python is installed).
void expect_converters_agree(const json& report) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) return;
  const ProcessResult converted =
      run_process({"/usr/bin/env", "python3", KDK_JSON_ROWS_PY, "-"}, {}, report.dump());
  ASSERT_EQ(converted.status, 0) << converted.err;
  EXPECT_EQ(json::parse(converted.out, nullptr, false), with_rows(report))
      << "docs/report_json_rows.py and report_rows.cpp differ";
}

class ReportCaseTest : public testing::TestWithParam<std::string> {
 protected:
  std::string case_file(const std::string& name) const {
    return std::string(KDK_REPORT_CASES_DIR) + "/" + GetParam() + "/" + name;
  }
  bool has(const std::string& name) const { return file_exists(case_file(name)); }
  std::string expand(const std::string& text) const {
    std::string expanded = text;
    for (const char* number : {"1", "2"}) {
      expanded = replace_all(expanded, std::string("{log") + number + "}",
                             tmp_.file(std::string("usage") + number + ".log"));
    }
    return replace_all(replace_all(expanded, "{log}", tmp_.file("usage.log")), "{tmp}",
                       tmp_.path());
  }
  std::vector<std::string> arguments_in(const std::string& name) const {
    std::vector<std::string> args;
    for (const std::string& line : lines_of(read_file(case_file(name))))
      args.push_back(expand(line));
    return args;
  }
  std::string generalized(const std::string& text) const {
    return replace_all(text, tmp_.path(), "{tmp}");
  }

  ScratchFolder tmp_;
};

TEST_P(ReportCaseTest, Run) {
  ASSERT_FALSE(tmp_.path().empty());
  prepare_case(std::string(KDK_REPORT_CASES_DIR) + "/" + GetParam(), tmp_);
  if (HasFatalFailure()) return;
  const std::map<std::string, std::string> files_before = snapshot(tmp_.path());
  const std::vector<std::string> args = arguments_in("args");

  const ProcessResult run = run_tool(KDK_REPORT_BIN, args);

  const int status = has("status") ? std::atoi(read_file(case_file("status")).c_str()) : 0;
  EXPECT_EQ(run.status, status);
  EXPECT_EQ(generalized(run.err), has("stderr") ? read_file(case_file("stderr")) : "");
  if (has("stdout")) {
    EXPECT_EQ(generalized(run.out), read_file(case_file("stdout")));
  }
  if (has("expected.json")) {
    const json report = parsed_report(generalized(run.out));
    expect_report_shape(report);
    const json expected = json::parse(read_file(case_file("expected.json")), nullptr, false,
                                      /*ignore_comments=*/true);
    ASSERT_FALSE(expected.is_discarded()) << "expected.json is not JSON";
    expect_part_of(expected, with_rows(report), "report", /*outermost=*/true);
    expect_converters_agree(report);
  } else if (run.status != 1) {
    // The case looks at the table; its report must still have the shape.
    std::vector<std::string> json_args = {"--json", "-"};
    json_args.insert(json_args.end(), args.begin(), args.end());
    expect_report_shape(parsed_report(run_tool(KDK_REPORT_BIN, json_args).out));
  }
  std::error_code no_tables;
  for (fs::directory_iterator it(case_file("tables"), no_tables), end; !no_tables && it != end;
       it.increment(no_tables)) {
    const std::string name = it->path().filename().string();
    EXPECT_EQ(read_file(tmp_.file("tables/" + name)),
              replace_all(read_file(it->path().string()), "\n", "\r\n"))
        << "tables/" << name;
  }
  if (has("same_as")) {
    const ProcessResult other = run_tool(KDK_REPORT_BIN, arguments_in("same_as"));
    EXPECT_EQ(other.status, run.status);
    EXPECT_EQ(other.out, run.out) << "the run with the arguments in same_as differs";
  }
  expect_unchanged(files_before);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportCaseTest, testing::ValuesIn(case_names(KDK_REPORT_CASES_DIR)),
                         test_name_of);

// ---- Compressed logs -------------------------------------------------------

// Runs shell lines in the folder; false when they fail.
void shell_in(const ScratchFolder& tmp, const std::string& lines) {
  const ProcessResult run =
      run_process({"/bin/sh", "-ec", "cd \"$TMP\"\n" + lines},
                  {"PATH=/usr/bin:/bin", "TMP=" + tmp.path()}, "");
  ASSERT_EQ(run.status, 0) << lines << "\n" << run.err;
}

// kdk-report's JSON of `logs`, run with status `status`, each log's path left
// out.
json report_without_paths(const std::vector<std::string>& logs, int status = 0) {
  std::vector<std::string> args = {"--json", "-"};
  args.insert(args.end(), logs.begin(), logs.end());
  const ProcessResult run = run_tool(KDK_REPORT_BIN, args);
  EXPECT_EQ(run.status, status) << run.err;
  json report = parsed_report(run.out);
  expect_report_shape(report);
  for (json& log : report["logs"]) log["path"] = "";
  return report;
}

// A random damaged log of several sessions, plain as `plain.log`.
void write_random_log(const ScratchFolder& tmp) {
  const ProcessResult made =
      run_process({KDK_LOGWRITER_BIN, "--random", "--seed", "26", "--size", "400K",
                   "--session-lines", "300", "--damage-percent", "5", "-o", tmp.file("plain.log")},
                  {}, "");
  ASSERT_EQ(made.status, 0) << made.err;
}

TEST(CompressedLogs, GiveTheReportOfTheirPlainCopy) {
  ScratchFolder tmp;
  write_random_log(tmp);
  // gzip's own output, one member of several levels, and no .gz in the name.
  shell_in(tmp,
           "gzip -n -c plain.log > packed.gz\n"
           "gzip -n -1 -c plain.log > packed\n"
           "head -c 100000 plain.log > first; tail -c +100001 plain.log > rest\n"
           "gzip -c first > members.gz; gzip -c rest >> members.gz\n");
  const json plain = report_without_paths({tmp.file("plain.log")});
  ASSERT_GT(plain["logs"][0]["records"].get<int>(), 100);
  for (const char* packed : {"packed.gz", "packed", "members.gz"}) {
    EXPECT_EQ(report_without_paths({tmp.file(packed)}), plain) << packed;
  }
}

TEST(CompressedLogs, AFolderOfRotatedLogsSomeCompressedGivesThePlainFoldersReport) {
  ScratchFolder tmp;
  write_random_log(tmp);
  // Parts cut at line ends: the same logs in both folders, some compressed
  // under the names rotation gives them.
  shell_in(tmp,
           "mkdir plain mixed\n"
           "split -l 400 -a 1 plain.log plain/usage.log.\n"
           "cp plain/usage.log.a mixed/usage.log\n"
           "gzip -n -c plain/usage.log.b > mixed/usage.log.1.gz\n"
           "gzip -n -c plain/usage.log.c > mixed/usage-2019-03.log.gz\n"
           "for part in plain/usage.log.[d-z]; do gzip -n -c $part > mixed/old.${part##*.}; done\n");
  const json plain = report_without_paths({tmp.file("plain")});
  ASSERT_GE(plain["logs"].size(), 4u);
  EXPECT_EQ(report_without_paths({tmp.file("mixed")}), plain);
}

TEST(CompressedLogs, ACutOrDamagedLogEndsWithStatus2AndTheFiguresReadUpToThere) {
  ScratchFolder tmp;
  write_random_log(tmp);
  shell_in(tmp,
           "gzip -n -c plain.log > whole.gz\n"
           "head -c $(( $(wc -c < whole.gz) / 2 )) whole.gz > cut.gz\n"
           // The data's check (CRC-32 in the last eight bytes) changed.
           "size=$(wc -c < whole.gz); head -c $((size - 8)) whole.gz > check.gz\n"
           "printf '\\001\\002\\003\\004' >> check.gz; tail -c 4 whole.gz >> check.gz\n");
  const int all_records = report_without_paths({tmp.file("whole.gz")})["logs"][0]["records"];
  struct Damaged {
    const char* name;
    std::string message;  // a pattern
    bool all_read;
  };
  const Damaged damaged[] = {
      {"cut.gz", "compressed log cut short \\(it ends at compressed byte [0-9]+, within its data\\)",
       false},
      {"check.gz", "compressed log damaged \\(found at compressed byte [0-9]+\\)", true},
  };
  for (const Damaged& row : damaged) {
    const ProcessResult run = run_tool(KDK_REPORT_BIN, {"--json", "-", tmp.file(row.name)});
    EXPECT_EQ(run.status, 2) << row.name;
    EXPECT_TRUE(std::regex_match(run.err, std::regex("kdk-report: " + tmp.file(row.name) + ": " +
                                                     row.message + "; read up to there\n")))
        << run.err;
    const json report = parsed_report(run.out);
    const json& log = report["logs"][0];
    EXPECT_EQ(log["complete"], false) << row.name;
    EXPECT_EQ(log["incomplete_last_line"], false) << row.name;
    const int records = log["records"];
    EXPECT_GT(records, 0) << row.name;
    if (row.all_read) {
      EXPECT_EQ(records, all_records) << row.name;
    } else {
      EXPECT_LT(records, all_records) << row.name;
    }
  }
}

// ---- Bad input -----------------------------------------------------------

const std::string kSmallLog =
    "startup session=1 version=2 date=\"Mon Mar  4 08:00:00 2019\"\n"
    "record user=alice status=2 duration=600\n"
    "record user=bob status=1\n"
    "shutdown\n";

// A Unix socket: a file that exists but that no one can open for reading.
std::string socket_file(const ScratchFolder& tmp) {
  const std::string path = tmp.file("socket");
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
  ::close(fd);
  return path;
}

using Args = std::vector<std::string>;

struct BadInput {
  const char* name;
  // Makes the inputs in the folder; returns the arguments.
  std::function<Args(const ScratchFolder&)> make;
  // Standard error, {tmp} for the folder.
  std::string message;
};

const std::string kNotADate = "kdk-report: --from: not a date of the form YYYY-MM-DD: ";
const std::string kNoSuchDay = "kdk-report: --from: no such day (years 0001 to 9999): ";
const std::string kSameFile = "; each report needs a file of its own\n";
const std::string kOverALog = " is one of the logs; the report is never written over a log\n";
const std::string kOverAnInput =
    " is one of the input files; the report is never written over an input\n";
const std::string kNoUsageLog = "kdk-report: no usage log among the inputs (";

// A folder `logs` of files that are no usage log, one per text of `notes`
// (a note, an export, a report, an empty file), named by their order.
std::string folder_of_notes(const ScratchFolder& tmp, const std::vector<std::string>& notes) {
  ::mkdir(tmp.file("logs").c_str(), 0755);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    write_file(tmp.file("logs/" + std::to_string(i + 1) + ".txt"), notes[i]);
  }
  return tmp.file("logs");
}

// --prices with a price file of `text`, then a small signed log.
std::function<Args(const ScratchFolder&)> with_prices(std::string text) {
  return [text](const ScratchFolder& tmp) {
    write_file(tmp.file("prices.csv"), text);
    return Args{"--prices", tmp.file("prices.csv"), tmp.signed_log(kSmallLog, "usage.log")};
  };
}

// --groups with a groups file of `text`, then a small signed log.
std::function<Args(const ScratchFolder&)> with_groups(std::string text) {
  return [text](const ScratchFolder& tmp) {
    write_file(tmp.file("groups.csv"), text);
    return Args{"--groups", tmp.file("groups.csv"), tmp.signed_log(kSmallLog, "usage.log")};
  };
}

// The arguments `args`, then a small signed log.
std::function<Args(const ScratchFolder&)> before_a_log(Args args) {
  return [args](const ScratchFolder& tmp) {
    Args all = args;
    all.push_back(tmp.signed_log(kSmallLog, "usage.log"));
    return all;
  };
}

const BadInput kBadInputs[] = {
    {"no_log", [](const ScratchFolder&) { return Args{}; },
     "kdk-report: LOG is required (see kdk-report --help)\n"},
    {"unknown_long_option", before_a_log({"--bogus"}),
     "kdk-report: The following argument was not expected: --bogus (see kdk-report --help)\n"},
    {"unknown_short_option", before_a_log({"-x"}),
     "kdk-report: The following argument was not expected: -x (see kdk-report --help)\n"},
    {"json_without_its_file",
     [](const ScratchFolder& tmp) {
       return Args{tmp.signed_log(kSmallLog, "usage.log"), "--json"};
     },
     "kdk-report: --json: 1 required FILE missing (see kdk-report --help)\n"},
    // Dates: a real day, written YYYY-MM-DD, in years 1..9999. A date of the
    // right form that names no day is told apart from one of another form.
    {"from_february_29_of_a_common_year", before_a_log({"--from", "2019-02-29"}),
     kNoSuchDay + "2019-02-29\n"},
    {"from_february_30", before_a_log({"--from", "2019-02-30"}), kNoSuchDay + "2019-02-30\n"},
    {"from_month_13", before_a_log({"--from", "2019-13-01"}), kNoSuchDay + "2019-13-01\n"},
    {"from_empty", before_a_log({"--from", ""}), kNotADate + "\n"},
    {"from_year_0", before_a_log({"--from", "0000-12-31"}), kNoSuchDay + "0000-12-31\n"},
    {"from_with_a_sign", before_a_log({"--from", "+019-12-31"}), kNotADate + "+019-12-31\n"},
    {"to_given_twice_the_last_wrong", before_a_log({"--to", "2019-03-01", "--to", "2019-04-31"}),
     "kdk-report: --to: no such day (years 0001 to 9999): 2019-04-31\n"},
    {"to_without_leading_zeros", before_a_log({"--to", "2019-3-1"}),
     "kdk-report: --to: not a date of the form YYYY-MM-DD: 2019-3-1\n"},
    {"to_year_10000", before_a_log({"--to", "10000-01-01"}),
     "kdk-report: --to: not a date of the form YYYY-MM-DD: 10000-01-01\n"},
    {"from_after_to", before_a_log({"--from", "2019-03-05", "--to", "2019-03-04"}),
     "kdk-report: --from 2019-03-05 is after --to 2019-03-04\n"},
    // The planning share: a whole percent from 50 to 100.
    {"share_above_100", before_a_log({"--share", "101"}),
     "kdk-report: --share: not a whole percent from 50 to 100: 101\n"},
    {"share_below_50", before_a_log({"--share", "49"}),
     "kdk-report: --share: not a whole percent from 50 to 100: 49\n"},
    {"share_with_decimals", before_a_log({"--share", "95.5"}),
     "kdk-report: --share: not a whole percent from 50 to 100: 95.5\n"},
    {"share_with_a_percent_sign", before_a_log({"--share", "90%"}),
     "kdk-report: --share: not a whole percent from 50 to 100: 90%\n"},
    {"share_empty", before_a_log({"--share", ""}),
     "kdk-report: --share: not a whole percent from 50 to 100: \n"},
    // Price files that do not read: the file and line named.
    {"prices_missing", before_a_log({"--prices", "absent.csv"}),
     "kdk-report: cannot read the price file absent.csv\n"},
    {"prices_decimal_comma",
     with_prices("# 2019\nfeature,version,price,currency\ncad,2.2,\"1.250,50\",EUR\n"),
     "kdk-report: {tmp}/prices.csv line 3: not a price (a decimal number such as 1250.50): "
     "1.250,50\n"},
    {"prices_negative", with_prices("feature,version,price\ncad,,-5\n"),
     "kdk-report: {tmp}/prices.csv line 2: not a price (a decimal number such as 1250.50): -5\n"},
    {"prices_no_header", with_prices("cad,2.2,100\n"),
     "kdk-report: {tmp}/prices.csv line 1: the header line names no 'feature' column "
     "(feature,version,price[,currency])\n"},
    {"prices_field_missing", with_prices("feature,version,price,currency\r\n\r\ncad,2.2,100\r\n"),
     "kdk-report: {tmp}/prices.csv line 3: 3 fields where the header has 4\n"},
    {"prices_twice", with_prices("feature,version,price\ncad,v2.2,100\ncad,2.2,120\n"),
     "kdk-report: {tmp}/prices.csv line 3: cad 2.2 has a price already, on line 2\n"},
    {"prices_quote_open", with_prices("feature,version,price\n\"cad,2.2,100\n"),
     "kdk-report: {tmp}/prices.csv line 2: a quote is not closed where it should be\n"},
    {"prices_empty", with_prices("# no prices yet\n"),
     "kdk-report: {tmp}/prices.csv line 1: no header line (feature,version,price[,currency])\n"},
    // Groups files: each user in one group.
    {"groups_user_twice", with_groups("user,group\nalice,CAD\n\nALICE,Sim\nalice,Sim\n"),
     "kdk-report: {tmp}/groups.csv line 5: alice is in a group already, on line 2\n"},
    {"groups_no_group_column", with_groups("user,department\nalice,CAD\n"),
     "kdk-report: {tmp}/groups.csv line 1: the header line names no 'group' column "
     "(user,group)\n"},
    {"groups_the_group_of_none", with_groups("user,group\nalice,(none)\n"),
     "kdk-report: {tmp}/groups.csv line 2: (none) is the group of users in none\n"},
    {"groups_empty_group", with_groups("user,group\nalice,\n"),
     "kdk-report: {tmp}/groups.csv line 2: no group for alice\n"},
    // Logs that do not exist or cannot be read.
    {"log_missing", [](const ScratchFolder& tmp) { return Args{tmp.file("absent.log")}; },
     "kdk-report: no such log: {tmp}/absent.log\n"},
    {"log_missing_after_a_good_one",
     [](const ScratchFolder& tmp) {
       return Args{tmp.signed_log(kSmallLog, "usage.log"), tmp.file("absent.log")};
     },
     "kdk-report: no such log: {tmp}/absent.log\n"},
    {"log_is_a_socket", [](const ScratchFolder& tmp) { return Args{socket_file(tmp)}; },
     "kdk-report: cannot read {tmp}/socket\n"},
    // A named pipe that no program writes to: refused, not waited on.
    {"log_is_a_named_pipe_without_writer",
     [](const ScratchFolder& tmp) {
       EXPECT_EQ(::mkfifo(tmp.file("pipe").c_str(), 0644), 0);
       return Args{tmp.file("pipe")};
     },
     "kdk-report: cannot read {tmp}/pipe\n"},
    // The report is never written over a log, however the log is named.
    {"json_onto_the_log",
     [](const ScratchFolder& tmp) {
       const std::string log = tmp.signed_log(kSmallLog, "usage.log");
       return Args{"--json", log, log};
     },
     "kdk-report: {tmp}/usage.log" + kOverALog},
    // A CSV table is never written over an input, nor the JSON over a table.
    {"csv_table_onto_the_log",
     [](const ScratchFolder& tmp) {
       return Args{"--csv", tmp.path(), tmp.signed_log(kSmallLog, "keys.csv")};
     },
     "kdk-report: {tmp}/keys.csv" + kOverALog},
    // Nor over the groups or the price file: groups.csv in the tables'
    // folder may be the file the groups came from.
    {"csv_groups_table_onto_the_groups_file",
     [](const ScratchFolder& tmp) {
       write_file(tmp.file("groups.csv"), "user,group\nalice,CAD\n");
       return before_a_log({"--groups", tmp.file("groups.csv"), "--csv", tmp.path()})(tmp);
     },
     "kdk-report: {tmp}/groups.csv is the file of --groups; the report is never written over "
     "an input\n"},
    {"json_onto_the_price_file",
     [](const ScratchFolder& tmp) {
       write_file(tmp.file("prices.csv"), "feature,version,price\ncad,,100\n");
       return before_a_log({"--prices", tmp.file("prices.csv"), "--json", tmp.file("prices.csv")})(
           tmp);
     },
     "kdk-report: {tmp}/prices.csv is the file of --prices; the report is never written over "
     "an input\n"},
    {"json_onto_a_csv_table",
     [](const ScratchFolder& tmp) {
       return before_a_log({"--json", tmp.file("t/days.csv"), "--csv", tmp.file("t/")})(tmp);
     },
     "kdk-report: --json and --csv both name {tmp}/t/days.csv" + kSameFile},
    {"csv_folder_is_a_file",
     [](const ScratchFolder& tmp) {
       write_file(tmp.file("tables"), "not a folder");
       return before_a_log({"--csv", tmp.file("tables")})(tmp);
     },
     "kdk-report: cannot write {tmp}/tables: not a folder\n"},
    {"csv_folder_empty", before_a_log({"--csv", ""}),
     "kdk-report: --csv: the folder's name is empty\n"},
    {"json_onto_the_log_spelled_otherwise",
     [](const ScratchFolder& tmp) {
       return before_a_log({"--json", tmp.file("./usage.log")})(tmp);
     },
     "kdk-report: {tmp}/./usage.log" + kOverALog},
    {"json_onto_a_hard_link_to_the_log",
     [](const ScratchFolder& tmp) {
       const std::string log = tmp.signed_log(kSmallLog, "usage.log");
       EXPECT_EQ(::link(log.c_str(), tmp.file("hard.json").c_str()), 0);
       return Args{"--json", tmp.file("hard.json"), log};
     },
     "kdk-report: {tmp}/hard.json" + kOverALog},
    {"json_onto_a_log_of_a_named_folder",
     [](const ScratchFolder& tmp) {
       ::mkdir(tmp.file("logs").c_str(), 0755);
       tmp.signed_log(kSmallLog, "logs/a.log");
       return Args{"--json", tmp.file("logs/a.log"), tmp.file("logs")};
     },
     "kdk-report: {tmp}/logs/a.log" + kOverALog},
    {"html_onto_a_symbolic_link_to_the_log",
     [](const ScratchFolder& tmp) {
       const std::string log = tmp.signed_log(kSmallLog, "usage.log");
       EXPECT_EQ(::symlink(log.c_str(), tmp.file("link.html").c_str()), 0);
       return Args{"--html", tmp.file("link.html"), log};
     },
     "kdk-report: {tmp}/link.html" + kOverALog},
    {"html_onto_the_log",
     [](const ScratchFolder& tmp) {
       const std::string log = tmp.signed_log(kSmallLog, "usage.log");
       return Args{log, "--html", log};
     },
     "kdk-report: {tmp}/usage.log" + kOverALog},
    // Nor over any other file among the inputs: a file passed over, named
    // or in a folder named, or a copy of a log.
    {"json_onto_an_empty_file_of_the_folder",
     [](const ScratchFolder& tmp) {
       ::mkdir(tmp.file("logs").c_str(), 0755);
       tmp.signed_log(kSmallLog, "logs/a.log");
       write_file(tmp.file("logs/empty.log"), "");
       return Args{"--json", tmp.file("logs/empty.log"), tmp.file("logs")};
     },
     "kdk-report: {tmp}/logs/empty.log" + kOverAnInput},
    {"json_onto_the_readme_of_the_folder",
     [](const ScratchFolder& tmp) {
       ::mkdir(tmp.file("logs").c_str(), 0755);
       tmp.signed_log(kSmallLog, "logs/a.log");
       write_file(tmp.file("logs/README.txt"),
                  "# Startup lines begin a session.\nNotes.\nMore notes.\n");
       return Args{"--json", tmp.file("logs/README.txt"), tmp.file("logs/")};
     },
     "kdk-report: {tmp}/logs/README.txt" + kOverAnInput},
    {"html_onto_a_named_file_that_is_no_log",
     [](const ScratchFolder& tmp) {
       write_file(tmp.file("last.json"), "{\"tool\":\"kdk-report\",\"logs\":[]}\n");
       return before_a_log({tmp.file("last.json"), "--html", tmp.file("./last.json")})(tmp);
     },
     "kdk-report: {tmp}/./last.json" + kOverAnInput},
    {"json_onto_a_copy_of_the_log",
     [](const ScratchFolder& tmp) {
       const std::string log = tmp.signed_log(kSmallLog, "usage.log");
       write_file(tmp.file("copy.log"), read_file(log));
       return Args{log, tmp.file("copy.log"), "--json", tmp.file("copy.log")};
     },
     "kdk-report: {tmp}/copy.log" + kOverALog},
    // Inputs that hold no usage log end the run: a report of nothing would
    // hide a mistyped name or folder. The files passed over are named.
    {"only_files_that_are_no_usage_log",
     [](const ScratchFolder& tmp) {
       write_file(tmp.file("README"), "The server's logs are in /var/log/kdk.\n");
       write_file(tmp.file("export.csv"), "feature,version,day\nsolverx,v2.1,Mon\n");
       return Args{tmp.file("README"), tmp.file("export.csv"), tmp.file("./README")};
     },
     kNoUsageLog + "2 files skipped: {tmp}/README, {tmp}/export.csv)\n"},
    {"a_folder_without_a_usage_log",
     [](const ScratchFolder& tmp) {
       return Args{folder_of_notes(tmp, {"# Startup\nnotes\n\nmore notes\n", "", "\n\n",
                                         "a,b\n1,2\n", "{}\n", "<html>\n", "1 1\n"})};
     },
     kNoUsageLog +
         "7 files skipped: {tmp}/logs/1.txt, {tmp}/logs/2.txt, {tmp}/logs/3.txt, "
         "{tmp}/logs/4.txt, {tmp}/logs/5.txt and 2 more)\n"},
    {"an_empty_folder",
     [](const ScratchFolder& tmp) { return Args{folder_of_notes(tmp, {})}; },
     kNoUsageLog + "no files in them)\n"},
    // A report that cannot be written says why, in the system's words.
    {"json_into_a_missing_folder",
     [](const ScratchFolder& tmp) {
       return before_a_log({"--json", tmp.file("no/such/report.json")})(tmp);
     },
     "kdk-report: cannot write {tmp}/no/such/report.json: no such file or directory\n"},
    {"json_onto_a_folder", [](const ScratchFolder& tmp) { return before_a_log({"--json", tmp.path()})(tmp); },
     "kdk-report: cannot write {tmp}: is a folder\n"},
    {"html_onto_a_folder", [](const ScratchFolder& tmp) { return before_a_log({"--html", tmp.path() + "/"})(tmp); },
     "kdk-report: cannot write {tmp}/: is a folder\n"},
    // Two reports into one file would leave only the last.
    {"json_and_html_into_one_file",
     [](const ScratchFolder& tmp) {
       return before_a_log({"--json", tmp.file("r"), "--html", tmp.file("r")})(tmp);
     },
     "kdk-report: --json and --html both name {tmp}/r" + kSameFile},
    {"json_and_html_into_one_file_spelled_otherwise",
     [](const ScratchFolder& tmp) {
       return before_a_log({"--html", tmp.file("r.html"), "--json", tmp.file("./r.html")})(tmp);
     },
     "kdk-report: --json and --html both name {tmp}/r.html" + kSameFile},
    {"json_and_html_into_one_existing_file_by_a_link",
     [](const ScratchFolder& tmp) {
       write_file(tmp.file("old.html"), "last month's page");
       EXPECT_EQ(::symlink(tmp.file("old.html").c_str(), tmp.file("link.json").c_str()), 0);
       return before_a_log({"--json", tmp.file("link.json"), "--html", tmp.file("old.html")})(tmp);
     },
     "kdk-report: --json and --html both name {tmp}/old.html" + kSameFile},
    {"json_and_html_both_to_standard_output", before_a_log({"--json", "-", "--html", "-"}),
     "kdk-report: --json and --html both name standard output" + kSameFile},
};

void PrintTo(const BadInput& row, std::ostream* out) { *out << row.name; }

class BadInputTest : public testing::TestWithParam<BadInput> {};

TEST_P(BadInputTest, EndsWithStatus1AndItsMessageAndLeavesEveryFileAlone) {
  const BadInput& row = GetParam();
  ScratchFolder tmp;
  ASSERT_FALSE(tmp.path().empty());
  const std::vector<std::string> args = row.make(tmp);
  const std::map<std::string, std::string> files_before = snapshot(tmp.path());

  const ProcessResult run = run_tool(KDK_REPORT_BIN, args);

  EXPECT_NE(run.status, kTimedOut) << "kdk-report did not end";
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(replace_all(run.err, tmp.path(), "{tmp}"), row.message);
  EXPECT_EQ(run.out, "");
  expect_unchanged(files_before);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, BadInputTest, testing::ValuesIn(kBadInputs),
                         [](const testing::TestParamInfo<BadInput>& info) {
                           return std::string(info.param.name);
                         });

// "-" is standard output for both reports: the page there is the page a
// file gets, and the table is left out as it is for a file.
TEST(StandardOutput, HtmlToADashIsThePageOnStandardOutput) {
  ScratchFolder tmp;
  const std::string log = tmp.signed_log(kSmallLog, "usage.log");
  const ProcessResult to_file = run_tool(KDK_REPORT_BIN, {"--html", tmp.file("page.html"), log});
  const ProcessResult to_dash = run_tool(KDK_REPORT_BIN, {"--html", "-", log});
  EXPECT_EQ(to_file.status, 0);
  EXPECT_EQ(to_dash.status, 0);
  EXPECT_EQ(to_dash.err, "");
  EXPECT_FALSE(file_exists(tmp.file("-")));
  EXPECT_EQ(to_dash.out, read_file(tmp.file("page.html")));
}


// ---- The summary against kdk-usage's, on kdk-usage's own cases -----------

// The figures of one printed summary row, as printed.
using SummaryRow = std::vector<std::string>;

// The row under each " [For Feature Name: ..." heading, in table order.
std::vector<SummaryRow> printed_summary_rows(const std::string& console) {
  const std::vector<std::string> lines = lines_of(console);
  std::vector<SummaryRow> rows;
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    if (lines[i].rfind(" [For Feature Name: ", 0) != 0) continue;
    std::istringstream figures(lines[i + 2]);
    SummaryRow row;
    for (std::string figure; figures >> figure;) row.push_back(figure);
    rows.push_back(row);
  }
  return rows;
}

std::string two_decimals(const json& number) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", number.get<double>());
  return text;
}

// The summary in the JSON report, written as kdk-usage writes its row.
SummaryRow summary_as_printed(const json& summary) {
  SummaryRow row;
  for (const char* percent : {"denied_percent", "issued_percent"}) {
    row.push_back(two_decimals(summary[percent]));
  }
  row.push_back(std::to_string(summary["tokens_issued"].get<std::uint64_t>()));
  for (const char* figure : {"queued_percent", "queue_granted_percent", "duration_min_minutes",
                             "duration_avg_minutes", "duration_max_minutes"}) {
    row.push_back(two_decimals(summary[figure]));
  }
  const json& capacity_issued = summary["capacity_issued"];
  row.push_back(capacity_issued.is_null() ? "-"
                : capacity_issued.is_string()
                    ? "Infinite"
                    : std::to_string(capacity_issued.get<std::uint64_t>()));
  return row;
}

// kdk-usage's options as kdk-report's: -l, -f, and -y -m -a / -Y -M -A when
// all three of a date are given (else neither tool gets a date); -c is left
// out, for the summary. Empty when the arguments hold anything else.
struct MappedRun {
  std::string log;
  std::vector<std::string> usage_args;
  std::vector<std::string> report_args;  // the log not yet among them
};

std::optional<MappedRun> mapped_run(const std::vector<std::string>& args,
                                    const std::string& moldrsta) {
  std::map<std::string, std::string> options;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    static const std::vector<std::string> kKnown = {"-l", "-f", "-c", "-y", "-m",
                                                    "-a", "-Y", "-M", "-A"};
    if (i + 1 == args.size() || std::find(kKnown.begin(), kKnown.end(), args[i]) == kKnown.end()) {
      return std::nullopt;
    }
    options[args[i]] = args[i + 1];
  }
  MappedRun run;
  run.log = options.count("-l") != 0 ? options["-l"] : moldrsta;
  if (run.log.empty()) return std::nullopt;
  run.usage_args = {"-l", run.log};
  run.report_args = {"--json", "-"};
  if (options.count("-f") != 0) {
    for (auto* list : {&run.usage_args, &run.report_args}) {
      list->insert(list->end(), {"-f", options["-f"]});
    }
  }
  const auto date_of = [&](const char* y, const char* m, const char* d) -> std::string {
    if (options.count(y) == 0 || options.count(m) == 0 || options.count(d) == 0) return "";
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", std::atoi(options[y].c_str()),
                  std::atoi(options[m].c_str()), std::atoi(options[d].c_str()));
    return text;
  };
  const std::string from = date_of("-y", "-m", "-a");
  const std::string to = date_of("-Y", "-M", "-A");
  // kdk-report refuses a window that ends before it starts: both go without.
  if (!from.empty() && !to.empty() && from > to) return run;
  if (!from.empty()) {
    run.usage_args.insert(run.usage_args.end(),
                          {"-y", options["-y"], "-m", options["-m"], "-a", options["-a"]});
    run.report_args.insert(run.report_args.end(), {"--from", from});
  }
  if (!to.empty()) {
    run.usage_args.insert(run.usage_args.end(),
                          {"-Y", options["-Y"], "-M", options["-M"], "-A", options["-A"]});
    run.report_args.insert(run.report_args.end(), {"--to", to});
  }
  return run;
}

class SummaryAgainstUsageTest : public testing::TestWithParam<std::string> {};

TEST_P(SummaryAgainstUsageTest, EachFeatureSummaryIsTheRowKdkUsagePrints) {
  const std::string dir = std::string(KDK_E2E_CASES_DIR) + "/" + GetParam();
  const auto in_case = [&](const char* name) { return dir + "/" + name; };
  if (file_exists(in_case("status")) && std::atoi(read_file(in_case("status")).c_str()) == 1) {
    GTEST_SKIP() << "kdk-usage ends this case with status 1";
  }
  ScratchFolder tmp;
  ASSERT_FALSE(tmp.path().empty());
  const std::string log = tmp.file("usage.log");
  const auto expand = [&](const std::string& text) {
    return replace_all(replace_all(replace_all(text, "{log}", log), "{csv}", tmp.file("out.csv")),
                       "{tmp}", tmp.path());
  };
  prepare_case(dir, tmp);
  if (HasFatalFailure()) return;
  // The case's locale for both tools; MOLDRSTA only tells which log it is.
  std::vector<std::string> env;
  std::string moldrsta;
  if (file_exists(in_case("env"))) {
    for (const std::string& line : lines_of(read_file(in_case("env")))) {
      if (line.rfind("MOLDRSTA=", 0) == 0) {
        moldrsta = expand(line.substr(9));
      } else if (!line.empty()) {
        env.push_back(expand(line));
      }
    }
  }
  std::vector<std::string> args;
  for (const std::string& line : lines_of(read_file(in_case("args")))) args.push_back(expand(line));
  const std::optional<MappedRun> run = mapped_run(args, moldrsta);
  if (!run) GTEST_SKIP() << "arguments with no counterpart in kdk-report";

  const ProcessResult usage = run_tool(KDK_USAGE_BIN, run->usage_args, env);
  if (usage.status == 1) GTEST_SKIP() << "kdk-usage ends with status 1 in summary mode";
  if (usage.out.find("Cannot proceed further.. Log File too long..") != std::string::npos) {
    GTEST_SKIP() << "kdk-usage's table of 1000 keys is full: it stops at the 1001st key, "
                    "kdk-report reads on and counts the records after it";
  }
  std::vector<std::string> report_args = run->report_args;
  report_args.push_back(run->log);
  const ProcessResult report = run_tool(KDK_REPORT_BIN, report_args, env);
  const std::vector<SummaryRow> rows = printed_summary_rows(usage.out);
  if (rows.empty() && report.status == 1 &&
      report.err.rfind("kdk-report: no usage log among the inputs", 0) == 0) {
    GTEST_SKIP() << "a log without one line of a usage log (empty, or line ends only) is "
                    "no usage log to kdk-report: it ends with status 1";
  }
  // Both scans end early at the same line, or neither does.
  EXPECT_EQ(report.status, usage.status) << report.err;
  const json parsed = parsed_report(report.out);
  ASSERT_TRUE(parsed.is_object());
  expect_report_shape(parsed);
  const json& features = parsed["features"];
  ASSERT_EQ(features.size(), rows.size()) << usage.out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(summary_as_printed(features[i]["summary"]), rows[i])
        << "feature " << features[i]["key"].dump() << " (row " << i + 1 << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(UsageCases, SummaryAgainstUsageTest,
                         testing::ValuesIn(case_names(KDK_E2E_CASES_DIR)), test_name_of);

}  // namespace
}  // namespace kdk::e2e
