/*
 * Turns the rows of a groups file into UserGroups and gives up the whole file at the first row it
 * refuses.
 */
#include "app/report/groups_file.h"

#include <array>
#include <map>

#include "app/report/csv_file.h"

namespace kdk {

std::optional<UserGroups> read_groups_file(const std::string& path, Output& err) {
  constexpr std::array<const char*, 2> kColumns = {"user", "group"};
  const std::optional<std::vector<CsvRow>> rows = read_csv_file(path, "groups file", kColumns, 0, err);
  if (!rows) return std::nullopt;
  std::map<std::string, std::size_t> line_of;
  UserGroups groups;
  for (const CsvRow& row : *rows) {
    const std::string& user = row.fields[0];
    const std::string& group = row.fields[1];
    // Each check runs only while `why` is empty, so a row gets one message, for its first fault.
    std::string why;
    if (user.empty()) why = "no user name";
    if (why.empty() && group.empty()) why = "no group for " + user;
    if (why.empty() && group == kNoGroup) why = std::string(kNoGroup) + " is the group of users in none";
    if (why.empty()) {
      // emplace leaves an existing entry alone, so `first` holds the earlier line. A repeated user
      // is refused even with the same group.
      const auto [first, added] = line_of.emplace(user, row.line);
      if (!added) why = user + " is in a group already, on line " + std::to_string(first->second);
    }
    if (!why.empty()) {
      csv_line_error(err, path, row.line, why);
      return std::nullopt;
    }
    groups.add(user, group);
  }
  return groups;
}

}  // namespace kdk
