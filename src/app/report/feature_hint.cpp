/*
 * Finds the held features closest to what a feature list asks for. nearest_features frees the
 * list's versions of their "v", splits it into items, and gives each held feature the smallest
 * edit distance it has to any of them. The name's distance decides before the version's, and the
 * best `count` are returned.
 */
#include "app/report/feature_hint.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <utility>

namespace kdk {
namespace {

// The -f list's items, each split at its first ','.
std::vector<HeldFeature> items_of(std::string_view feature_list) {
  std::vector<HeldFeature> items;
  std::size_t start = 0;
  // `<=` lets an empty last item have its turn; `start` then passes the size and ends the loop.
  // Empty items are dropped: "solverx,2.2::mesh" gives solverx with 2.2 and mesh with no version.
  while (start <= feature_list.size()) {
    std::size_t end = feature_list.find(':', start);
    if (end == std::string_view::npos) end = feature_list.size();
    const std::string_view item = feature_list.substr(start, end - start);
    if (!item.empty()) {
      const std::size_t comma = item.find(',');
      items.push_back({std::string(item.substr(0, comma)),
                       comma == std::string_view::npos ? "" : std::string(item.substr(comma + 1))});
    }
    start = end + 1;
  }
  return items;
}

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Letters inserted, removed or changed to make one text the other, any case.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  // One row of the edit distance table is enough: after round i, row[j] is the distance from the
  // first i letters of `a` to the first j of `b`.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The old row[j] is kept before it is overwritten, as it is the diagonal neighbour of the
      // next j.
      const std::size_t above = row[j];
      row[j] = std::min(
          {row[j] + 1, row[j - 1] + 1, diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string without_version_v(std::string_view feature_list) {
  std::string result;
  std::size_t start = 0;
  while (start <= feature_list.size()) {
    std::size_t end = feature_list.find(':', start);
    if (end == std::string_view::npos) end = feature_list.size();
    std::string item(feature_list.substr(start, end - start));
    const std::size_t comma = item.find(',');
    // The "v" goes only when a digit follows: "solverx,v2.2" becomes "solverx,2.2", while
    // "solverx,vnext" stays. The size test keeps both reads inside the item.
    if (comma != std::string::npos && comma + 2 < item.size() && lower(item[comma + 1]) == 'v' &&
        std::isdigit(static_cast<unsigned char>(item[comma + 2])) != 0) {
      item.erase(comma + 1, 1);
    }
    result += item;
    if (end < feature_list.size()) result += ':';
    start = end + 1;
  }
  return result;
}

std::vector<HeldFeature> nearest_features(std::string_view feature_list,
                                          const std::vector<HeldFeature>& held, std::size_t count) {
  const std::vector<HeldFeature> asked = items_of(without_version_v(feature_list));
  std::vector<std::pair<std::pair<std::size_t, std::size_t>, std::size_t>>
      ranked;  // distances, place
  for (std::size_t place = 0; place < held.size(); ++place) {
    // With no item asked for, each feature keeps this same value and the order of `held` decides.
    std::pair<std::size_t, std::size_t> best{std::numeric_limits<std::size_t>::max(), 0};
    for (const HeldFeature& item : asked) {
      // Pairs compare by their first part, so distances (0,3) beat (1,0). An item without a
      // version adds 0, leaving all versions of a name tied.
      best = std::min(
          best,
          std::pair{edit_distance(item.name, held[place].name),
                    item.version.empty() ? 0 : edit_distance(item.version, held[place].version)});
    }
    ranked.push_back({best, place});
  }
  std::stable_sort(ranked.begin(), ranked.end());
  std::vector<HeldFeature> nearest;
  for (std::size_t i = 0; i < ranked.size() && i < count; ++i) {
    nearest.push_back(held[ranked[i].second]);
  }
  return nearest;
}

}  // namespace kdk
