#include "log_composer.h"

#include <charconv>
#include <set>
#include <utility>

#include "base64_text.h"
#include "log/log_format.h"
#include "marker_lines.h"
#include "record_settings.h"
#include "record_text.h"
#include "session_signer.h"
#include "stamp_clock.h"

namespace kdk::logwriter {
namespace {

constexpr std::string_view kDefaultStart = "Thu Feb 14 09:30:00 2019";
constexpr int kDefaultLayout = kLayoutPlain2;

struct OutputLine {
  std::string text;
  bool swap_with_next = false;
};

class Composer {
 public:
  bool run(const std::vector<Directive>& directives, std::string* log, std::string* err);

 private:
  bool startup(const Directive& directive);
  bool shutdown(const Directive& directive);
  bool switch_file(const Directive& directive);
  bool record(const Directive& directive);
  bool set_defaults(const Directive& directive);
  bool long_line(const Directive& directive);
  bool write_record(Settings settings, const std::set<std::string>& damage);

  bool fail(const std::string& message);
  bool read_settings(const Directive& directive, const std::set<std::string_view>& keys,
                     Settings* settings);
  bool read_damage(const Settings& settings, const std::set<std::string_view>& allowed,
                   std::set<std::string>* damage);
  bool read_number(const Settings& settings, std::string_view key, long long fallback,
                   long long* value);
  void advance_clock(const Settings& settings);
  static MarkerForm marker_form(const Settings& settings);
  void emit(std::string text, const std::set<std::string>& damage);

