// The JSON report's field writer: each value straight into a JsonText, for
// the report's heading and its features alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

#include "figures/stamp_time.h"
#include "report/json_text.h"

namespace kdk {

// Fields of a JSON object written into a JsonText: each value straight into
// the text, with no string of its own.
class JsonWriter {
 public:
  explicit JsonWriter(JsonText& text) : text_(text) {}
  JsonText& text() { return text_; }
  void raw(std::string_view text) { text_.write(text); }
  // "key": value, with the comma before it when it is not the first.
  void field(std::string_view key, std::string_view value, bool first = false) {
    key_of(key, first, value.size());
    text_.write(value);
  }
  void count(std::string_view key, std::uint64_t value, bool first = false) {
    key_of(key, first, JsonText::kLongestNumber);
    text_.put_count(value);
  }
  void integer(std::string_view key, std::int64_t value, bool first = false) {
    key_of(key, first, JsonText::kLongestNumber);
    text_.put_integer(value);
  }
  void number(std::string_view key, double value, bool first = false) {
    key_of(key, first, JsonText::kLongestNumber);
    text_.put_double(value);
  }
  void two_decimals(std::string_view key, double value, bool first = false) {
    key_of(key, first, JsonText::kLongestNumber);
    text_.put_two_decimals(value);
  }
  void hours(std::string_view key, std::int64_t seconds, bool first = false) {
    number(key, static_cast<double>(seconds) / kSecondsPerHour, first);
  }
  void string(std::string_view key, std::string_view value, bool first = false) {
    key_of(key, first, 0);
    text_.add_string(value);
  }
  void second(std::string_view key, const std::optional<std::int64_t>& seconds,
              bool first = false) {
    key_of(key, first, 0);
    text_.add_second(seconds);
  }
  void boolean(std::string_view key, bool value) { field(key, value ? "true" : "false"); }
  template <typename Count>
  void optional_count(std::string_view key, const std::optional<Count>& value, bool first = false) {
    if (!value) {
      field(key, "null", first);
    } else if constexpr (std::is_signed_v<Count>) {
      integer(key, *value, first);
    } else {
      count(key, *value, first);
    }
  }

 private:
  // `,"key":` with room for `value_room` bytes after it.
  void key_of(std::string_view key, bool first, std::size_t value_room) {
    text_.make_room(key.size() + 4 + value_room);
    text_.put_key(key, first);
  }

  JsonText& text_;
};


}  // namespace kdk
