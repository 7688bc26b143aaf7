#include "description.h"

namespace kdk::logwriter {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A value may spell any byte as \xHH (bytes that are no valid UTF-8, for
// instance); every other backslash stays as written.
std::string unescape_value(std::string_view text) {
  std::string value;
  value.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\\' && at + 3 < text.size() && text[at + 1] == 'x' &&
        hex_digit(text[at + 2]) >= 0 && hex_digit(text[at + 3]) >= 0) {
      value.push_back(static_cast<char>(hex_digit(text[at + 2]) * 16 + hex_digit(text[at + 3])));
      at += 3;
    } else {
      value.push_back(text[at]);
    }
  }
  return value;
}

std::string_view strip(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// Reads the settings and bare words after the directive name.
bool parse_arguments(std::string_view rest, Directive* directive, std::string* err) {
  std::size_t at = 0;
  while (at < rest.size()) {
    if (is_space(rest[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < rest.size() && !is_space(rest[end]) && rest[end] != '=') ++end;
    const std::string key(rest.substr(at, end - at));
    if (end >= rest.size() || rest[end] != '=') {
      directive->words.push_back(key);
      at = end;
      continue;
    }
    if (key.empty()) {
      *err = "line " + std::to_string(directive->line_number) + ": '=' without a key";
      return false;
    }
    std::size_t value_start = end + 1;
    std::size_t value_end;
    std::size_t next;
    if (value_start < rest.size() && rest[value_start] == '"') {
      ++value_start;
      value_end = rest.find('"', value_start);
      if (value_end == std::string_view::npos) {
        *err = "line " + std::to_string(directive->line_number) + ": unterminated quote";
        return false;
      }
      next = value_end + 1;
    } else {
      value_end = value_start;
      while (value_end < rest.size() && !is_space(rest[value_end])) ++value_end;
      next = value_end;
    }
    directive->settings.emplace_back(
        key, unescape_value(rest.substr(value_start, value_end - value_start)));
    at = next;
  }
  return true;
}

}  // namespace

bool parse_description(std::string_view text, std::vector<Directive>* directives,
                       std::string* err) {
  int line_number = 0;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view content = strip(line);
    if (content.empty() || content.front() == '#') continue;

    Directive directive;
    directive.line_number = line_number;
    std::size_t name_end = 0;
    while (name_end < content.size() && !is_space(content[name_end])) ++name_end;
    directive.name = std::string(content.substr(0, name_end));
    if (directive.name == "raw") {
      // Verbatim from the character after the single space that follows
      // "raw", so that leading and trailing spaces can be written too.
      const std::size_t raw_at = line.find("raw") + 3;
      directive.raw_text = raw_at < line.size() ? std::string(line.substr(raw_at + 1)) : "";
    } else if (!parse_arguments(content.substr(name_end), &directive, err)) {
      return false;
    }
    directives->push_back(std::move(directive));
  }
  return true;
}

}  // namespace kdk::logwriter
