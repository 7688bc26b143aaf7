#include "report/csv_fields.h"

#include <array>

namespace kdk {
namespace {

// The bytes a field holds as they are with no look further: printable
// ASCII but the comma and the quote.
constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x7f; ++c) plain[static_cast<std::size_t>(c)] = c != ',' && c != '"';
  return plain;
}();

bool is_plain(std::string_view text) {
  bool plain = true;
  for (const char c : text) plain &= kPlainBytes[static_cast<unsigned char>(c)];
  return plain;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// `text` with each maximal subpart of an ill-formed sequence as U+FFFD (the
// Unicode Standard's recommended practice): a lead byte and the
// continuation bytes that may follow it, up to the first that may not.
std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out.push_back(text[i++]);
      continue;
    }
    // The continuation bytes the lead asks for, and the range of the first
    // (narrower after E0, ED, F0 and F4: no overlong form, surrogate or
    // code point above U+10FFFF).
    int needed = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    std::size_t end = i + 1;
    int found = 0;
    while (found < needed && end < text.size()) {
      const auto next = static_cast<unsigned char>(text[end]);
      if (next < low || next > high) break;
      low = 0x80;
      high = 0xBF;
      ++end;
      ++found;
    }
    if (needed > 0 && found == needed) {
      out.append(text.substr(i, end - i));
    } else {
      out.append(kReplacement);
    }
    i = end;
  }
  return out;
}

}  // namespace

std::string csv_field(std::string_view text) {
  if (is_plain(text)) return std::string(text);
  const std::string valid = valid_utf8(text);
  if (valid.find_first_of(",\"\r\n") == std::string::npos) return valid;
  std::string quoted;
  quoted.reserve(valid.size() + 2);
  quoted.push_back('"');
  for (const char c : valid) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

void CsvRow::text(std::string_view value) {
  if (is_plain(value)) return raw(value);
  raw(csv_field(value));
}

void CsvRow::raw(std::string_view fields) {
  comma(fields.size());
  text_.put_text(fields);
}

void CsvRow::count(std::uint64_t value) {
  comma(JsonText::kLongestNumber);
  text_.put_count(value);
}

void CsvRow::integer(std::int64_t value) {
  comma(JsonText::kLongestNumber);
  text_.put_integer(value);
}

void CsvRow::number(double value) {
  comma(JsonText::kLongestNumber);
  text_.put_double(value);
}

void CsvRow::two_decimals(double value) {
  comma(JsonText::kLongestNumber);
  text_.put_two_decimals(value);
}

void CsvRow::date(std::int64_t day) {
  comma(JsonText::kLongestNumber);
  text_.put_date(day);
}

void CsvRow::second(std::int64_t seconds) {
  comma(JsonText::kLongestNumber + 9);
  text_.put_second(seconds);
}

void CsvRow::hour(std::int64_t hour_number) {
  comma(JsonText::kLongestNumber + 3);
  // Hour numbers of use are never negative.
  text_.put_date(hour_number / 24);
  text_.put("T");
  text_.put_two_digits(static_cast<int>(hour_number % 24));
}

void CsvRow::end_row() {
  text_.make_room(2);
  text_.put("\r\n");
  first_ = true;
}

}  // namespace kdk
