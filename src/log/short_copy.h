// Copies of a few bytes (a token of a line, a column of a row) without a
// library call: words of eight or four bytes, the last one overlapping, read
// only inside the source. The destination must hold `n` bytes.
#pragma once

#include <cstddef>
#include <cstring>

namespace kdk {

inline void copy_short(char* out, const char* in, std::size_t n) {
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) std::memcpy(out + i, in + i, 8);
    std::memcpy(out + n - 8, in + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(out, in, 4);
    std::memcpy(out + n - 4, in + n - 4, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) out[i] = in[i];
  }
}

}  // namespace kdk
