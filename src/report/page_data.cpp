/*
 * Writes the page's data as one JSON object, its timelines cut to a budget of points. A first pass
 * over the features learns each one's point need, weight and answer; then the pools to carry are
 * chosen, the budget is shared among their keys, and the figures are worked out again as each is
 * written. A key whose timeline exceeds its share gets coarse buckets for its older days and
 * hourly detail for the latest ones. Three numberings are in play and must not be mixed: places in
 * `all`, in `pools`, and among the carried keys.
 */
#include "report/page_data.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>

#include "figures/licence_pools.h"
#include "figures/stamp_time.h"
#include "figures/user_groups.h"
#include "report/json_answer.h"
#include "report/page_answer.h"
#include "report/page_groups.h"

namespace kdk {
namespace {

// The most pools of several keys the page sizes on their own.
constexpr std::size_t kSizedPools = 500;

constexpr std::int64_t kHoursPerDay = 24;
constexpr std::size_t kShownUsers = 10;
// Written out in pieces of about this size: a long array never sits whole.
constexpr std::size_t kWriteChunk = 1 << 16;

// Days of a day number before FROM_DAY: the lossless view starts nowhere.
constexpr std::int64_t kFromTheStart = std::numeric_limits<std::int64_t>::min() / 48;

// `first` and `last` are both inclusive and mean something only when `any` is set.
struct DenialDays {
  bool any = false;
  std::int64_t first = 0;
  std::int64_t last = 0;
};

// An entry of `daily` is a run of days with the same count, its end_day() exclusive. A run of days
// 10 to 14 seen from day 12 gives first 12 and last 14. The runs must be in ascending order, as
// `first` is taken from the first match and `last` from the latest.
DenialDays denial_days(const TimelineFigures& figures, std::int64_t from_day) {
  DenialDays days;
  for (const DailyUsage& day : figures.daily) {
    if (day.denials == 0 || day.end_day() <= from_day) continue;
    if (!days.any) days.first = std::max(day.day, from_day);
    days.any = true;
    days.last = day.end_day() - 1;
  }
  return days;
}

// The fine part from FROM_DAY on.
void fill_fine_part(PageTimeline& timeline, const TimelineFigures& figures, std::int64_t from_day) {
  // kFromTheStart is the lowest value divided by 48, so multiplying it by 24 here stays within
  // range.
  const std::int64_t from_hour = from_day * kHoursPerDay;
  const auto in_window =
      std::find_if(figures.hourly_peak.begin(), figures.hourly_peak.end(),
                   [&](const HourlyPeak& peak) { return peak.end_hour() > from_hour; });
  if (in_window != figures.hourly_peak.end()) {
    // A run that began before the window is cut to it: with from_hour 240, a run from hour 238
    // starts the array at 240. When the first run begins later, the array starts there and carries
    // no leading zeros.
    timeline.hours_from = std::max(in_window->hour, from_hour);
    // One entry per hour up to the end of the last run. The zeros remain where there is a gap
    // between runs, so an index is always an hour's distance from `hours_from`.
    timeline.hourly_peaks.assign(
        static_cast<std::size_t>(figures.hourly_peak.back().end_hour() - timeline.hours_from), 0);
    for (auto peak = in_window; peak != figures.hourly_peak.end(); ++peak) {
      for (std::int64_t hour = std::max(peak->hour, from_hour); hour < peak->end_hour(); ++hour) {
        timeline.hourly_peaks[hour - timeline.hours_from] = peak->peak_in_use;
      }
    }
  }
  // The denials have their own start day, which may differ from that of the hours; either array
  // may be empty without the other.
  const DenialDays denials = denial_days(figures, from_day);
  if (denials.any) {
    timeline.days_from = denials.first;
    timeline.daily_denials.assign(static_cast<std::size_t>(denials.last - denials.first + 1), 0);
    for (const DailyUsage& day : figures.daily) {
      // A run is cut at both ends. One that lies wholly before the first day with denials ends
      // before `at` starts and adds nothing, and runs without denials add 0.
      const std::int64_t last = std::min(day.end_day() - 1, denials.last);
      for (std::int64_t at = std::max(day.day, denials.first); at <= last; ++at) {
        timeline.daily_denials[at - denials.first] += day.denials;
      }
    }
  }
}

// 1, 7, 28, 91, 364 days, then doubling.
std::int64_t next_bucket_days(std::int64_t days) {
  // Past 364 it goes 728, 1456 and so on. Steady growth brings the bucket count in page_timeline
  // down until it fits the share.
  switch (days) {
    case 1:
      return 7;
    case 7:
      return 28;
    case 28:
      return 91;
    case 91:
      return 364;
    default:
      return days * 2;
  }
}

// Gathers text and passes it on in chunks. The destructor writes what is left, so the Output must
// outlive the writer, and nothing may be written to it directly in the meantime or the pieces
// would come out in the wrong order.
class ChunkWriter {
 public:
  explicit ChunkWriter(Output& out) : out_(out) {}
  ~ChunkWriter() { flush(); }
  void add(std::string_view text) {
    chunk_.append(text);
    if (chunk_.size() >= kWriteChunk) flush();
  }
  // Starts with a comma, so it can't write an object's first field. The size is tested after each
  // number, not just at the end, which keeps the chunk small however long the array is.
  void numbers(std::string_view key, const std::vector<std::uint64_t>& values) {
    add(",\"");
    add(key);
    add("\":[");
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) chunk_.push_back(',');
      chunk_.append(std::to_string(values[i]));
      if (chunk_.size() >= kWriteChunk) flush();
    }
    add("]");
  }
  void flush() {
    out_.write(chunk_);
    chunk_.clear();
  }

