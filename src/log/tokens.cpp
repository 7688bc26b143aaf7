/*
 * Picks the marks a MaskedTokenizer walks, its own or the caller's, and loads their first word;
 * without marks, next() falls back to the plain splitter.
 */
#include "log/tokens.h"

namespace kdk {

MaskedTokenizer::MaskedTokenizer(std::string_view text) : text_(text), plain_(text) {
  if (own_marks_.mark(text)) marks_ = &own_marks_;
  start();
}

MaskedTokenizer::MaskedTokenizer(std::string_view text, const TokenMarks& marks)
    : text_(text), marks_(text.size() <= kMaskChars ? &marks : nullptr), plain_(text) {
  start();
}

void MaskedTokenizer::start() {
  if (marks_ != nullptr && marks_->words > 0) {
    firsts_ = marks_->firsts(0);
    lasts_ = marks_->lasts(0);
  }
}

}  // namespace kdk
