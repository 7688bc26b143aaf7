/*
 * Prints the fixed console texts. Both banners start from one shared top, and each caller adds its
 * own ending: the title and option list for the usage, just a closing rule for the summary. Only
 * the pause touches an input stream.
 */
#include "app/usage/console.h"

namespace kdk {
namespace {

constexpr std::string_view kRule = "            =============================================\n";
constexpr std::string_view kTitle = "                      Application Usage Summary \n";
constexpr std::string_view kNotice = "  Copyright (c) Korvane. All rights reserved.";

void print_banner_top(Output& out, bool summary) {
  out.write("\n");
  out.write(kRule);
  // The name and version are string views, so each is printed with an explicit length instead of
  // relying on a terminating null.
  out.print("                         %.*s %.*s \n", static_cast<int>(kToolkitName.size()),
            kToolkitName.data(), static_cast<int>(kToolkitVersion.size()), kToolkitVersion.data());
  out.write(summary ? "\t\t " : "\t\t");
  out.write(kNotice);
  out.write("\n\n");
}

}  // namespace

void print_summary_banner(Output& out) {
  print_banner_top(out, true);
  out.write(kRule);
  out.write("\n");
}

void print_usage(Output& out, std::string_view program_name) {
  print_banner_top(out, false);
  out.write(kTitle);
  out.write(kRule);
  out.write("\n");
  const int n = static_cast<int>(program_name.size());
  out.print(
      " Usage: %.*s -l Usage-log-file \n [-c CSV-Format-New-log-file]\n [-f "
      "Feature-Name1,Version:Feature-Name2,Version ...]\n [-y Start-Year(YYYY) [-m "
      "Start-Month(MM) [-a Start-Day(DD)]]] \n [-Y End-Year(YYYY)   [-M End-Month(MM)]  [-A "
      "End-Day(DD)]]]\n",
      n, program_name.data());
}

void pause_before_exit(const Console& console) {
  console.out.write("\n Press Enter to continue . . . \n");
  // Without an input stream the prompt is still printed and the call returns at once.
  if (console.input != nullptr) std::fgetc(console.input);
}

}  // namespace kdk
