/*
 * Turns the usage report into CSV tables of pools, keys, days, hours, months, users, groups, logs,
 * findings and skipped files. For the pool tables, group_starts splits the pools into runs, worker
 * threads build each run's rows through PoolRows into one text per table, and the texts are
 * written in pool order. The workers share the features, the scope and a stock of used texts
 * behind a mutex, and wait on a ReadyCount before they read a key's users. Rows must match their
 * header field for field, so a missing figure becomes an empty field.
 */
#include "report/report_csv.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <span>
#include <string>

#include "base/ordered_work.h"
#include "figures/licence_pools.h"
#include "figures/licence_prices.h"
#include "figures/pool_verdict.h"
#include "figures/stamp_time.h"
#include "figures/user_groups.h"
#include "report/csv_fields.h"
#include "report/json_answer.h"
#include "report/json_text.h"
#include "report/report_json.h"
#include "report/summary.h"

namespace kdk {
namespace {

// The columns a pool's and a key's rows share, from the verdict on.
constexpr std::string_view kFigureColumns =
    "verdict,licences_needed,spare,short_by,peak_in_use,peak_at,licence_hours,average_in_use,"
    "hours_in_use,hours_at_capacity,hours_above_capacity,denials,denials_at_capacity,"
    "denials_below_capacity,issued,queued,p90,p95,p99";
// Starts with a comma because it is joined straight onto kFigureColumns. put_figures writes these
// five fields under the same condition that puts them in the header, a price list being there.
constexpr std::string_view kPriceColumns =
    ",currency,price,cost_per_year,spare_per_year,short_per_year";
// After the others, a pool's trend (empty where none).
constexpr std::string_view kTrendColumns = ",trend_per_month,trend_first_month,full_by";
// Nine columns, filled in this order by put_summary; a column added here needs its field there, or
// the values after it end up under the wrong names.
constexpr std::string_view kSummaryColumns =
    ",denied_percent,issued_percent,tokens_issued,queued_percent,queue_granted_percent,"
    "duration_min_minutes,duration_avg_minutes,duration_max_minutes,capacity_issued";

// The parts are joined with nothing between them, so each brings its own commas. Headers go out
// before the rows are made, so a table without rows still has its column names.
void write_header(Output& out, std::initializer_list<std::string_view> parts) {
  std::string line;
  for (const std::string_view part : parts) line.append(part);
  line.append("\r\n");
  out.write(line);
}

// Writes one field in every case. No capacity gives an empty field and not 0, which would read as
// a capacity of no licences.
void put_capacity(CsvRow& row, const Capacity& capacity) {
  switch (capacity.kind) {
    case Capacity::Kind::kNumber:
      return row.integer(capacity.number);
    case Capacity::Kind::kInfinite:
      return row.raw("infinite");
    case Capacity::Kind::kNone:
      break;
  }
  row.empty();
}

// A pool's or key's figures from its verdict to p99, then its cost with
// prices (every cost field empty for an item without a price).
void put_figures(CsvRow& row, const TimelineFigures& figures, std::uint64_t denials,
                 std::uint64_t issued, std::uint64_t queued, const ItemAnswer& answer,
                 const PriceList* prices) {
  const std::optional<Verdict>& verdict = answer.verdict;
  const std::optional<SizingFigures>& sizing = figures.sizing;
  // The verdict's four fields are filled or left empty together; the loop count must follow the
  // number of fields above it.
  if (verdict) {
    row.raw(verdict_name(verdict->kind));
    row.count(verdict->licences_needed);
    row.optional_count(verdict->spare);
    row.optional_count(verdict->short_by);
  } else {
    for (int i = 0; i < 4; ++i) row.empty();
  }
  row.count(figures.peak_in_use);
  row.optional_second(figures.peak_at);
  row.number(figures.licence_hours());
  if (sizing) {
    row.optional_number(sizing->average_in_use());
    row.hours(sizing->seconds_in_use());
    row.optional_hours(sizing->seconds_at_capacity);
  } else {
    for (int i = 0; i < 3; ++i) row.empty();
  }
  // Comes from the verdict although it stands among the sizing figures, so it is empty without a
  // verdict even when there are sizing figures.
  row.optional_hours(verdict ? verdict->seconds_above_capacity : std::nullopt);
  row.count(denials);
  row.optional_count(sizing ? sizing->denials_at_capacity : std::nullopt);
  row.optional_count(sizing ? sizing->denials_below_capacity : std::nullopt);
  row.count(issued);
  row.count(queued);
  if (sizing) {
    row.count(sizing->licences_for_use.p90);
    row.count(sizing->licences_for_use.p95);
    row.count(sizing->licences_for_use.p99);
  } else {
    for (int i = 0; i < 3; ++i) row.empty();
  }
  // Without a price list the header has no price columns, so the row must stop here. With a list,
  // an item without a price still needs its five empty fields, or the trend or summary fields that
  // follow would slide into the price columns.
  if (prices == nullptr) return;
  if (!answer.cost) {
    for (int i = 0; i < 5; ++i) row.empty();
    return;
  }
  const PoolCost& cost = *answer.cost;
  row.text(cost.price->currency);
  row.number(cost.price->per_year);
  row.optional_number(cost.per_year);
  row.optional_number(cost.spare_per_year);
  row.optional_number(cost.short_per_year);
}

// The key's row of kdk-usage's summary, as the JSON's `summary` holds it.
void put_summary(CsvRow& row, const FeatureEntry& entry) {
  const RowFigures f = row_figures(entry);
  row.two_decimals(f.denied_percent);
  row.two_decimals(f.issued_percent);
  row.count(entry.tokens_issued);
  row.two_decimals(f.queued_percent);
  row.two_decimals(f.queue_granted_percent);
  row.two_decimals(f.min_minutes);
  row.two_decimals(f.avg_minutes);
  row.two_decimals(f.max_minutes);
  // A flag of 0 leaves the field empty whatever capacity_issued holds, and the largest 32-bit
  // value is written as a word, not as a count.
  if (entry.capacity_flag == 0) {
    row.empty();
  } else if (entry.capacity_issued == 4294967295u) {
    row.raw("infinite");
  } else {
    row.count(entry.capacity_issued);
  }
}

// The rows one pool gives to each of the pool tables.
enum PoolTable : std::size_t {
  // The values index both PoolTexts and the list of outputs in write_pool_tables, so a new table
  // goes in at the same position there. kPoolTables stays last, as it is the count.
  kPoolRows,
  kKeyRows,
  kDayRows,
  kHourRows,
  kMonthRows,
  kUserRows,
  kGroupRows,
  kPoolTables
};
using PoolTexts = std::array<JsonText, kPoolTables>;

// Writes what one pool gives to the pool tables: its own figures (a pool of
// one key: its key's), each key's, and its days, hours, users and, with the
// users' groups, its use per group.
class PoolRows {
 public:
  // Keeps references to both, so the texts and the scope must outlive the object. Rows are added
  // to what the texts hold, which lets one object take a whole run of pools.
  PoolRows(PoolTexts& texts, const ReportScope& scope) : texts_(texts), scope_(scope) {}

