// The fixed console texts of a run, written out once for the tests that
// compare whole outputs: the banners, the usage text, the summary header and
// the pause.
#pragma once

#include <string>
#include <string_view>

namespace kdk::test {

inline const std::string kRule = "            =============================================\n";
inline const std::string kProductLine =
    "                         Korvane Development Kit 9.6.0.0028 \n";
inline const std::string kNotice = "  Copyright (c) Korvane. All rights reserved.";
inline const std::string kTitle = "                      Application Usage Summary \n";
inline const std::string kHyphens88(88, '-');

// The usage banner followed by the usage text for `program`.
inline std::string usage_for(std::string_view program) {
  const std::string name(program);
  return "\n" + kRule + kProductLine + "\t\t" + kNotice + "\n\n" + kTitle + kRule + "\n" +
         " Usage: " + name +
         " -l Usage-log-file \n"
         " [-c CSV-Format-New-log-file]\n"
         " [-f Feature-Name1,Version:Feature-Name2,Version ...]\n"
         " [-y Start-Year(YYYY) [-m Start-Month(MM) [-a Start-Day(DD)]]] \n"
         " [-Y End-Year(YYYY)   [-M End-Month(MM)]  [-A End-Day(DD)]]]\n";
}

// The summary banner: one more space before the notice, no title of its own.
inline const std::string kSummaryBanner =
    "\n" + kRule + kProductLine + "\t\t " + kNotice + "\n\n" + kRule + "\n";

inline const std::string kSummaryHeader =
    kTitle + "                      ------------------------- \n\n" + kHyphens88 + "\n" +
    " %age      %age    Total    %age     %age       Min.App.   Avg.App.  Max.App.   Total\n"
    " Denied   Issued   Tokens   Queued   QRequest   duration  duration  duration   capacity\n"
    "                   Issued   Granted              (mins)    (mins)    (mins)   issued\n" +
    kHyphens88 + "\n";

// What the rows print for a table without entries.
inline const std::string kNoEntriesRows =
    "\n" + kHyphens88 + "\n\n" + " *** Matching records not found. *** \n\n";

inline const std::string kPause = "\n Press Enter to continue . . . \n";
inline const std::string kInvalidValue = "\n Invalid command-line parameter value specified.\n";

}  // namespace kdk::test
