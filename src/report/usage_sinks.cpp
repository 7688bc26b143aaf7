/*
 * Turns scanned records into output: each one updates the statistics table, and in the export
 * first becomes a CSV row, until the table is full and the sink answers kStop. When the scan ends,
 * its message is printed, followed in the summary by the table's rows. The sinks keep references
 * only, so the table, outputs and log path must outlive them.
 */
#include "report/usage_sinks.h"

#include "base/platform.h"
#include "report/summary.h"

namespace kdk {

void print_scan_end_message(Output& out, const ScanEnding& ending, const std::string& log_path) {
  switch (ending.end) {
    case ScanEnd::kReadError:
      out.print("Unable to read %s\n", platform::path_for_console(log_path).c_str());
      break;
    case ScanEnd::kLineError:
      out.print("Error in Line number %d of file %s. Exiting\n", ending.record_counter,
                platform::path_for_console(log_path).c_str());
      break;
    case ScanEnd::kEndOfLog:
    case ScanEnd::kStoppedBySink:
    case ScanEnd::kCannotOpen:
      break;
  }
}

SummarySink::SummarySink(StatisticsTable& table, Output& out, const std::string& log_path)
    : table_(table), out_(out), log_path_(log_path) {
  table_.reset();
}

SinkAnswer SummarySink::on_record(const SelectedRecord& selected) {
  return table_.add_record(selected.record, out_) == AddResult::kFull ? SinkAnswer::kStop
                                                                      : SinkAnswer::kGoOn;
}

void SummarySink::on_scan_end(const ScanEnding& ending) {
  print_scan_end_message(out_, ending, log_path_);
  // Printed whatever the ending, so a scan that failed partway still shows the figures gathered
  // until then.
  print_summary_rows(out_, table_);
}

CsvExportSink::CsvExportSink(CsvWriter& csv, StatisticsTable& table, Output& out,
                             const std::string& log_path)
    : csv_(csv), table_(table), out_(out), log_path_(log_path) {
  table_.reset();
}

SinkAnswer CsvExportSink::on_record(const SelectedRecord& selected) {
  // Written before the key is tried, so the record that finds the table full still gets its row.
  csv_.write_csv_row(selected.record, selected.log_version, &selected.tokens, selected.copy_notes);
  return table_.add_key(selected.record, out_) == AddResult::kFull ? SinkAnswer::kStop
                                                                   : SinkAnswer::kGoOn;
}

void CsvExportSink::on_scan_end(const ScanEnding& ending) {
  print_scan_end_message(out_, ending, log_path_);
}

}  // namespace kdk
