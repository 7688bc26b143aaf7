// The CSV output conversion: a column's bytes are read as UTF-8 by the log
// server's rules into UTF-16 units and written in the narrow character set.
#pragma once

#include <string>
#include <string_view>

namespace kdk {

// Appends the converted text of one column to `out`.
// Decoding, byte by byte: below 0x80 a byte is itself; 0xC0..0xDF takes the
// next byte and 0xE0..0xEF the next two whatever they are; every other byte,
// and a lead byte whose sequence would run past the end of the column, is
// invalid, and each run of invalid bytes gives one "?". A decoded U+0000 ends
// the column's text.
void convert_column(std::string_view column, std::string& out);

}  // namespace kdk
