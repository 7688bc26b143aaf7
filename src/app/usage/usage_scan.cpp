/*
 * Opens the files of a run, feeds the log to the scan engine and closes what it opened. The mode
 * decides which sink receives the scan: the summary without a CSV writer, the export with one.
 */
#include "app/usage/usage_scan.h"

#include "base/platform.h"
#include "report/usage_sinks.h"

namespace kdk {
namespace {

ReadAhead read_ahead_of_run() {
  return reader_thread_pays() ? ReadAhead::kReaderThread : ReadAhead::kNone;
}

}  // namespace

// `state` supplies the settings and is also the scan state that the engine works on. Both files
// stay open for the caller to close.
ScanEnd scan_log_stream(RunState& state, const Console& console, std::FILE* log, CsvWriter* csv,
                        ReadAhead read_ahead) {
  const ScanSettings settings{state.selection, state.options, read_ahead};
  const std::string& path = state.options.log_path;
  if (csv == nullptr) {
    SummarySink summary(state.statistics, console.out, path);
    return scan_log(log, settings, state, summary);
  }
  CsvExportSink export_rows(*csv, state.statistics, console.out, path);
  return scan_log(log, settings, state, export_rows);
}

ScanResult scan_usage_log(RunState& state, const Console& console) {
  const RunOptions& options = state.options;
  std::FILE* log = platform::open_log(options.log_path);
  if (log == nullptr) {
    console.out.print("Unable to open %s\n", platform::path_for_console(options.log_path).c_str());
    return {ScanEnd::kCannotOpen, false};
  }
  if (options.csv_path.empty()) {
    const ScanEnd end = scan_log_stream(state, console, log, nullptr, read_ahead_of_run());
    std::fclose(log);
    return {end, false};
  }

  // Creating the CSV file empties it: never when it is the log itself.
  std::FILE* csv_file = platform::is_same_file(log, options.csv_path)
                            ? nullptr
                            : platform::create_csv(options.csv_path);
  // Null means either that the path is the log itself or that creation failed. Both end with the
  // same message, and the log must be closed here because no scan follows.
  if (csv_file == nullptr) {
    std::fclose(log);
    console.out.print("Unable to open %s\n", platform::path_for_console(options.csv_path).c_str());
    return {ScanEnd::kCannotOpen, false};
  }
  CsvWriter csv(csv_file,
                reader_thread_pays() ? CsvWriteBehind::kWriterThread : CsvWriteBehind::kNone);
  const ScanEnd end = scan_log_stream(state, console, log, &csv, read_ahead_of_run());
  std::fclose(log);
  csv.finish();
  // The tests short-circuit, so end_csv() runs only when the writer, the flush and the stream
  // report no error.
  const bool write_failed = csv.write_failed() || std::fflush(csv_file) != 0 ||
                            std::ferror(csv_file) != 0 || !platform::end_csv(csv_file);
  // Kept out of the chain above so that the file is closed even after a write error, and a failure
  // at closing still counts.
  const bool close_failed = std::fclose(csv_file) != 0;
  return {end, write_failed || close_failed};
}

}  // namespace kdk
