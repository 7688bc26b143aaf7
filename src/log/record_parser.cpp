#include "log/record_parser.h"

#include <array>
#include <cstring>

#include "base/base64.h"
#include "log/log_format.h"
#include "base/numbers.h"
#include "base/short_copy.h"
#include "log/tokens.h"

namespace kdk {
namespace {

std::uint32_t max_status_of(int log_version) {
  if (log_version < 1) return kMaxStatusV0;
  if (log_version == 1) return kMaxStatusV1;
  return kMaxStatusV2;
}

// A Base64 field of layout 3, decoded into `scratch`. A token is part of one
// line, so it always fits; a longer text (never read from a log) is decoded
// as far as a line goes.
using FieldScratch = std::array<char, kMaxReadChars + 1>;
std::string_view decode_field(std::string_view token, FieldScratch& scratch) {
  return base64_decode_to(token.substr(0, scratch.size()), scratch);
}

// Byte-wise text comparison, not numeric: "10.0.0.0000" ranks below
// "9.6.0.0028". Written out: a library compare of a short token costs a call.
bool ranks_at_or_above(std::string_view text, std::string_view bound) {
  const std::size_t n = std::min(text.size(), bound.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto a = static_cast<unsigned char>(text[i]);
    const auto b = static_cast<unsigned char>(bound[i]);
    if (a != b) return a > b;
  }
  return text.size() >= bound.size();
}

// A number token read by the plain-digit path (`plain` >= 0) is its number's
// own decimal text unless it has a leading zero.
bool is_number_text(std::string_view token, std::int64_t plain) {
  return plain >= 0 && (token.front() != '0' || token.size() == 1);
}

// A body number token: its value, and whether the token is the number's own
// decimal text (cleared in `as_written` when not).
std::uint32_t read_uint32(std::string_view token, bool& as_written) {
  const std::int64_t plain = number_detail::plain_number_of_eight(token);
  as_written = as_written && is_number_text(token, plain);
  return plain >= 0 ? static_cast<std::uint32_t>(plain) : to_uint32(token);
}
std::int64_t read_int64(std::string_view token, bool& as_written) {
  const std::int64_t plain = number_detail::plain_number_of_eight(token);
  as_written = as_written && is_number_text(token, plain);
  return plain >= 0 ? plain : to_int64(token);
}
// A status detail: "-" gives -1 and sets `dashed`; a negative number's
// token is its own text when its digits are.
std::int32_t read_detail(std::string_view token, bool& as_written, bool& dashed) {
  if (token.front() == '-') {
    if (token.size() == 1) {
      dashed = true;
      return -1;
    }
    const std::int64_t plain = number_detail::plain_number_of_eight(token.substr(1));
    as_written = as_written && plain > 0 && token[1] != '0';
    if (plain >= 0) return static_cast<std::int32_t>(-plain);
    return to_int32(token);
  }
  const std::int64_t plain = number_detail::plain_number_of_eight(token);
  as_written = as_written && is_number_text(token, plain);
  return plain >= 0 ? static_cast<std::int32_t>(plain) : to_int32(token);
}

class KeyBuilder {
 public:
  explicit KeyBuilder(std::array<char, 512>& buffer) : buffer_(buffer) {}
  void append(std::string_view token) {
    std::size_t length = length_;
    if (length > 0 && length < buffer_.size()) buffer_[length++] = ' ';
    const std::size_t n = std::min(token.size(), buffer_.size() - length);
    copy_short(buffer_.data() + length, token.data(), n);  // key tokens are a few bytes long
    length_ = length + n;
  }
  std::string_view key() const { return {buffer_.data(), length_}; }

