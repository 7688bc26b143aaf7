#include "report/report_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "base/ordered_work.h"
#include "figures/stamp_time.h"
#include "report/summary.h"

namespace kdk {
namespace {

std::string number(double value) { return nlohmann::json(value).dump(); }

// The summary's two-decimal figures, written as the summary prints them.
std::string two_decimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

std::string optional_second(const std::optional<std::int64_t>& seconds) {
  return seconds ? json_string(iso_second(*seconds)) : "null";
}

// A feature's JSON text built in one growing buffer. Its long arrays are
// millions of short items, each written by plain stores after one check for
// room; the rest comes through the Output interface.
class JsonText final : public Output {
 public:
  void write(std::string_view text) override {
    make_room(text.size());
    at_ = std::copy_n(text.data(), text.size(), at_);
  }
  // Room for `bytes` more; the writes that follow must not pass it.
  void make_room(std::size_t bytes) {
    if (static_cast<std::size_t>(end_ - at_) >= bytes) return;
    const std::size_t used = size();
    const std::size_t capacity = std::max(2 * (used + bytes), std::size_t{4096});
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    std::copy_n(text_.get(), used, grown.get());
    text_ = std::move(grown);
    at_ = text_.get() + used;
    end_ = text_.get() + capacity;
  }
  template <std::size_t N>
  void put(const char (&literal)[N]) {
    at_ = std::copy_n(literal, N - 1, at_);
  }
  void put_count(std::uint64_t value) { at_ = std::to_chars(at_, at_ + 20, value).ptr; }
  // As nlohmann::json writes a double.
  void put_double(double value) {
    if (!std::isfinite(value)) {
      put("null");
      return;
    }
    at_ = nlohmann::detail::to_chars(at_, at_ + kLongestDouble, value);
  }
  void put_two_digits(int value) {
    *at_++ = static_cast<char>('0' + value / 10);
    *at_++ = static_cast<char>('0' + value % 10);
  }
  // "YYYY-MM-DD"; the last date written is kept, as days and hours come in order.
  void put_date(std::int64_t day) {
    if (day != last_day_ || last_date_.empty()) {
      last_date_ = iso_date(day);
      last_day_ = day;
    }
    at_ = std::copy_n(last_date_.data(), last_date_.size(), at_);
  }
  std::size_t size() const { return static_cast<std::size_t>(at_ - text_.get()); }
  std::string_view view() const { return {text_.get(), size()}; }

  // The most one number or date takes: 20 digits of a count, nlohmann's
  // longest double, a date of a 20-digit year.
  static constexpr std::size_t kLongestNumber = 32;

 private:
  static constexpr std::ptrdiff_t kLongestDouble = 32;
  std::unique_ptr<char[]> text_;
  char* at_ = nullptr;
  char* end_ = nullptr;
  std::int64_t last_day_ = 0;
  std::string last_date_;
};

class JsonWriter {
 public:
  explicit JsonWriter(Output& out) : out_(out) {}
  void raw(std::string_view text) { out_.write(text); }
  // "key": value, with the comma before it when it is not the first.
  void field(std::string_view key, std::string_view value, bool first = false) {
    if (!first) out_.write(",");
    out_.write(json_string(key));
    out_.write(":");
    out_.write(value);
  }

