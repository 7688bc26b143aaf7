/*
 * Measures, pads and cuts table cells by stepping through the text one UTF-8 character at a time,
 * so a cut falls between characters.
 */
#include "report/console_cell.h"

namespace kdk {
namespace {

// The bytes of the character that starts at `at`: a well-formed UTF-8
// sequence, or 1 for a byte that starts none.
std::size_t character_bytes(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 && lead <= 0xF4 ? 4
                                           : lead >= 0xE0                   ? 3
                                           : lead >= 0xC2 && lead <= 0xDF   ? 2
                                                                            : 1;
  // A sequence the text's end cuts short counts as one byte: the loop below never reads past the
  // end, and callers still move on.
  if (length == 1 || at + length > text.size()) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

}  // namespace

std::size_t shown_characters(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += character_bytes(text, at)) ++count;
  return count;
}

std::string left_cell(std::string_view text, std::size_t width) {
  const std::size_t shown = shown_characters(text);
  if (shown <= width) return std::string(text) + std::string(width - shown, ' ');
  std::size_t at = 0;
  // Stops one short of the width to leave a column for the "…": "abcdefg" in width 5 becomes
  // "abcd…".
  for (std::size_t kept = 0; kept + 1 < width; ++kept) at += character_bytes(text, at);
  return std::string(text.substr(0, at)) + "…";
}

}  // namespace kdk
