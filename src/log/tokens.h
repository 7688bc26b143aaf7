// The log's token rule: split at the space character only; leading spaces are
// skipped, a run of spaces separates like one, no token is empty. Other white
// space (a tab, say) belongs to its token.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace kdk {

// Offset of the first space in text[from..], or text.size(). Tokens are
// short, so eight bytes are tested at once in a register rather than paying
// for a library call per token.
inline std::size_t find_space(std::string_view text, std::size_t from) {
  const char* const p = text.data();
  const std::size_t n = text.size();
  std::size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    constexpr std::uint64_t kSpaces = 0x2020202020202020ull;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, p + i, 8);
      const std::uint64_t x = word ^ kSpaces;  // a space becomes a zero byte
      // The lowest marked byte is the first zero byte; borrows only mark
      // bytes above it.
      const std::uint64_t zero = (x - kOnes) & ~x & kHighs;
      if (zero != 0) return i + static_cast<std::size_t>(std::countr_zero(zero) / 8);
    }
  }
  for (; i < n; ++i) {
    if (p[i] == ' ') return i;
  }
  return n;
}

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) : rest_(text) {}

  // The next token, or false at the end of the text.
  bool next(std::string_view& token) {
    std::size_t start = 0;
    while (start < rest_.size() && rest_[start] == ' ') ++start;
    if (start == rest_.size()) {
      rest_ = {};
      return false;
    }
    const std::size_t end = find_space(rest_, start);
    token = rest_.substr(start, end - start);
    rest_.remove_prefix(end);
    return true;
  }

  // The text not yet split, starting at the separator after the last token.
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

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

class MaskedTokenizer {
 public:
  static constexpr std::size_t kMaskChars = TokenMarks::kMaskChars;

  explicit MaskedTokenizer(std::string_view text);
  // `marks` are the marks of `text`, made before; they must outlive the
  // tokenizer.
  MaskedTokenizer(std::string_view text, const TokenMarks& marks);
  MaskedTokenizer(const MaskedTokenizer&) = delete;  // may point at its own marks
  MaskedTokenizer& operator=(const MaskedTokenizer&) = delete;

  // The marks the tokens come from; null for a text longer than the masks.
  const TokenMarks* marks() const { return marks_; }

  bool next(std::string_view& token) {
    if (marks_ == nullptr) return plain_.next(token);
    while (firsts_ == 0) {
      if (++first_word_ >= marks_->words) return false;
      firsts_ = marks_->firsts(first_word_);
    }
    while (lasts_ == 0) lasts_ = marks_->lasts(++last_word_);  // a token's end follows its start
    const std::size_t first = first_word_ * kWordBits + static_cast<std::size_t>(std::countr_zero(firsts_));
    const std::size_t last = last_word_ * kWordBits + static_cast<std::size_t>(std::countr_zero(lasts_));
    firsts_ &= firsts_ - 1;
    lasts_ &= lasts_ - 1;
    token = std::string_view(text_.data() + first, last + 1 - first);
    return true;
  }

 private:
  static constexpr std::size_t kWordBits = TokenMarks::kWordBits;
  void start();

  std::string_view text_;
  TokenMarks own_marks_;              // when no marks were made before
  const TokenMarks* marks_ = nullptr;  // null: the text is longer than the masks
  Tokenizer plain_;                   // for a text longer than the masks
  std::size_t first_word_ = 0;
  std::size_t last_word_ = 0;
  std::uint64_t firsts_ = 0;  // first characters not yet taken, of word first_word_
  std::uint64_t lasts_ = 0;   // last characters not yet taken, of word last_word_
};

// Splits `text` into exactly `count` leading tokens; false when it has fewer.
template <std::size_t N>
bool first_tokens(std::string_view text, std::string_view (&tokens)[N]) {
  Tokenizer tokenizer(text);
  for (auto& token : tokens) {
    if (!tokenizer.next(token)) return false;
  }
  return true;
}

}  // namespace kdk
