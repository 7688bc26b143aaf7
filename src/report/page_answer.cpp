/*
 * Reduces a pool's figures to the few values its row shows, then writes the rows as one JSON array
 * per column. pool_answer runs while a pool's figures are at hand; write_page_answer runs once
 * over the kept answers and reads answers[i] for pools[i], so the two lists must have the same
 * order and length. A column gets one value per pool, null included, because a value's position is
 * what ties it to its pool. The verdict counts and cost totals go out before the table, from the
 * same answers.
 */
#include "report/page_answer.h"

#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "figures/stamp_time.h"
#include "report/json_text.h"
#include "report/json_answer.h"

namespace kdk {
namespace {

// One column of the answer table: its values as JSON texts, a value
// repeated right after itself written as [n], "n more of the value before"
// (no value is an array). A report of 130,000 pools without a capacity has
// a few bytes, not 130,000 nulls, in most columns.
class AnswerColumn {
 public:
  // Takes a finished JSON text, quotes included. Four nulls and then 5 come out as null,[3],5: the
  // first null is written at once, the next three are only counted, and the 5 writes the count
  // before itself.
  void add(std::string_view value) {
    // Without `started_` an empty first value would match the empty `last_` and be counted as a
    // repeat of nothing.
    if (started_ && value == last_) {
      ++repeats_;
      return;
    }
    flush_repeats();
    if (started_) text_.push_back(',');
    text_.append(value);
    last_.assign(value);
    started_ = true;
  }
  // The column's array, its repeats written.
  const std::string& text() {
    // A run still open at the last pool is only a count until now, so the array is short without
    // this. The count is then 0, and a second call returns the same text.
    flush_repeats();
    return text_;
  }

 private:
  void flush_repeats() {
    // A single repeat is written as the value itself; the bracketed count starts at 2.
    if (repeats_ == 1) {
      text_.push_back(',');
      text_.append(last_);
    } else if (repeats_ > 1) {
      text_.append(",[").append(std::to_string(repeats_)).append("]");
    }
    repeats_ = 0;
  }

