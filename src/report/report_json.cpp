#include "report/report_json.h"

#include <algorithm>
#include <future>
#include <mutex>
#include <span>
#include <type_traits>

#include "base/ordered_work.h"
#include "figures/stamp_time.h"
#include "report/json_text.h"
#include "report/summary.h"

namespace kdk {
namespace {

// Fields of a JSON object written into a JsonText: each value straight into
// the text, with no string of its own.
class JsonWriter {
 public:
  explicit JsonWriter(JsonText& text) : text_(text) {}
  JsonText& text() { return text_; }
  void raw(std::string_view text) { text_.write(text); }
  // "key": value, with the comma before it when it is not the first.
  void field(std::string_view key, std::string_view value, bool first = false) {
    key_of(key, first, value.size());
    text_.write(value);
  }
  void count(std::string_view key, std::uint64_t value, bool first = false) {
    key_of(key, first, JsonText::kLongestNumber);
    text_.put_count(value);
  }
  void integer(std::string_view key, std::int64_t value, bool first = false) {
    key_of(key, first, JsonText::kLongestNumber);
    text_.put_integer(value);
  }
  void number(std::string_view key, double value, bool first = false) {
    key_of(key, first, JsonText::kLongestNumber);
    text_.put_double(value);
  }
  void two_decimals(std::string_view key, double value, bool first = false) {
    key_of(key, first, JsonText::kLongestNumber);
    text_.put_two_decimals(value);
  }
  void hours(std::string_view key, std::int64_t seconds, bool first = false) {
    number(key, static_cast<double>(seconds) / kSecondsPerHour, first);
  }
  void string(std::string_view key, std::string_view value, bool first = false) {
    key_of(key, first, 0);
    text_.add_string(value);
  }
  void second(std::string_view key, const std::optional<std::int64_t>& seconds,
              bool first = false) {
    key_of(key, first, 0);
    text_.add_second(seconds);
  }
  void boolean(std::string_view key, bool value) { field(key, value ? "true" : "false"); }
  template <typename Count>
  void optional_count(std::string_view key, const std::optional<Count>& value, bool first = false) {
    if (!value) {
      field(key, "null", first);
    } else if constexpr (std::is_signed_v<Count>) {
      integer(key, *value, first);
    } else {
      count(key, *value, first);
    }
  }

 private:
  // `,"key":` with room for `value_room` bytes after it.
  void key_of(std::string_view key, bool first, std::size_t value_room) {
    text_.make_room(key.size() + 4 + value_room);
    text_.put_key(key, first);
  }

