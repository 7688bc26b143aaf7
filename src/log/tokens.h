// The log's token rule: split at the space character only; leading spaces are
// skipped, a run of spaces separates like one, no token is empty. Other white
// space (a tab, say) belongs to its token.
#pragma once

#include <cstddef>
#include <string_view>

namespace kdk {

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
    std::size_t end = rest_.find(' ', start);
    if (end == std::string_view::npos) end = rest_.size();
    token = rest_.substr(start, end - start);
    rest_.remove_prefix(end);
    return true;
  }

  // The text not yet split, starting at the separator after the last token.
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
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
