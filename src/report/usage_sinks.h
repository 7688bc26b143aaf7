// kdk-usage's two reports as sinks on the scan: the Application Usage
// Summary (the statistics table, printed when the scan ends) and the CSV
// export (a row per selected record). Both stop the scan at a 1001st feature
// key and print the scan's own messages.
#pragma once

#include <string>

#include "base/output.h"
#include "engine/record_sink.h"
#include "report/csv_writer.h"
#include "figures/statistics.h"

namespace kdk {

// "Unable to read LOG" after a read error, "Error in Line number N of file
// LOG. Exiting" after a line without its leading group; nothing otherwise.
void print_scan_end_message(Output& out, const ScanEnding& ending, const std::string& log_path);

class SummarySink final : public RecordSink {
 public:
  // `table` is emptied first and holds the figures once the scan has ended.
  SummarySink(StatisticsTable& table, Output& out, const std::string& log_path);
  SinkAnswer on_record(const SelectedRecord& selected) override;
  // The scan's message, then a heading and a row per feature key.
  void on_scan_end(const ScanEnding& ending) override;

 private:
  StatisticsTable& table_;
  Output& out_;
  const std::string& log_path_;
};

class CsvExportSink final : public RecordSink {
 public:
  // Rows go to `csv`. The export prints no summary, so its records are not
  // counted; their keys still fill `table` as they would.
  CsvExportSink(CsvWriter& csv, StatisticsTable& table, Output& out, const std::string& log_path);
  bool wants_copy_notes() const override { return true; }
  SinkAnswer on_record(const SelectedRecord& selected) override;
  void on_scan_end(const ScanEnding& ending) override;

 private:
  CsvWriter& csv_;
  StatisticsTable& table_;
  Output& out_;
  const std::string& log_path_;
};

}  // namespace kdk
