// The use per group on the HTML page, with the users' groups only: a
// feature's or pool's groups as its section shows them, and the report's
// use per group over all its pools. Kept small: a page of a hundred
// thousand pools and as many groups still has a few rows per section and
// one table of the groups with the most use.
#pragma once

#include <cstddef>
#include <vector>

#include "base/output.h"
#include "figures/user_groups.h"

namespace kdk {

// Groups of the report-wide table the page carries: those with the most
// licence hours.
inline constexpr std::size_t kPageGroupTotals = 100;
// An item's groups the page carries all of, up to this many.
inline constexpr std::size_t kPageGroupsInFull = 20;

// Writes `,"groups":[...]` as the JSON report writes an item's groups
// (write_groups_field): all of them up to kPageGroupsInFull, else those the
// page shows, the ten with the most licence hours and the ten with the most
// denials (page_user_places) in the report's order, and then
// `,"groups_left_out":N` for the others.
void write_page_groups_field(Output& out, const std::vector<GroupPart>& parts, bool with_prices);

// Writes `,"group_totals":[...]`: per group (the first kPageGroupTotals of
// `totals`, most licence hours first) `group`, `licence_hours`, `denials`,
// `issued` and with prices `costs`, its parts of the priced pools' costs a
// year per currency (`currency`, null when none is named, and `per_year`);
// then `,"group_totals_left_out":N` for the groups past them, when any.
void write_page_group_totals(Output& out, const std::vector<GroupTotal>& totals, bool with_prices);

}  // namespace kdk
