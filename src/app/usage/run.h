// The run driver: one run from the command line to the exit status.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "app/usage/console.h"

namespace kdk {

// Exit statuses of a run.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;    // command line, a file that cannot be opened or written
inline constexpr int kExitEarlyEnd = 2;   // the report is complete up to where the scan stopped

// Runs the tool: `args` are the arguments (the first is the program name as
// invoked), `moldrsta` the value of MOLDRSTA if set. Every failure path runs
// the pause before it returns 1.
int run_kdk_usage(std::span<const std::string_view> args, std::optional<std::string_view> moldrsta,
                  const Console& console);

}  // namespace kdk
