// How a reader of the log derives the chain start of a session's first record
// line when nothing else gave one (log versions 0 and 1): from the text right
// after the stamp, read plainly and, failing that, after Base64 decoding.
// The writer must sign with exactly this value for its first lines to verify,
// so the reading is reproduced here byte for byte, quirks included.
#pragma once

#include <cstdint>
#include <string_view>

namespace kdk::logwriter {

// `check_text` is the record body as written, one space and the sequence
// number token. `encoded_body` is true in layout 4, where only the decoded
// reading applies. Returns the chain value the line builds on.
std::uint32_t chain_start_of(std::string_view check_text, bool encoded_body);

}  // namespace kdk::logwriter
