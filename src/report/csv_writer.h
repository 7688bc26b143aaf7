// CSV export: one row per selected record, columns converted one by one and
// quoted when their text holds a comma, a double quote, a CR or a LF.
#pragma once

#include <cstdio>
#include <string>

#include "log/usage_record.h"

namespace kdk {

class CsvWriter {
 public:
  // Writes to `file`, which stays owned by the caller.
  explicit CsvWriter(std::FILE* file);

  // Writes the record's row: 18 columns, 19 in a session of log version 2.
  // Returns 0, or -2 when the feature key or the stamp lacks a token (nothing
  // is written then). A failed write is remembered, not returned.
  int write_csv_row(const UsageRecord& record, int log_version);
  // True once any write to the file has failed.
  bool write_failed() const { return write_failed_; }

 private:
  void add_column(std::string_view text);
  void add_number(long long value);
  void add_unsigned(unsigned long value);

  std::FILE* file_;
  std::string row_;        // reused for every row
  std::string converted_;  // one column's converted text
  std::string date_;       // the formatted date column
  int columns_ = 0;        // columns in the current row
  bool write_failed_ = false;
};

}  // namespace kdk
