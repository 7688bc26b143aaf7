// The console texts of a run: the two banners, the usage text and the pause
// before a failure exit.
#pragma once

#include <cstdio>
#include <string_view>

#include "base/output.h"

namespace kdk {

// Where a run writes and what the pause reads from.
struct Console {
  Output& out;       // standard output, unbuffered
  Output& err;       // option diagnostics
  std::FILE* input;  // the pause reads one character; null reads as end of input
};

inline constexpr std::string_view kToolkitName = "Korvane Development Kit";
inline constexpr std::string_view kToolkitVersion = "9.6.0.0028";

void print_summary_banner(Output& out);
// The usage banner and the usage text with `program_name` filled in.
void print_usage(Output& out, std::string_view program_name);
// "\n Press Enter to continue . . . \n", then one character is read.
void pause_before_exit(const Console& console);

}  // namespace kdk
