#include "report/text_conversion.h"

#include "base/platform.h"

namespace kdk {

void convert_column(std::string_view column, std::string& out) {
  bool ascii = true;
  for (const char c : column) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii && platform::narrow_is_ascii_compatible()) {
    out.append(column);
    return;
  }

  char16_t units[512];  // a column never holds more bytes than a line
  std::size_t count = 0;
  std::u16string overflow;  // only for a column longer than a line, never in practice
  const auto emit = [&](char16_t unit) {
    if (count < std::size(units)) {
      units[count++] = unit;
    } else {
      overflow.push_back(unit);
    }
  };

  bool in_invalid_run = false;
  std::size_t i = 0;
  const auto byte_at = [&](std::size_t k) { return static_cast<unsigned char>(column[k]); };
  const auto continues = [&](std::size_t k) {
    return k < column.size() && (byte_at(k) & 0xC0u) == 0x80u;
  };
  while (i < column.size()) {
    const unsigned b0 = byte_at(i);
    std::size_t length = 0;  // stays 0 for an invalid byte
    if (b0 < 0x80) {
      length = 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      // 0xC0 and 0xC1 are left out: they only ever write ASCII the long way.
      if (continues(i + 1)) length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      // 0xE0 before 0x80..0x9F writes a shorter character the long way (E0 80 80
      // would be a NUL and end the column), so that lead is invalid too.
      const bool overlong = b0 == 0xE0 && i + 1 < column.size() && byte_at(i + 1) < 0xA0;
      if (!overlong && continues(i + 1) && continues(i + 2)) length = 3;
    }
    if (length == 0) {
      if (!in_invalid_run) emit(u'?');
      in_invalid_run = true;
      ++i;
      continue;
    }
    in_invalid_run = false;
    char16_t unit = 0;
    if (length == 1) {
      unit = static_cast<char16_t>(b0);
    } else if (length == 2) {
      unit = static_cast<char16_t>(((b0 & 0x1Fu) << 6) | (byte_at(i + 1) & 0x3Fu));
    } else {
      unit = static_cast<char16_t>(((b0 & 0x0Fu) << 12) | ((byte_at(i + 1) & 0x3Fu) << 6) |
                                   (byte_at(i + 2) & 0x3Fu));
    }
    i += length;
    if (unit == 0) break;  // a NUL ends the column's text
    emit(unit);
  }
  platform::append_narrow(std::u16string_view(units, count), out);
  if (!overflow.empty()) platform::append_narrow(overflow, out);
}

}  // namespace kdk
