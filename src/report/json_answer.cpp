/*
 * Works out the verdict, trend and cost of one item and writes them, and the totals over pools, as
 * members of the JSON report. item_answer gathers the results first, so the caller can both write
 * them and keep them for the totals. An unset result is written as null, while members that would
 * have no meaning are left out.
 */
#include "report/json_answer.h"

#include "figures/stamp_time.h"
#include "report/json_text.h"

namespace kdk {
namespace {

// The brace is written as the field's value and closed by raw() at the end; `true` marks the first
// member, which takes no comma before it.
void write_verdict(JsonWriter& json, const std::optional<Verdict>& verdict) {
  if (!verdict) {
    json.field("verdict", "null");
    return;
  }
  json.field("verdict", "{");
  json.string("kind", verdict_name(verdict->kind), true);
  json.count("licences_needed", verdict->licences_needed);
  // Only against a capacity (seconds_above_capacity is set just then): a
  // report of many keys without one, each a pool of its own, stays small.
  if (verdict->seconds_above_capacity) {
    json.optional_count("spare", verdict->spare);
    json.optional_count("short_by", verdict->short_by);
    json.hours("hours_above_capacity", *verdict->seconds_above_capacity);
  }
  json.raw("}");
}

// `full_by` only where there is a capacity to reach (the verdict's spare
// and short_by likewise).
void write_trend(JsonWriter& json, const std::optional<UsageTrend>& trend) {
  if (!trend) {
    json.field("trend", "null");
    return;
  }
  json.field("trend", "{");
  json.number("licences_per_month", trend->licences_per_month, true);
  json.number("first_month_licences", trend->first_month_licences);
  if (trend->against_capacity) {
    if (trend->full_by) {
      json.string("full_by", iso_month(*trend->full_by));
    } else {
      // Null says that there is a capacity but no month for reaching it; without a capacity the
      // key is absent.
      json.field("full_by", "null");
    }
  }
  json.raw("}");
}

void optional_number(JsonWriter& json, std::string_view key, const std::optional<double>& value,
                     bool first = false) {
  if (value) {
    json.number(key, *value, first);
  } else {
    json.field(key, "null", first);
  }
}

void currency_field(JsonWriter& json, const std::string& currency, bool first = false) {
  if (currency.empty()) {
    json.field("currency", "null", first);
  } else {
    json.string("currency", currency, first);
  }
}

}  // namespace

ItemAnswer item_answer(const TimelineFigures& figures, const Capacity& capacity,
                       std::string_view name, std::string_view version,
                       const PriceList* prices) {
  ItemAnswer answer;
  answer.verdict = verdict_of(figures, capacity);
  // Without sizing figures the trend stays unset and is later written as null.
  if (figures.sizing) {
    // Any capacity but a number above zero is passed to the trend as 0. The test also keeps
    // negative numbers away from the unsigned cast.
    const bool counted = capacity.kind == Capacity::Kind::kNumber && capacity.number > 0;
    answer.trend = usage_trend(figures.sizing->months,
                               counted ? static_cast<std::uint64_t>(capacity.number) : 0);
  }
  // Comes after the verdict, which the cost is worked out from.
  if (prices != nullptr) answer.cost = pool_cost(*prices, name, version, capacity, answer.verdict);
  return answer;
}

void write_item_answer(JsonWriter& json, const ItemAnswer& answer, const PriceList* prices) {
  write_verdict(json, answer.verdict);
  write_trend(json, answer.trend);
  // Without a price list the key is left out altogether, so a null cost means that prices were
  // given but none applied to this item.
  if (prices == nullptr) return;
  if (!answer.cost) {
    json.field("cost", "null");
    return;
  }
  const PoolCost& cost = *answer.cost;
  json.field("cost", "{");
  // The price is read without a test, so a cost that is set must carry one.
  currency_field(json, cost.price->currency, true);
  json.number("price", cost.price->per_year);
  optional_number(json, "per_year", cost.per_year);
  optional_number(json, "spare_per_year", cost.spare_per_year);
  optional_number(json, "short_per_year", cost.short_per_year);
  json.raw("}");
}

void write_answer_field(Output& out, const VerdictCounts* counts) {
  if (counts == nullptr) {
    out.write(",\"answer\":null");
    return;
  }
  // Built without an output behind it, the text stays whole in its buffer until view() is written
  // below.
  JsonText text;
  JsonWriter json(text);
  json.field("answer", "{");
  json.count("pools", counts->total(), true);
  // Kinds without pools are written too, as 0, so the keys are the same in each answer object.
  for (const VerdictKind kind : kVerdictKinds) json.count(verdict_name(kind), counts->of(kind));
  json.count("spare_licences", counts->spare_licences);
  json.raw("}");
  out.write(text.view());
}

void write_costs_field(Output& out, const CostTotals& totals) {
  JsonText text;
  JsonWriter json(text);
  json.field("costs", "[");
  bool first = true;
  for (const CurrencyTotal& total : totals.currencies()) {
    // Array items have no key, so their commas are set by hand: "{" for the first currency, ",{"
    // for later ones. Without currencies the array is empty.
    json.raw(first ? "{" : ",{");
    first = false;
    currency_field(json, total.currency, true);
    json.count("pools", total.pools);
    json.number("per_year", total.per_year);
    json.number("spare_per_year", total.spare_per_year);
    json.number("short_per_year", total.short_per_year);
    json.raw("}");
  }
  json.raw("]");
  out.write(text.view());
}

}  // namespace kdk
