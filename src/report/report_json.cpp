#include "report/report_json.h"

#include <algorithm>
#include <future>
#include <mutex>
#include <span>
#include <type_traits>

#include "base/ordered_work.h"
#include "figures/pool_verdict.h"
#include "figures/stamp_time.h"
#include "figures/user_groups.h"
#include "report/json_answer.h"
#include "report/json_text.h"
#include "report/json_writer.h"
#include "report/summary.h"

namespace kdk {
namespace {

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
// verdict (and cost, with prices).
void write_use_totals(JsonWriter& json, const TimelineFigures& figures, std::uint64_t denials,
                      std::uint64_t issued, std::uint64_t queued, const ItemAnswer& answer,
                      const PriceList* prices) {
  json.count("peak_in_use", figures.peak_in_use);
  json.second("peak_at", figures.peak_at);
  json.number("licence_hours", figures.licence_hours());
  json.count("denials", denials);
  json.count("issued", issued);
  json.count("queued", queued);
  write_sizing_fields(json, figures.sizing);
  write_item_answer(json, answer, prices);
}

// The feature's fields up to its daily figures (the opening "{" included).
void write_feature_totals(JsonWriter& json, const FeatureUsage& feature,
                          const TimelineFigures& figures, const ItemAnswer& answer,
                          const PriceList* prices) {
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
  write_use_totals(json, figures, feature.denials, feature.issued, feature.queued, answer, prices);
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
void write_pool_totals(JsonWriter& json, const LicencePool& pool, const TimelineFigures& figures,
                       const ItemAnswer& answer, const PriceList* prices) {
  write_pool_heading(json, pool.name, pool.version, pool.keys, pool.capacity);
  write_use_totals(json, figures, pool.denials, pool.issued, pool.queued, answer, prices);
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

bool any_use_or_denial(const MonthSizing& month) {
  return month.peak_in_use > 0 || month.denials_at_capacity.value_or(0) > 0 ||
         month.denials_below_capacity.value_or(0) > 0;
}

// `,"months":[...]`: one row (an array) per month with use or a timed
// denial, its values in the order of the report's `month_columns`, the last three only
// against a capacity above 0 (null without a period). A month left out held
// no use: with thousands of pools used for a few weeks each, those would be
// most of the report's months, and a row of names per month most of its
// bytes.
void write_months(JsonText& text, const std::optional<SizingFigures>& sizing) {
  if (!sizing) {
    text.write(",\"months\":null");
    return;
  }
  text.write(",\"months\":[");
  bool first = true;
  for (const MonthSizing& month : sizing->months) {
    if (!any_use_or_denial(month)) continue;
    text.make_room(16 + 8 * JsonText::kLongestNumber);
    if (!first) text.put(",");
    text.put("[\"");
    first = false;
    text.put_text(iso_month(month_number_of_day(month.start / kSecondsPerDay)));
    text.put("\",");
    text.put_count(month.peak_in_use);
    text.put(",");
    if (const std::optional<double> average = month.average_in_use()) {
      text.put_double(*average);
    } else {
      text.put("null");
    }
    text.put(",");
    text.put_count(month.licences_needed);
    text.put(",");
    text.put_double(month.weight_seconds.hours());
    if (month.seconds_at_capacity) {
      text.put(",");
      text.put_double(static_cast<double>(*month.seconds_at_capacity) / kSecondsPerHour);
      text.put(",");
      text.put_count(month.denials_at_capacity.value_or(0));
      text.put(",");
      text.put_count(month.denials_below_capacity.value_or(0));
    }
    text.put("]");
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

// The "users" array of a feature or pool and, with groups, its "groups"
// (the chargeback: each group's licence hours, their share of the users',
// and with a price that share of what the item's licences cost a year),
// its closing "}" after.
void write_users_and_close(JsonWriter& json, const std::vector<const UserUsage*>& users,
                           const ReportScope& scope, const ItemAnswer& answer) {
  json.field("users", "[");
  for (std::size_t i = 0; i < users.size(); ++i) {
    json.raw(i == 0 ? "{" : ",{");
    json.string("user", users[i]->user, true);
    json.number("licence_hours", users[i]->licence_weight_seconds.hours());
    json.count("denials", users[i]->denials);
    json.count("issued", users[i]->issued);
    json.hours("longest_hold_hours", users[i]->longest_hold_seconds);
    json.count("holds_over_24_hours", users[i]->holds_over_24_hours);
    json.raw("}");
  }
  json.raw("]");
  if (scope.groups != nullptr) {
    write_groups_field(json.text(),
                       group_parts(users, *scope.groups, answer.cost ? &*answer.cost : nullptr),
                       scope.prices != nullptr);
  }
  json.raw("}");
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
// `answer` gets the feature's verdict and cost.
void append_feature_json(JsonText& text, const std::vector<std::unique_ptr<FeatureUsage>>& features,
                         std::size_t i, const ReportScope& scope, ReadyCount& users_in,
                         ItemAnswer& answer) {
  FeatureUsage& feature = *features[i];
  const TimelineFigures figures =
      feature.timeline.figures(UsageTimeline::Detail::kAll, sizing_question(scope, feature.capacity));
  answer = item_answer(figures, feature.capacity, feature.name, feature.version, scope.prices);
  reserve_room(text, figures);
  JsonWriter json(text);
  write_feature_totals(json, feature, figures, answer, scope.prices);
  write_days(text, figures.daily);
  write_hours(text, figures.hourly_peak);
  write_months(text, figures.sizing);
  users_in.wait_for(i + 1);
  write_users_and_close(json, listed_users(feature.users), scope, answer);
}

// The pool's JSON object, whole, after what `text` holds. A pool of one key
// is that key: it names the key and its capacity, and its figures are those
// of the key's item (written twice they would double a report of many keys).
// `answer` gets the pool's verdict and cost where it has figures of its own.
void append_pool_json(JsonText& text, const std::vector<std::unique_ptr<FeatureUsage>>& features,
                      std::span<const std::uint32_t> keys, const ReportScope& scope,
                      ItemAnswer& answer) {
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
  answer = item_answer(figures, pool.capacity, pool.name, pool.version, scope.prices);
  reserve_room(text, figures);
  write_pool_totals(json, pool, figures, answer, scope.prices);
  write_days(text, figures.daily);
  write_hours(text, figures.hourly_peak);
  write_months(text, figures.sizing);
  write_users_and_close(json, listed_users(pool.users), scope, answer);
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

}  // namespace

void write_groups_field(JsonText& text, std::span<const GroupPart> parts, bool with_prices) {
  JsonWriter json(text);
  json.field("groups", "[");
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const GroupPart& part = parts[i];
    json.raw(i == 0 ? "{" : ",{");
    json.string("group", part.use.group, true);
    json.number("licence_hours", part.use.licence_weight_seconds.hours());
    if (part.has_share) {
      json.number("share", part.share);
    } else {
      json.field("share", "null");
    }
    json.count("denials", part.use.denials);
    json.count("issued", part.use.issued);
    if (with_prices) {
      if (part.has_cost) {
        json.number("cost_per_year", part.cost_per_year);
      } else {
        json.field("cost_per_year", "null");
      }
    }
    json.raw("}");
  }
  json.raw("]");
}

std::vector<const UserUsage*> listed_users(const std::vector<UserUsage>& all) {
  std::vector<const UserUsage*> users;
  for (const UserUsage& user : all) {
    if (user.denials != 0 || user.issued != 0 || user.licence_weight_seconds != WeightSeconds{} ||
        user.longest_hold_seconds != 0) {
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


void write_feature_totals_fields(Output& out, const FeatureUsage& feature,
                                 const TimelineFigures& figures, const PriceList* prices) {
  JsonText text;
  JsonWriter json(text);
  write_feature_totals(json, feature, figures,
                       item_answer(figures, feature.capacity, feature.name, feature.version, prices),
                       prices);
  out.write(text.view());
}

void write_pool_totals_fields(Output& out, const LicencePool& pool, const TimelineFigures& figures,
                              const PriceList* prices) {
  JsonText text;
  JsonWriter json(text);
  write_pool_totals(json, pool, figures,
                    item_answer(figures, pool.capacity, pool.name, pool.version, prices), prices);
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
  // Each item's verdict, for the answer's counts: workers write their own items'.
  std::vector<ItemAnswer> key_answers(features.size());
  write_in_groups(out, group_starts, worker_threads, [&](JsonText& text, std::size_t i) {
    prefetch_ahead(features, i, users_in);
    append_feature_json(text, features, i, used, users_in, key_answers[i]);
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
  std::vector<ItemAnswer> pool_answers(pools.pool_count());
  write_in_groups(out, pool_groups, worker_threads, [&](JsonText& text, std::size_t i) {
    append_pool_json(text, features, pools.keys_of(i), used, pool_answers[i]);
  });
  out.write("]");
  // The answer over the pools: a pool of one key's is its key's.
  VerdictCounts counts;
  CostTotals costs;
  for (std::size_t i = 0; i < pools.pool_count(); ++i) {
    const std::span<const std::uint32_t> keys = pools.keys_of(i);
    const ItemAnswer& answer = keys.size() == 1 ? key_answers[keys.front()] : pool_answers[i];
    if (answer.verdict) counts.add(*answer.verdict);
    if (answer.cost) costs.add(*answer.cost);
  }
  write_answer_field(out, used.period ? &counts : nullptr);
  if (used.prices != nullptr) write_costs_field(out, costs);
  out.write("}\n");
}

}  // namespace kdk
