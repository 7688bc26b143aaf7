#include "record_text.h"

#include "base64_text.h"
#include "log/log_format.h"

namespace kdk::logwriter {
namespace {

void append_token(std::string& out, std::string_view token) {
  out.push_back(' ');
  out.append(token);
}

void append_plain_body(std::string& out, const RecordBody& body, BodyShape shape,
                       bool encoded_fields) {
  out.append(body.stamp);
  out.append("  ");
  // The stamp's two spaces already separate it from the first token.
  if (!body.seed.empty()) {
    out.append(body.seed);
    out.push_back(' ');
  }
  out.append(body.feature);
  append_token(out, body.version_token);
  append_token(out, body.status);
  out.push_back(' ');
  if (encoded_fields) {
    append_base64(out, body.number);
  } else {
    out.append(body.number);
  }
  append_token(out, body.duration);
  append_token(out, body.user);
  append_token(out, body.text_a);
  append_token(out, body.toolkit);
  out.push_back(' ');
  if (encoded_fields) {
    append_base64(out, body.tokens);
  } else {
    out.append(body.tokens);
  }
  append_token(out, body.text_b);
  append_token(out, body.status_detail_1);
  append_token(out, body.status_detail_2);
  append_token(out, body.status_detail_3);
  append_token(out, body.text_c);
  append_token(out, body.status_detail_4);
  if (shape.capacity_fields) {
    append_token(out, body.capacity_flag);
    append_token(out, body.capacity);
    append_token(out, body.capacity_issued);
  }
  if (shape.extension_fields) {
    append_token(out, body.extension_token);
    append_token(out, body.extension_field);
  }
}

}  // namespace

bool carries_capacity_fields(std::string_view toolkit) {
  // std::string_view compares as unsigned bytes, shorter-first on a tie.
  return toolkit.compare(kCapacityToolkitVersion) >= 0;
}

BodyShape default_shape(const RecordBody& body, int log_version) {
  return {carries_capacity_fields(body.toolkit), log_version >= kLogVersion2};
}

void append_body(std::string& out, const RecordBody& body, BodyShape shape, int layout,
                 std::string& scratch) {
  if (layout == kLayoutEncodedBody) {
    scratch.clear();
    append_plain_body(scratch, body, shape, false);
    append_base64(out, scratch);
    return;
  }
  append_plain_body(out, body, shape, layout == kLayoutEncodedFields);
}

}  // namespace kdk::logwriter
