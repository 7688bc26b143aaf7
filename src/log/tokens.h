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

#include "base/token_marks.h"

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
