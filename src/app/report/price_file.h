// The price file of --prices: a CSV table with a header line naming its
// columns `feature`, `version` (empty: every version of the feature that
// has no price of its own), `price` (a decimal number, per licence per
// year) and, optionally, `currency`; other columns are passed over. Lines
// starting with `#` and blank lines are skipped; a UTF-8 byte order mark
// and CR LF line ends (a spreadsheet's export) are read.
#pragma once

#include <optional>
#include <string>

#include "base/output.h"
#include "figures/licence_prices.h"

namespace kdk {

// The prices of the file at `path`; nullopt after a one-line message on
// `err` naming the file and the line that does not read.
std::optional<PriceList> read_price_file(const std::string& path, Output& err);

}  // namespace kdk