  // KEYS holds places in FEATURES and must not be empty. A pool of one key has its figures worked
  // out once for both its pool row and its key row. A larger pool gets its key rows first and then
  // figures of its own, since peaks do not add up: keys that peak at 5 and 4 in different hours
  // need not make a pool peak of 9.
  void add(const std::vector<std::unique_ptr<FeatureUsage>>& features,
           std::span<const std::uint32_t> keys, ReadyCount& users_in) {
    if (keys.size() == 1) {
      FeatureUsage& key = *features[keys.front()];
      const TimelineFigures figures = key.timeline.figures(
          UsageTimeline::Detail::kAll, sizing_question(scope_, key.capacity));
      const ItemAnswer answer =
          item_answer(figures, key.capacity, key.name, key.version, scope_.prices);
      const std::string pool = pool_fields(key.name, key.version);
      add_pool_row(pool, 1, key.capacity, figures, key.denials, key.issued, key.queued, answer);
      add_key_row(key, pool, figures, answer);
      add_day_and_hour_rows(pool, figures);
      add_month_rows(pool, figures);
      // The count to wait for is the place plus one: the users of the key at place 7 are in once 8
      // keys are handed over. Waiting only now lets the timeline figures be worked out while users
      // are still coming in.
      users_in.wait_for(keys.front() + std::size_t{1});
      add_user_rows(pool, key.users, answer);
      return;
    }
    const FeatureUsage& first = *features[keys.front()];
    // The first key names the pool, because the key rows below are written before licence_pool has
    // put the pool together.
    const std::string pool_name = pool_fields(first.name, first.version);
    for (const std::uint32_t place : keys) {
      FeatureUsage& key = *features[place];
      // Totals are enough here: the day and hour rows come from the pool's own figures further
      // down, which ask for everything.
      const TimelineFigures figures = key.timeline.figures(
          UsageTimeline::Detail::kTotals, sizing_question(scope_, key.capacity));
      add_key_row(key, pool_name, figures,
                  item_answer(figures, key.capacity, key.name, key.version, scope_.prices));
    }
    // The highest place decides, as the keys count up in order: for places 3, 9 and 5 this waits
    // for 10. It has to come before licence_pool, since the pool's users are put together from
    // those of its keys.
    users_in.wait_for(*std::max_element(keys.begin(), keys.end()) + std::size_t{1});
    const LicencePool pool = licence_pool(features, keys);
    const TimelineFigures figures =
        pool.figures(UsageTimeline::Detail::kAll, sizing_question(scope_, pool.capacity));
    const ItemAnswer answer =
        item_answer(figures, pool.capacity, pool.name, pool.version, scope_.prices);
    add_pool_row(pool_name, keys.size(), pool.capacity, figures, pool.denials, pool.issued,
                 pool.queued, answer);
    add_day_and_hour_rows(pool_name, figures);
    add_month_rows(pool_name, figures);
    add_user_rows(pool_name, pool.users, answer);
  }

