// Base64 encoding of log fields (standard alphabet, "=" padding), written
// for the log writer alone.
#pragma once

#include <string>
#include <string_view>

namespace kdk::logwriter {

// Appends the Base64 encoding of `bytes` to `out`.
void append_base64(std::string& out, std::string_view bytes);

// Returns the Base64 encoding of `bytes`.
std::string to_base64(std::string_view bytes);

}  // namespace kdk::logwriter