  JsonText& text_;
};

// `"key":` and a capacity: a number, "infinite" or null.
void write_capacity(JsonWriter& json, std::string_view key, const Capacity& capacity) {
  switch (capacity.kind) {
    case Capacity::Kind::kNumber:
      json.integer(key, capacity.number);
      return;
    case Capacity::Kind::kInfinite:
      json.field(key, "\"infinite\"");
      return;
    case Capacity::Kind::kNone:
      break;
  }
  json.field(key, "null");
}

// The key's row of the usage summary, its figures as the summary prints them.
void write_summary(JsonWriter& json, const FeatureEntry& entry) {
  const RowFigures f = row_figures(entry);
  json.field("summary", "{");
  json.two_decimals("denied_percent", f.denied_percent, true);
  json.two_decimals("issued_percent", f.issued_percent);
  json.count("tokens_issued", entry.tokens_issued);
  json.two_decimals("queued_percent", f.queued_percent);
  json.two_decimals("queue_granted_percent", f.queue_granted_percent);
  json.two_decimals("duration_min_minutes", f.min_minutes);
  json.two_decimals("duration_avg_minutes", f.avg_minutes);
  json.two_decimals("duration_max_minutes", f.max_minutes);
  if (entry.capacity_flag == 0) {
    json.field("capacity_issued", "null");
  } else if (entry.capacity_issued == 4294967295u) {
    json.field("capacity_issued", "\"infinite\"");
  } else {
    json.count("capacity_issued", entry.capacity_issued);
  }
  json.raw("}");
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
    json.integer("number", run.number, true);
    json.integer("log_version", run.log_version);
    json.second("start", run.start);
    json.second("end", sessions[last].end);
    json.boolean("closed", sessions[last].closed);
    // Written only when true: most logs show their times.
    if (run.start_from_record) json.field("start_from_record", "true");
    if (sessions[last].end_from_record) json.field("end_from_record", "true");
    if (last > i) json.count("joined_sessions", last - i + 1);
    json.raw("}");
    i = last + 1;
  }
}

void write_runs_missing(JsonWriter& json, const std::vector<RunsMissing>& missing,
                        const std::vector<LogUsage>& logs) {
  json.field("runs_missing", "[");
  for (std::size_t i = 0; i < missing.size(); ++i) {
    json.raw(i == 0 ? "{" : ",{");
    json.integer("first", missing[i].first, true);
    json.integer("last", missing[i].last);
    json.integer("after_run", missing[i].after_run);
    json.integer("before_run", missing[i].before_run);
    if (missing[i].after_log) {
      json.string("after_log", logs[*missing[i].after_log].path);
    } else {
      json.field("after_log", "null");
    }
    json.raw("}");
  }
  json.raw("]");
}

void write_log(JsonWriter& json, const LogUsage& log, const LogListLimits& limits,
               const std::vector<RunsMissing>& runs_missing, const std::vector<LogUsage>& logs) {
  json.raw("{");
  json.string("path", log.path, true);
  json.count("size", log.size);
  json.second("first_stamp", log.first_stamp);
  json.second("last_stamp", log.last_stamp);
  json.count("records", log.records);
  json.count("records_without_time", log.records_without_time);
  json.boolean("incomplete_last_line", log.incomplete_last_line);
  json.boolean("complete", log.end == ScanEnd::kEndOfLog);
  json.field("left_out", "{");
  json.count("failed_verification", log.left_out.failed_verification, true);
  json.count("encoded_layout", log.left_out.encoded_layout);
  json.count("not_selected", log.left_out.not_selected);
  json.raw("}");
  if (log.sessions.size() > limits.sessions) {
    json.count("session_count", log.sessions.size());
  }
  json.field("sessions", "[");
  write_sessions(json, log.sessions, limits.sessions);
  json.raw("]");
  std::int64_t covered = 0;
  for (const TimeStretch& stretch : log.covered) covered += stretch.seconds();
  json.hours("covered_hours", covered);
  write_runs_missing(json, runs_missing, logs);
  const std::size_t findings = std::min(log.findings.size(), limits.findings);
  if (findings < log.findings.size()) {
    json.count("finding_count", log.findings.size());
  }
  json.field("findings", "[");
  for (std::size_t i = 0; i < findings; ++i) {
    const FindingText& finding = log.findings[i];
    json.raw(i == 0 ? "{" : ",{");
    json.optional_count("line", finding.line, true);
    json.optional_count("file_line",
                        finding.file_line > 0 ? std::optional(finding.file_line) : std::nullopt);
    json.string("text", finding.text);
    json.raw("}");
  }
  json.raw("]}");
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
  if (const std::optional<double> average = sizing->average_in_use()) {
    json.number("average_in_use", *average);
  } else {
    json.field("average_in_use", "null");
  }
  json.hours("hours_in_use", sizing->seconds_in_use());
  json.field("licence_levels", "[");
  for (std::size_t i = 0; i < sizing->levels.size(); ++i) {
    json.raw(i == 0 ? "{" : ",{");
    json.count("in_use", sizing->levels[i].in_use, true);
    json.hours("hours", sizing->levels[i].seconds);
    json.raw("}");
  }
  json.raw("]");
  const LicencesForUse& licences = sizing->licences_for_use;
  json.field("licences_for_use", "{");
  json.count("p90", licences.p90, true);
  json.count("p95", licences.p95);
  json.count("p99", licences.p99);
  json.raw("}");
  if (sizing->seconds_at_capacity) {
    json.hours("hours_at_capacity", *sizing->seconds_at_capacity);
  } else {
    json.field("hours_at_capacity", "null");
  }
  json.optional_count("denials_at_capacity", sizing->denials_at_capacity);
  json.optional_count("denials_below_capacity", sizing->denials_below_capacity);
}

// The figures of a feature's or a pool's use from "peak_in_use" to the
// sizing figures.
void write_use_totals(JsonWriter& json, const TimelineFigures& figures, std::uint64_t denials,
                      std::uint64_t issued, std::uint64_t queued) {
  json.count("peak_in_use", figures.peak_in_use);
  json.second("peak_at", figures.peak_at);
  json.number("licence_hours", figures.licence_hours());
  json.count("denials", denials);
  json.count("issued", issued);
  json.count("queued", queued);
  write_sizing_fields(json, figures.sizing);
}

// The feature's fields up to its daily figures (the opening "{" included).
void write_feature_totals(JsonWriter& json, const FeatureUsage& feature,
                          const TimelineFigures& figures) {
  json.raw("{");
  json.string("key", feature.key, true);
  json.string("name", feature.name);
  json.string("version", feature.version);
  write_capacity(json, "capacity", feature.capacity);
  if (feature.capacity.kind == Capacity::Kind::kNumber && feature.capacity.number > 0) {
    json.number("utilisation", static_cast<double>(figures.peak_in_use) / feature.capacity.number);
  } else {
    json.field("utilisation", "null");
  }
  write_summary(json, feature.summary);
  write_use_totals(json, figures, feature.denials, feature.issued, feature.queued);
}

// A pool's fields to its capacity (the opening "{" included).
void write_pool_heading(JsonWriter& json, std::string_view name, std::string_view version,
                        std::span<FeatureUsage* const> keys, const Capacity& capacity) {
  json.raw("{");
  json.string("name", name, true);
  json.string("version", version);
  json.field("keys", "[");
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) json.raw(",");
    json.text().add_string(keys[i]->key);
  }
  json.raw("]");
  write_capacity(json, "capacity", capacity);
}

