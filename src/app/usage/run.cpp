/*
 * Drives one run in a fixed order: parse, build the selection, scan, report, and turn the outcome
 * into an exit status. An empty CSV path selects summary mode, where the banner and header are
 * printed before the scan and the session report and findings after it. In CSV mode none of these
 * four appears.
 */
#include "app/usage/run.h"

#include <memory>

#include "app/usage/options.h"
#include "app/usage/run_state.h"
#include "app/usage/usage_scan.h"
#include "base/platform.h"
#include "report/summary.h"

namespace kdk {

int run_kdk_usage(std::span<const std::string_view> args, std::optional<std::string_view> moldrsta,
                  const Console& console) {
  const auto state = std::make_unique<RunState>();
  RunOptions& options = state->options;
  if (parse_command_line(args, moldrsta, options, console) != 0) {
    pause_before_exit(console);
    return kExitFailure;
  }
  if (options.given('f')) state->selection.build(options.feature_list, console.out);

  const bool summary_mode = options.csv_path.empty();
  if (summary_mode) {
    print_summary_banner(console.out);
    print_summary_header(console.out);
  }
  const ScanResult scan = scan_usage_log(*state, console);
  if (scan.end == ScanEnd::kCannotOpen) {
    pause_before_exit(console);
    return kExitFailure;
  }
  if (summary_mode) {
    state->session_report.print_session_report(console.out, state->findings.finding_count());
    state->findings.print_findings(console.out);
  }
  state->selection.release();
  // A failed CSV write outranks an early end of the scan, so the status is then 1 and not 2.
  if (scan.csv_write_failed) {
    console.out.print("Unable to write %s\n", platform::path_for_console(options.csv_path).c_str());
    pause_before_exit(console);
    return kExitFailure;
  }
  return scan.end == ScanEnd::kEndOfLog ? kExitOk : kExitEarlyEnd;
}

}  // namespace kdk
