/*
 * Loads a whole CSV file into memory and walks it line by line. The first line that is neither
 * blank nor a `#` line is the header and fixes where the wanted columns stand; later lines are
 * split by split_fields and their fields reordered to the caller's columns. The first bad line
 * prints one message and drops the rows gathered so far. Callers use csv_line_error for values
 * they refuse afterwards, so both kinds of message look alike.
 */
#include "app/report/csv_file.h"

#include <cctype>
#include <cstdio>

#include "base/platform.h"

namespace kdk {
namespace {

// The result is a view into `text`, so it must not outlive the caller's buffer.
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
    // Blanks are skipped here just to look for an opening quote; an unquoted field starts over
    // from `start`.
    const std::size_t start = at;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at < line.size() && line[at] == '"') {
      ++at;
      for (;;) {
        if (at >= line.size()) return false;
        if (line[at] == '"') {
          // A doubled quote stands for one and the field goes on: `"a ""b"" c"` gives `a "b" c`. A
          // single quote closes the field.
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
      // Without a further comma find gives npos, which min turns into the line's end.
      const std::size_t comma = std::min(line.find(',', at), line.size());
      field = std::string(trimmed(line.substr(at, comma - at)));
      at = comma;
    }
    fields.push_back(std::move(field));
    // The end is tested before the comma is stepped over, so `a,` goes round once more and gives
    // two fields, the second empty.
    if (at >= line.size()) return true;
    ++at;  // the comma
  }
}

std::string lowered(std::string_view text) {
  std::string low(text);
  for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return low;
}

// "(feature,version,price[,currency])": the header a reader asks for.
std::string header_hint(std::span<const char* const> columns, std::size_t optional) {
  std::string hint = "(";
  for (std::size_t c = 0; c < columns.size(); ++c) {
    // `optional` must not exceed the number of columns, or the unsigned subtraction wraps. With 4
    // columns and 1 optional, index 3 alone is bracketed.
    const bool is_optional = c >= columns.size() - optional;
    if (c > 0) hint += is_optional ? "[," : ",";
    hint += columns[c];
    if (is_optional) hint += "]";
  }
  return hint + ")";
}

}  // namespace

void csv_line_error(Output& err, const std::string& path, std::size_t line,
                    const std::string& why) {
  err.print("kdk-report: %s line %s: %s\n", platform::path_for_console(path).c_str(),
            std::to_string(line).c_str(), why.c_str());
}

std::optional<std::vector<CsvRow>> read_csv_file(const std::string& path, const char* what,
                                                 std::span<const char* const> columns,
                                                 std::size_t optional, Output& err) {
  std::string text;
  std::FILE* file = platform::open_log(path);
  bool read = file != nullptr;
  if (file != nullptr) {
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
    // before fclose.
    read = std::ferror(file) == 0;
    std::fclose(file);
  }
  if (!read) {
    err.print("kdk-report: cannot read the %s %s\n", what,
              platform::path_for_console(path).c_str());
    return std::nullopt;
  }
  // A byte order mark left in place would become part of the first column's name, which would then
  // match nothing.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  const auto fail = [&](std::size_t line, const std::string& why) {
    csv_line_error(err, path, line, why);
    return std::nullopt;
  };
  // By wanted column, its index in the file's rows; nullopt while the header has not named it.
  std::vector<std::optional<std::size_t>> place(columns.size());
  std::size_t header_fields = 0;
  bool header_read = false;
  std::vector<CsvRow> rows;
  std::vector<std::string> fields;
  std::size_t number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    // Skipped lines count too, so that messages give the line an editor shows.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (trimmed(line).empty() || trimmed(line).front() == '#') continue;
    if (!split_fields(line, fields)) return fail(number, "a quote is not closed where it should be");
    if (!header_read) {
      header_read = true;
      header_fields = fields.size();
      for (std::size_t i = 0; i < fields.size(); ++i) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
          // Only the header's side is lowered, so callers must pass lower-case names. Of two
          // header fields with one name the first is used.
          if (lowered(fields[i]) == columns[c] && !place[c]) place[c] = i;
        }
      }
      for (std::size_t c = 0; c + optional < columns.size(); ++c) {
        if (!place[c]) {
          return fail(number, std::string("the header line names no '") + columns[c] +
                                  "' column " + header_hint(columns, optional));
        }
      }
      continue;
    }
    // Equal width keeps the indexes in `place` within `fields` below.
    if (fields.size() != header_fields) {
      return fail(number, std::to_string(fields.size()) + " fields where the header has " +
                              std::to_string(header_fields));
    }
    CsvRow& row = rows.emplace_back();
    row.line = number;
    for (const std::optional<std::size_t>& at : place) {
      row.fields.push_back(at ? fields[*at] : std::string());
    }
  }
  // A header without rows is no error and gives an empty list; a file of blank and `#` lines fails
  // here.
  if (!header_read) {
    return fail(number, "no header line " + header_hint(columns, optional));
  }
  return rows;
}

}  // namespace kdk