 private:
  Output& out_;
};

std::string capacity_json(const Capacity& capacity) {
  switch (capacity.kind) {
    case Capacity::Kind::kNumber:
      return std::to_string(capacity.number);
    case Capacity::Kind::kInfinite:
      return "\"infinite\"";
    case Capacity::Kind::kNone:
      break;
  }
  return "null";
}

std::string summary_json(const FeatureEntry& entry) {
  const RowFigures f = row_figures(entry);
  std::string capacity_issued = "null";
  if (entry.capacity_flag != 0) {
    capacity_issued = entry.capacity_issued == 4294967295u ? "\"infinite\""
                                                           : std::to_string(entry.capacity_issued);
  }
  return "{\"denied_percent\":" + two_decimals(f.denied_percent) +
         ",\"issued_percent\":" + two_decimals(f.issued_percent) +
         ",\"tokens_issued\":" + std::to_string(entry.tokens_issued) +
         ",\"queued_percent\":" + two_decimals(f.queued_percent) +
         ",\"queue_granted_percent\":" + two_decimals(f.queue_granted_percent) +
         ",\"duration_min_minutes\":" + two_decimals(f.min_minutes) +
         ",\"duration_avg_minutes\":" + two_decimals(f.avg_minutes) +
         ",\"duration_max_minutes\":" + two_decimals(f.max_minutes) +
         ",\"capacity_issued\":" + capacity_issued + "}";
}

// Which runs of LOG's sessions go in as one entry when at most `limit` may:
// joined[i] says session i + 1 joins session i's entry. The shortest gaps
// between one run's end and the next one's start are closed first; a gap
// with an unknown end or start counts as the longest.
std::vector<bool> joined_sessions(const std::vector<SessionRun>& sessions, std::size_t limit) {
  std::vector<bool> joined(sessions.empty() ? 0 : sessions.size() - 1, false);
  if (sessions.size() <= limit) return joined;
  std::vector<std::pair<std::int64_t, std::size_t>> gaps;  // length, place
  gaps.reserve(joined.size());
  for (std::size_t i = 0; i + 1 < sessions.size(); ++i) {
    const bool known = sessions[i].end && sessions[i + 1].start;
    gaps.emplace_back(known ? *sessions[i + 1].start - *sessions[i].end
                            : std::numeric_limits<std::int64_t>::max(),
                      i);
  }
  const std::size_t to_close =
      std::min(gaps.size(), sessions.size() - std::max<std::size_t>(limit, 1));
  std::partial_sort(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(to_close), gaps.end());
  for (std::size_t i = 0; i < to_close; ++i) joined[gaps[i].second] = true;
  return joined;
}

void write_sessions(JsonWriter& json, const std::vector<SessionRun>& sessions, std::size_t limit) {
  const std::vector<bool> joined = joined_sessions(sessions, limit);
  bool first = true;
  for (std::size_t i = 0; i < sessions.size();) {
    std::size_t last = i;
    while (last < joined.size() && joined[last]) ++last;
    const SessionRun& run = sessions[i];
    json.raw(first ? "{" : ",{");
    first = false;
    json.field("number", std::to_string(run.number), true);
    json.field("log_version", std::to_string(run.log_version));
    json.field("start", optional_second(run.start));
    json.field("end", optional_second(sessions[last].end));
    json.field("closed", sessions[last].closed ? "true" : "false");
    // Written only when true: most logs show their times.
    if (run.start_from_record) json.field("start_from_record", "true");
    if (sessions[last].end_from_record) json.field("end_from_record", "true");
    if (last > i) json.field("joined_sessions", std::to_string(last - i + 1));
    json.raw("}");
    i = last + 1;
  }
}

void write_log(JsonWriter& json, const LogUsage& log, const LogListLimits& limits) {
  json.raw("{");
  json.field("path", json_string(log.path), true);
  json.field("size", std::to_string(log.size));
  json.field("first_stamp", optional_second(log.first_stamp));
  json.field("last_stamp", optional_second(log.last_stamp));
  json.field("records", std::to_string(log.records));
  json.field("records_without_time", std::to_string(log.records_without_time));
  json.field("incomplete_last_line", log.incomplete_last_line ? "true" : "false");
  json.field("complete", log.end == ScanEnd::kEndOfLog ? "true" : "false");
  json.field("left_out", "{");
  json.field("failed_verification", std::to_string(log.left_out.failed_verification), true);
  json.field("encoded_layout", std::to_string(log.left_out.encoded_layout));
  json.field("not_selected", std::to_string(log.left_out.not_selected));
  json.raw("}");
  if (log.sessions.size() > limits.sessions) {
    json.field("session_count", std::to_string(log.sessions.size()));
  }
  json.field("sessions", "[");
  write_sessions(json, log.sessions, limits.sessions);
  json.raw("]");
  const std::size_t findings = std::min(log.findings.size(), limits.findings);
  if (findings < log.findings.size()) {
    json.field("finding_count", std::to_string(log.findings.size()));
  }
  json.field("findings", "[");
  for (std::size_t i = 0; i < findings; ++i) {
    const FindingText& finding = log.findings[i];
    json.raw(i == 0 ? "{" : ",{");
    json.field("line", finding.line ? std::to_string(*finding.line) : "null", true);
    json.field("file_line", finding.file_line > 0 ? std::to_string(finding.file_line) : "null");
    json.field("text", json_string(finding.text));
    json.raw("}");
  }
  json.raw("]}");
}

std::string hours_of(std::int64_t seconds) {
  return number(static_cast<double>(seconds) / kSecondsPerHour);
}

template <typename Count>
std::string optional_count(const std::optional<Count>& count) {
  return count ? std::to_string(*count) : "null";
}

// The sizing figures of a feature or pool, all null without a report period.
void write_sizing_fields(JsonWriter& json, const std::optional<SizingFigures>& sizing) {
  if (!sizing) {
    for (const char* key : {"average_in_use", "hours_in_use", "licence_levels", "licences_for_use",
                            "hours_at_capacity", "denials_at_capacity", "denials_below_capacity"}) {
      json.field(key, "null");
    }
    return;
  }
  json.field("average_in_use", number(sizing->average_in_use()));
  json.field("hours_in_use", hours_of(sizing->seconds_in_use()));
  json.field("licence_levels", "[");
  for (std::size_t i = 0; i < sizing->levels.size(); ++i) {
    json.raw(i == 0 ? "{" : ",{");
    json.field("in_use", std::to_string(sizing->levels[i].in_use), true);
    json.field("hours", hours_of(sizing->levels[i].seconds));
    json.raw("}");
  }
  json.raw("]");
  const LicencesForUse& licences = sizing->licences_for_use;
  json.field("licences_for_use", "{");
  json.field("p90", std::to_string(licences.p90), true);
  json.field("p95", std::to_string(licences.p95));
  json.field("p99", std::to_string(licences.p99));
  json.raw("}");
  json.field("hours_at_capacity",
             sizing->seconds_at_capacity ? hours_of(*sizing->seconds_at_capacity) : "null");
  json.field("denials_at_capacity", optional_count(sizing->denials_at_capacity));
  json.field("denials_below_capacity", optional_count(sizing->denials_below_capacity));
}

// The figures of a feature's or a pool's use from "peak_in_use" to the
// sizing figures.
void write_use_totals(JsonWriter& json, const TimelineFigures& figures, std::uint64_t denials,
                      std::uint64_t issued, std::uint64_t queued) {
  json.field("peak_in_use", std::to_string(figures.peak_in_use));
  json.field("peak_at", optional_second(figures.peak_at));
  json.field("licence_hours", number(figures.licence_hours()));
  json.field("denials", std::to_string(denials));
  json.field("issued", std::to_string(issued));
  json.field("queued", std::to_string(queued));
  write_sizing_fields(json, figures.sizing);
}

// The feature's fields up to its daily figures (the opening "{" included).
void write_feature_totals(JsonWriter& json, const FeatureUsage& feature,
                          const TimelineFigures& figures) {
  json.raw("{");
  json.field("key", json_string(feature.key), true);
  json.field("name", json_string(feature.name));
  json.field("version", json_string(feature.version));
  json.field("capacity", capacity_json(feature.capacity));
  std::string utilisation = "null";
  if (feature.capacity.kind == Capacity::Kind::kNumber && feature.capacity.number > 0) {
    utilisation = number(static_cast<double>(figures.peak_in_use) / feature.capacity.number);
  }
  json.field("utilisation", utilisation);
  json.field("summary", summary_json(feature.summary));
  write_use_totals(json, figures, feature.denials, feature.issued, feature.queued);
}

// A pool's fields up to its daily figures (the opening "{" included).
void write_pool_totals(JsonWriter& json, const LicencePool& pool, const TimelineFigures& figures) {
  json.raw("{");
  json.field("name", json_string(pool.name), true);
  json.field("version", json_string(pool.version));
  json.field("keys", "[");
  for (std::size_t i = 0; i < pool.keys.size(); ++i) {
    if (i > 0) json.raw(",");
    json.raw(json_string(pool.keys[i]->key));
  }
  json.raw("]");
  json.field("capacity", capacity_json(pool.capacity));
  write_use_totals(json, figures, pool.denials, pool.issued, pool.queued);
}

// The literal texts of an item and its numbers, each at most kLongestNumber.
constexpr std::size_t kStretchRoom = 128 + JsonText::kLongestNumber;
constexpr std::size_t kItemRoom = 2 + JsonText::kLongestNumber;

// `,"days":[...]`: the listed days as stretches of consecutive days, each
// with its first date and one array per figure, a day's figures at the same
// place in each (docs/report-json.md). A day not listed starts a new stretch,
// so a day listed with nothing in use stays apart from a day not listed.
// The days hold most of a large report's bytes after the hours: written
// straight into the text.
void write_days(JsonText& text, const std::vector<DailyUsage>& days) {
  text.make_room(16);
  text.put(",\"days\":[");
  for (std::size_t first = 0; first < days.size();) {
    std::size_t end = first + 1;
    while (end < days.size() && days[end].day == days[end - 1].day + 1) ++end;
    text.make_room(kStretchRoom);
    if (first > 0) text.put(",");
    text.put("{\"from\":\"");
    text.put_date(days[first].day);
    text.put("\"");
    const auto figure = [&](std::string_view name, auto value_of) {
      text.write(",\"");
      text.write(name);
      text.write("\":[");
      for (std::size_t i = first; i < end; ++i) {
        text.make_room(kItemRoom);
        if (i > first) text.put(",");
        value_of(days[i]);
      }
      text.write("]");
    };
    figure("peak_in_use", [&](const DailyUsage& day) { text.put_count(day.peak_in_use); });
    figure("licence_hours", [&](const DailyUsage& day) { text.put_double(day.licence_hours()); });
    figure("denials", [&](const DailyUsage& day) { text.put_count(day.denials); });
    figure("issued", [&](const DailyUsage& day) { text.put_count(day.issued); });
    figure("queued", [&](const DailyUsage& day) { text.put_count(day.queued); });
    text.write("}");
    first = end;
  }
  text.write("]");
}

// Hours apart by this many or more start a new stretch: an idle day costs a
// stretch's few bytes, not a number per hour.
constexpr std::int64_t kIdleHoursBetweenStretches = 24;

// A stretch's peaks, hour after hour, as JSON array items: a run of an
// hour's peak repeated twice or more in the hours right after it is written
// as one negative number, minus the count of repeats ([2,-47]: 48 hours at
// 2). A licence held for days costs a few bytes whatever the days.
class PeakItems {
 public:
  explicit PeakItems(JsonText& text) : text_(text) {}
  // `count` hours at `peak`, after those given so far.
  void add(std::uint64_t peak, std::uint64_t count) {
    if (count == 0) return;
    if (started_ && peak == last_) {
      repeats_ += count;
      return;
    }
    flush_repeats();
    text_.make_room(1 + JsonText::kLongestNumber);
    if (started_) text_.put(",");
    text_.put_count(peak);
    started_ = true;
    last_ = peak;
    repeats_ = count - 1;
  }
  // Writes the pending repeats; the items are then complete.
  void flush_repeats() {
    text_.make_room(4 + JsonText::kLongestNumber);
    if (repeats_ == 1) {
      text_.put(",");
      text_.put_count(last_);
    } else if (repeats_ > 1) {
      text_.put(",-");
      text_.put_count(repeats_);
    }
    repeats_ = 0;
  }

