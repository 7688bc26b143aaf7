// CSV export: one row per selected record, columns converted one by one and
// quoted when their text holds a comma, a double quote, a CR or a LF. Rows
// are collected and written in large blocks.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/selection.h"
#include "log/usage_record.h"

namespace kdk {

enum class CsvWriteBehind { kNone, kWriterThread };

class CsvWriter {
 public:
  // Writes to `file`, which stays owned by the caller. With kWriterThread
  // the collected rows are written by a thread of the writer's own, so the
  // scan goes on while the system copies them (it falls back to writing on
  // the caller's thread when no thread can be started).
  explicit CsvWriter(std::FILE* file, CsvWriteBehind mode = CsvWriteBehind::kNone);
  // Writes the rows still collected.
  ~CsvWriter();
  CsvWriter(const CsvWriter&) = delete;
  CsvWriter& operator=(const CsvWriter&) = delete;

  // Writes the record's row: 18 columns, 19 in a session of log version 2.
  // Returns 0, or -2 when the feature key or the stamp lacks a token (nothing
  // is written then). A failed write is remembered, not returned. `tokens`,
  // when given, is the record's key and stamp as the selection split them.
  // When the record's source text holds nothing a column would quote or
  // convert, the columns are copied without being tested one by one; `notes`,
  // the parser's notes on the body, spare most of that test.
  int write_csv_row(const UsageRecord& record, int log_version,
                    const RecordTokens* tokens = nullptr, const BodyCopyNotes* notes = nullptr);
  // Hands the rows collected so far to the file and waits until they are
  // written; call before the file is flushed or closed.
  void finish();
  // True once any write to the file has failed.
  bool write_failed() const { return write_failed_.load(); }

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
  // Hands the collected rows to the file (or to the writer thread).
  void write_collected();
  // Writes bytes to the file, remembering a failure.
  void write_to_file(const char* bytes, std::size_t size);
  // Waits until the writer thread has written what it was handed.
  void wait_until_written();
  void write_behind();

  // The date column's text for the stamp's date tokens; kept while they stay
  // the same, as records come in date order.
  const std::string& date_of(const StampParts& stamp);
  // The row of a record whose text needs no column work, written straight
  // into the collected rows.
  void write_plain_row(const UsageRecord& record, const BodyCopyNotes& copy, int log_version,
                       const KeyParts& key, const StampParts& stamp);
  // The plain row's columns from the status to the third text field, one by one.
  void columns_of_run(char*& out, const UsageRecord& record, bool details);

  std::FILE* file_;
  bool ascii_compatible_;  // the narrow character set writes ASCII as itself
  static constexpr std::size_t kBufferBytes = 264 * 1024;
  std::unique_ptr<char[]> rows_;  // rows not yet written, flushed in large blocks
  std::size_t used_ = 0;
  std::string converted_;  // one column's converted text
  std::string date_;       // the formatted date column of the date tokens in date_key_
  std::array<char, 64> date_key_{};  // month name, day and year, one after the other
  std::size_t date_key_lengths_[3] = {0, 0, 0};
  bool date_valid_ = false;
  // The same tokens of most stamps ("Jan", "1" or "16", "2019") in two words,
  // compared at once; valid when date_ was made from such tokens.
  struct PackedDate {
    std::uint64_t month_and_day = 0;
    std::uint32_t year = 0;
    bool operator==(const PackedDate&) const = default;
  };
  static bool pack_date(const StampParts& stamp, PackedDate& packed);
  PackedDate packed_date_;
  bool packed_valid_ = false;
  bool date_plain_ = false;  // date_ needs no column work
  int columns_ = 0;        // columns in the current row
  std::atomic<bool> write_failed_{false};

  // The writer thread: the scan fills rows_ while the thread writes
  // handed_ (handed_count_ bytes), then the two buffers change places.
  bool threaded_ = false;
  std::unique_ptr<char[]> handed_;
  std::size_t handed_count_ = 0;
  bool handing_ = false;  // handed_ holds rows not yet written
  bool stop_ = false;
  std::mutex mutex_;
  std::condition_variable handed_over_;
  std::condition_variable written_;
  std::thread thread_;
};

}  // namespace kdk
