// Entry point of kdk-report: wires the run to the process's console.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line_arguments.h"
#include "app/report/report_run.h"
#include "base/output.h"
#include "base/platform.h"

int main(int argc, char** argv) {
  kdk::platform::init_process();
  // JSON on standard output comes in many small pieces: a large buffer.
  std::setvbuf(stdout, nullptr, _IOFBF, 1 << 20);
  const std::vector<std::string> arg_texts = kdk::command_line_arguments(argc, argv);
  std::vector<std::string_view> args(arg_texts.begin(), arg_texts.end());
  if (args.empty()) args.emplace_back("kdk-report");
  kdk::FileOutput out(stdout);
  kdk::FileOutput err(stderr);
  const int status = kdk::run_kdk_report(args, out, err, kdk::platform::is_terminal(stderr));
  std::fflush(stdout);
  return status;
}
