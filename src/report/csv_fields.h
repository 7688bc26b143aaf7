// The fields of the CSV tables of kdk-report (docs/report-csv.md): RFC 4180
// with CR LF line ends, UTF-8 text, ISO 8601 times, numbers as the JSON
// report writes them and an empty field for a value that is not there.
// Written straight into the report's text buffer, JsonText, so that a
// number has the same text in both reports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "figures/stamp_time.h"
#include "report/json_text.h"

namespace kdk {

// `text` as one CSV field: each maximal subsequence of bytes that is not
// valid UTF-8 as one U+FFFD (as the JSON report writes it), then in quotes,
// its quotes doubled, when it holds a comma, a quote, a CR or an LF. Every
// other byte is kept: a text starting with "=" stays as the log wrote it.
std::string csv_field(std::string_view text);

// One row's fields, a comma before each but the first; end_row() ends the
// line. Each field makes its own room.
class CsvRow {
 public:
  explicit CsvRow(JsonText& text) : text_(text) {}

  void text(std::string_view value);
  // Fields already in CSV form (from csv_field, or a literal), as they are.
  void raw(std::string_view fields);
  void count(std::uint64_t value);
  void integer(std::int64_t value);
  // As the JSON writes a double: the shortest text that reads back the same.
  void number(double value);
  void two_decimals(double value);
  void hours(std::int64_t seconds) {
    number(static_cast<double>(seconds) / kSecondsPerHour);
  }
  void boolean(bool value) { raw(value ? "true" : "false"); }
  void date(std::int64_t day);
  void second(std::int64_t seconds);
  void hour(std::int64_t hour_number);
  void empty() { comma(0); }
  template <typename Value>
  void optional_count(const std::optional<Value>& value) {
    if (!value) return empty();
    if constexpr (std::is_signed_v<Value>) {
      integer(*value);
    } else {
      count(*value);
    }
  }
  void optional_number(const std::optional<double>& value) {
    if (value) return number(*value);
    empty();
  }
  void optional_second(const std::optional<std::int64_t>& seconds) {
    if (seconds) return second(*seconds);
    empty();
  }
  void optional_hours(const std::optional<std::int64_t>& seconds) {
    if (seconds) return hours(*seconds);
    empty();
  }
  void end_row();

 private:
  // The comma before a field, with room for `room` bytes after it.
  void comma(std::size_t room) {
    text_.make_room(room + 1);
    if (!first_) text_.put(",");
    first_ = false;
  }

  JsonText& text_;
  bool first_ = true;
};

}  // namespace kdk
