/*
 * Adds the use per group to the page's JSON, as fields that begin with a comma and so continue an
 * object the caller has open. An item's groups go through write_groups_field, first cut down by
 * page_user_places when there are too many, with each group ranked as if it were a user. The
 * report-wide table is written here field by field.
 */
#include "report/page_groups.h"

#include <algorithm>
#include <string>

#include "report/json_text.h"
#include "report/json_writer.h"
#include "report/page_data.h"
#include "report/report_json.h"

namespace kdk {

void write_page_groups_field(Output& out, const std::vector<GroupPart>& parts, bool with_prices) {
  if (parts.size() <= kPageGroupsInFull) {
    JsonText text;
    write_groups_field(text, parts, with_prices);
    out.write(text.view());
    return;
  }
  std::vector<UserFigures> figures;
  figures.reserve(parts.size());
  for (const GroupPart& part : parts) {
    figures.push_back(
        {part.use.licence_weight_seconds.hours(), static_cast<double>(part.use.denials)});
  }
  std::vector<GroupPart> shown;
  // The places come in ascending order, so the groups keep the report's order, and a group among
  // both tens appears once.
  for (const std::size_t place : page_user_places(figures)) shown.push_back(parts[place]);
  JsonText text;
  write_groups_field(text, shown, with_prices);
  // With 50 groups and two full tens that have 4 in common, 16 are shown and 34 counted here.
  if (shown.size() < parts.size()) {
    JsonWriter json(text);
    json.count("groups_left_out", parts.size() - shown.size());
  }
  out.write(text.view());
}

void write_page_group_totals(Output& out, const std::vector<GroupTotal>& totals, bool with_prices) {
  JsonText text(out);
  JsonWriter json(text);
  json.field("group_totals", "[");
  // The cut takes the front of the list, so the totals must arrive sorted.
  const std::size_t count = std::min(totals.size(), kPageGroupTotals);
  for (std::size_t i = 0; i < count; ++i) {
    const GroupTotal& total = totals[i];
    json.raw(i == 0 ? "{" : ",{");
    json.string("group", total.group, true);
    json.number("licence_hours", total.licence_weight_seconds.hours());
    json.count("denials", total.denials);
    json.count("issued", total.issued);
    if (with_prices) {
      json.field("costs", "[");
      for (std::size_t c = 0; c < total.costs.size(); ++c) {
        json.raw(c == 0 ? "{" : ",{");
        if (total.costs[c].currency.empty()) {
          json.field("currency", "null", true);
        } else {
          json.string("currency", total.costs[c].currency, true);
        }
        json.number("per_year", total.costs[c].per_year);
        json.raw("}");
      }
      json.raw("]");
    }
    json.raw("}");
  }
  json.raw("]");
  if (count < totals.size()) json.count("group_totals_left_out", totals.size() - count);
  out.write(text.view());
}

}  // namespace kdk
