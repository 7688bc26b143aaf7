// Record selection: the feature list from -f, the date window, the month-name
// conversion, and the selection step run for every verified record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/output.h"
#include "engine/date_window.h"
#include "log/usage_record.h"

namespace kdk {

struct SelectionItem {
  std::string feature_name;
  std::string version;  // empty: any version
};

class SelectionList {
 public:
  // Splits the -f text at ':' (empty pieces skipped); each piece is a feature
  // name and, after its first ',', a version. An item that cannot be stored
  // is reported with "\n No reporting resources available.\n" and left out.
  void build(std::string_view feature_list, Output& out);
  void release();
  bool empty() const { return items_.empty(); }
  const std::vector<SelectionItem>& items() const { return items_; }
  // True when an item names this feature and either any version or this one.
  bool matches(std::string_view feature_name, std::string_view version) const;

 private:
  std::vector<SelectionItem> items_;  // in command-line order
  std::vector<std::size_t> sorted_;   // item indexes ordered by (name, version)
};

// "01".."12" for "Jan".."Dec" (exact, case-sensitive); any other name gives
// "12"; an empty name stays empty.
std::string_view month_number(std::string_view month_name);

// Whether (year, month, day) lies in the window.
bool in_date_window(const DateWindow& options, std::int32_t year, std::int32_t month,
                    std::int32_t day);

// The pieces of a date-time stamp split at spaces.
struct StampParts {
  std::string_view weekday, month_name, day, time, year;
};
// False when the stamp has fewer than five tokens.
bool split_stamp(std::string_view stamp, StampParts& parts);

// The feature name and version token of a feature key (the whole key is split).
struct KeyParts {
  std::string_view feature_name, version_token;
};
bool split_feature_key(std::string_view key, KeyParts& parts);

// A record's feature key and stamp split into their tokens.
struct RecordTokens {
  KeyParts key;
  StampParts stamp;
};

enum class Selection { kSelected, kRejected, kPassedOver };

// `tokens` receives the split key and stamp (for the export), valid unless
// the record is passed over.
Selection select_record(const UsageRecord& record, const SelectionList& list,
                        const DateWindow& options, RecordTokens& tokens);

}  // namespace kdk