 private:
  JsonText& text_;
  bool started_ = false;
  std::uint64_t last_ = 0;
  std::uint64_t repeats_ = 0;
};

// `,"hours":[...]`: the hours with use as stretches, each with its first
// clock hour and the peak of every hour from it to its last hour with use
// (see PeakItems); an hour inside a stretch without use has peak 0 (a
// listed hour's peak is at least 1). At most two to four bytes per hour of
// use, instead of some 42 for an object per hour.
void write_hours(JsonText& text, const std::vector<HourlyPeak>& hours) {
  text.make_room(16);
  text.put(",\"hours\":[");
  std::optional<PeakItems> items;
  for (std::size_t i = 0; i < hours.size(); ++i) {
    const HourlyPeak& hour = hours[i];
    const bool starts_stretch =
        i == 0 || hour.hour - hours[i - 1].hour >= kIdleHoursBetweenStretches;
    if (starts_stretch) {
      if (items) items->flush_repeats();
      text.make_room(kStretchRoom);
      if (i > 0) text.put("]},");
      text.put("{\"from\":\"");
      // Hour numbers in a timeline are never negative.
      text.put_date(hour.hour / 24);
      text.put("T");
      text.put_two_digits(static_cast<int>(hour.hour % 24));
      text.put("\",\"peak_in_use\":[");
      items.emplace(text);
    } else {
      items->add(0, static_cast<std::uint64_t>(hour.hour - hours[i - 1].hour - 1));
    }
    items->add(hour.peak_in_use, 1);
  }
  if (items) items->flush_repeats();
  text.make_room(8);
  if (hours.empty()) {
    text.put("]");
  } else {
    text.put("]}]");
  }
}

// The "days" and "hours" lists of a feature or a pool, with the comma before
// them.
void write_daily_and_hourly(JsonText& text, const TimelineFigures& figures) {
  write_days(text, figures.daily);
  write_hours(text, figures.hourly_peak);
}

// The "users" array of a feature or pool, its closing "}" after.
void write_users_and_close(JsonWriter& json, const std::vector<const UserUsage*>& users) {
  json.field("users", "[");
  for (std::size_t i = 0; i < users.size(); ++i) {
    json.raw(i == 0 ? "{" : ",{");
    json.field("user", json_string(users[i]->user), true);
    json.field("licence_hours", number(users[i]->licence_weight_seconds.hours()));
    json.field("denials", std::to_string(users[i]->denials));
    json.field("issued", std::to_string(users[i]->issued));
    json.raw("}");
  }
  json.raw("]}");
}

// Room for the whole object at once: a text that outgrows its room doubles.
void reserve_room(JsonText& text, const TimelineFigures& figures) {
  const std::size_t levels = figures.sizing ? figures.sizing->levels.size() : 0;
  text.make_room(figures.daily.size() * 40 + figures.hourly_peak.size() * 4 + levels * 64 + 1536);
}

// The feature's JSON object, whole, after what `text` holds; its totals and
// sizing figures (without the day and hour lists) are kept in `totals` for the
// pool of that key alone.
void append_feature_json(JsonText& text, FeatureUsage& feature,
                         const std::optional<ReportPeriod>& period, TimelineFigures& totals) {
  const TimelineFigures figures =
      feature.timeline.figures(UsageTimeline::Detail::kAll, sizing_question(period, feature.capacity));
  totals.peak_in_use = figures.peak_in_use;
  totals.peak_at = figures.peak_at;
  totals.licence_weight_seconds = figures.licence_weight_seconds;
  totals.sizing = figures.sizing;
  reserve_room(text, figures);
  JsonWriter json(text);
  write_feature_totals(json, feature, figures);
  write_daily_and_hourly(text, figures);
  write_users_and_close(json, listed_users(feature.users));
}

// The pool's JSON object, whole. A pool of one key has that key's figures
// (`key_totals`) and leaves out the day, hour and user lists that the key's
// item holds: they would double the report's bytes and time.
JsonText pool_json(const LicencePool& pool, const std::optional<ReportPeriod>& period,
                   const TimelineFigures& key_totals) {
  if (pool.keys.size() == 1) {
    JsonText text;
    JsonWriter json(text);
    write_pool_totals(json, pool, key_totals);
    json.raw("}");
    return text;
  }
  const TimelineFigures figures =
      pool.figures(UsageTimeline::Detail::kAll, sizing_question(period, pool.capacity));
  JsonText text;
  reserve_room(text, figures);
  JsonWriter json(text);
  write_pool_totals(json, pool, figures);
  write_daily_and_hourly(text, figures);
  write_users_and_close(json, listed_users(pool.users));
  return text;
}

std::string optional_text(const std::optional<std::string>& text) {
  return text ? json_string(*text) : "null";
}

// A few groups of features worked out ahead of the one being written: their
// JSON is held whole, so memory grows with the few largest groups, not with
// all. A group is one feature, or as many small ones in a row as make up a few
// thousand intervals: with a hundred thousand small keys, handing each over
// between threads on its own costs more than its JSON.
constexpr std::size_t kGroupsAhead = 4;
constexpr std::uint64_t kGroupIntervals = 4096;
constexpr std::size_t kGroupFeatures = 256;

// Where each group of `count` items starts, `count` last; `intervals_of(i)`
// is item i's weight.
template <typename IntervalsOf>
std::vector<std::size_t> group_starts_of(std::size_t count, IntervalsOf intervals_of) {
  std::vector<std::size_t> starts;
  std::uint64_t intervals = kGroupIntervals;
  for (std::size_t i = 0; i < count; ++i) {
    if (intervals >= kGroupIntervals || i - starts.back() >= kGroupFeatures) {
      starts.push_back(i);
      intervals = 0;
    }
    intervals += intervals_of(i);
  }
  starts.push_back(count);
  return starts;
}

// Writes the items of each group (`starts` as group_starts_of gives them),
// comma-separated, worked out a few groups ahead on `threads` workers and
// written in order.
template <typename AppendItem>
void write_in_groups(JsonWriter& json, const std::vector<std::size_t>& starts, unsigned threads,
                     AppendItem append_item) {
  make_in_order(
      starts.size() - 1, threads, kGroupsAhead,
      [&](std::size_t group) {
        JsonText text;
        for (std::size_t i = starts[group]; i < starts[group + 1]; ++i) {
          if (i > 0) text.write(",");
          append_item(text, i);
        }
        return text;
      },
      [&json](std::size_t, const JsonText& text) { json.raw(text.view()); });
}

}  // namespace

std::vector<const UserUsage*> listed_users(const std::vector<UserUsage>& all) {
  std::vector<const UserUsage*> users;
  for (const UserUsage& user : all) {
    if (user.denials != 0 || user.issued != 0 || user.licence_weight_seconds != WeightSeconds{}) {
      users.push_back(&user);
    }
  }
  std::stable_sort(users.begin(), users.end(), [](const UserUsage* a, const UserUsage* b) {
    return a->licence_weight_seconds.high != b->licence_weight_seconds.high
               ? a->licence_weight_seconds.high > b->licence_weight_seconds.high
               : a->licence_weight_seconds.low > b->licence_weight_seconds.low;
  });
  return users;
}

std::string json_string(std::string_view text) {
  // Most keys and names are plain printable ASCII: quoted as they are.
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
  });
  if (plain) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
  }
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The files passed over: not usage logs, and copies of a log read.
void write_skipped(JsonWriter& json, const std::vector<SkippedFile>& skipped) {
  json.field("skipped", "[");
  for (std::size_t i = 0; i < skipped.size(); ++i) {
    json.raw(i > 0 ? ",{" : "{");
    json.field("path", json_string(skipped[i].path), true);
    json.field("reason", json_string(skipped[i].reason));
    json.field("copy_of", skipped[i].copy_of.empty() ? "null" : json_string(skipped[i].copy_of));
    json.raw("}");
  }
  json.raw("]");
}