 private:
  Output& out_;
  std::string chunk_;
};

std::string number(double value) { return nlohmann::json(value).dump(); }

// `values` as the items of a JSON array, a value repeated right after
// itself written once and then [n]: n more of it.
std::string repeated_items(const std::vector<std::uint64_t>& values) {
  // 4, 4, 4, 7, 7 becomes 4,[2],7,7: the first run has two repeats and gets a count, the second
  // has one and is written out. Each round steps over the whole run.
  std::string items;
  for (std::size_t i = 0; i < values.size();) {
    std::size_t repeats = 0;
    while (i + 1 + repeats < values.size() && values[i + 1 + repeats] == values[i]) ++repeats;
    if (i > 0) items.push_back(',');
    items.append(std::to_string(values[i]));
    if (repeats == 1) items.append(",").append(std::to_string(values[i]));
    if (repeats > 1) items.append(",[").append(std::to_string(repeats)).append("]");
    i += 1 + repeats;
  }
  return items;
}

PagePoolWeight page_weight(const TimelineFigures& figures, std::size_t keys,
                           std::uint64_t denials) {
  PagePoolWeight weight{keys, figures.licence_hours(), 0, 0, denials};
  // Capacity figures that are absent weigh 0, so such a pool is weighed by its keys, hours and
  // denials alone.
  if (figures.sizing) {
    weight.denials_at_capacity = figures.sizing->denials_at_capacity.value_or(0);
    weight.seconds_at_capacity = figures.sizing->seconds_at_capacity.value_or(0);
  }
  return weight;
}

