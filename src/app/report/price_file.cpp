#include "app/report/price_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

#include "base/platform.h"

namespace kdk {
namespace {

std::string_view trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// The fields of one CSV line (RFC 4180: a field in double quotes may hold
// commas and "" for a quote); false when a quote is left open or text
// follows a closing quote.
bool split_fields(std::string_view line, std::vector<std::string>& fields) {
  fields.clear();
  std::size_t at = 0;
  for (;;) {
    std::string field;
    const std::size_t start = at;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at < line.size() && line[at] == '"') {
      ++at;
      for (;;) {
        if (at >= line.size()) return false;
        if (line[at] == '"') {
          if (at + 1 < line.size() && line[at + 1] == '"') {
            field += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        field += line[at++];
      }
      while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
      if (at < line.size() && line[at] != ',') return false;
    } else {
      at = start;
      const std::size_t comma = std::min(line.find(',', at), line.size());
      field = std::string(trimmed(line.substr(at, comma - at)));
      at = comma;
    }
    fields.push_back(std::move(field));
    if (at >= line.size()) return true;
    ++at;  // the comma
  }
}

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
  if (digits == 0 || dots > 1 || digits > 15) return std::nullopt;
  std::istringstream in{std::string(text)};
  in.imbue(std::locale::classic());
  double value = 0;
  in >> value;
  return value;
}

std::string lowered(std::string_view text) {
  std::string low(text);
  for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return low;
}

// A version as the pools name it: without the token's "v".
std::string pool_version(std::string_view version) {
  if (version.size() > 1 && (version[0] == 'v' || version[0] == 'V') &&
      std::isdigit(static_cast<unsigned char>(version[1]))) {
    version.remove_prefix(1);
  }
  return std::string(version);
}

}  // namespace

std::optional<PriceList> read_price_file(const std::string& path, Output& err) {
  const std::string shown = platform::path_for_console(path);
  std::string text;
  std::FILE* file = platform::open_log(path);
  bool read = file != nullptr;
  if (file != nullptr) {
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    read = std::ferror(file) == 0;
    std::fclose(file);
  }
  if (!read) {
    err.print("kdk-report: cannot read the price file %s\n", shown.c_str());
    return std::nullopt;
  }
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  const auto fail = [&](std::size_t line, const std::string& why) {
    err.print("kdk-report: %s line %s: %s\n", shown.c_str(), std::to_string(line).c_str(),
              why.c_str());
    return std::nullopt;
  };
  enum Column { kFeature, kVersion, kPrice, kCurrency, kColumns };
  constexpr std::array<const char*, kColumns> kNames = {"feature", "version", "price", "currency"};
  std::array<std::optional<std::size_t>, kColumns> place;
  std::size_t header_fields = 0;
  bool header_read = false;
  std::map<std::pair<std::string, std::string>, std::size_t> line_of;
  PriceList prices;
  std::vector<std::string> fields;
  std::size_t number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (trimmed(line).empty() || trimmed(line).front() == '#') continue;
    if (!split_fields(line, fields)) return fail(number, "a quote is not closed where it should be");
    if (!header_read) {
      header_read = true;
      header_fields = fields.size();
      for (std::size_t i = 0; i < fields.size(); ++i) {
        for (std::size_t c = 0; c < kColumns; ++c) {
          if (lowered(fields[i]) == kNames[c] && !place[c]) place[c] = i;
        }
      }
      for (const Column c : {kFeature, kVersion, kPrice}) {
        if (!place[c]) {
          return fail(number, std::string("the header line names no '") + kNames[c] +
                                  "' column (feature,version,price[,currency])");
        }
      }
      continue;
    }
    if (fields.size() != header_fields) {
      return fail(number, std::to_string(fields.size()) + " fields where the header has " +
                              std::to_string(header_fields));
    }
    const std::string& feature = fields[*place[kFeature]];
    if (feature.empty()) return fail(number, "no feature name");
    const std::optional<double> price = price_of(fields[*place[kPrice]]);
    if (!price) {
      return fail(number, "not a price (a decimal number such as 1250.50): " +
                              fields[*place[kPrice]]);
    }
    std::string version = pool_version(fields[*place[kVersion]]);
    const auto [first, added] = line_of.emplace(std::make_pair(feature, version), number);
    if (!added) {
      return fail(number, feature + (version.empty() ? " (every version)" : " " + version) +
                              " has a price already, on line " + std::to_string(first->second));
    }
    LicencePrice entry{*price, place[kCurrency] ? fields[*place[kCurrency]] : std::string()};
    prices.add(feature, std::move(version), std::move(entry));
  }
  if (!header_read) return fail(number, "no header line (feature,version,price[,currency])");
  return prices;
}

}  // namespace kdk
