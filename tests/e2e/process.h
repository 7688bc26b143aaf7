// Runs a program with given arguments, environment and standard input, and
// collects its standard output, standard error and exit status.
#pragma once

#include <string>
#include <vector>

namespace kdk::e2e {

struct ProcessResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal number
  long peak_rss_kb = 0;  // peak resident memory of the program, in KiB
};

// `env` entries are NAME=VALUE and replace the whole environment. `input` is
// fed to standard input (then end of input).
ProcessResult run_process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          const std::string& input);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

// A folder of the test's own under the system's temporary folder, made
// fresh and removed with everything in it at the end: tests that run at the
// same time, or from two checkouts, never share a file name.
class OwnTemporaryFolder {
 public:
  OwnTemporaryFolder();
  ~OwnTemporaryFolder();
  OwnTemporaryFolder(const OwnTemporaryFolder&) = delete;
  OwnTemporaryFolder& operator=(const OwnTemporaryFolder&) = delete;
  // "FOLDER/name".
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The text's lines without their line feeds.
std::vector<std::string> lines_of(const std::string& text);
// Every `from` in `text` replaced by `to`, left to right, never in what was put in.
std::string replace_all(std::string text, const std::string& from, const std::string& to);

}  // namespace kdk::e2e