// The users the report lists of a feature or pool (see write_report_json),
// in its order, cut to those the page shows.
void write_page_users(Output& out, const std::vector<UserUsage>& all) {
  // `users` points into `all`, and `figures` is built in the same order, so a place returned by
  // page_user_places is valid for both.
  const std::vector<const UserUsage*> users = listed_users(all);
  std::vector<UserFigures> figures;
  figures.reserve(users.size());
  for (const UserUsage* user : users) {
    // The denials become a double so that both figures have one type and page_user_places can rank
    // by either through the same member pointer.
    figures.push_back({user->licence_weight_seconds.hours(), static_cast<double>(user->denials)});
  }
  out.write(",\"users\":[");
  bool first = true;
  for (const std::size_t place : page_user_places(figures)) {
    const UserUsage& user = *users[place];
    std::string item = first ? "{\"user\":" : ",{\"user\":";
    first = false;
    item += json_string(user.user);
    item += ",\"licence_hours\":" + number(user.licence_weight_seconds.hours());
    item += ",\"denials\":" + std::to_string(user.denials);
    item += ",\"issued\":" + std::to_string(user.issued);
    item.append(",\"longest_hold_hours\":")
        .append(number(static_cast<double>(user.longest_hold_seconds) / kSecondsPerHour))
        .append(",\"holds_over_24_hours\":")
        .append(std::to_string(user.holds_over_24_hours))
        .append("}");
    out.write(item);
  }
  out.write("]");
}

// With the users' groups, `,"groups":[...]` of an item whose users are
// `users` and whose figures are `figures` (its cost is shared among them).
void write_item_groups(Output& out, const std::vector<UserUsage>& users,
                       const TimelineFigures& figures, const Capacity& capacity,
                       std::string_view name, std::string_view version, const ReportScope& scope) {
  if (scope.groups == nullptr) return;
  // The figures don't carry the cost, so it is worked out here; without one the groups are given a
  // null cost.
  const ItemAnswer answer = item_answer(figures, capacity, name, version, scope.prices);
  write_page_groups_field(
      out, group_parts(listed_users(users), *scope.groups, answer.cost ? &*answer.cost : nullptr),
      scope.prices != nullptr);
}

}  // namespace

std::size_t PageTimeline::points() const {
  return bucket_peaks.size() + bucket_denials.size() + hourly_peaks.size() + daily_denials.size();
}

std::size_t lossless_points(const TimelineFigures& figures) {
  // Counts the entries fill_fine_part would make from the start, gaps included, so the two must
  // change together. Hours 100 to 147 give 48 points, and denials on days 4 and 6 give 3 more, the
  // empty day 5 among them.
  std::size_t points = 0;
  if (!figures.hourly_peak.empty()) {
    points += static_cast<std::size_t>(figures.hourly_peak.back().end_hour() -
                                       figures.hourly_peak.front().hour);
  }
  const DenialDays denials = denial_days(figures, kFromTheStart);
  if (denials.any) points += static_cast<std::size_t>(denials.last - denials.first + 1);
  return points;
}

