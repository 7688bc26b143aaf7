#include "report/report_page.h"

#include <cstddef>

// Generated into the build tree from src/report/page/ by cmake/report_page.cmake.
#include "report/report_page_parts.h"

namespace kdk {
namespace {

template <std::size_t N>
std::string_view as_text(const unsigned char (&bytes)[N]) {
  return std::string_view(reinterpret_cast<const char*>(bytes), N);
}

// The escape for the character starting at TEXT[AT], or an empty view when
// it goes in as it is.
std::string_view escape_at(std::string_view text, std::size_t at) {
  switch (text[at]) {
    case '<':
      return "\\u003c";
    case '>':
      return "\\u003e";
    case '&':
      return "\\u0026";
    case '\xE2':
      // U+2028 and U+2029 are E2 80 A8 and E2 80 A9 in UTF-8.
      if (at + 2 < text.size() && text[at + 1] == '\x80') {
        if (text[at + 2] == '\xA8') return "\\u2028";
        if (text[at + 2] == '\xA9') return "\\u2029";
      }
      return {};
    default:
      return {};
  }
}

void write_json_for_script(Output& out, std::string_view report_json) {
  std::size_t written = 0;
  std::size_t at = 0;
  while (at < report_json.size()) {
    const std::string_view escape = escape_at(report_json, at);
    if (escape.empty()) {
      ++at;
      continue;
    }
    out.write(report_json.substr(written, at - written));
    out.write(escape);
    // The escaped character is one byte, or three for U+2028 and U+2029.
    at += report_json[at] == '\xE2' ? 3 : 1;
    written = at;
  }
  out.write(report_json.substr(written));
}

// Escapes what is written through it as write_json_for_script does. A
// piece that ends inside a U+2028 or U+2029 keeps its last bytes back until
// the next piece (or the end) shows what they are.
class ScriptDataOutput final : public Output {
 public:
  explicit ScriptDataOutput(Output& out) : out_(out) {}
  void write(std::string_view text) override {
    if (!held_.empty()) {
      held_.append(text);
      text = held_;
    }
    std::size_t keep = 0;
    if (!text.empty() && text.back() == '\xE2') keep = 1;
    if (text.size() >= 2 && text[text.size() - 2] == '\xE2' && text.back() == '\x80') keep = 2;
    write_json_for_script(out_, text.substr(0, text.size() - keep));
    std::string rest(text.substr(text.size() - keep));
    held_ = std::move(rest);
  }
  void finish() {
    write_json_for_script(out_, held_);
    held_.clear();
  }

 private:
  Output& out_;
  std::string held_;
};

}  // namespace

void write_report_page(Output& out, std::string_view report_json) {
  out.write(as_text(report_page_parts::kBeforeData));
  write_json_for_script(out, report_json);
  out.write(as_text(report_page_parts::kAfterData));
}

void write_report_page(Output& out, const std::function<void(Output&)>& write_json) {
  out.write(as_text(report_page_parts::kBeforeData));
  ScriptDataOutput data(out);
  write_json(data);
  data.finish();
  out.write(as_text(report_page_parts::kAfterData));
}

}  // namespace kdk
