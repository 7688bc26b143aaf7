// The record body of a usage log line, field by field, and its written form
// in each record layout.
#pragma once

#include <string>
#include <string_view>

namespace kdk::logwriter {

// Every field as the text the server writes; the views must stay valid while
// the body is written. Numbers are text so that damaged values can be given.
struct RecordBody {
  std::string_view stamp;  // 24 characters; two spaces follow it in the body
  std::string_view seed;   // empty: the body has no seed value
  std::string_view feature = "solverx";
  std::string_view version_token = "v2.1";
  std::string_view status = "0";
  std::string_view number = "1";
  std::string_view duration = "0";
  std::string_view user = "alice";
  std::string_view text_a = "ws17";
  std::string_view toolkit = "9.5.0.0001";
  std::string_view tokens = "1";
  std::string_view text_b = "ttyA";
  std::string_view status_detail_1 = "-";
  std::string_view status_detail_2 = "-";
  std::string_view status_detail_3 = "-";
  std::string_view text_c = "grpA";
  std::string_view status_detail_4 = "-";
  std::string_view capacity_flag = "0";
  std::string_view capacity = "-";
  std::string_view capacity_issued = "-";
  std::string_view extension_token = "0";
  std::string_view extension_field = "-";
};

// Which optional groups a body carries. By default the capacity group follows
// the toolkit version and the extension group the log version.
struct BodyShape {
  bool capacity_fields = false;
  bool extension_fields = false;
};

// True when `toolkit` compares byte by byte at or above the first toolkit
// version whose records carry the capacity fields.
bool carries_capacity_fields(std::string_view toolkit);

// The shape the server would give `body` in a session of `log_version`.
BodyShape default_shape(const RecordBody& body, int log_version);

// Appends the body as written in `layout`: plain for 0 to 2 (and any other
// number), the number field and the token count in Base64 for 3, the whole
// plain body as one Base64 token for 4. `scratch` is reused working space.
void append_body(std::string& out, const RecordBody& body, BodyShape shape, int layout,
                 std::string& scratch);

}  // namespace kdk::logwriter
