// Token marks: the spaces of a text in bit masks, and from them masks of its
// tokens' first and last characters, made sixteen bytes at a time on any
// processor or 64 with AVX-512; the log's tokenizer walks them. The marks
// depend on the text alone, so a reader thread can make them ahead.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kdk {

// Bit i set: text[i] is a space; `text` holds at most 64 characters.
std::uint64_t space_mask(std::string_view text);

// The offsets of the last spaces of `text`, the last first, up to
// at.size() of them; returns how many there are. A record line's trailer is
// read from its end this way.
std::size_t last_spaces(std::string_view text, std::span<std::size_t> at);

// The same split for the many tokens of one record body. The text's spaces
// are marked in a bit mask in one pass (sixteen bytes at a time); from it
// come a mask of the tokens' first characters and one of their last, and
// each token is then the lowest bit of each, cleared as it is taken. The
// masks cover a line of the log (kMaskChars); a longer text is split by the
// plain tokenizer. The marks depend on the text alone, so they can be made
// ahead (by a reader thread) and used later on the same text.
// The ways marks can be made: 16 characters at a time on any processor, 64
// with AVX-512. TokenMarks::mark takes the fastest the processor has; each
// can be asked for by name for testing.
enum class MarkPath { kPortable, kAvx512 };
bool mark_path_available(MarkPath path);

// The marks of a body a reader thread made are read by the scan's thread:
// the counts and a mask word's first and last marks side by side, so that a
// body of up to three mask words is one cache line to hand over.
struct alignas(64) TokenMarks {
  static constexpr std::size_t kMaskChars = 512;
  static constexpr std::size_t kWordBits = 64;
  static constexpr std::size_t kWords = kMaskChars / kWordBits;

  // Marks the tokens of `text`; false (nothing marked) for a text longer
  // than kMaskChars. With `note_plain`, also notes `plain`.
  bool mark(std::string_view text, bool note_plain = false);
  // The same along `path`, which must be available.
  bool mark_as(MarkPath path, std::string_view text, bool note_plain = false);

  // The marks of mask word w: its tokens' first characters, their last.
  std::uint64_t firsts(std::size_t w) const { return bits[2 * w]; }
  std::uint64_t lasts(std::size_t w) const { return bits[2 * w + 1]; }

  std::uint32_t words = 0;  // mask words in use
  // True when the text is known to hold no byte that an export quotes or
  // converts (a comma, a double quote, CR, LF, 0x80 and up), when asked;
  // false when it holds one, or nobody asked.
  bool plain = false;
  std::array<std::uint64_t, 2 * kWords> bits;  // firsts, lasts of word 0, of word 1...
};

}  // namespace kdk
