/*
 * Decides for each usage record whether its feature, version and date are wanted. The list is
 * built once from its text into items plus an index sorted by name and version, and matching is a
 * binary search over that index, so building comes first. Selecting a record splits its key and
 * stamp, then tests the feature list, then the date window. The split tokens are views, not
 * copies, so the record's text must outlive them.
 */
#include "engine/selection.h"

#include <algorithm>
#include <new>
#include <tuple>

#include "base/numbers.h"
#include "log/log_format.h"
#include "log/tokens.h"

namespace kdk {
namespace {

// The stamps the log server writes, "Tue Jan  1 02:48:47 2019" and two
// spaces, with the day of one digit padded by a space or of two digits: their
// tokens stand at fixed places, known from where the spaces are.
constexpr std::uint64_t bit(int i) { return std::uint64_t{1} << i; }
constexpr std::uint64_t kStampSpaces = bit(3) | bit(7) | bit(10) | bit(19) | bit(24) | bit(25);
// Place 8 is the tens digit of the day: a space in "Jan  1", a digit in "Jan 12". It is kept apart
// from the spaces every such stamp must have.
constexpr std::uint64_t kDayPadding = bit(8);

constexpr std::string_view kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::string_view kMonthNumbers[] = {"01", "02", "03", "04", "05", "06",
                                              "07", "08", "09", "10", "11", "12"};

// -1, 0 or 1 as the date (year, month, day) compares with the bound; years
// first, then months, then days, all signed.
int compare_dates(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t bound_year,
                  std::int32_t bound_month, std::int32_t bound_day) {
  // Tuples compare by their first differing field, so 2019-02-01 against 2019-01-31 is settled by
  // the month and gives 1.
  const auto date = std::tie(year, month, day);
  const auto bound = std::tie(bound_year, bound_month, bound_day);
  return date < bound ? -1 : (bound < date ? 1 : 0);
}

}  // namespace

void SelectionList::build(std::string_view feature_list, Output& out) {
  std::size_t start = 0;
  // The start may equal the size, which gives one last empty piece after a trailing ':' or for an
  // empty text. After the final piece the start is size + 1, which ends the loop.
  while (start <= feature_list.size()) {
    std::size_t end = feature_list.find(':', start);
    if (end == std::string_view::npos) end = feature_list.size();
    const std::string_view piece = feature_list.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    try {
      SelectionItem item;
      // Only the first comma splits: "foo,1,2" gives version "1,2". Both "foo" and "foo," leave
      // the version empty, which matches any version.
      const std::size_t comma = piece.find(',');
      item.feature_name = std::string(piece.substr(0, comma));
      if (comma != std::string_view::npos) item.version = std::string(piece.substr(comma + 1));
      items_.push_back(std::move(item));
    } catch (const std::bad_alloc&) {
      out.write("\n No reporting resources available.\n");
    }
  }
  // Indexes are sorted instead of the items, so items() keeps the command-line order. An empty
  // version sorts before every other version of its name, and matches() relies on that.
  sorted_.resize(items_.size());
  for (std::size_t i = 0; i < sorted_.size(); ++i) sorted_[i] = i;
  std::sort(sorted_.begin(), sorted_.end(), [this](std::size_t a, std::size_t b) {
    return std::tie(items_[a].feature_name, items_[a].version) <
           std::tie(items_[b].feature_name, items_[b].version);
  });
}

// Clearing alone would keep the allocated memory, so each vector is also asked to shrink.
// Afterwards the list is empty, and select_record lets every feature through.
void SelectionList::release() {
  items_.clear();
  items_.shrink_to_fit();
  sorted_.clear();
  sorted_.shrink_to_fit();
}

bool SelectionList::matches(std::string_view feature_name, std::string_view version) const {
  // Items sorted by name: the first of a name carries the empty version when
  // the list has one for it, which matches every version.
  const auto first = std::lower_bound(
      sorted_.begin(), sorted_.end(), feature_name,
      [this](std::size_t i, std::string_view name) { return items_[i].feature_name < name; });
  if (first == sorted_.end() || items_[*first].feature_name != feature_name) return false;
  if (items_[*first].version.empty()) return true;
  // Any-version items were handled just above, so a record without a version can match nothing
  // further.
  if (version.empty()) return false;
  // The search starts at the name's first item, and the test turns false at the next name, so the
  // range stays partitioned as lower_bound needs. With foo 1.0, foo 2.0 and goo 1.0, asking for
  // foo 3.0 stops at goo, which the name check below refuses.
  const auto match = std::lower_bound(
      first, sorted_.end(), version, [this, feature_name](std::size_t i, std::string_view v) {
        const SelectionItem& item = items_[i];
        return item.feature_name == feature_name && item.version < v;
      });
  return match != sorted_.end() && items_[*match].feature_name == feature_name &&
         items_[*match].version == version;
}

std::string_view month_number(std::string_view month_name) {
  if (month_name.empty()) return month_name;
  for (std::size_t i = 0; i < 12; ++i) {
    if (month_name == kMonthNames[i]) return kMonthNumbers[i];
  }
  return kMonthNumbers[11];
}

// Mode 1 checks the start only, 2 the end only and 3 both; with any other mode every date is
// inside. Both bounds are inclusive, as an equal date compares as 0.
bool in_date_window(const DateWindow& o, std::int32_t year, std::int32_t month, std::int32_t day) {
  const bool check_start = o.date_window_mode == 1 || o.date_window_mode == 3;
  const bool check_end = o.date_window_mode == 2 || o.date_window_mode == 3;
  if (check_start &&
      compare_dates(year, month, day, o.start_year, o.start_month, o.start_day) < 0) {
    return false;
  }
  if (check_end && compare_dates(year, month, day, o.end_year, o.end_month, o.end_day) > 0) {
    return false;
  }
  return true;
}

bool split_stamp(std::string_view stamp, StampParts& p) {
  if (stamp.size() == kStampChars) {
    const std::uint64_t spaces = space_mask(stamp);
    // The day's padding is masked out because either form is valid. A space missing or in any
    // other place sends the stamp to the tokenizer below.
    if ((spaces & ~kDayPadding) == kStampSpaces) {
      p.weekday = stamp.substr(0, 3);
      p.month_name = stamp.substr(4, 3);
      p.day = (spaces & kDayPadding) != 0 ? stamp.substr(9, 1) : stamp.substr(8, 2);
      p.time = stamp.substr(11, 8);
      p.year = stamp.substr(20, 4);
      return true;
    }
  }
  MaskedTokenizer t(stamp);
  // The chain stops at the first missing token, so after a false result the later parts have not
  // been set.
  return t.next(p.weekday) && t.next(p.month_name) && t.next(p.day) && t.next(p.time) &&
         t.next(p.year);
}

bool split_feature_key(std::string_view key, KeyParts& p) {
  Tokenizer t(key);
  return t.next(p.feature_name) && t.next(p.version_token);
}

Selection select_record(const UsageRecord& record, const SelectionList& list,
                        const DateWindow& options, RecordTokens& tokens) {
  KeyParts& key = tokens.key;
  StampParts& stamp = tokens.stamp;
  bool key_split = true;
  if (!record.feature_name.empty()) {
    key = {record.feature_name, record.version_token};  // the parser split the key it built
  } else {
    key_split = split_feature_key(record.feature_key, key);
  }
  // A key or stamp that cannot be split is passed over before either filter runs, so it never
  // counts as rejected.
  if (!key_split || !split_stamp(record.date_time_stamp, stamp)) {
    return Selection::kPassedOver;
  }
  // The token's first character is dropped: "v1.0" becomes "1.0", and "v" alone becomes an empty
  // version.
  const std::string_view version =
      key.version_token.size() == 1 ? std::string_view() : key.version_token.substr(1);
  // An empty list means no feature filter; matches() would return false for it, hence the test
  // first.
  if (!list.empty() && !list.matches(key.feature_name, version)) return Selection::kRejected;
  // Without a start or an end date every stamp is inside: skip reading it.
  const bool has_window = options.date_window_mode >= 1 && options.date_window_mode <= 3;
  if (has_window &&
      !in_date_window(options, to_int32(stamp.year), to_int32(month_number(stamp.month_name)),
                      to_int32(stamp.day))) {
    return Selection::kRejected;
  }
  return Selection::kSelected;
}

}  // namespace kdk
