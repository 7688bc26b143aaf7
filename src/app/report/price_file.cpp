/*
 * Turns the rows of a price file into a PriceList, refusing the whole file at the first bad row.
 * read_csv_file gives the fields in the order of kColumns; price_of and pool_version then check
 * and normalise them. A map from feature and version to line number catches duplicates before a
 * price is added.
 */
#include "app/report/price_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

#include "app/report/csv_file.h"

namespace kdk {
namespace {

// A decimal number of at most 15 significant digits, no sign, exponent or
// grouping: "1250", "1250.50", ".5".
std::optional<double> price_of(std::string_view text) {
  std::size_t digits = 0, dots = 0;
  for (const char c : text) {
    if (c == '.') {
      ++dots;
    } else if (c >= '0' && c <= '9') {
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  // This refuses "", "." and "1.2.3". Every digit counts towards the 15, zeros included, which a
  // double holds without loss.
  if (digits == 0 || dots > 1 || digits > 15) return std::nullopt;
  std::istringstream in{std::string(text)};
  // The classic locale reads "." as the decimal point whatever the program's locale is.
  in.imbue(std::locale::classic());
  double value = 0;
  in >> value;
  return value;
}

// A version as the pools name it: without the token's "v".
std::string pool_version(std::string_view version) {
  // "v2.2" becomes "2.2"; "v" alone and "vista" stay as they are.
  if (version.size() > 1 && (version[0] == 'v' || version[0] == 'V') &&
      std::isdigit(static_cast<unsigned char>(version[1]))) {
    version.remove_prefix(1);
  }
  return std::string(version);
}

}  // namespace

std::optional<PriceList> read_price_file(const std::string& path, Output& err) {
  constexpr std::array<const char*, 4> kColumns = {"feature", "version", "price", "currency"};
  const std::optional<std::vector<CsvRow>> rows = read_csv_file(path, "price file", kColumns, 1, err);
  if (!rows) return std::nullopt;
  const auto fail = [&](std::size_t line, const std::string& why) {
    csv_line_error(err, path, line, why);
    return std::nullopt;
  };
  std::map<std::pair<std::string, std::string>, std::size_t> line_of;
  PriceList prices;
  for (const CsvRow& row : *rows) {
    const std::string& feature = row.fields[0];
    if (feature.empty()) return fail(row.line, "no feature name");
    const std::optional<double> price = price_of(row.fields[2]);
    if (!price) {
      return fail(row.line, "not a price (a decimal number such as 1250.50): " + row.fields[2]);
    }
    std::string version = pool_version(row.fields[1]);
    // The key uses the version without its "v", so "v2.2" and "2.2" collide. An empty version is a
    // key of its own and may stand beside priced versions.
    const auto [first, added] = line_of.emplace(std::make_pair(feature, version), row.line);
    if (!added) {
      return fail(row.line, feature + (version.empty() ? " (every version)" : " " + version) +
                                " has a price already, on line " + std::to_string(first->second));
    }
    prices.add(feature, std::move(version), LicencePrice{*price, row.fields[3]});
  }
  return prices;
}

}  // namespace kdk
