// The groups file of --groups: a CSV file (as app/report/csv_file reads
// them) with the columns `user` and `group`, each user in one group.
#pragma once

#include <optional>
#include <string>

#include "base/output.h"
#include "figures/user_groups.h"

namespace kdk {

// The groups of the file at `path`; nullopt after a one-line message on
// `err` naming the file and the line that does not read.
std::optional<UserGroups> read_groups_file(const std::string& path, Output& err);

}  // namespace kdk
