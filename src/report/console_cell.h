// Text cells of the console table, padded by the characters a terminal
// shows, not by bytes: a non-ASCII name takes as many columns as its
// characters, so the columns after it stay aligned.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kdk {

// Characters `text` shows as UTF-8: a well-formed sequence is one, and so
// is each byte of a malformed one (a terminal shows it as one mark).
std::size_t shown_characters(std::string_view text);

// `text` left-aligned in `width` characters; a longer text is cut after
// width - 1 characters and ends with "…", so the columns after it stay put.
std::string left_cell(std::string_view text, std::size_t width);

}  // namespace kdk
