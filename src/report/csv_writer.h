// CSV export: one row per selected record, columns converted one by one and
// quoted when their text holds a comma, a double quote, a CR or a LF. Rows
// are collected and written in large blocks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "log/usage_record.h"

namespace kdk {

class CsvWriter {
 public:
  // Writes to `file`, which stays owned by the caller.
  explicit CsvWriter(std::FILE* file);
  // Writes the rows still collected.
  ~CsvWriter();
  CsvWriter(const CsvWriter&) = delete;
  CsvWriter& operator=(const CsvWriter&) = delete;

  // Writes the record's row: 18 columns, 19 in a session of log version 2.
  // Returns 0, or -2 when the feature key or the stamp lacks a token (nothing
  // is written then). A failed write is remembered, not returned.
  int write_csv_row(const UsageRecord& record, int log_version);
  // Hands the rows collected so far to the file; call before the file is
  // flushed or closed.
  void finish();
  // True once any write to the file has failed.
  bool write_failed() const { return write_failed_; }

 private:
  void add_column(std::string_view text);
  // A column to convert to the narrow character set or to quote; rare, so
  // kept out of the common path.
  void add_special_column(std::string_view text);
  // A number column: digits and a minus sign never need quotes.
  template <typename Integer>
  void add_integer(Integer value);

  // The collected rows: `used_` bytes of `rows_`, which holds more than a
  // flush's worth so that a row rarely has to check for room twice.
  void append(std::string_view text);
  void put(char c) {
    if (used_ == kBufferBytes) write_collected();
    rows_[used_++] = c;
  }
  void write_collected();

  void append_date(std::int32_t year, std::int32_t month, std::int32_t day);

  std::FILE* file_;
  bool ascii_compatible_;  // the narrow character set writes ASCII as itself
  static constexpr std::size_t kBufferBytes = 72 * 1024;
  std::unique_ptr<char[]> rows_;  // rows not yet written, flushed in large blocks
  std::size_t used_ = 0;
  std::string converted_;  // one column's converted text
  std::string date_;       // the formatted date column of date_key_
  std::int32_t date_key_[3] = {0, 0, 0};
  bool date_valid_ = false;
  int columns_ = 0;        // columns in the current row
  bool write_failed_ = false;
};

}  // namespace kdk
