// The usage record: the fields of one record line, shared by selection,
// statistics, summary and export; and the leading group of a record line.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace kdk {

// Text fields are views into the caller's line work buffer and stay valid
// until that buffer is reused for the next line; the feature key is built in
// the record's own buffer.
struct UsageRecord {
  std::string_view date_time_stamp;
  std::int64_t seed_value = -1;
  std::string_view feature_key;
  // The key's first two tokens (feature name, version token) when the parser
  // built the key; empty for a record put together otherwise.
  std::string_view feature_name;
  std::string_view version_token;
  std::uint32_t status_code = 0;
  std::uint32_t number_field = 0;
  std::int64_t duration = 0;
  std::string_view user_name;
  std::string_view text_field_a;
  std::string_view toolkit_version;
  std::uint32_t token_count = 0;
  std::string_view text_field_b;
  std::int32_t status_detail_1 = -1;
  std::int32_t status_detail_2 = -1;
  std::int32_t status_detail_3 = -1;
  std::string_view text_field_c;
  std::int32_t status_detail_4 = 0;
  std::int32_t capacity_flag = 0;
  std::int32_t capacity = 0;
  std::int32_t capacity_issued = 0;
  std::string_view extension_field;
  // The body the text fields were read from (they all lie inside it); empty
  // for a record put together otherwise.
  std::string_view source_text;
  // Feature name, version token and, from the capacity toolkit version on,
  // the capacity flag and capacity tokens, joined by single spaces. A line
  // holds at most 511 characters, so the key always fits.
  std::array<char, 512> feature_key_buffer{};

  // Where the extension field's text is kept when a failed parse resets the
  // record: the line it pointed into is overwritten by the next one.
  std::array<char, 512> kept_extension_buffer{};

  // Back to the reset values; the extension field keeps its text, copied
  // into the record's own buffer.
  void reset() {
    const std::string_view extension = extension_field;
    const std::size_t length = std::min(extension.size(), kept_extension_buffer.size());
    std::array<char, 512> kept;
    std::copy_n(extension.data(), length, kept.data());
    *this = UsageRecord{};
    kept_extension_buffer = kept;
    extension_field = std::string_view(kept_extension_buffer.data(), length);
  }
};

// What an export may learn of a record body while it is parsed, so that its
// row can copy columns as they stand instead of testing them one by one.
// The parser fills it only when asked; the views point into the body.
struct BodyCopyNotes {
  // True when the body after its stamp is known to hold no byte that an
  // export quotes or converts.
  bool plain_after_stamp = false;
  // With plain_after_stamp: the body's run of tokens from the status to
  // text_field_c when one space parts each from the next and every number
  // among them is written as its own decimal text, or "-" for a detail (bit
  // i of dashed_details set for detail i + 1); empty otherwise.
  std::string_view written_run;
  std::uint8_t dashed_details = 0;
};

struct LeadingGroup {
  std::int32_t first_layout_number = 0;
  std::int32_t second_layout_number = 0;
  std::string_view vendor_code;  // copied as read; nothing else uses it
};

}  // namespace kdk