// A pool's fields up to its daily figures (the opening "{" included).
void write_pool_totals(JsonWriter& json, const LicencePool& pool, const TimelineFigures& figures) {
  write_pool_heading(json, pool.name, pool.version, pool.keys, pool.capacity);
  write_use_totals(json, figures, pool.denials, pool.issued, pool.queued);
}

// The literal texts of an item and its numbers, each at most kLongestNumber.
constexpr std::size_t kStretchRoom = 128 + JsonText::kLongestNumber;
constexpr std::size_t kItemRoom = 4 + JsonText::kLongestNumber;

void put_value(JsonText& text, std::uint64_t value) { text.put_count(value); }
// Hours, worked out only for the first of equal values in a row.
void put_value(JsonText& text, const WeightSeconds& value) { text.put_double(value.hours()); }

// The items of an array of values in a row (a day's figure day after day, an
// hour's peak hour after hour): a value repeated twice or more right after
// its first item is written as one negative number, minus the count of
// repeats ([2,-47]: 48 in a row at 2). The values are never negative, and a
// licence held for days costs a few bytes whatever the days.
template <typename Value>
class RepeatedItems {
 public:
  explicit RepeatedItems(JsonText& text) : text_(text) {}
  RepeatedItems(const RepeatedItems&) = delete;
  RepeatedItems& operator=(const RepeatedItems&) = delete;
  ~RepeatedItems() { flush_repeats(); }

  // `count` items of `value`, after those given so far.
  void add(Value value, std::uint64_t count = 1) {
    if (count == 0) return;
    if (started_ && value == last_) {
      repeats_ += count;
      return;
    }
    flush_repeats();
    text_.make_room(kItemRoom);
    if (started_) text_.put(",");
    put_value(text_, value);
    started_ = true;
    last_ = value;
    repeats_ = count - 1;
  }

 private:
  void flush_repeats() {
    text_.make_room(kItemRoom);
    if (repeats_ == 1) {
      text_.put(",");
      put_value(text_, last_);
    } else if (repeats_ > 1) {
      text_.put(",-");
      text_.put_count(repeats_);
    }
    repeats_ = 0;
  }

  JsonText& text_;
  bool started_ = false;
  Value last_{};
  std::uint64_t repeats_ = 0;
};

