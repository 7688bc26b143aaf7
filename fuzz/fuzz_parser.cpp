// Fuzz target: the record parser, the line checksum and the Base64 decoder on
// raw bytes.
//
// Input: one selector byte (record layout tried, log version, and whether the
// whole line is the body), then the line. The line goes through the leading
// group, the body parser, the startup-line helpers, the checksum and both
// Base64 decoders. The body is what verification hands the parser: the text
// after the leading group with the three trailer tokens cut off, decoded first
// in layout 4. Beyond the sanitizers the target checks the contracts that
// callers rely on: decoded text never outgrows its input, and every view the
// parser hands out lies inside the body it was given (or the record's own key
// buffer).
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "engine/selection.h"
#include "base/base64.h"
#include "base/checksum.h"
#include "base/numbers.h"
#include "log/record_parser.h"
#include "base/short_copy.h"
#include "log/tokens.h"
#include "../tests/reference.h"

namespace {

void check_inside(std::string_view view, std::span<const char> buffer) {
  if (view.empty()) return;
  const char* begin = buffer.data();
  const char* end = buffer.data() + buffer.size();
  if (view.data() < begin || view.data() + view.size() > end) std::abort();
}

void check_record_views(const kdk::UsageRecord& record, std::span<const char> body) {
  for (const std::string_view view :
       {record.date_time_stamp, record.user_name, record.text_field_a, record.toolkit_version,
        record.text_field_b, record.text_field_c, record.extension_field}) {
    check_inside(view, body);
  }
  check_inside(record.feature_key, record.feature_key_buffer);
  check_inside(record.feature_name, record.feature_key_buffer);
  check_inside(record.version_token, record.feature_key_buffer);
}

// The text between the leading group and the trailer (sequence number, line
// checksum, chain field), or the whole line when it has no such parts.
std::string_view body_of(std::string_view line, const kdk::LeadingGroup& group, bool parsed) {
  if (!parsed) return line;
  std::string_view body =
      line.substr(group.vendor_code.data() + group.vendor_code.size() - line.data());
  if (!body.empty()) body.remove_prefix(1);
  for (int token = 0; token < 3; ++token) {
    const std::size_t space = body.rfind(' ');
    if (space == std::string_view::npos) return line;
    body = body.substr(0, space);
  }
  return body;
}

// The fast checksum, decoder, token splits and number conversions agree with the plain
// statements of the format on a NUL-free text.
void check_against_reference(std::string_view text, std::uint8_t selector) {
  for (const std::uint32_t variant : {1u, static_cast<std::uint32_t>(selector)}) {
    if (kdk::line_checksum(text, variant) != kdk::reference::line_checksum(text, variant)) {
      std::abort();
    }
  }
  {
    const std::string_view half = text.substr(text.size() / 2);
    std::uint32_t sum_text = 0;
    std::uint32_t sum_half = 0;
    kdk::line_checksum_pair(text, half, selector, sum_text, sum_half);
    if (sum_text != kdk::reference::line_checksum(text, selector) ||
        sum_half != kdk::reference::line_checksum(half, selector)) {
      std::abort();
    }
  }
  if (!text.empty()) {
    std::vector<char> buffer(text.begin(), text.end());
    const long n = kdk::base64_decode_in_place(buffer);
    if (n < 0 || std::string_view(buffer.data(), static_cast<std::size_t>(n)) !=
                     kdk::reference::base64_decode(text)) {
      std::abort();
    }
  }
  std::vector<std::string_view> tokens;
  kdk::Tokenizer tokenizer(text);
  for (std::string_view token; tokenizer.next(token);) tokens.push_back(token);
  if (tokens != kdk::reference::tokens_of(text)) std::abort();
  for (const kdk::MarkPath path : {kdk::MarkPath::kPortable, kdk::MarkPath::kAvx512}) {
    kdk::TokenMarks marks;
    if (!kdk::mark_path_available(path) || !marks.mark_as(path, text, true)) continue;
    // A text noted plain holds no byte an export quotes or converts.
    if (marks.plain && text.find_first_of(",\"\r\n") != std::string_view::npos) std::abort();
    for (const char c : text) {
      if (marks.plain && static_cast<unsigned char>(c) >= 0x80) std::abort();
    }
    kdk::MaskedTokenizer masked(text, marks);
    std::vector<std::string_view> marked;
    for (std::string_view token; masked.next(token);) marked.push_back(token);
    if (marked != tokens) std::abort();
  }
  if (kdk::to_int32(text) != kdk::reference::to_int32(text) ||
      kdk::to_uint32(text) != kdk::reference::to_uint32(text) ||
      kdk::to_int64(text) != kdk::reference::to_int64(text)) {
    std::abort();
  }
  // The same conversions reading a short token's digits at once: the token
  // behind eight bytes (taken from the selector) that must not count.
  std::vector<char> behind(8, static_cast<char>(selector));
  behind.insert(behind.end(), text.begin(), text.end());
  const std::string_view readable(behind.data() + 8, text.size());
  constexpr kdk::ReadableBefore kReadable;
  if (kdk::to_int32(readable, kReadable) != kdk::reference::to_int32(text) ||
      kdk::to_uint32(readable, kReadable) != kdk::reference::to_uint32(text) ||
      kdk::to_int64(readable, kReadable) != kdk::reference::to_int64(text) ||
      kdk::dash_or_int32(readable, -7, kReadable) != (text == "-" ? -7 : kdk::reference::to_int32(text))) {
    std::abort();
  }
  // A plain number in Base64: exactly when the decoded text is 1 to 18 digits.
  const std::string decoded = kdk::reference::base64_decode(text);
  const bool plain = !decoded.empty() && decoded.size() <= 18 &&
                     decoded.find_first_not_of("0123456789") == std::string::npos;
  if (kdk::base64_plain_decimal(text) != (plain ? std::stoll(decoded) : -1)) std::abort();
  // Word-wise comparison of the text's halves and of the text with itself.
  const std::string_view front = text.substr(0, text.size() / 2);
  const std::string_view back = text.substr(text.size() / 2, text.size() / 2);
  if (kdk::equal_short(front, back) != (front == back) || !kdk::equal_short(text, readable)) {
    std::abort();
  }
  // The stamp split at its fixed places against the plain split.
  kdk::StampParts stamp;
  const std::string_view stamp_text = text.substr(0, 26);
  const std::vector<std::string_view> stamp_tokens = kdk::reference::tokens_of(stamp_text);
  const bool split = kdk::split_stamp(stamp_text, stamp);
  if (split != (stamp_tokens.size() >= 5)) std::abort();
  if (split && (stamp.weekday != stamp_tokens[0] || stamp.month_name != stamp_tokens[1] ||
                stamp.day != stamp_tokens[2] || stamp.time != stamp_tokens[3] ||
                stamp.year != stamp_tokens[4])) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int record_layout = static_cast<int>(data[0] % 6) - 1;  // -1 (from the group) .. 4
  const int log_version = (data[0] / 6) % 3;
  const bool whole_line_is_body = (data[0] / 18) % 2 == 1;
  const std::string_view line(reinterpret_cast<const char*>(data) + 1, size - 1);

  kdk::LeadingGroup group;
  const bool parsed = kdk::parse_leading_group(line, group) == 0;
  if (parsed) check_inside(group.vendor_code, line);

  const std::string_view body_text = body_of(line, group, parsed && !whole_line_is_body);
  std::vector<char> body(body_text.begin(), body_text.end());
  std::span<char> to_parse(body);
  if (record_layout == 4) {
    const long decoded = kdk::base64_decode_in_place(to_parse);
    if (decoded >= 0) to_parse = to_parse.first(static_cast<std::size_t>(decoded));
  }
  kdk::UsageRecord record;
  kdk::parse_record_body(std::string_view(to_parse.data(), to_parse.size()), record, group,
                         record_layout, log_version);
  check_record_views(record, to_parse);

  (void)kdk::log_version_of(line);
  const kdk::SessionNumber session = kdk::session_number_of(line, log_version);
  check_inside(session.text_before, line);

  (void)kdk::line_checksum(line, 1);
  (void)kdk::line_checksum(line, static_cast<std::uint32_t>(data[0]));
  check_against_reference(line.substr(0, line.find('\0')), data[0]);

  std::vector<char> encoded(line.begin(), line.end());
  const long decoded = kdk::base64_decode_in_place(encoded);
  if (decoded > static_cast<long>(line.size()) || (decoded < 0 && decoded != -2)) std::abort();
  if (decoded == -2 && !line.empty()) std::abort();

  std::vector<char> out(line.size());
  const std::string_view to = kdk::base64_decode_to(line, out);
  check_inside(to, out);
  return 0;
}
