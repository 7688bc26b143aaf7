// The run options: the parsed command line, filled once before the scan.
#pragma once

#include <cstdint>
#include <string>

#include "engine/date_window.h"

namespace kdk {

// The date fields (-y -m -a, -Y -M -A) are the selection's date window.
struct RunOptions : DateWindow {
  std::string log_path;      // -l, else MOLDRSTA; kept whole however long
  std::string csv_path;      // -c; CSV mode when not empty
  std::string feature_list;  // -f, split into the selection list
  std::string given_options;  // each letter given, once, in order of first appearance

  bool given(char letter) const { return given_options.find(letter) != std::string::npos; }
};

}  // namespace kdk
