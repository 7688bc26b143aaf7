// End-to-end cases: each folder under cases/ describes one run of kdk-usage.
//
//   log.txt   description for the log writer; the signed log is made at test
//             time as {tmp}/usage.log
//   setup     optional shell lines run in {tmp} before the run (links, junk
//             files, logs too long to describe by hand: $LOGWRITER is the
//             log writer, $LOG the log path)
//   args      the arguments, one per line ({log}, {csv}, {tmp} are replaced)
//   env       optional NAME=VALUE lines; LC_ALL=C unless given
//   stdin     optional text for standard input (the pause reads it)
//   stdout, stderr, status, csv   what the run must produce ({tmp} stands for
//             the case's folder, {bin} for the program name as invoked); a
//             missing stdout/stderr means empty, a
//             missing status means 0, csv is compared only when present
//
// The log must be byte-identical after the run. KDK_E2E_BLESS=1 writes the
// actual results into the case (review them before committing!); it is for
// the native build only.
// KDK_E2E_USAGE_BIN and KDK_E2E_RUNNER (a command such as wine64) let the same
// cases run another build of the tool.
//
// With KDK_E2E_RUNNER set, the tool under test is the Windows build:
//   - every expected file (stdout, stderr, csv and their .windows variants,
//     all kept with LF line ends in the case) has each LF turned into CR LF
//     before the comparison, since the tool writes its console output and
//     the CSV file in text mode; the actual output is compared unchanged;
//   - stdout.windows, stderr.windows, csv.windows, when present, replace
//     stdout, stderr, csv: the Windows expectation where it differs (the
//     short date of the system locale, the ANSI and OEM code pages);
//   - a case with a skip-windows file (one line: why) is skipped;
//   - {bin} also stands for the tool as Windows names it (Z:\path\tool.exe).
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <climits>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"

