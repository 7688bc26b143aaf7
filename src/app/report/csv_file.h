// The small CSV files the options name (prices, groups): a header line
// naming the columns, then a row per line. Lines starting with `#` and
// blank lines are skipped; fields may be quoted as in RFC 4180 (on one
// line); a UTF-8 byte order mark and CR LF line ends (a spreadsheet's
// export) are read; columns the reader does not ask for are passed over.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/output.h"

namespace kdk {

struct CsvRow {
  std::size_t line = 0;             // in the file, from 1
  std::vector<std::string> fields;  // by the columns asked for, in their order
};

// Reads the file at `path` (`what` names it in messages: "price file").
// `columns` are the names asked for, matched without regard to case; each
// row holds their fields in that order, an empty field for an optional
// column (the last `optional` of them) the header does not name. Nullopt
// after a one-line message on `err` naming the file, and the line that does
// not read: a quote left open, a header without a column asked for, a row
// of another width than the header.
std::optional<std::vector<CsvRow>> read_csv_file(const std::string& path, const char* what,
                                                 std::span<const char* const> columns,
                                                 std::size_t optional, Output& err);

// "kdk-report: FILE line N: WHY" on `err`.
void csv_line_error(Output& err, const std::string& path, std::size_t line,
                    const std::string& why);

}  // namespace kdk