// `,"days":[...]`: the listed days as stretches of consecutive days, each
// with its first date and one array per figure (see RepeatedItems), a day's
// figures at the same place in each (docs/report-json.md). A day not listed
// starts a new stretch, so a day listed with nothing in use stays apart from
// a day not listed.
void write_days(JsonText& text, const std::vector<DailyUsage>& days) {
  text.write(",\"days\":[");
  for (std::size_t first = 0; first < days.size();) {
    std::size_t end = first + 1;
    while (end < days.size() && days[end].day == days[end - 1].end_day()) ++end;
    text.make_room(kStretchRoom);
    if (first > 0) text.put(",");
    text.put("{\"from\":\"");
    text.put_date(days[first].day);
    text.put("\"");
    // `opening` is the figure's `,"name":[`.
    const auto figure = [&](std::string_view opening, auto value_of) {
      text.make_room(opening.size());
      text.put_text(opening);
      {
        RepeatedItems<decltype(value_of(days[first]))> items(text);
        for (std::size_t i = first; i < end; ++i) {
          items.add(value_of(days[i]), static_cast<std::uint64_t>(days[i].days));
        }
      }
      text.make_room(1);
      text.put("]");
    };
    figure(",\"peak_in_use\":[", [](const DailyUsage& day) { return day.peak_in_use; });
    figure(",\"licence_hours\":[",
           [](const DailyUsage& day) { return day.licence_weight_seconds; });
    figure(",\"denials\":[", [](const DailyUsage& day) { return std::uint64_t{day.denials}; });
    figure(",\"issued\":[", [](const DailyUsage& day) { return std::uint64_t{day.issued}; });
    figure(",\"queued\":[", [](const DailyUsage& day) { return std::uint64_t{day.queued}; });
    text.make_room(1);
    text.put("}");
    first = end;
  }
  text.write("]");
}

// Hours apart by this many or more start a new stretch: an idle day costs a
// stretch's few bytes, not a number per hour.
constexpr std::int64_t kIdleHoursBetweenStretches = 24;

// `,"hours":[...]`: the hours with use as stretches, each with its first
// clock hour and the peak of every hour from it to its last hour with use
// (see RepeatedItems); an hour inside a stretch without use has peak 0 (a
// listed hour's peak is at least 1). At most two to four bytes per hour of
// use, instead of some 42 for an object per hour.
void write_hours(JsonText& text, const std::vector<HourlyPeak>& hours) {
  text.write(",\"hours\":[");
  std::optional<RepeatedItems<std::uint64_t>> items;
  for (std::size_t i = 0; i < hours.size(); ++i) {
    const HourlyPeak& hour = hours[i];
    const bool starts_stretch =
        i == 0 || hour.hour - (hours[i - 1].end_hour() - 1) >= kIdleHoursBetweenStretches;
    if (starts_stretch) {
      items.reset();  // the last stretch's repeats written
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
      items->add(0, static_cast<std::uint64_t>(hour.hour - hours[i - 1].end_hour()));
    }
    items->add(hour.peak_in_use, static_cast<std::uint64_t>(hour.hours));
  }
  items.reset();
  text.write(hours.empty() ? "]" : "]}]");
}

// The "users" array of a feature or pool, its closing "}" after.
void write_users_and_close(JsonWriter& json, const std::vector<const UserUsage*>& users) {
  json.field("users", "[");
  for (std::size_t i = 0; i < users.size(); ++i) {
    json.raw(i == 0 ? "{" : ",{");
    json.string("user", users[i]->user, true);
    json.number("licence_hours", users[i]->licence_weight_seconds.hours());
    json.count("denials", users[i]->denials);
    json.count("issued", users[i]->issued);
    json.raw("}");
  }
  json.raw("]}");
}

// Room for the whole object at once: a text that outgrows its room doubles.
void reserve_room(JsonText& text, const TimelineFigures& figures) {
  const std::size_t levels = figures.sizing ? figures.sizing->levels.size() : 0;
  text.make_room(figures.daily.size() * 40 + figures.hourly_peak.size() * 12 + levels * 64 + 1536);
}