 private:
  // The name and version fields that join a row to its pool.
  static std::string pool_fields(std::string_view name, std::string_view version) {
    // Escaped once here, then written with raw in each row of the pool; writing it with text would
    // escape it a second time.
    std::string fields = csv_field(name);
    fields.push_back(',');
    fields.append(csv_field(version));
    return fields;
  }

  void add_pool_row(const std::string& pool, std::size_t keys, const Capacity& capacity,
                    const TimelineFigures& figures, std::uint64_t denials, std::uint64_t issued,
                    std::uint64_t queued, const ItemAnswer& answer) {
    CsvRow row(texts_[kPoolRows]);
    row.raw(pool);
    row.count(keys);
    put_capacity(row, capacity);
    put_figures(row, figures, denials, issued, queued, answer, scope_.prices);
    // The trend's three columns close the pool row. A trend can be there without a month in which
    // the licences run out, and then only the last field is empty.
    if (answer.trend) {
      row.number(answer.trend->licences_per_month);
      row.number(answer.trend->first_month_licences);
      if (answer.trend->full_by) {
        row.raw(iso_month(*answer.trend->full_by));
      } else {
        row.empty();
      }
    } else {
      for (int i = 0; i < 3; ++i) row.empty();
    }
    row.end_row();
  }

  // The pool's fields after the key are what joins this row to the pool table. The summary's
  // fields follow the figures, where a pool row has its trend.
  void add_key_row(const FeatureUsage& key, const std::string& pool,
                   const TimelineFigures& figures, const ItemAnswer& answer) {
    CsvRow row(texts_[kKeyRows]);
    row.text(key.key);
    row.raw(pool);
    put_capacity(row, key.capacity);
    put_figures(row, figures, key.denials, key.issued, key.queued, answer, scope_.prices);
    put_summary(row, key.summary);
    row.end_row();
  }

