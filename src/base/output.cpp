/*
 * Formats into a stack buffer, or a heap one when the text is too long, so that each successful
 * print reaches the sink as one write.
 */
#include "base/output.h"

#include <cstdarg>
#include <vector>

namespace kdk {

void Output::print(const char* format, ...) {
  char small[1024];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args; a second pass needs this copy.
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return;
  }
  // n leaves out the terminator: 1023 characters fit, 1024 do not.
  if (static_cast<std::size_t>(n) < sizeof small) {
    write(std::string_view(small, static_cast<std::size_t>(n)));
  } else {
    std::vector<char> large(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(large.data(), large.size(), format, again);
    write(std::string_view(large.data(), static_cast<std::size_t>(n)));
  }
  va_end(again);
}

void FileOutput::write(std::string_view text) {
  if (stream_ != nullptr && !text.empty()) std::fwrite(text.data(), 1, text.size(), stream_);
}

}  // namespace kdk