PageTimeline page_timeline(const TimelineFigures& figures, std::size_t point_share) {
  PageTimeline timeline;
  // A share below the least is raised, so the result can have more points than the caller asked
  // for.
  const std::size_t share = std::max(point_share, kLeastPointShare);
  if (lossless_points(figures) <= share) {
    fill_fine_part(timeline, figures, kFromTheStart);
    return timeline;
  }
  // Needing more points than the least share means there is a figure.
  const DenialDays denials = denial_days(figures, kFromTheStart);
  // The opposite extremes let the hours and the denials each narrow the range, whichever of them
  // exists.
  std::int64_t first_day = std::numeric_limits<std::int64_t>::max();
  std::int64_t last_day = std::numeric_limits<std::int64_t>::min();
  if (!figures.hourly_peak.empty()) {
    first_day = figures.hourly_peak.front().hour / kHoursPerDay;
    // end_hour() is exclusive; without the -1 a run ending at midnight would count the next day
    // too.
    last_day = (figures.hourly_peak.back().end_hour() - 1) / kHoursPerDay;
  }
  if (denials.any) {
    first_day = std::min(first_day, denials.first);
    last_day = std::max(last_day, denials.last);
  }
  // With denials a bucket costs two points, a peak and a sum, and a day of the window 25, its 24
  // hours and one count.
  const std::size_t per_bucket = denials.any ? 2 : 1;
  const std::size_t per_day = kHoursPerDay + (denials.any ? 1 : 0);
  // Takes the finest buckets that use at most half the share, leaving the rest to the window. With
  // days 0 to 999, denials and a share of 400, buckets of 1 and 7 days need 2000 and 286 points,
  // both above 200; 28 days need 36 buckets, 72 points. The remaining 328 points at 25 a day give
  // a window of 13 days, from day 987.
  std::int64_t bucket_days = 1;
  std::size_t coarse_points = 0;
  for (;; bucket_days = next_bucket_days(bucket_days)) {
    // Counts the aligned buckets the range touches, so a range that starts or ends inside a bucket
    // still counts it whole.
    const auto buckets =
        static_cast<std::size_t>(last_day / bucket_days - first_day / bucket_days + 1);
    coarse_points = buckets * per_bucket;
    if (2 * coarse_points <= share) break;
  }
  const std::size_t window_days = std::max<std::size_t>(1, (share - coarse_points) / per_day);
  // The window starts after the first day: were it to cover every day, the
  // figures would have fitted without loss.
  timeline.window_from =
      std::max(last_day - static_cast<std::int64_t>(window_days) + 1, first_day + 1);
  timeline.bucket_days = bucket_days;
  // Rounded down to a multiple of the bucket's length, so the first bucket may begin before the
  // first day with figures: first day 30 with 28-day buckets gives 28.
  timeline.buckets_from = first_day / bucket_days * bucket_days;
  // Rounded up, as the last bucket is usually cut short by the window. From day 0 to a window at
  // 987, 28-day buckets make 36, the last holding only days 980 to 986.
  const auto bucket_count = static_cast<std::size_t>(
      (timeline.window_from - timeline.buckets_from + bucket_days - 1) / bucket_days);
  timeline.bucket_peaks.assign(bucket_count, 0);
  for (const HourlyPeak& peak : figures.hourly_peak) {
    // The break relies on the runs being in ascending order.
    if (peak.hour / kHoursPerDay >= timeline.window_from) break;
    // The last day of this run, not of all the figures as outside the loop. A run that reaches
    // into the window stops the day before it, since its later hours belong to the fine part.
    const std::int64_t last_day =
        std::min((peak.end_hour() - 1) / kHoursPerDay, timeline.window_from - 1);
    for (std::int64_t day = peak.hour / kHoursPerDay; day <= last_day; ++day) {
      std::uint64_t& value = timeline.bucket_peaks[(day - timeline.buckets_from) / bucket_days];
      // A bucket keeps the highest peak of its days, so a short spike survives however coarse the
      // buckets are.
      value = std::max(value, peak.peak_in_use);
    }
  }
  if (denials.any) {
    timeline.bucket_denials.assign(bucket_count, 0);
    for (const DailyUsage& day : figures.daily) {
      if (day.day >= timeline.window_from) break;
      const std::int64_t last = std::min(day.end_day(), timeline.window_from);
      for (std::int64_t at = day.day; at < last; ++at) {
        // Denials are summed where peaks take the maximum. The count is per day, so a run of three
        // days with 2 denials each adds 6, split where it crosses from one bucket to the next.
        timeline.bucket_denials[(at - timeline.buckets_from) / bucket_days] += day.denials;
      }
    }
  }
  // Starts on the very day the buckets stop, so a day is shown once, coarse or fine.
  fill_fine_part(timeline, figures, timeline.window_from);
  return timeline;
}