  // A row per day and per clock hour that the figures list, items of
  // several days or hours spelled out. A log of many keys gives tens of
  // millions of hour rows: each is put straight into the text after one
  // check for room, its figures' text worked out once per item.
  void add_day_and_hour_rows(const std::string& pool, const TimelineFigures& figures) {
    JsonText& days = texts_[kDayRows];
    for (const DailyUsage& item : figures.daily) {
      JsonText& rest = scratch_;  // ",peak,licence hours,denials,issued,queued\r\n"
      rest.clear();
      // Room for five numbers, five commas and the line end, 7 characters beside the numbers, so
      // the puts below need no check of their own. A column added to the row must be added to this
      // sum.
      rest.make_room(5 * JsonText::kLongestNumber + 8);
      rest.put(",");
      rest.put_count(item.peak_in_use);
      rest.put(",");
      rest.put_double(item.licence_hours());
      for (const std::uint32_t count : {item.denials, item.issued, item.queued}) {
        rest.put(",");
        rest.put_count(count);
      }
      rest.put("\r\n");
      // end_day is one past the last day: an item for days 10 to 12 gives three rows that differ
      // only in their date.
      for (std::int64_t day = item.day; day < item.end_day(); ++day) {
        days.make_room(pool.size() + 1 + JsonText::kLongestNumber + rest.size());
        days.put_text(pool);
        days.put(",");
        days.put_date(day);
        days.put_text(rest.view());
      }
    }
    JsonText& hours = texts_[kHourRows];
    for (const HourlyPeak& item : figures.hourly_peak) {
      // The item's row, its hour of the day put in for each hour; its date
      // anew at midnight. Hour numbers of use are never negative.
      std::size_t hour_digits = 0;
      for (std::int64_t hour = item.hour; hour < item.end_hour(); ++hour) {
        // Between rebuilds only the two hour digits change. An item for hours 22 to 25 builds its
        // row at 22 and again at 24, while 23 and 25 are patched into the row already there.
        if (hour == item.hour || hour % 24 == 0) {
          // The date is kept from item to item and pool to pool, so items within one day format it
          // once. The test for an empty date is for the first use: date_day_ starts at 0, which is
          // also a valid day.
          if (hour / 24 != date_day_ || date_.empty()) {
            date_day_ = hour / 24;
            date_ = iso_date(date_day_);
          }
          hour_row_.assign(pool).append(",").append(date_).append("T");
          hour_digits = hour_row_.size();
          // The two zeros hold the place of the hour, and hour_digits remembers where they are,
          // since the length of the pool's fields varies.
          hour_row_.append("00,").append(std::to_string(item.peak_in_use)).append("\r\n");
        }
        // Hour 49 falls on day 2, and 49 % 24 is 1, so the digits become 0 and 1 and the row reads
        // T01.
        hour_row_[hour_digits] = static_cast<char>('0' + hour % 24 / 10);
        hour_row_[hour_digits + 1] = static_cast<char>('0' + hour % 24 % 10);
        hours.write(hour_row_);
      }
    }
  }

  // A row per calendar month of the period (none without one); the
  // capacity's figures empty without a capacity above 0.
  void add_month_rows(const std::string& pool, const TimelineFigures& figures) {
    if (!figures.sizing) return;
    for (const MonthSizing& month : figures.sizing->months) {
      const std::int64_t number = month_number_of_day(month.start / kSecondsPerDay);
      CsvRow row(texts_[kMonthRows]);
      row.raw(pool);
      row.raw(iso_month(number));
      // The days of the month that lie in the period, beside the month's full length: a period
      // that starts on the 21st of a 30-day month and runs past its end gives 10 and 30.
      row.integer((month.end - month.start) / kSecondsPerDay);
      row.integer(first_day_of_month(number + 1) - first_day_of_month(number));
      row.hours(month.covered_seconds);
      row.count(month.peak_in_use);
      row.optional_number(month.average_in_use());
      row.count(month.licences_needed);
      row.number(month.weight_seconds.hours());
      row.optional_hours(month.seconds_at_capacity);
      row.optional_count(month.denials_at_capacity);
      row.optional_count(month.denials_below_capacity);
      row.end_row();
    }
  }

