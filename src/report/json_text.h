// A JSON text built in one growing buffer, for writers of large reports: its
// long arrays are millions of short items, each written by plain stores after
// one check for room, and no value passes through a string of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "base/output.h"
#include "base/short_copy.h"

namespace kdk {

class JsonText final : public Output {
 public:
  // The most one number or date takes: 20 digits of a count, the longest
  // double, a date of a 20-digit year.
  static constexpr std::size_t kLongestNumber = 32;

  // A text held whole until view() is read.
  JsonText() = default;
  // A text written on to `out` whenever its buffer fills: view() then holds
  // what was written since, which the caller writes on last.
  explicit JsonText(Output& out) : spill_(&out) {}

  // Any text, with room made for it.
  void write(std::string_view text) override {
    make_room(text.size());
    put_bytes(text.data(), text.size());
  }
  // Room for `bytes` more; the puts that follow must not pass it.
  void make_room(std::size_t bytes) {
    if (static_cast<std::size_t>(end_ - at_) < bytes) spill_or_grow(bytes);
  }

  // The puts write without checking for room: at most the literal's or
  // text's length, or kLongestNumber for a number or date.
  template <std::size_t N>
  void put(const char (&literal)[N]) {
    put_bytes(literal, N - 1);
  }
  void put_text(std::string_view text) { put_bytes(text.data(), text.size()); }
  // `"key":`, with a comma before it unless `first`: at most the key's
  // length and 4.
  void put_key(std::string_view key, bool first) {
    char* at = at_;  // a local end: the stores cannot change it
    if (!first) *at++ = ',';
    *at++ = '"';
    copy_short_or_long(at, key.data(), key.size());
    at += key.size();
    *at++ = '"';
    *at++ = ':';
    at_ = at;
  }
  void put_count(std::uint64_t value);
  void put_integer(std::int64_t value);
  // The shortest text that reads back as the same double (a whole number as
  // "24.0"); null when it is not finite.
  void put_double(double value);
  // Fixed, two decimals, rounded as printf's "%.2f".
  void put_two_decimals(double value);
  void put_two_digits(int value) {
    *at_++ = static_cast<char>('0' + value / 10);
    *at_++ = static_cast<char>('0' + value % 10);
  }
  // "YYYY-MM-DD" of a day number, and "YYYY-MM-DDTHH:MM:SS" of a second.
  void put_date(std::int64_t day);
  void put_second(std::int64_t seconds);

  // The value forms that make their own room.
  // A JSON string; bytes that are not valid UTF-8 as U+FFFD.
  void add_string(std::string_view text);
  // A quoted second, or null.
  void add_second(const std::optional<std::int64_t>& seconds);

  std::size_t size() const { return static_cast<std::size_t>(at_ - text_.get()); }
  // Empty again, keeping the room it has.
  void clear() { at_ = text_.get(); }
  std::string_view view() const { return {text_.get(), size()}; }

 private:
  void spill_or_grow(std::size_t bytes);
  // Most texts put are a few bytes: copied in place, not by a library call.
  static void copy_short_or_long(char* to, const char* bytes, std::size_t count) {
    if (count <= kLongestNumber) {
      copy_short(to, bytes, count);
    } else {
      std::memcpy(to, bytes, count);
    }
  }
  void put_bytes(const char* bytes, std::size_t count) {
    copy_short_or_long(at_, bytes, count);
    at_ += count;
  }

  Output* spill_ = nullptr;
  std::unique_ptr<char[]> text_;
  char* at_ = nullptr;
  char* end_ = nullptr;
  // The last few doubles written, each with its text: a key's hours recur in
  // its totals, levels and users, with other figures in between.
  struct WrittenDouble {
    std::uint64_t bits = 0;  // of the value
    std::uint8_t size = 0;   // 0: none yet
    char text[JsonText::kLongestNumber] = {};
  };
  static constexpr std::size_t kDoublesKept = 4;
  WrittenDouble doubles_[kDoublesKept];
  std::size_t next_double_ = 0;  // the place the next new one takes
  // The last date written, as days and hours come in order.
  std::int64_t last_day_ = 0;
  char last_date_[JsonText::kLongestNumber] = {};
  std::size_t last_date_size_ = 0;
};

// A text as a JSON string, invalid UTF-8 bytes as U+FFFD.
std::string json_string(std::string_view text);

}  // namespace kdk
