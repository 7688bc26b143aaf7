#include "record_settings.h"

#include <array>
#include <charconv>
#include <utility>

#include "log/log_format.h"

namespace kdk::logwriter {
namespace {

using BodyField = std::string_view RecordBody::*;

constexpr std::array<std::pair<std::string_view, BodyField>, 20> kBodyFields = {{
    {"feature", &RecordBody::feature},
    {"status", &RecordBody::status},
    {"number", &RecordBody::number},
    {"duration", &RecordBody::duration},
    {"user", &RecordBody::user},
    {"texta", &RecordBody::text_a},
    {"toolkit", &RecordBody::toolkit},
    {"tokens", &RecordBody::tokens},
    {"textb", &RecordBody::text_b},
    {"sd1", &RecordBody::status_detail_1},
    {"sd2", &RecordBody::status_detail_2},
    {"sd3", &RecordBody::status_detail_3},
    {"textc", &RecordBody::text_c},
    {"sd4", &RecordBody::status_detail_4},
    {"capflag", &RecordBody::capacity_flag},
    {"capacity", &RecordBody::capacity},
    {"capissued", &RecordBody::capacity_issued},
    {"ext", &RecordBody::extension_token},
    {"extfield", &RecordBody::extension_field},
    {"seed", &RecordBody::seed},
}};

// Keys about the line rather than its body fields.
constexpr std::array<std::string_view, 14> kLineKeys = {
    "layout",    "first",     "second", "declare", "vendor", "date",   "version",
    "capfields", "extfields", "seq",    "count",   "step",   "damage", "cut"};

constexpr std::string_view kAfterPrefix = "after.";

}  // namespace

bool is_body_key(std::string_view key) {
  if (key == "version" || key == "date") return true;
  for (const auto& field : kBodyFields) {
    if (field.first == key) return true;
  }
  return false;
}

bool is_record_key(std::string_view key) {
  if (key.starts_with(kAfterPrefix)) return is_body_key(key.substr(kAfterPrefix.size()));
  for (const std::string_view line_key : kLineKeys) {
    if (line_key == key) return true;
  }
  return is_body_key(key);
}

void complete_capacity_defaults(Settings* settings) {
  if (settings->contains("capacity")) {
    settings->try_emplace("toolkit", std::string(kCapacityToolkitVersion));
    settings->try_emplace("capflag", "1");
  }
  const auto flag = settings->find("capflag");
  if (flag != settings->end() && flag->second != "0" && flag->second != "-") {
    const auto tokens = settings->find("tokens");
    settings->try_emplace("capissued", tokens != settings->end() ? tokens->second : "1");
  }
}

void fill_body(const Settings& settings, RecordBody* body, std::string* version_token) {
  for (const auto& [key, member] : kBodyFields) {
    const auto found = settings.find(key);
    if (found != settings.end()) body->*member = found->second;
  }
  const auto version = settings.find("version");
  if (version != settings.end()) {
    // "version=2.1" and "version=v2.1" both write v2.1; an empty one writes
    // the bare "v" of a feature without version.
    *version_token = version->second.starts_with('v') ? version->second : "v" + version->second;
    body->version_token = *version_token;
  }
}

Settings tampered_settings(const Settings& settings) {
  Settings tampered = settings;
  bool any_after = false;
  for (const auto& [key, value] : settings) {
    if (key.starts_with(kAfterPrefix)) {
      tampered[key.substr(kAfterPrefix.size())] = value;
      any_after = true;
    }
  }
  if (!any_after) {
    const auto duration = settings.find("duration");
    const std::string old_text = duration != settings.end() ? duration->second : "0";
    long long seconds = 0;
    const auto result =
        std::from_chars(old_text.data(), old_text.data() + old_text.size(), seconds);
    tampered["duration"] =
        result.ec == std::errc{} ? std::to_string(seconds + 3600) : old_text + "0";
  }
  return tampered;
}

}  // namespace kdk::logwriter