  // The users' rows and, with their groups, the groups' rows (the pool's
  // cost, with prices, shared among them).
  void add_user_rows(const std::string& pool, const std::vector<UserUsage>& all,
                     const ItemAnswer& answer) {
    // The pointers lead into ALL, which must stay as it is until the group rows are done. The
    // groups are formed from this same list, so they cover the listed users.
    const std::vector<const UserUsage*> users = listed_users(all);
    for (const UserUsage* user : users) {
      CsvRow row(texts_[kUserRows]);
      row.raw(pool);
      row.text(user->user);
      row.number(user->licence_weight_seconds.hours());
      row.count(user->denials);
      row.count(user->issued);
      row.hours(user->longest_hold_seconds);
      row.count(user->holds_over_24_hours);
      row.end_row();
    }
    if (scope_.groups == nullptr) return;
    // Null when the pool has no cost; group_parts is then asked for the groups' use without a cost
    // to share out.
    const PoolCost* cost = answer.cost ? &*answer.cost : nullptr;
    for (const GroupPart& part : group_parts(users, *scope_.groups, cost)) {
      CsvRow row(texts_[kGroupRows]);
      row.raw(pool);
      row.text(part.use.group);
      row.number(part.use.licence_weight_seconds.hours());
      if (part.has_share) {
        row.number(part.share);
      } else {
        row.empty();
      }
      row.count(part.use.denials);
      row.count(part.use.issued);
      // The same condition as for the two cost columns in the header. The currency is read through
      // COST, so this relies on group_parts setting has_cost only when it was given one.
      if (scope_.prices != nullptr) {
        if (part.has_cost) {
          row.number(part.cost_per_year);
          row.text(cost->price->currency);
        } else {
          row.empty();
          row.empty();
        }
      }
      row.end_row();
    }
  }