void write_report_heading_fields(Output& out, std::string_view tool_version,
                                 const ReportSelection& selection,
                                 const std::vector<LogUsage>& logs, const LogListLimits& limits,
                                 const std::vector<SkippedFile>& skipped) {
  JsonWriter json(out);
  json.field("tool", "\"kdk-report\"", true);
  json.field("version", json_string(tool_version));
  json.field("selection", "{");
  json.field("features", optional_text(selection.features), true);
  json.field("from", optional_text(selection.from));
  json.field("to", optional_text(selection.to));
  json.raw("}");
  // The period: the first and last day of a valid stamp over all logs.
  const std::optional<ReportPeriod> period = report_period(logs);
  json.field("period", "{");
  json.field("from", period ? json_string(iso_date(period->start / kSecondsPerDay)) : "null", true);
  json.field("to", period ? json_string(iso_date(period->end / kSecondsPerDay - 1)) : "null");
  json.field("hours", period ? hours_of(period->end - period->start) : "null");
  json.raw("}");
  json.field("logs", "[");
  for (std::size_t i = 0; i < logs.size(); ++i) {
    if (i > 0) json.raw(",");
    write_log(json, logs[i], limits);
  }
  json.raw("]");
  write_skipped(json, skipped);
}

void write_feature_totals_fields(Output& out, const FeatureUsage& feature,
                                 const TimelineFigures& figures) {
  JsonWriter json(out);
  write_feature_totals(json, feature, figures);
}

