// Where kdk-report's reports are written: a file (or standard output) per
// report, and the CSV tables' folder; each failure a one-line message.
#pragma once

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/output.h"
#include "base/platform.h"
#include "report/report_csv.h"

namespace kdk {

// The system's reason for `error`, as the rest of a message: "permission
// denied", "is a folder".
std::string reason_of(int error);

// Whether two report paths name one file: the same file when both exist,
// else the same path once "." and ".." are worked out.
bool same_report_file(const std::string& a, const std::string& b);

// Writes a report file through `write` ("-": to `out`); false (message
// printed) when it cannot be created or written.
bool write_report_file(const std::string& path, Output& out, Output& err,
                       const std::function<void(Output&)>& write);

// The path in `folder` of each CSV table a report writes
// (csv_tables_written), in that order.
std::vector<std::string> csv_table_paths(const std::string& folder, bool with_groups);

// Creates `folder` (and its parents) where missing and writes the CSV tables
// a report writes (csv_tables_written) into it through `write`, each table's
// file created or emptied and written byte for byte, the others null and
// their files left alone; false (message printed) when the folder or a file
// cannot be created or written.
bool write_csv_tables(const std::string& folder, bool with_groups, Output& err,
                      const std::function<void(const CsvTableOutputs&)>& write);

}  // namespace kdk