  PoolTexts& texts_;
  const ReportScope& scope_;
  // This text and hour_row_ are members and not locals so that the room they grow is used again
  // for the next item.
  JsonText scratch_;
  std::string hour_row_;
  std::int64_t date_day_ = 0;
  std::string date_;  // of date_day_
};

// Pools worked out ahead of the one being written, in groups: a group is
// one pool, or as many small ones in a row as make up a few thousand
// intervals (handing a hundred thousand small pools between threads one by
// one costs more than their rows).
constexpr std::size_t kGroupsAhead = 8;
// A group is closed once it reaches this mark, so it can end up larger: the pool that passes the
// mark stays whole.
constexpr std::uint64_t kGroupIntervals = 4096;
// Bounds groups of nearly idle pools: 256 pools of one key without intervals count only 256
// towards kGroupIntervals.
constexpr std::size_t kGroupPools = 256;

// Returns the first pool of each group and then the pool count, so group g runs from starts[g] up
// to but not including starts[g + 1]. One-key pools of 3000, 2000 and 100 intervals give 0, 2, 3:
// the first two count 3001 + 2001 = 5002, which closes their group.
std::vector<std::size_t> group_starts(const std::vector<std::unique_ptr<FeatureUsage>>& features,
                                      const PoolKeys& pools) {
  std::vector<std::size_t> starts;
  // Begins at the mark so that the first pool opens a group; the test below then does not get as
  // far as starts.back() while the list is empty.
  std::uint64_t intervals = kGroupIntervals;
  for (std::size_t pool = 0; pool < pools.pool_count(); ++pool) {
    if (intervals >= kGroupIntervals || pool - starts.back() >= kGroupPools) {
      starts.push_back(pool);
      intervals = 0;
    }
    for (const std::uint32_t key : pools.keys_of(pool)) {
      // The 1 per key makes keys without intervals count as work too, since they still give rows.
      intervals += features[key]->timeline.interval_count() + 1;
    }
  }
  // Without pools this is the only entry, and starts.size() - 1 then gives no groups to make.
  starts.push_back(pools.pool_count());
  return starts;
}

// TABLES is indexed by the CsvTable values, and the entries for pools, keys, days, hours, months
// and users must not be null. The entry for groups is looked at only when the scope has groups.
void write_pool_tables(const CsvTableOutputs& tables,
                       std::vector<std::unique_ptr<FeatureUsage>>& features,
                       const ReportScope& scope, unsigned worker_threads, ReadyCount& users_in) {
  const std::string_view prices = scope.prices != nullptr ? kPriceColumns : "";
  Output& pools_out = *tables[static_cast<std::size_t>(CsvTable::kPools)];
  write_header(pools_out, {"name,version,keys,capacity,", kFigureColumns, prices, kTrendColumns});
  write_header(*tables[static_cast<std::size_t>(CsvTable::kKeys)],
               {"key,name,version,capacity,", kFigureColumns, prices, kSummaryColumns});
  write_header(*tables[static_cast<std::size_t>(CsvTable::kDays)],
               {"name,version,date,peak_in_use,licence_hours,denials,issued,queued"});
  write_header(*tables[static_cast<std::size_t>(CsvTable::kHours)],
               {"name,version,hour,peak_in_use"});
  write_header(*tables[static_cast<std::size_t>(CsvTable::kMonths)],
               {"name,version,month,days,days_in_month,covered_hours,peak_in_use,average_in_use,"
                "licences_needed,licence_hours,hours_at_capacity,denials_at_capacity,"
                "denials_below_capacity"});
  write_header(
      *tables[static_cast<std::size_t>(CsvTable::kUsers)],
      {"name,version,user,licence_hours,denials,issued,longest_hold_hours,holds_over_24_hours"});
  Output* const groups_out =
      scope.groups != nullptr ? tables[static_cast<std::size_t>(CsvTable::kGroups)] : nullptr;
  if (groups_out != nullptr) {
    write_header(*groups_out, {"name,version,group,licence_hours,share,denials,issued",
                               scope.prices != nullptr ? ",cost_per_year,currency" : ""});
  }
  // In the order of PoolTable, because a text's index picks its output. The last one is null
  // without groups, when add_user_rows makes no group rows either.
  const std::array<Output*, kPoolTables> outputs = {
      &pools_out,
      tables[static_cast<std::size_t>(CsvTable::kKeys)],
      tables[static_cast<std::size_t>(CsvTable::kDays)],
      tables[static_cast<std::size_t>(CsvTable::kHours)],
      tables[static_cast<std::size_t>(CsvTable::kMonths)],
      tables[static_cast<std::size_t>(CsvTable::kUsers)],
      groups_out};

  const PoolKeys pools = pool_keys(features);
  const std::vector<std::size_t> starts = group_starts(features, pools);
  // The texts written are used again, with the room they grew.
  std::mutex mutex;
  std::vector<PoolTexts> written;
  // The first function makes a group's texts and may run on several threads at once; the second
  // gets the results in group order, which keeps the rows in pool order. Both touch the stock of
  // used texts, so both lock the mutex, but just for the hand-over and not while rows are made or
  // written.
  make_in_order(
      starts.size() - 1, worker_threads, kGroupsAhead,
      [&](std::size_t group) {
        PoolTexts texts;
        {
          std::lock_guard<std::mutex> lock(mutex);
          if (!written.empty()) {
            texts = std::move(written.back());
            written.pop_back();
          }
        }
        // Texts from the stock still hold the rows of the group they were last written for, which
        // would otherwise be written again.
        for (JsonText& text : texts) text.clear();
        PoolRows rows(texts, scope);
        for (std::size_t pool = starts[group]; pool < starts[group + 1]; ++pool) {
          rows.add(features, pools.keys_of(pool), users_in);
        }
        return texts;
      },
      [&](std::size_t, PoolTexts& texts) {
        for (std::size_t table = 0; table < kPoolTables; ++table) {
          if (texts[table].size() > 0 && outputs[table] != nullptr) {
            outputs[table]->write(texts[table].view());
          }
        }
        std::lock_guard<std::mutex> lock(mutex);
        // Given back only after the writes above, because the worker that takes the texts next
        // clears them.
        written.push_back(std::move(texts));
      });
}

void write_log_tables(const CsvTableOutputs& tables, const std::vector<LogUsage>& logs,
                      const ReportScope& scope) {
  Output& logs_out = *tables[static_cast<std::size_t>(CsvTable::kLogs)];
  Output& findings_out = *tables[static_cast<std::size_t>(CsvTable::kFindings)];
  write_header(logs_out,
               {"path,size,first_stamp,last_stamp,records,findings,complete,incomplete_last_line,"
                "covered_hours,runs_missing,left_out_failed_verification,"
                "left_out_encoded_layout,left_out_not_selected"});
  write_header(findings_out, {"path,line,file_line,text"});
  JsonText log_rows(logs_out);
  JsonText finding_rows(findings_out);
  for (std::size_t i = 0; i < logs.size(); ++i) {
    const LogUsage& log = logs[i];
    // Escaped once for the log's row and all its findings; the path is the field that joins the
    // two tables.
    const std::string path = csv_field(log.path);
    std::uint64_t runs_missing = 0;
    // The scope's list runs parallel to the logs but may be shorter; a log past its end counts 0
    // missing runs.
    if (i < scope.runs_missing.size()) {
      for (const RunsMissing& missing : scope.runs_missing[i]) {
        // Both ends count: runs 3 to 5 make 5 - 3 + 1 = 3. Widening the first operand has the
        // whole sum done in 64 bits, so a wide range does not overflow.
        runs_missing += static_cast<std::uint64_t>(std::int64_t{missing.last} - missing.first + 1);
      }
    }
    CsvRow row(log_rows);
    row.raw(path);
    row.count(log.size);
    row.optional_second(log.first_stamp);
    row.optional_second(log.last_stamp);
    row.count(log.records);
    row.count(log.findings.size());
    row.boolean(log.end == ScanEnd::kEndOfLog);
    row.boolean(log.incomplete_last_line);
    row.hours(log.covered_seconds);
    row.count(runs_missing);
    row.count(log.left_out.failed_verification);
    row.count(log.left_out.encoded_layout);
    row.count(log.left_out.not_selected);
    row.end_row();
    for (const FindingText& finding : log.findings) {
      CsvRow finding_row(finding_rows);
      finding_row.raw(path);
      finding_row.optional_count(finding.line);
      // A file_line of 0 gives an empty field, so that it does not read as a line number.
      finding_row.optional_count(finding.file_line > 0 ? std::optional(finding.file_line)
                                                       : std::nullopt);
      finding_row.text(finding.text);
      finding_row.end_row();
    }
  }
  // Writes the rows the texts still hold; without these two calls the end of both tables would be
  // missing.
  logs_out.write(log_rows.view());
  findings_out.write(finding_rows.view());
}

void write_skipped_table(Output& out, const std::vector<SkippedFile>& skipped) {
  write_header(out, {"path,reason,copy_of"});
  JsonText rows(out);
  for (const SkippedFile& file : skipped) {
    CsvRow row(rows);
    row.text(file.path);
    row.text(file.reason);
    row.text(file.copy_of);
    row.end_row();
  }
  out.write(rows.view());
}

}  // namespace

// The switch has no default, so that a compiler can warn of a table without a name; the empty name
// after it is for a value outside the enum.
std::string_view csv_table_file_name(CsvTable table) {
  switch (table) {
    case CsvTable::kPools: return "pools.csv";
    case CsvTable::kKeys: return "keys.csv";
    case CsvTable::kDays: return "days.csv";
    case CsvTable::kHours: return "hours.csv";
    case CsvTable::kMonths: return "months.csv";
    case CsvTable::kUsers: return "users.csv";
    case CsvTable::kGroups: return "groups.csv";
    case CsvTable::kLogs: return "logs.csv";
    case CsvTable::kFindings: return "findings.csv";
    case CsvTable::kSkipped: return "skipped.csv";
  }
  return "";
}

// Keeps the order of kCsvTables; the table of groups is the only one that depends on the argument.
std::vector<CsvTable> csv_tables_written(bool with_groups) {
  std::vector<CsvTable> tables;
  for (const CsvTable table : kCsvTables) {
    if (table != CsvTable::kGroups || with_groups) tables.push_back(table);
  }
  return tables;
}

// USERS_HANDED tells how many keys have their users while another thread still hands them over;
// null means that they are all in place before the call.
void write_report_csv(const CsvTableOutputs& tables, const std::vector<LogUsage>& logs,
                      UsageReport& report, const ReportScope& scope,
                      const std::vector<SkippedFile>& skipped, unsigned worker_threads,
                      ReadyCount* users_handed) {
  std::vector<std::unique_ptr<FeatureUsage>>& features = report.features();
  ReadyCount all_in;  // no hand-over under way: every key's users are in
  // The highest count a pool can wait for is the last key's place plus one, which is the number of
  // features, so with this no wait blocks.
  all_in.advance_to(features.size());
  write_pool_tables(tables, features, scope, worker_threads,
                    users_handed != nullptr ? *users_handed : all_in);
  write_log_tables(tables, logs, scope);
  write_skipped_table(*tables[static_cast<std::size_t>(CsvTable::kSkipped)], skipped);
}

}  // namespace kdk
