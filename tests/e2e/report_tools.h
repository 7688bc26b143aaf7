// What the end-to-end tests of kdk-report share: a scratch folder per test
// with signed logs written by the log writer, and runs of the real tools.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "process.h"

namespace kdk::e2e {

// Every run goes through timeout(1): a run that hangs fails with status 124
// instead of stopping the whole suite.
inline const std::vector<std::string> kTimeLimit = {"/usr/bin/timeout", "30"};

// A fresh folder per test; kept after a failure so that it can be looked at.
class ScratchFolder {
 public:
  ScratchFolder() {
    char name[] = "/tmp/kdk-report-test-XXXXXX";
    if (::mkdtemp(name) != nullptr) path_ = name;
  }
  ~ScratchFolder() {
    if (!path_.empty() && !testing::Test::HasFailure()) {
      std::system(("rm -rf '" + path_ + "'").c_str());
    }
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  // A signed log written by the log writer from a description.
  std::string signed_log(const std::string& description, const std::string& name) const {
    const ProcessResult made =
        run_process({KDK_LOGWRITER_BIN, "-o", file(name), "-"}, {}, description);
    EXPECT_EQ(made.status, 0) << made.err;
    return file(name);
  }

 private:
  std::string path_;
};

// Runs `program` with `args`, LC_ALL=C unless `env` names a locale.
inline ProcessResult run_tool(const std::string& program, const std::vector<std::string>& args,
                              const std::vector<std::string>& env = {}) {
  std::vector<std::string> argv = kTimeLimit;
  argv.push_back(program);
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> full_env = {"PATH=/usr/bin:/bin"};
  const bool locale_given = std::any_of(env.begin(), env.end(), [](const std::string& entry) {
    return entry.rfind("LC_", 0) == 0 || entry.rfind("LANG=", 0) == 0;
  });
  if (!locale_given) full_env.push_back("LC_ALL=C");
  full_env.insert(full_env.end(), env.begin(), env.end());
  return run_process(argv, full_env, "");
}

}  // namespace kdk::e2e
