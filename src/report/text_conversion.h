// The CSV output conversion: a column's bytes are read as UTF-8 by the log
// server's rules into UTF-16 units and written in the narrow character set.
#pragma once

#include <string>
#include <string_view>

namespace kdk {

// Appends the converted text of one column to `out`.
// Decoding, byte by byte: below 0x80 a byte is itself; 0xC2..0xDF followed
// by one continuation byte (0x80..0xBF), and 0xE0..0xEF followed by two, make
// one UTF-16 unit. Every other byte is invalid: 0xC0 and 0xC1, 0xE0 before
// 0x80..0x9F (both write a shorter character the long way), a continuation
// byte standing alone, 0xF0..0xFF, and a lead byte whose next bytes are not
// all continuation bytes or would run past the end of the column. The byte
// after an invalid one is read afresh, so a lead byte never takes a letter,
// and each run of invalid bytes gives one "?". A decoded U+0000 ends the
// column's text.
void convert_column(std::string_view column, std::string& out);

}  // namespace kdk