void write_pool_totals_fields(Output& out, const LicencePool& pool, const TimelineFigures& figures) {
  JsonWriter json(out);
  write_pool_totals(json, pool, figures);
}

void write_report_json(Output& out, std::string_view tool_version, const ReportSelection& selection,
                       const std::vector<LogUsage>& logs, UsageReport& report,
                       unsigned worker_threads, const std::vector<SkippedFile>& skipped) {
  JsonWriter json(out);
  json.raw("{");
  json.field("schema", std::to_string(kReportJsonSchema), true);
  json.raw(",");
  write_report_heading_fields(out, tool_version, selection, logs, {}, skipped);
  json.field("features", "[");
  std::vector<std::unique_ptr<FeatureUsage>>& features = report.features();
  const std::optional<ReportPeriod> period = report_period(logs);
  std::vector<TimelineFigures> totals(features.size());  // each written by one thread
  const std::vector<std::size_t> group_starts =
      group_starts_of(features.size(), [&](std::size_t i) { return features[i]->timeline.interval_count(); });
  write_in_groups(json, group_starts, worker_threads, [&](JsonText& text, std::size_t i) {
    append_feature_json(text, *features[i], period, totals[i]);
  });
  // Every feature is written before the pools are worked out: a pool sorts
  // its keys' intervals as a feature does, and no two threads share a key.
  json.raw("],\"pools\":[");
  const std::vector<LicencePool> pools = licence_pools(features);
  std::vector<std::size_t> first_key_places;  // each pool's first key in `features`
  for (std::size_t i = 0, pool = 0; i < features.size() && pool < pools.size(); ++i) {
    if (features[i].get() == pools[pool].keys.front()) {
      first_key_places.push_back(i);
      ++pool;
    }
  }
  // A pool of one key writes only its totals: small, so grouped as well.
  const std::vector<std::size_t> pool_groups = group_starts_of(pools.size(), [&](std::size_t i) {
    if (pools[i].keys.size() == 1) return std::uint64_t{1};
    std::uint64_t intervals = 0;
    for (const FeatureUsage* key : pools[i].keys) intervals += key->timeline.interval_count();
    return intervals;
  });
  write_in_groups(json, pool_groups, worker_threads, [&](JsonText& text, std::size_t i) {
    text.write(pool_json(pools[i], period, totals[first_key_places[i]]).view());
  });
  json.raw("]}\n");
}

}  // namespace kdk