 private:
  std::array<char, 512>& buffer_;
  std::size_t length_ = 0;
};

}  // namespace

int parse_record_body(std::string_view text, UsageRecord& record, const LeadingGroup& group,
                      int record_layout, int log_version, const TokenMarks* marks,
                      BodyCopyNotes* notes) {
  BodyCopyNotes unasked;
  BodyCopyNotes& copy = notes != nullptr ? *notes : unasked;
  if (text.size() <= kStampChars - 1) return -2;
  record.source_text = text;
  record.date_time_stamp = text.substr(0, kStampChars);
  const std::string_view after_stamp = text.substr(kStampChars);
  MaskedTokenizer tokens = marks != nullptr ? MaskedTokenizer(after_stamp, *marks)
                                            : MaskedTokenizer(after_stamp);
  copy.plain_after_stamp = notes != nullptr && tokens.marks() != nullptr && tokens.marks()->plain;
  copy.written_run = {};
  std::string_view t;
  const int decision = record_layout > 0 ? record_layout : group.first_layout_number;
  const bool encoded_numbers = decision == kLayoutEncodedFields;
  FieldScratch scratch;

  // Every token after the stamp ends more than eight characters into the body.
  constexpr ReadableBefore in_body;
  std::string_view a, b, c;
  if (!tokens.next(a) || !tokens.next(b) || !tokens.next(c)) return -2;
  KeyBuilder key(record.feature_key_buffer);
  std::string_view status_token;
  std::size_t name_length;
  std::size_t version_length;
  if (c.front() == 'v') {
    name_length = b.size();
    version_length = c.size();
    record.seed_value = to_int64(a, in_body);
    key.append(b);
    key.append(c);
    if (!tokens.next(status_token)) return -2;
  } else {
    record.seed_value = 0;
    name_length = a.size();
    version_length = b.size();
    key.append(a);
    key.append(b);
    status_token = c;
  }
  record.feature_key = key.key();
  // The key's split for the selection, when the key holds both tokens whole
  // (a text longer than a line may have cut it).
  if (record.feature_key.size() == name_length + 1 + version_length) {
    record.feature_name = record.feature_key.substr(0, name_length);
    record.version_token = record.feature_key.substr(name_length + 1);
  } else {
    record.feature_name = {};
    record.version_token = {};
  }

  // Whether the tokens from the status to the third text field are the
  // columns an export writes, numbers as their own decimal text: the body
  // then gives that run of columns as it stands.
  bool as_written = copy.plain_after_stamp && !encoded_numbers;
  std::size_t run_token_chars = status_token.size();
  record.status_code = read_uint32(status_token, as_written);
  if (record.status_code > max_status_of(log_version)) return -2;

  if (!tokens.next(t)) return -2;
  run_token_chars += t.size();
  if (encoded_numbers) {
    t = decode_field(t, scratch);
    if (digits_check(t) != 0) return -2;
    record.number_field = to_uint32(t);
  } else {
    const std::int64_t plain = number_detail::plain_number_of_eight(t);
    if (plain < 0 && digits_check(t) != 0) return -2;
    as_written = as_written && is_number_text(t, plain);
    record.number_field = plain >= 0 ? static_cast<std::uint32_t>(plain) : to_uint32(t);
  }

  if (!tokens.next(t)) return -2;
  run_token_chars += t.size();
  record.duration = read_int64(t, as_written);
  if (!tokens.next(record.user_name) || !tokens.next(record.text_field_a) ||
      !tokens.next(record.toolkit_version)) {
    return -2;
  }
  if (!tokens.next(t)) return -2;
  run_token_chars += t.size();
  record.token_count =
      encoded_numbers ? to_uint32(decode_field(t, scratch)) : read_uint32(t, as_written);
  if (!tokens.next(record.text_field_b)) return -2;

  std::int32_t* const details[] = {&record.status_detail_1, &record.status_detail_2,
                                   &record.status_detail_3};
  copy.dashed_details = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (!tokens.next(t)) return -2;
    run_token_chars += t.size();
    bool dashed = false;
    *details[i] = read_detail(t, as_written, dashed);
    copy.dashed_details |= static_cast<std::uint8_t>(dashed ? 1u << i : 0u);
  }
  if (!tokens.next(record.text_field_c)) return -2;
  if (as_written) {
    // Twelve tokens, each apart from the next by one space.
    constexpr std::size_t kRunTokens = 12;
    run_token_chars += record.user_name.size() + record.text_field_a.size() +
                       record.toolkit_version.size() + record.text_field_b.size() +
                       record.text_field_c.size();
    const char* const run_end = record.text_field_c.data() + record.text_field_c.size();
    if (static_cast<std::size_t>(run_end - status_token.data()) ==
        run_token_chars + kRunTokens - 1) {
      copy.written_run = {status_token.data(), run_token_chars + kRunTokens - 1};
    }
  }
  if (!tokens.next(t)) return -2;
  record.status_detail_4 = dash_or_int32(t, -1, in_body);

  if (ranks_at_or_above(record.toolkit_version, kCapacityToolkitVersion)) {
    if (!tokens.next(t)) return -2;
    record.capacity_flag = to_int32(t, in_body);
    key.append(t);
    if (!tokens.next(t)) return -2;
    record.capacity = dash_or_int32(t, 0, in_body);
    key.append(t);
    record.feature_key = key.key();
    if (!tokens.next(t)) return -2;
    record.capacity_issued = dash_or_int32(t, 0, in_body);
  } else {
    record.capacity_flag = 0;
    record.capacity = 0;
    record.capacity_issued = 0;
  }

  if (log_version >= kLogVersion2) {
    if (!tokens.next(t)) return -2;  // extension token, not interpreted
    if (!tokens.next(record.extension_field)) return -2;
  } else {
    record.extension_field = {};
  }
  return 0;
}

bool mark_record_body(std::string_view body, TokenMarks& marks, bool note_plain) {
  return body.size() >= kStampChars && marks.mark(body.substr(kStampChars), note_plain);
}

int log_version_of(std::string_view startup_line) {
  const std::size_t v = startup_line.rfind('v');
  if (v == std::string_view::npos) return kLogVersion0;
  const std::string_view tag = startup_line.substr(v);
  if (tag.find(kVersionTag1) != std::string_view::npos) return kLogVersion1;
  if (tag.find(kVersionTag2) != std::string_view::npos) return kLogVersion2;
  return kLogVersion0;
}

SessionNumber session_number_of(std::string_view startup_line, int log_version) {
  std::string_view text = startup_line;
  const int trailing_tokens = 1 + (log_version > 0 ? 1 : 0) + (log_version > 1 ? 1 : 0);
  for (int i = 0; i < trailing_tokens; ++i) {
    const std::size_t space = text.rfind(' ');
    if (space == std::string_view::npos) return {-2, text};
    text = text.substr(0, space);
  }
  const std::size_t space = text.rfind(' ');
  if (space == std::string_view::npos) return {-2, text};
  return {to_int32(text.substr(space + 1)), text.substr(0, space)};
}

}  // namespace kdk
