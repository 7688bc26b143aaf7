/*
 * Walks a date picture from left to right, taking a run of one repeated letter as a unit, either
 * to lengthen short year runs or to print the numbers given, without checking that they form a
 * date.
 */
#include "base/date_picture.h"

#include <cstdio>

namespace kdk {
namespace {

std::size_t run_length(std::string_view picture, std::size_t at) {
  std::size_t run = 1;
  while (at + run < picture.size() && picture[at + run] == picture[at]) ++run;
  return run;
}

void append_number(std::string& out, long long value, int min_digits) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%0*lld", min_digits, value);
  if (n > 0) out.append(text, static_cast<std::size_t>(n));
}

}  // namespace

std::string widen_year(std::string_view picture) {
  std::string widened;
  bool quoted = false;
  for (std::size_t i = 0; i < picture.size();) {
    // The quotes are copied too; a doubled quote toggles twice and so leaves the state as it was.
    if (picture[i] == '\'') quoted = !quoted;
    if (quoted || picture[i] != 'y') {
      widened.push_back(picture[i++]);
      continue;
    }
    const std::size_t run = run_length(picture, i);
    widened.append(run < 4 ? 4 : run, 'y');
    i += run;
  }
  return widened;
}

void fill_date_picture(std::string_view picture, std::int32_t year, std::int32_t month,
                       std::int32_t day, std::string& out) {
  for (std::size_t i = 0; i < picture.size();) {
    const char c = picture[i];
    if (c == '\'') {  // quoted text; two quotes in a row stand for one
      const std::size_t close = picture.find('\'', i + 1);
      // An unclosed quote takes the rest of the picture; `i` then lands one past the size, which
      // ends the loop.
      const std::size_t end = close == std::string_view::npos ? picture.size() : close;
      if (end == i + 1) out.push_back('\'');
      out.append(picture.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    const std::size_t run = run_length(picture, i);
    switch (c) {
      case 'd':
        // The run length doubles as the minimum width: day 5 gives "5" for "d" and "05" for "dd".
        if (run <= 2) append_number(out, day, static_cast<int>(run));
        break;
      case 'M':
        if (run <= 2) append_number(out, month, static_cast<int>(run));
        break;
      case 'y':
        append_number(out, year, 1);
        break;
      case 'g':
        break;
      default:
        out.append(run, c);
        break;
    }
    i += run;
  }
}

}  // namespace kdk