// Asks for a key's object to be read into the cache.
void prefetch(const FeatureUsage& key) {
  const char* bytes = reinterpret_cast<const char*>(&key);
  for (std::size_t at = 0; at < sizeof key; at += 64) __builtin_prefetch(bytes + at);
}

// Asks for what the keys after `i` are read from to be brought into the
// cache, a step further for each key nearer: the object three keys ahead,
// the lists of the one two ahead (its users once they are in), the uses of
// the next. A report of many keys otherwise waits on memory at each of them.
void prefetch_ahead(const std::vector<std::unique_ptr<FeatureUsage>>& features, std::size_t i,
                    const ReadyCount& users_in) {
  if (i + 3 < features.size()) prefetch(*features[i + 3]);
  if (i + 2 < features.size()) {
    features[i + 2]->timeline.prefetch_lists();
    if (users_in.reached(i + 3)) __builtin_prefetch(features[i + 2]->users.data());
  }
  if (i + 1 < features.size()) features[i + 1]->timeline.prefetch_uses();
}

// The JSON object of feature `i`, whole, after what `text` holds; its users
// once `users_in` has passed it.
void append_feature_json(JsonText& text, const std::vector<std::unique_ptr<FeatureUsage>>& features,
                         std::size_t i, const ReportScope& scope, ReadyCount& users_in) {
  FeatureUsage& feature = *features[i];
  const TimelineFigures figures =
      feature.timeline.figures(UsageTimeline::Detail::kAll, sizing_question(scope, feature.capacity));
  reserve_room(text, figures);
  JsonWriter json(text);
  write_feature_totals(json, feature, figures);
  write_days(text, figures.daily);
  write_hours(text, figures.hourly_peak);
  users_in.wait_for(i + 1);
  write_users_and_close(json, listed_users(feature.users));
}

