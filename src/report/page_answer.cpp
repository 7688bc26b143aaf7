#include "report/page_answer.h"

#include <nlohmann/json.hpp>
#include <string>

#include "figures/stamp_time.h"
#include "report/json_text.h"
#include "report/report_json.h"

namespace kdk {
namespace {

// Rows are written out in pieces of about this size.
constexpr std::size_t kWriteChunk = 1 << 16;

constexpr const char* kColumns =
    "[\"name\",\"version\",\"keys\",\"capacity\",\"verdict\",\"licences_needed\","
    "\"peak_in_use\",\"spare\",\"short_by\",\"hours_at_capacity\",\"hours_above_capacity\","
    "\"denials_at_capacity\",\"denials_below_capacity\",\"denials\",\"licence_hours\"]";

std::string number(double value) { return nlohmann::json(value).dump(); }

template <typename Count>
std::string count_or_null(const std::optional<Count>& value) {
  return value ? std::to_string(*value) : "null";
}

std::string hours_or_null(const std::optional<std::int64_t>& seconds) {
  return seconds ? number(static_cast<double>(*seconds) / kSecondsPerHour) : "null";
}

std::string capacity_value(const Capacity& capacity) {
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

void append_row(std::string& row, const LicencePool& pool, const PoolAnswer& answer) {
  const std::optional<Verdict>& verdict = answer.verdict;
  const auto add = [&row](std::string_view value) {
    row.append(value);
    row.push_back(',');
  };
  row.push_back('[');
  add(json_string(pool.name));
  add(json_string(pool.version));
  add(std::to_string(pool.keys.size()));
  add(capacity_value(pool.capacity));
  if (verdict) {
    row.push_back('"');
    row.append(verdict_name(verdict->kind));
    add("\"");
    add(std::to_string(verdict->licences_needed));
  } else {
    add("null");
    add("null");
  }
  add(std::to_string(answer.peak_in_use));
  add(verdict ? count_or_null(verdict->spare) : "null");
  add(verdict ? count_or_null(verdict->short_by) : "null");
  add(hours_or_null(answer.seconds_at_capacity));
  add(verdict ? hours_or_null(verdict->seconds_above_capacity) : "null");
  add(count_or_null(answer.denials_at_capacity));
  add(count_or_null(answer.denials_below_capacity));
  add(std::to_string(pool.denials));
  row.append(number(answer.licence_hours));
  row.push_back(']');
}

}  // namespace

PoolAnswer pool_answer(const TimelineFigures& figures, const Capacity& capacity) {
  PoolAnswer answer;
  answer.verdict = verdict_of(figures, capacity);
  answer.peak_in_use = figures.peak_in_use;
  answer.licence_hours = figures.licence_hours();
  if (figures.sizing) {
    answer.seconds_at_capacity = figures.sizing->seconds_at_capacity;
    answer.denials_at_capacity = figures.sizing->denials_at_capacity;
    answer.denials_below_capacity = figures.sizing->denials_below_capacity;
  }
  return answer;
}

void write_page_answer(Output& out, const std::vector<LicencePool>& pools,
                       std::span<const PoolAnswer> answers, bool has_period) {
  if (has_period) {
    VerdictCounts counts;
    for (const PoolAnswer& answer : answers) {
      if (answer.verdict) counts.add(*answer.verdict);
    }
    write_answer_field(out, &counts);
  } else {
    write_answer_field(out, nullptr);
  }
  std::string chunk = ",\"answer_table\":{\"columns\":";
  chunk += kColumns;
  chunk += ",\"rows\":[";
  for (std::size_t i = 0; i < pools.size(); ++i) {
    if (i > 0) chunk += ",";
    append_row(chunk, pools[i], answers[i]);
    if (chunk.size() >= kWriteChunk) {
      out.write(chunk);
      chunk.clear();
    }
  }
  chunk += "]}";
  out.write(chunk);
}

}  // namespace kdk
