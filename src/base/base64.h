// The tolerant Base64 decoder of the log's encoded fields (standard alphabet,
// "=" padding). It never rejects input: every foreign byte reads as value 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kdk {

// Decodes `text` in its own buffer. The decoded bytes overwrite the start of
// the buffer and never outnumber the input; decoding ends at the first decoded
// byte below 4 (so bytes 0 to 3 cannot be represented) and keeps left-over
// bits that are not all zero as one more byte. Returns the decoded length, or
// -2 for an empty text, which is then left untouched.
long base64_decode_in_place(std::span<char> text);

// Decodes `encoded` into `out` (at least encoded.size() bytes) and returns the
// decoded view into `out`, empty for an empty input.
std::string_view base64_decode_to(std::string_view encoded, std::span<char> out);

// The number a token encodes when it decodes to 1 to 18 decimal digits and
// nothing else, the way the log writes its numbers; -1 for any other text.
std::int64_t base64_plain_decimal(std::string_view token);

}  // namespace kdk
