// The log description: one directive per line, e.g.
//   startup session=4 version=2 date="Thu Feb 14 09:29:58 2019"
//   record feature=solverx version=2.1 user=alice damage=omit
// Blank lines and lines starting with "#" are ignored. A directive is a word
// followed by key=value settings (a value with spaces in double quotes) or
// bare words; "raw" takes the rest of its line verbatim. In a value, \xHH
// writes the byte HH (user=\xE9ab), so that descriptions stay readable text.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kdk::logwriter {

struct Directive {
  int line_number = 0;
  std::string name;
  std::vector<std::pair<std::string, std::string>> settings;  // in the order written
  std::vector<std::string> words;                             // bare words
  std::string raw_text;                                       // "raw": the rest of the line
};

// Splits `text` into directives. Returns false and fills `err` (with the line
// number) on an unterminated quote or an empty key; names and keys are
// checked later, by the composer.
bool parse_description(std::string_view text, std::vector<Directive>* directives, std::string* err);

}  // namespace kdk::logwriter