  std::string text_;
  std::string last_;
  bool started_ = false;
  std::uint64_t repeats_ = 0;
};

// The columns, in the order written.
constexpr std::array<const char*, 16> kColumnNames = {
    "name",      "version",           "keys",
    "capacity",  "verdict",           "licences_needed",
    "peak_in_use", "spare",           "short_by",
    "hours_at_capacity", "hours_above_capacity", "denials_at_capacity",
    "denials_below_capacity", "denials", "trend_tenths", "full_by_month"};

// With prices, after them.
constexpr std::array<const char*, 4> kCostColumnNames = {"currency", "per_year", "spare_per_year",
                                                         "short_per_year"};

// dump() gives digits that read back as the same double, and null for a NaN or an infinity, which
// JSON can't hold.
std::string number(double value) { return nlohmann::json(value).dump(); }

std::string optional_number(const std::optional<double>& value) {
  return value ? number(*value) : "null";
}

template <typename Count>
std::string count_or_null(const std::optional<Count>& value) {
  return value ? std::to_string(*value) : "null";
}

std::string hours_or_null(const std::optional<std::int64_t>& seconds) {
  return seconds ? number(static_cast<double>(*seconds) / kSecondsPerHour) : "null";
}

// The slope in tenths, as the page shows it: 130,000 pools' slopes to the
// last digit would take most of the table's bytes, and rounded ones repeat.
std::string trend_value(const std::optional<UsageTrend>& trend) {
  if (!trend) return "null";
  // The integer cast drops the fraction and the sign of a rounded -0: 1.14 gives 11, and -0.04
  // gives 0.
  return std::to_string(static_cast<std::int64_t>(std::round(trend->licences_per_month * 10)));
}

std::string full_by_value(const PoolAnswer& answer) {
  if (!answer.trend || !answer.trend->full_by) return "null";
  // Both are month numbers counted from the same origin, so the difference is an index: a trend
  // full two months after the period's first gives 2.
  return std::to_string(*answer.trend->full_by - answer.first_month);
}

std::string capacity_value(const Capacity& capacity) {
  switch (capacity.kind) {
    case Capacity::Kind::kNumber:
      return std::to_string(capacity.number);
    case Capacity::Kind::kInfinite:
      // The quotes are part of the value, since AnswerColumn copies its texts into the array as
      // they are.
      return "\"infinite\"";
    case Capacity::Kind::kNone:
      break;
  }
  return "null";
}

}  // namespace

PoolAnswer pool_answer(const TimelineFigures& figures, const Capacity& capacity,
                       std::string_view name, std::string_view version, const PriceList* prices) {
  ItemAnswer item = item_answer(figures, capacity, name, version, prices);
  PoolAnswer answer;
  answer.verdict = item.verdict;
  answer.trend = item.trend;
  // front() on an empty list is undefined, so the list is tested first; without months
  // `first_month` stays 0.
  if (figures.sizing && !figures.sizing->months.empty()) {
    answer.first_month = month_number_of_day(figures.sizing->months.front().start / kSecondsPerDay);
  }
  answer.cost = std::move(item.cost);
  answer.peak_in_use = figures.peak_in_use;
  // Without sizing these three stay empty and their columns read null, which keeps "not known"
  // apart from a count of 0.
  if (figures.sizing) {
    answer.seconds_at_capacity = figures.sizing->seconds_at_capacity;
    answer.denials_at_capacity = figures.sizing->denials_at_capacity;
    answer.denials_below_capacity = figures.sizing->denials_below_capacity;
  }
  return answer;
}

void write_page_answer(Output& out, const std::vector<LicencePool>& pools,
                       std::span<const PoolAnswer> answers, bool has_period,
                       const PriceList* prices) {
  if (has_period) {
    VerdictCounts counts;
    for (const PoolAnswer& answer : answers) {
      // Pools without a verdict are left out of the counts, though they still have a row in the
      // table.
      if (answer.verdict) counts.add(*answer.verdict);
    }
    write_answer_field(out, &counts);
  } else {
    write_answer_field(out, nullptr);
  }
  if (prices != nullptr) {
    CostTotals totals;
    for (const PoolAnswer& answer : answers) {
      if (answer.cost) totals.add(*answer.cost);
    }
    write_costs_field(out, totals);
  }
  std::array<AnswerColumn, kColumnNames.size()> columns;
  std::array<AnswerColumn, kCostColumnNames.size()> cost_columns;
  for (std::size_t i = 0; i < pools.size(); ++i) {
    const LicencePool& pool = pools[i];
    const PoolAnswer& answer = answers[i];
    const std::optional<Verdict>& verdict = answer.verdict;
    // The pointer walks the columns in step with kColumnNames, and nothing but the order ties a
    // value to its name. A new column needs its name and its add at the same position in both.
    AnswerColumn* column = columns.data();
    (column++)->add(json_string(pool.name));
    (column++)->add(json_string(pool.version));
    (column++)->add(std::to_string(pool.keys.size()));
    (column++)->add(capacity_value(pool.capacity));
    (column++)->add(verdict ? "\"" + std::string(verdict_name(verdict->kind)) + "\"" : "null");
    (column++)->add(verdict ? std::to_string(verdict->licences_needed) : "null");
    (column++)->add(std::to_string(answer.peak_in_use));
    (column++)->add(verdict ? count_or_null(verdict->spare) : "null");
    (column++)->add(verdict ? count_or_null(verdict->short_by) : "null");
    (column++)->add(hours_or_null(answer.seconds_at_capacity));
    (column++)->add(verdict ? hours_or_null(verdict->seconds_above_capacity) : "null");
    (column++)->add(count_or_null(answer.denials_at_capacity));
    (column++)->add(count_or_null(answer.denials_below_capacity));
    (column++)->add(std::to_string(pool.denials));
    (column++)->add(trend_value(answer.trend));
    (column++)->add(full_by_value(answer));
    if (prices == nullptr) continue;
    const std::optional<PoolCost>& cost = answer.cost;
    // The same walk over kCostColumnNames. A pool without a cost adds null to all four, to stay
    // aligned with the pools that have one; a price without a currency also reads null.
    column = cost_columns.data();
    (column++)->add(!cost ? "null"
                          : cost->price->currency.empty() ? "null"
                                                          : json_string(cost->price->currency));
    (column++)->add(cost ? optional_number(cost->per_year) : "null");
    (column++)->add(cost ? optional_number(cost->spare_per_year) : "null");
    (column++)->add(cost ? optional_number(cost->short_per_year) : "null");
  }
  out.write(",\"answer_table\":{\"pools\":" + std::to_string(pools.size()) + ",\"columns\":{");
  for (std::size_t c = 0; c < columns.size(); ++c) {
    out.write(c == 0 ? "\"" : ",\"");
    out.write(kColumnNames[c]);
    out.write("\":[");
    out.write(columns[c].text());
    out.write("]");
  }
  // Without prices the loop above skipped the cost columns, so their names are left out too.
  for (std::size_t c = 0; prices != nullptr && c < cost_columns.size(); ++c) {
    out.write(",\"");
    out.write(kCostColumnNames[c]);
    out.write("\":[");
    out.write(cost_columns[c].text());
    out.write("]");
  }
  out.write("}}");
}

}  // namespace kdk