// The pool's JSON object, whole, after what `text` holds. A pool of one key
// is that key: it names the key and its capacity, and its figures are those
// of the key's item (written twice they would double a report of many keys).
void append_pool_json(JsonText& text, const std::vector<std::unique_ptr<FeatureUsage>>& features,
                      std::span<const std::uint32_t> keys, const ReportScope& scope) {
  JsonWriter json(text);
  if (keys.size() == 1) {
    FeatureUsage* const key = features[keys.front()].get();
    write_pool_heading(json, key->name, key->version, {&key, 1}, key->capacity);
    json.raw("}");
    return;
  }
  const LicencePool pool = licence_pool(features, keys);
  const TimelineFigures figures =
      pool.figures(UsageTimeline::Detail::kAll, sizing_question(scope, pool.capacity));
  reserve_room(text, figures);
  write_pool_totals(json, pool, figures);
  write_days(text, figures.daily);
  write_hours(text, figures.hourly_peak);
  write_users_and_close(json, listed_users(pool.users));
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
// written in order. The texts written are used again, with the room they
// grew: a new one per group would be grown and its memory first touched
// again every time.
template <typename AppendItem>
void write_in_groups(Output& out, const std::vector<std::size_t>& starts, unsigned threads,
                     AppendItem append_item) {
  std::mutex mutex;
  std::vector<JsonText> written;
  make_in_order(
      starts.size() - 1, threads, kGroupsAhead,
      [&](std::size_t group) {
        JsonText text;
        {
          std::lock_guard<std::mutex> lock(mutex);
          if (!written.empty()) {
            text = std::move(written.back());
            written.pop_back();
          }
        }
        text.clear();
        for (std::size_t i = starts[group]; i < starts[group + 1]; ++i) {
          if (i > 0) text.write(",");
          append_item(text, i);
        }
        return text;
      },
      [&](std::size_t, JsonText& text) {
        out.write(text.view());
        std::lock_guard<std::mutex> lock(mutex);
        written.push_back(std::move(text));
      });
}

void write_stretch(JsonWriter& json, const TimeStretch& stretch) {
  json.second("from", stretch.start, true);
  json.second("to", stretch.end);
  json.hours("hours", stretch.seconds());
}

// The days the figures count use in, and where each end came from.
void write_period(JsonWriter& json, const ReportScope& scope, const ReportSelection& selection) {
  json.field("period", "{");
  if (const std::optional<ReportPeriod>& period = scope.period) {
    json.string("from", iso_date(period->start / kSecondsPerDay), true);
    json.string("to", iso_date(period->end / kSecondsPerDay - 1));
    json.hours("hours", period->end - period->start);
    json.string("from_source", period->start_from_window ? "window" : "logs");
    json.string("to_source", period->end_from_window ? "window" : "logs");
    json.field("note", "null");
  } else {
    json.field("from", "null", true);
    for (const char* key : {"to", "hours", "from_source", "to_source"}) json.field(key, "null");
    if (scope.window_misses_logs) {
      json.string("note", "the date window " + selection.from.value_or("...") + " to " +
                              selection.to.value_or("...") +
                              " holds no day the logs cover: no figure is worked out");
    } else {
      json.field("note", "null");
    }
  }
  json.raw("}");
}

// What the logs cover of the period, its holes and the logs that overlap.
void write_coverage(JsonWriter& json, const ReportScope& scope, const std::vector<LogUsage>& logs) {
  json.field("coverage", "{");
  if (const std::optional<ReportPeriod>& period = scope.period) {
    json.hours("hours", scope.covered_seconds, true);
    json.number("share", static_cast<double>(scope.covered_seconds) /
                             static_cast<double>(period->end - period->start));
  } else {
    json.field("hours", "null", true);
    json.field("share", "null");
  }
  json.field("gaps", "[");
  for (std::size_t i = 0; i < scope.gaps.size(); ++i) {
    json.raw(i == 0 ? "{" : ",{");
    write_stretch(json, scope.gaps[i]);
    json.raw("}");
  }
  json.raw("]");
  json.field("overlaps", "[");
  for (std::size_t i = 0; i < scope.overlaps.size(); ++i) {
    const LogOverlap& overlap = scope.overlaps[i];
    json.raw(i == 0 ? "{" : ",{");
    json.raw("\"logs\":[");  // the object's first field
    json.text().add_string(logs[overlap.first_log].path);
    json.raw(",");
    json.text().add_string(logs[overlap.second_log].path);
    json.raw("]");
    json.second("from", overlap.span.start);
    json.second("to", overlap.span.end);
    json.hours("hours", overlap.seconds);
    json.field("runs_in_both", "[");
    for (std::size_t r = 0; r < overlap.runs_in_both.size(); ++r) {
      if (r > 0) json.raw(",");
      json.text().put_integer(overlap.runs_in_both[r]);
    }
    json.raw("]}");
  }
  json.raw("]}");
}

// The files passed over: not usage logs, and copies of a log read.
void write_skipped(JsonWriter& json, const std::vector<SkippedFile>& skipped) {
  json.field("skipped", "[");
  for (std::size_t i = 0; i < skipped.size(); ++i) {
    json.raw(i > 0 ? ",{" : "{");
    json.string("path", skipped[i].path, true);
    json.string("reason", skipped[i].reason);
    if (skipped[i].copy_of.empty()) {
      json.field("copy_of", "null");
    } else {
      json.string("copy_of", skipped[i].copy_of);
    }
    json.raw("}");
  }
  json.raw("]");
}

}  // namespace

std::vector<const UserUsage*> listed_users(const std::vector<UserUsage>& all) {
  std::vector<const UserUsage*> users;
  for (const UserUsage& user : all) {
    if (user.denials != 0 || user.issued != 0 || user.licence_weight_seconds != WeightSeconds{}) {
      users.push_back(&user);
    }
  }
  if (users.size() < 2) return users;  // (a stable sort allocates even then)
  std::stable_sort(users.begin(), users.end(), [](const UserUsage* a, const UserUsage* b) {
    return a->licence_weight_seconds.high != b->licence_weight_seconds.high
               ? a->licence_weight_seconds.high > b->licence_weight_seconds.high
               : a->licence_weight_seconds.low > b->licence_weight_seconds.low;
  });
  return users;
}

