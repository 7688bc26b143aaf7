// Entry point of kdk-usage: wires the run to the process's console.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/run.h"
#include "base/output.h"
#include "base/platform.h"

#if defined(_WIN32)
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>
#endif

namespace {

// The arguments as UTF-8 text. Windows hands them over in UTF-16, so a path
// may hold characters that the ANSI code page lacks.
std::vector<std::string> command_line_arguments(int argc, char** argv) {
#if defined(_WIN32)
  int count = 0;
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) {
      const int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
      std::string arg(static_cast<std::size_t>(n > 0 ? n : 1), '\0');
      if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), n, nullptr, nullptr);
      arg.pop_back();  // the terminator
      args.push_back(std::move(arg));
    }
    LocalFree(wide);
    return args;
  }
#endif
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace

int main(int argc, char** argv) {
  // Unbuffered, so everything written comes out in the order written.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  kdk::platform::init_process();

  const std::vector<std::string> arg_texts = command_line_arguments(argc, argv);
  std::vector<std::string_view> args(arg_texts.begin(), arg_texts.end());
  if (args.empty()) args.emplace_back("kdk-usage");
  const std::optional<std::string> moldrsta = kdk::platform::read_environment("MOLDRSTA");

  kdk::FileOutput out(stdout);
  kdk::FileOutput err(stderr);
  const kdk::Console console{out, err, stdin};
  return kdk::run_kdk_usage(
      args, moldrsta ? std::optional<std::string_view>(*moldrsta) : std::nullopt, console);
}
