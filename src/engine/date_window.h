// The date window of a selection: the first and last day a record's stamp may
// show, either bound left open.
#pragma once

#include <cstdint>

namespace kdk {

struct DateWindow {
  std::int32_t start_year = 1900;
  std::int32_t start_month = 1;
  std::int32_t start_day = 1;
  std::int32_t end_year = 2099;
  std::int32_t end_month = 12;
  std::int32_t end_day = 31;
  // 0 no window, 1 start date only, 2 end date only, 3 both.
  std::int32_t date_window_mode = 0;
};

}  // namespace kdk