std::vector<std::size_t> point_shares(std::span<const std::size_t> needs, std::size_t budget) {
  std::vector<std::size_t> shares(needs.begin(), needs.end());
  std::size_t total = 0;
  for (const std::size_t need : needs) total += need;
  if (total <= budget) return shares;
  // The ceiling: the small needs are met in full, the rest share what is left.
  std::vector<std::size_t> sorted(needs.begin(), needs.end());
  // Smallest first: a need within its equal part of what is left is met, and what it doesn't use
  // raises the part of the larger ones. Needs of 10, 500 and 900 with a budget of 910 give 10 in
  // full, then 900 for two, a ceiling of 450. As the total exceeds the budget, some need must pass
  // its part and set the ceiling.
  std::sort(sorted.begin(), sorted.end());
  std::size_t left = budget;
  std::size_t ceiling = 0;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const std::size_t sharing = sorted.size() - i;
    if (sorted[i] > left / sharing) {
      ceiling = left / sharing;
      break;
    }
    left -= sorted[i];
  }
  // The least share goes before the budget: with very many needs the shares can add up to more
  // than `budget`.
  ceiling = std::max(ceiling, kLeastPointShare);
  for (std::size_t& share : shares) share = std::min(share, ceiling);
  return shares;
}

void write_page_timeline_field(Output& out, const PageTimeline& timeline) {
  ChunkWriter json(out);
  json.add(",\"timeline\":{\"lossless\":");
  json.add(timeline.lossless() ? "true" : "false");
  if (!timeline.lossless()) {
    json.add(",\"bucket_days\":" + std::to_string(timeline.bucket_days));
    json.add(",\"buckets_from\":\"" + iso_date(timeline.buckets_from) + "\"");
    json.add(",\"window_from\":\"" + iso_date(timeline.window_from) + "\"");
    json.numbers("bucket_peaks", timeline.bucket_peaks);
    // An array without entries is left out together with its start date, so a reader must take a
    // missing field as no figures, not as an error.
    if (!timeline.bucket_denials.empty()) json.numbers("bucket_denials", timeline.bucket_denials);
  }
  if (!timeline.hourly_peaks.empty()) {
    json.add(",\"hours_from\":\"" + iso_hour(timeline.hours_from) + "\"");
    json.numbers("hourly_peaks", timeline.hourly_peaks);
  }
  if (!timeline.daily_denials.empty()) {
    json.add(",\"days_from\":\"" + iso_date(timeline.days_from) + "\"");
    json.numbers("daily_denials", timeline.daily_denials);
  }
  json.add("}");
}

void write_page_months_field(Output& out, const std::optional<SizingFigures>& sizing) {
  // One month is no series, the same limit as in the console's month table. Both arrays have an
  // entry per month, in order, before their repeats are folded.
  if (!sizing || sizing->months.size() < 2) return;
  std::vector<std::uint64_t> needed, peaks;
  for (const MonthSizing& month : sizing->months) {
    needed.push_back(month.licences_needed);
    peaks.push_back(month.peak_in_use);
  }
  std::string field = ",\"months\":{\"licences_needed\":[";
  field.append(repeated_items(needed)).append("],\"peak_in_use\":[");
  field.append(repeated_items(peaks)).append("]}");
  out.write(field);
}

std::vector<std::size_t> page_user_places(std::span<const UserFigures> users) {
  // Marks the top ten by hours and the top ten by denials in one list of flags, so a user in both
  // is shown once and at most 20 are kept. The places are read back in ascending order, which
  // keeps the caller's order.
  std::vector<bool> shown(users.size(), false);
  const auto mark_top = [&](double UserFigures::*figure) {
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < users.size(); ++i) {
      // A figure of 0 earns no place, so a list with few denials isn't filled up with users who
      // had none.
      if (users[i].*figure > 0) places.push_back(i);
    }
    // Stable, so among equal figures the users listed earlier are kept.
    std::stable_sort(places.begin(), places.end(), [&](std::size_t a, std::size_t b) {
      return users[a].*figure > users[b].*figure;
    });
    for (std::size_t i = 0; i < places.size() && i < kShownUsers; ++i) shown[places[i]] = true;
  };
  mark_top(&UserFigures::licence_hours);
  mark_top(&UserFigures::denials);
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < users.size(); ++i) {
    if (shown[i]) places.push_back(i);
  }
  return places;
}