void write_report_heading_fields(Output& out, std::string_view tool_version,
                                 const ReportSelection& selection,
                                 const std::vector<LogUsage>& logs, const LogListLimits& limits,
                                 const std::vector<SkippedFile>& skipped,
                                 const ReportScope* scope) {
  JsonText text(out);  // a log of many sessions lists them all
  JsonWriter json(text);
  json.field("tool", "\"kdk-report\"", true);
  json.string("version", tool_version);
  json.field("selection", "{");
  json.field("features", optional_text(selection.features), true);
  json.field("from", optional_text(selection.from));
  json.field("to", optional_text(selection.to));
  json.raw("}");
  const ReportScope own_scope = scope != nullptr ? ReportScope{} : report_scope(logs, {}, {});
  const ReportScope& used = scope != nullptr ? *scope : own_scope;
  write_period(json, used, selection);
  write_coverage(json, used, logs);
  json.field("logs", "[");
  for (std::size_t i = 0; i < logs.size(); ++i) {
    if (i > 0) json.raw(",");
    write_log(json, logs[i], limits, used.runs_missing[i], logs);
  }
  json.raw("]");
  write_skipped(json, skipped);
  out.write(text.view());
}

void write_feature_totals_fields(Output& out, const FeatureUsage& feature,
                                 const TimelineFigures& figures) {
  JsonText text;
  JsonWriter json(text);
  write_feature_totals(json, feature, figures);
  out.write(text.view());
}

void write_pool_totals_fields(Output& out, const LicencePool& pool, const TimelineFigures& figures) {
  JsonText text;
  JsonWriter json(text);
  write_pool_totals(json, pool, figures);
  out.write(text.view());
}

void write_report_json(Output& out, std::string_view tool_version, const ReportSelection& selection,
                       const std::vector<LogUsage>& logs, UsageReport& report,
                       unsigned worker_threads, const std::vector<SkippedFile>& skipped,
                       ReadyCount* users_handed, const ReportScope* scope) {
  out.write("{\"schema\":" + std::to_string(kReportJsonSchema) + ",");
  const ReportScope own_scope = scope != nullptr ? ReportScope{} : report_scope(logs, {}, {});
  const ReportScope& used = scope != nullptr ? *scope : own_scope;
  write_report_heading_fields(out, tool_version, selection, logs, {}, skipped, &used);
  out.write(",\"features\":[");
  std::vector<std::unique_ptr<FeatureUsage>>& features = report.features();
  const std::vector<std::size_t> group_starts = group_starts_of(
      features.size(), [&](std::size_t i) { return features[i]->timeline.interval_count(); });
  // Which keys make up each pool is worked out while the features are
  // written: that reads only the keys' names.
  std::future<PoolKeys> pools_found =
      std::async(worker_threads > 0 ? std::launch::async : std::launch::deferred,
                 [&features] { return pool_keys(features); });
  ReadyCount all_in;  // no hand-over under way: every key's users are in
  all_in.advance_to(features.size());
  ReadyCount& users_in = users_handed != nullptr ? *users_handed : all_in;
  write_in_groups(out, group_starts, worker_threads, [&](JsonText& text, std::size_t i) {
    prefetch_ahead(features, i, users_in);
    append_feature_json(text, features, i, used, users_in);
  });
  // Every feature is written before the pools' figures are worked out: a
  // pool sorts its keys' intervals as a feature does, and no two threads
  // share a key.
  out.write("],\"pools\":[");
  users_in.wait_for(features.size());
  const PoolKeys pools = pools_found.get();
  // A pool of one key writes only its heading: small, so grouped as well.
  const std::vector<std::size_t> pool_groups =
      group_starts_of(pools.pool_count(), [&](std::size_t i) {
        const std::span<const std::uint32_t> keys = pools.keys_of(i);
        if (keys.size() == 1) return std::uint64_t{1};
        std::uint64_t intervals = 0;
        for (const std::uint32_t key : keys) intervals += features[key]->timeline.interval_count();
        return intervals;
      });
  write_in_groups(out, pool_groups, worker_threads, [&](JsonText& text, std::size_t i) {
    append_pool_json(text, features, pools.keys_of(i), used);
  });
  out.write("]}\n");
}

}  // namespace kdk
