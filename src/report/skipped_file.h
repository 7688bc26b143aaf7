// A file the report passed over, and why: listed in the JSON's `skipped[]`
// and on the page.
#pragma once

#include <string>

namespace kdk {

struct SkippedFile {
  std::string path;
  std::string reason;   // "not a usage log" or "copy"
  std::string copy_of;  // for a copy: the log read in its place; else empty
};

}  // namespace kdk
