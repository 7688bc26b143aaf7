// The run options: the parsed command line, filled once before the scan.
#pragma once

#include <cstdint>
#include <string>

namespace kdk {

struct RunOptions {
  std::string log_path;      // -l, else MOLDRSTA; kept whole however long
  std::string csv_path;      // -c; CSV mode when not empty
  std::string feature_list;  // -f, split into the selection list
  std::int32_t start_year = 1900;
  std::int32_t start_month = 1;
  std::int32_t start_day = 1;
  std::int32_t end_year = 2099;
  std::int32_t end_month = 12;
  std::int32_t end_day = 31;
  // 0 no date option, 1 start date only, 2 end date only, 3 both.
  std::int32_t date_window_mode = 0;
  std::string given_options;  // each letter given, once, in order of first appearance

  bool given(char letter) const { return given_options.find(letter) != std::string::npos; }
};

}  // namespace kdk
