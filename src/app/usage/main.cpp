// Entry point of kdk-usage: wires the run to the process's console.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line_arguments.h"
#include "app/usage/run.h"
#include "base/output.h"
#include "base/platform.h"

int main(int argc, char** argv) {
  // Unbuffered, so everything written comes out in the order written.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  kdk::platform::init_process();

  const std::vector<std::string> arg_texts = kdk::command_line_arguments(argc, argv);
  std::vector<std::string_view> args(arg_texts.begin(), arg_texts.end());
  if (args.empty()) args.emplace_back("kdk-usage");
  const std::optional<std::string> moldrsta = kdk::platform::read_environment("MOLDRSTA");

  kdk::FileOutput out(stdout);
  kdk::FileOutput err(stderr);
  const kdk::Console console{out, err, stdin};
  return kdk::run_kdk_usage(
      args, moldrsta ? std::optional<std::string_view>(*moldrsta) : std::nullopt, console);
}
