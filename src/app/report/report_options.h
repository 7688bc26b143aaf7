// kdk-report's command line: the logs and folders to read, the selection,
// and where the report goes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/output.h"
#include "engine/date_window.h"
#include "figures/report_period.h"

namespace kdk {

struct ReportOptions {
  std::vector<std::string> inputs;  // logs and folders, as given
  std::optional<std::string> features;
  std::optional<std::string> from;
  std::optional<std::string> to;
  DateWindow window;
  std::optional<std::string> json_path;  // "-": standard output
  std::optional<std::string> html_path;
  // A folder for the CSV tables, created when missing.
  std::optional<std::string> csv_folder;
  // The planning share: a pool needs the licences that carry this
  // percentage of its use.
  std::uint32_t share = kDefaultShare;
  std::optional<std::string> prices_path;  // --prices
  std::optional<std::string> groups_path;  // --groups
  bool quiet = false;
  bool verbose = false;
};

enum class CommandLine { kRun, kDone, kError };

// Reads the arguments (the first is the program name). kDone after --help or
// --version (their text written to `out`); kError after a one-line message
// on `err`.
CommandLine parse_report_command_line(std::span<const std::string_view> args,
                                      ReportOptions& options, Output& out, Output& err);

}  // namespace kdk