void write_report_page_data(Output& out, std::string_view tool_version,
                            const ReportSelection& selection, const std::vector<LogUsage>& logs,
                            UsageReport& report, std::size_t point_budget,
                            const std::vector<SkippedFile>& skipped, const ReportScope* scope) {
  // A named local, because `used` refers to it until the end when the caller gives no scope.
  const ReportScope own_scope = scope != nullptr ? ReportScope{} : report_scope(logs, {}, {});
  const ReportScope& used = scope != nullptr ? *scope : own_scope;
  out.write("{");
  write_report_heading_fields(out, tool_version, selection, logs, kPageLogLists, skipped, &used);
  // Figures are worked out one feature at a time, twice, rather than held
  // for all features at once: a report of years and thousands of features
  // would not fit in memory.
  std::vector<FeatureUsage*> all;
  std::vector<std::size_t> needs;
  std::vector<PagePoolWeight> key_weights;
  std::vector<PoolAnswer> key_answers;
  std::unordered_map<const FeatureUsage*, std::size_t> place_of;
  for (const auto& feature : report.features()) {
    const TimelineFigures figures = feature->timeline.figures(
        UsageTimeline::Detail::kAll, sizing_question(used, feature->capacity));
    // Recorded before the push, so the size is the feature's own index. That index also holds for
    // `needs`, `key_weights` and `key_answers`, which must each grow once per round.
    place_of.emplace(feature.get(), all.size());
    all.push_back(feature.get());
    needs.push_back(lossless_points(figures));
    key_weights.push_back(page_weight(figures, 1, feature->denials));
    key_answers.push_back(
        pool_answer(figures, feature->capacity, feature->name, feature->version, used.prices));
  }
  // The page carries whole pools: a pool of one key weighs as its key, and
  // its row in the answer is its key's.
  const std::vector<LicencePool> pools = licence_pools(report.features());
  std::vector<PagePoolWeight> pool_weights;
  std::vector<PoolAnswer> pool_answers;
  pool_weights.reserve(pools.size());
  pool_answers.reserve(pools.size());
  for (const LicencePool& pool : pools) {
    if (pool.keys.size() == 1) {
      // at() throws if a pool holds a key that isn't among the features, rather than quietly
      // adding place 0 as operator[] would.
      const std::size_t place = place_of.at(pool.keys.front());
      pool_weights.push_back(key_weights[place]);
      pool_answers.push_back(key_answers[place]);
      continue;
    }
    const TimelineFigures figures =
        pool.figures(UsageTimeline::Detail::kTotals, sizing_question(used, pool.capacity));
    pool_weights.push_back(page_weight(figures, pool.keys.size(), pool.denials));
    pool_answers.push_back(pool_answer(figures, pool.capacity, pool.name, pool.version, used.prices));
  }
  // The answers of one-key pools have been copied into `pool_answers`, and the others are not read
  // again.
  key_answers = {};
  // The use per group over every pool, the page carries it or not.
  GroupTotals group_totals;
  for (std::size_t i = 0; used.groups != nullptr && i < pools.size(); ++i) {
    const LicencePool& pool = pools[i];
    // A pool of one key takes its users from the key, as the `users` of the pool are read only for
    // pools of several keys.
    const std::vector<UserUsage>& users =
        pool.keys.size() == 1 ? pool.keys.front()->users : pool.users;
    const PoolCost* cost = pool_answers[i].cost ? &*pool_answers[i].cost : nullptr;
    group_totals.add(group_parts(listed_users(users), *used.groups, cost), cost);
  }
  const std::vector<std::size_t> shown_pools = page_pool_places(pool_weights);
  // The carried keys in report order (`shown`), and each one's place among
  // them (`page_place`).
  std::vector<bool> carried(all.size(), false);
  // Flags first, then one walk over `all`, because the chosen pools may come in another order than
  // the features. With keys 1 and 4 of five carried, `shown` is 1, 4 and `page_place` gives 0 for
  // key 1 and 1 for key 4.
  for (const std::size_t pool : shown_pools) {
    for (const FeatureUsage* key : pools[pool].keys) carried[place_of.at(key)] = true;
  }
  std::vector<std::size_t> shown;
  // A key that isn't carried also reads 0 here, so look up carried keys only.
  std::vector<std::size_t> page_place(all.size(), 0);
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!carried[i]) continue;
    page_place[i] = shown.size();
    shown.push_back(i);
  }
  std::vector<std::size_t> shown_needs;
  // Only carried keys share the budget; shares[i] belongs to shown[i], not to all[i].
  for (const std::size_t place : shown) shown_needs.push_back(needs[place]);
  const std::vector<std::size_t> shares = point_shares(shown_needs, point_budget);
  if (shown.size() < all.size()) {
    out.write(",\"features_left_out\":");
    out.write(std::to_string(all.size() - shown.size()));
  }
  out.write(",\"features\":[");
  for (std::size_t i = 0; i < shown.size(); ++i) {
    FeatureUsage& feature = *all[shown[i]];
    if (i > 0) out.write(",");
    const TimelineFigures figures = feature.timeline.figures(
        UsageTimeline::Detail::kAll, sizing_question(used, feature.capacity));
    // Leaves the feature's object open: the calls below add fields that begin with a comma, and
    // the brace after them closes it.
    write_feature_totals_fields(out, feature, figures, used.prices);
    write_page_timeline_field(out, page_timeline(figures, shares[i]));
    write_page_months_field(out, figures.sizing);
    write_page_users(out, feature.users);
    write_item_groups(out, feature.users, figures, feature.capacity, feature.name, feature.version,
                      used);
    out.write("}");
  }
  // The features table's rows: each carried pool with its keys' places, and
  // a pool of several keys with its own figures (worked out again, as the
  // features' are).
  out.write("],\"table_pools\":[");
  for (std::size_t i = 0; i < shown_pools.size(); ++i) {
    const LicencePool& pool = pools[shown_pools[i]];
    if (i > 0) out.write(",");
    // These are indexes into the "features" array just written, so the order of `shown` must not
    // change between the two loops.
    std::vector<std::size_t> key_places;
    for (const FeatureUsage* key : pool.keys) key_places.push_back(page_place[place_of.at(key)]);
    // Null figures stand for a pool of one key, whose figures are already in its feature.
    if (pool.keys.size() == 1) {
      write_page_table_pool(out, pool, key_places, nullptr);
      continue;
    }
    const TimelineFigures figures =
        pool.figures(UsageTimeline::Detail::kTotals, sizing_question(used, pool.capacity));
    write_page_table_pool(out, pool, key_places, &figures);
  }
  out.write("]");
  // Every pool's row of the answer.
  write_page_answer(out, pools, pool_answers, used.period.has_value(), used.prices);
  // The pools of several keys, for their own curve, what-if, users and
  // groups (a pool of one key has its key's, in the key's section).
  out.write(",\"pool_sizing\":[");
  // Counts only pools of several keys, taken in the order of `pools`, whether or not the page
  // carries their features. Once kSizedPools are written the rest are left out, though they keep
  // their row in the answer table.
  std::size_t sized = 0;
  for (const LicencePool& pool : pools) {
    if (pool.keys.size() < 2) continue;
    if (sized == kSizedPools) break;
    if (sized++ > 0) out.write(",");
    const TimelineFigures figures =
        pool.figures(UsageTimeline::Detail::kTotals, sizing_question(used, pool.capacity));
    write_pool_totals_fields(out, pool, figures, used.prices);
    write_page_months_field(out, figures.sizing);
    write_page_users(out, pool.users);
    write_item_groups(out, pool.users, figures, pool.capacity, pool.name, pool.version, used);
    out.write("}");
  }
  out.write("]");
  // Written from totals gathered over the whole of `pools`, so they can exceed the sum of the
  // groups shown in the items above.
  if (used.groups != nullptr) {
    write_page_group_totals(out, group_totals.totals(), used.prices != nullptr);
  }
  out.write("}\n");
}

}  // namespace kdk
