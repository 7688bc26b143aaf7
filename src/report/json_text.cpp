#include "report/json_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "figures/stamp_time.h"

namespace kdk {

void JsonText::spill_or_grow(std::size_t bytes) {
  if (spill_ != nullptr && size() > 0) {
    spill_->write(view());
    at_ = text_.get();
    if (static_cast<std::size_t>(end_ - at_) >= bytes) return;
  }
  const std::size_t used = size();
  const std::size_t capacity = std::max(2 * (used + bytes), std::size_t{4096});
  auto grown = std::make_unique_for_overwrite<char[]>(capacity);
  if (used > 0) std::memcpy(grown.get(), text_.get(), used);
  text_ = std::move(grown);
  at_ = text_.get() + used;
  end_ = text_.get() + capacity;
}

namespace {

// `value` as a whole number when it is one, from 0 up to `limit` (-0.0 is
// not: it keeps its sign).
std::optional<std::uint64_t> whole_below(double value, double limit) {
  if (!(value >= 0 && value < limit) || std::signbit(value)) return std::nullopt;
  const auto whole = static_cast<std::uint64_t>(value);
  if (static_cast<double>(whole) != value) return std::nullopt;
  return whole;
}

}  // namespace

void JsonText::put_count(std::uint64_t value) {
  at_ = std::to_chars(at_, at_ + kLongestNumber, value).ptr;
}

void JsonText::put_integer(std::int64_t value) {
  at_ = std::to_chars(at_, at_ + kLongestNumber, value).ptr;
}

void JsonText::put_double(double value) {
  if (!std::isfinite(value)) {
    put("null");
    return;
  }
  // Whole hours and counts are common: "24.0" without the search for the
  // shortest digits (below 10^15 the writer spells them out so too).
  if (const std::optional<std::uint64_t> whole = whole_below(value, 1e15)) {
    put_count(*whole);
    put(".0");
    return;
  }
  const auto bits = std::bit_cast<std::uint64_t>(value);  // -0.0 apart from 0.0
  for (const WrittenDouble& written : doubles_) {
    if (written.bits == bits && written.size != 0) {
      put_bytes(written.text, written.size);
      return;
    }
  }
  WrittenDouble& written = doubles_[next_double_];
  next_double_ = (next_double_ + 1) % kDoublesKept;
  // As nlohmann::json writes a double, so that every writer of the report
  // agrees on each figure's text.
  written.bits = bits;
  written.size = static_cast<std::uint8_t>(
      nlohmann::detail::to_chars(written.text, written.text + kLongestNumber, value) -
      written.text);
  put_bytes(written.text, written.size);
}

void JsonText::put_two_decimals(double value) {
  if (const std::optional<std::uint64_t> whole = whole_below(value, 1e9)) {
    put_count(*whole);  // shares of 0 and 100 % are common
    put(".00");
    return;
  }
  // Hundredths worked out in a double are off by far less than 10^-4 below
  // 10^9: unless the value lies that near a tie, they round as the exact
  // value does.
  if (value >= 0 && value < 1e9 && !std::signbit(value)) {
    const double hundredths = value * 100;
    const double whole = std::floor(hundredths);
    if (std::fabs(hundredths - whole - 0.5) > 1e-4) {
      const auto rounded = static_cast<std::uint64_t>(whole) + (hundredths - whole > 0.5 ? 1 : 0);
      put_count(rounded / 100);
      put(".");
      put_two_digits(static_cast<int>(rounded % 100));
      return;
    }
  }
  if (!std::isfinite(value) || std::fabs(value) >= 1e15) {
    // Never for a share or minutes of a real log; printf's form all the same.
    char text[400];
    const int length = std::snprintf(text, sizeof text, "%.2f", value);
    make_room(static_cast<std::size_t>(length));
    put_bytes(text, static_cast<std::size_t>(length));
    return;
  }
  at_ = std::to_chars(at_, at_ + kLongestNumber, value, std::chars_format::fixed, 2).ptr;
}

void JsonText::put_date(std::int64_t day) {
  if (day != last_day_ || last_date_size_ == 0) {
    const CivilDate date = civil_date_of(day);
    if (date.year >= 0 && date.year <= 9999) {
      const auto year = static_cast<int>(date.year);
      char* at = last_date_;
      *at++ = static_cast<char>('0' + year / 1000);
      *at++ = static_cast<char>('0' + year / 100 % 10);
      *at++ = static_cast<char>('0' + year / 10 % 10);
      *at++ = static_cast<char>('0' + year % 10);
      *at++ = '-';
      *at++ = static_cast<char>('0' + date.month / 10);
      *at++ = static_cast<char>('0' + date.month % 10);
      *at++ = '-';
      *at++ = static_cast<char>('0' + date.day / 10);
      *at++ = static_cast<char>('0' + date.day % 10);
      last_date_size_ = static_cast<std::size_t>(at - last_date_);
    } else {  // never from a stamp; written as iso_date writes it
      const std::string date_text = iso_date(day);
      last_date_size_ = std::min(date_text.size(), sizeof last_date_);
      std::memcpy(last_date_, date_text.data(), last_date_size_);
    }
    last_day_ = day;
  }
  put_bytes(last_date_, last_date_size_);
}

void JsonText::put_second(std::int64_t seconds) {
  const std::int64_t day = seconds >= 0 ? seconds / kSecondsPerDay
                                        : -((-seconds - 1) / kSecondsPerDay) - 1;
  const auto second_of_day = static_cast<int>(seconds - day * kSecondsPerDay);
  put_date(day);
  put("T");
  put_two_digits(second_of_day / 3600);
  put(":");
  put_two_digits(second_of_day / 60 % 60);
  put(":");
  put_two_digits(second_of_day % 60);
}

namespace {

// The bytes a JSON string holds as they are: printable ASCII but the quote
// and the backslash.
constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x7f; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
  return plain;
}();

// Most keys and names are plain printable ASCII: quoted as they are.
bool is_plain(std::string_view text) {
  bool plain = true;
  for (const char c : text) plain &= kPlainBytes[static_cast<unsigned char>(c)];
  return plain;
}

}  // namespace

void JsonText::add_string(std::string_view text) {
  if (!is_plain(text)) {
    write(json_string(text));
    return;
  }
  make_room(text.size() + 2);
  put("\"");
  put_bytes(text.data(), text.size());
  put("\"");
}

void JsonText::add_second(const std::optional<std::int64_t>& seconds) {
  make_room(2 + kLongestNumber + 9);
  if (!seconds) {
    put("null");
    return;
  }
  put("\"");
  put_second(*seconds);
  put("\"");
}

std::string json_string(std::string_view text) {
  if (is_plain(text)) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
  }
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kdk