namespace kdk::e2e {
namespace {

std::vector<std::string> list_cases() {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(KDK_E2E_CASES_DIR)) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name[0] != '.' && file_exists(std::string(KDK_E2E_CASES_DIR) + "/" + name + "/args")) {
        names.push_back(name);
      }
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string env_or(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// A program as Wine names it: the absolute path on drive Z:, backslashes.
std::string windows_spelling(const std::string& program) {
  char absolute[PATH_MAX];
  if (::realpath(program.c_str(), absolute) == nullptr) return program;
  std::string name = std::string("Z:") + absolute;
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

// What a text-mode stream makes of the text on Windows.
std::string with_crlf(const std::string& text) { return replace_all(text, "\n", "\r\n"); }

class CaseTest : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    dir_ = std::string(KDK_E2E_CASES_DIR) + "/" + GetParam();
    char tmp_template[] = "/tmp/kdk-e2e-XXXXXX";
    ASSERT_NE(::mkdtemp(tmp_template), nullptr);
    tmp_ = tmp_template;
  }
  void TearDown() override {
    if (!HasFailure()) std::system(("rm -rf '" + tmp_ + "'").c_str());
  }

  std::string case_file(const std::string& name) const { return dir_ + "/" + name; }
  std::string expand(const std::string& text) const {
    return replace_all(replace_all(replace_all(text, "{log}", tmp_ + "/usage.log"), "{csv}",
                                   tmp_ + "/out.csv"),
                       "{tmp}", tmp_);
  }

  std::string dir_;
  std::string tmp_;
};

TEST_P(CaseTest, Run) {
  const std::string runner = env_or("KDK_E2E_RUNNER", "");
  const bool windows = !runner.empty();
  if (windows && file_exists(case_file("skip-windows"))) {
    GTEST_SKIP() << read_file(case_file("skip-windows"));
  }
  const std::string log_path = tmp_ + "/usage.log";
  const std::vector<std::string> base_env = {"PATH=/usr/bin:/bin", "TMP=" + tmp_, "LOG=" + log_path};
  if (file_exists(case_file("log.txt"))) {
    const ProcessResult writer =
        run_process({KDK_LOGWRITER_BIN, "-o", log_path, case_file("log.txt")}, base_env, "");
    ASSERT_EQ(writer.status, 0) << writer.err;
  }
  if (file_exists(case_file("setup"))) {
    std::vector<std::string> setup_env = base_env;
    setup_env.push_back(std::string("LOGWRITER=") + KDK_LOGWRITER_BIN);
    const ProcessResult setup =
        run_process({"/bin/sh", "-ec", "cd \"$TMP\"\n" + read_file(case_file("setup"))}, setup_env, "");
    ASSERT_EQ(setup.status, 0) << setup.err;
  }

  std::vector<std::string> argv;
  if (!runner.empty()) argv.push_back(runner);
  argv.push_back(env_or("KDK_E2E_USAGE_BIN", KDK_USAGE_BIN));
  for (const std::string& arg : lines_of(read_file(case_file("args")))) argv.push_back(expand(arg));

  std::vector<std::string> env = base_env;
  bool locale_given = false;
  if (file_exists(case_file("env"))) {
    for (const std::string& line : lines_of(read_file(case_file("env")))) {
      if (line.empty()) continue;
      env.push_back(expand(line));
      locale_given = locale_given || line.rfind("LC_", 0) == 0 || line.rfind("LANG=", 0) == 0;
    }
  }
  if (!locale_given) env.push_back("LC_ALL=C");
  for (const char* passed : {"WINEPREFIX", "WINEDEBUG", "HOME"}) {
    if (const char* value = std::getenv(passed)) env.push_back(std::string(passed) + "=" + value);
  }

  const std::string log_before = file_exists(log_path) ? read_file(log_path) : "";
  const std::string input = file_exists(case_file("stdin")) ? read_file(case_file("stdin")) : "";
  const ProcessResult result = run_process(argv, env, input);
  // The program name as invoked shows in the usage text and the diagnostics.
  const std::string program = argv[windows ? 1 : 0];
  const auto generalize = [&](std::string text) {
    if (windows) text = replace_all(text, windows_spelling(program), "{bin}");
    return replace_all(replace_all(text, tmp_, "{tmp}"), program, "{bin}");
  };
  const std::string out = generalize(result.out);
  const std::string err = generalize(result.err);
  const std::string csv_path = tmp_ + "/out.csv";

  if (env_or("KDK_E2E_BLESS", "") == "1" && !windows) {
    write_file(case_file("stdout"), out);
    write_file(case_file("stderr"), err);
    write_file(case_file("status"), std::to_string(result.status) + "\n");
    if (file_exists(csv_path)) write_file(case_file("csv"), read_file(csv_path));
    return;
  }

  const auto expected_file = [&](const std::string& name) {
    return windows && file_exists(case_file(name + ".windows")) ? name + ".windows" : name;
  };
  const auto expected = [&](const std::string& name) {
    const std::string file = case_file(expected_file(name));
    const std::string text = file_exists(file) ? read_file(file) : std::string();
    return windows ? with_crlf(text) : text;
  };
  const std::string status_text = expected("status");
  EXPECT_EQ(result.status, status_text.empty() ? 0 : std::atoi(status_text.c_str()));
  EXPECT_EQ(out, expected("stdout"));
  EXPECT_EQ(err, expected("stderr"));
  if (file_exists(case_file(expected_file("csv")))) {
    ASSERT_TRUE(file_exists(csv_path)) << "no CSV file was written";
    EXPECT_EQ(read_file(csv_path), expected("csv"));
  }
  if (!log_before.empty() || file_exists(log_path)) {
    EXPECT_EQ(read_file(log_path), log_before) << "the usage log was changed";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CaseTest, testing::ValuesIn(list_cases()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace_if(name.begin(), name.end(),
                                           [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                           return name;
                         });

}  // namespace
}  // namespace kdk::e2e

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