  SessionSigner signer_;
  Settings defaults_;
  LogTime clock_ = parse_stamp(kDefaultStart).value_or(0);
  int session_number_ = 0;
  int records_in_session_ = 0;
  int switch_count_ = 0;
  bool crlf_ = false;
  bool final_newline_ = true;
  std::vector<OutputLine> lines_;
  int line_number_ = 0;
  std::string* err_ = nullptr;
  std::string scratch_;
};

bool Composer::fail(const std::string& message) {
  *err_ = "line " + std::to_string(line_number_) + ": " + message;
  return false;
}

bool Composer::read_settings(const Directive& directive, const std::set<std::string_view>& keys,
                             Settings* settings) {
  for (const auto& [key, value] : directive.settings) {
    const bool known = keys.empty() ? is_record_key(key) : keys.contains(key);
    if (!known) return fail("unknown key '" + key + "' for " + directive.name);
    (*settings)[key] = value;
  }
  if (!directive.words.empty()) return fail("unexpected word '" + directive.words.front() + "'");
  return true;
}

bool Composer::read_damage(const Settings& settings, const std::set<std::string_view>& allowed,
                           std::set<std::string>* damage) {
  const auto found = settings.find("damage");
  if (found == settings.end()) return true;
  std::string_view list = found->second;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string kind(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    if (!allowed.contains(kind)) return fail("damage '" + kind + "' does not apply here");
    damage->insert(kind);
  }
  return true;
}

bool Composer::read_number(const Settings& settings, std::string_view key, long long fallback,
                           long long* value) {
  const auto found = settings.find(key);
  if (found == settings.end()) {
    *value = fallback;
    return true;
  }
  const std::string& text = found->second;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) {
    return fail(std::string(key) + "=" + text + " is not a number");
  }
  return true;
}

void Composer::advance_clock(const Settings& settings) {
  const auto date = settings.find("date");
  if (date != settings.end()) {
    clock_ = parse_stamp(date->second).value_or(clock_);
    return;
  }
  long long step = 60;
  const auto found = settings.find("step");
  if (found != settings.end())
    std::from_chars(found->second.data(), found->second.data() + found->second.size(), step);
  clock_ += step;
}

MarkerForm Composer::marker_form(const Settings& settings) {
  MarkerForm form;
  if (const auto prefix = settings.find("prefix"); prefix != settings.end()) form.prefix = prefix->second;
  if (const auto tail = settings.find("tail"); tail != settings.end()) form.tail = tail->second;
  return form;
}

void Composer::emit(std::string text, const std::set<std::string>& damage) {
  if (damage.contains("omit")) return;
  lines_.push_back({std::move(text), damage.contains("swap")});
}

bool Composer::startup(const Directive& directive) {
  Settings settings;
  if (!read_settings(directive, {"session", "version", "date", "step", "checksum", "damage", "prefix", "tail"},
                     &settings))
    return false;
  std::set<std::string> damage;
  long long session = 0, version = 0;
  if (!read_damage(settings, {"omit", "swap", "bad-checksum", "alter-text"}, &damage) ||
      !read_number(settings, "session", session_number_ + 1, &session) ||
      !read_number(settings, "version", kLogVersion2, &version)) {
    return false;
  }
  if (version < kLogVersion0 || version > kLogVersion2) return fail("version must be 0, 1 or 2");
  advance_clock(settings);
  session_number_ = static_cast<int>(session);
  records_in_session_ = 0;
  const MarkerForm form = marker_form(settings);
  std::string text = startup_text(session_number_, static_cast<int>(version), clock_, form);
  std::uint32_t checksum = 0;
  if (version == kLogVersion2) {
    long long given = 0;
    if (!read_number(settings, "checksum", startup_checksum(text), &given)) return false;
    checksum = static_cast<std::uint32_t>(given) + (damage.contains("bad-checksum") ? 1u : 0u);
    // Altered after signing: another time, the checksum of the original.
    if (damage.contains("alter-text")) text = startup_text(session_number_, 2, clock_ + 3600, form);
    text.append(" ").append(std::to_string(checksum));
  } else if (settings.contains("checksum") || damage.contains("bad-checksum")) {
    return fail("only a version 2 startup line carries a checksum");
  }
  // The written checksum, right or wrong, is what the records chain on.
  signer_.open_session(static_cast<int>(version), checksum);
  emit(std::move(text), damage);
  return true;
}

bool Composer::shutdown(const Directive& directive) {
  Settings settings;
  std::set<std::string> damage;
  long long session = 0;
  if (!read_settings(directive, {"session", "date", "step", "damage", "prefix", "tail"}, &settings) ||
      !read_damage(settings, {"omit", "swap"}, &damage) ||
      !read_number(settings, "session", session_number_, &session)) {
    return false;
  }
  advance_clock(settings);
  signer_.close_session();
  records_in_session_ = 0;
  emit(shutdown_line(static_cast<int>(session), clock_, marker_form(settings)), damage);
  return true;
}

bool Composer::switch_file(const Directive& directive) {
  Settings settings;
  std::set<std::string> damage;
  if (!read_settings(directive, {"file", "date", "step", "damage", "prefix", "tail"}, &settings) ||
      !read_damage(settings, {"omit", "swap"}, &damage)) {
    return false;
  }
  advance_clock(settings);
  ++switch_count_;
  const auto file = settings.find("file");
  const std::string next_file =
      file != settings.end() ? file->second : "usage-" + std::to_string(switch_count_ + 1) + ".log";
  emit(switch_line(next_file, clock_, marker_form(settings)), damage);
  return true;
}

bool Composer::set_defaults(const Directive& directive) {
  Settings settings;
  if (!read_settings(directive, {}, &settings)) return false;
  for (auto& [key, value] : settings) defaults_[key] = std::move(value);
  return true;
}

bool Composer::long_line(const Directive& directive) {
  long long length = 0;
  if (directive.words.empty() ||
      std::from_chars(directive.words[0].data(),
                      directive.words[0].data() + directive.words[0].size(), length)
              .ec != std::errc{} ||
      length < 0) {
    return fail("long-line needs a length");
  }
  lines_.push_back({std::string(static_cast<std::size_t>(length), 'x'), false});
  return true;
}

bool Composer::record(const Directive& directive) {
  Settings settings = defaults_;
  if (!read_settings(directive, {}, &settings)) return false;
  std::set<std::string> damage;
  long long count = 1;
  if (!read_damage(settings,
                   {"omit", "swap", "alter-body", "alter-resign", "bad-chain", "bad-checksum"},
                   &damage) ||
      !read_number(settings, "count", 1, &count)) {
    return false;
  }
  complete_capacity_defaults(&settings);
  for (long long copy = 0; copy < count; ++copy) {
    if (!write_record(settings, damage)) return false;
    settings.erase("date");  // later copies move on by the step
  }
  return true;
}

bool Composer::write_record(Settings settings, const std::set<std::string>& damage) {
  long long layout = 0, sequence = 0, vendor = 0, cut = 0;
  if (!read_number(settings, "layout", kDefaultLayout, &layout) ||
      !read_number(settings, "vendor", 12345, &vendor) || !read_number(settings, "cut", -1, &cut)) {
    return false;
  }
  advance_clock(settings);
  std::string stamp;
  const auto date = settings.find("date");
  if (date != settings.end()) {
    stamp = date->second;
  } else {
    append_stamp(stamp, clock_);
  }
  // The server seeds a session's first record line with the time; "auto"
  // (the default) does the same, "none" writes no seed value.
  const auto seed = settings.find("seed");
  const std::string seed_setting = seed != settings.end() ? seed->second : "auto";
  if (seed_setting == "none" || (seed_setting == "auto" && records_in_session_ > 0)) {
    settings.erase("seed");
  } else if (seed_setting == "auto") {
    settings["seed"] = std::to_string(clock_);
  }

  const auto write_body = [&](const Settings& body_settings, std::string* written) {
    RecordBody body;
    std::string version_token;
    body.stamp = stamp;
    fill_body(body_settings, &body, &version_token);
    BodyShape shape = default_shape(body, signer_.log_version());
    if (body_settings.contains("capfields"))
      shape.capacity_fields = body_settings.at("capfields") == "yes";
    if (body_settings.contains("extfields"))
      shape.extension_fields = body_settings.at("extfields") == "yes";
    append_body(*written, body, shape, static_cast<int>(layout), scratch_);
  };
  std::string written;
  write_body(settings, &written);
  std::optional<std::int64_t> sequence_override;
  if (settings.contains("seq")) {
    if (!read_number(settings, "seq", 0, &sequence)) return false;
    sequence_override = sequence;
  }
  Trailer trailer = signer_.sign(written, static_cast<int>(layout), sequence_override);
  ++records_in_session_;

  if (damage.contains("alter-body") || damage.contains("alter-resign")) {
    written.clear();
    write_body(tampered_settings(settings), &written);
    if (damage.contains("alter-resign")) {
      trailer.checksum = check_text_checksum(written, trailer.sequence_token);
    }
  }
  if (damage.contains("bad-chain")) trailer.chain_field += 1;
  if (damage.contains("bad-checksum")) trailer.checksum += 1;

  // The leading group is not signed: "declare" names another layout than the
  // one the line was written in.
  const auto lead_number = [&](std::string_view key) {
    if (settings.contains(key)) return settings.at(std::string(key));
    if (settings.contains("declare")) return settings.at("declare");
    return std::to_string(layout);
  };
  std::string line = lead_number("first") + " " + lead_number("second") + " ";
  append_base64(line, std::to_string(vendor));
  line.append(" ").append(written);
  append_trailer(line, trailer);
  if (cut >= 0 && static_cast<std::size_t>(cut) < line.size())
    line.resize(static_cast<std::size_t>(cut));
  emit(std::move(line), damage);
  return true;
}

bool Composer::run(const std::vector<Directive>& directives, std::string* log, std::string* err) {
  err_ = err;
  for (const Directive& directive : directives) {
    line_number_ = directive.line_number;
    bool ok = true;
    if (directive.name == "startup") {
      ok = startup(directive);
    } else if (directive.name == "shutdown") {
      ok = shutdown(directive);
    } else if (directive.name == "switch") {
      ok = switch_file(directive);
    } else if (directive.name == "record") {
      ok = record(directive);
    } else if (directive.name == "defaults") {
      ok = set_defaults(directive);
    } else if (directive.name == "raw") {
      lines_.push_back({directive.raw_text, false});
    } else if (directive.name == "long-line") {
      ok = long_line(directive);
    } else if (directive.name == "crlf") {
      crlf_ = true;
    } else if (directive.name == "no-final-newline") {
      final_newline_ = false;
    } else {
      ok = fail("unknown directive '" + directive.name + "'");
    }
    if (!ok) return false;
  }
  for (std::size_t at = 0; at + 1 < lines_.size(); ++at) {
    if (lines_[at].swap_with_next) {
      std::swap(lines_[at], lines_[at + 1]);
      ++at;  // the pair is done; the moved line does not swap again
    }
  }
  const std::string_view line_end = crlf_ ? "\r\n" : "\n";
  log->clear();
  for (std::size_t at = 0; at < lines_.size(); ++at) {
    log->append(lines_[at].text);
    if (final_newline_ || at + 1 < lines_.size()) log->append(line_end);
  }
  return true;
}

}  // namespace

bool compose_log(const std::vector<Directive>& directives, std::string* log, std::string* err) {
  return Composer().run(directives, log, err);
}

}  // namespace kdk::logwriter
