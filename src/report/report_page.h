// The HTML report page: one self-contained file (style, script, charts and
// the report's data inside) that an administrator opens in any browser,
// offline or from a mail attachment. The page's style and script are fixed
// text built in from src/report/page/; only the data changes per report.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/output.h"

namespace kdk {

// Writes the whole page with REPORT_JSON (the page's view of the report,
// report/page_data.h, UTF-8) as its data. The JSON goes in as inert data only: every
// '<', '>', '&', U+2028 and U+2029 in it is written as a JSON \u escape, so
// no byte of it can end its <script type="application/json"> element or be
// read as markup. Those characters occur only inside JSON strings, where the
// escape means the same character, so the page reads back the very same
// JSON. The JSON is not checked: bytes that are not JSON reach the page as
// they are (still escaped) and the page says its data cannot be read.
// Lines end in "\n"; a stream that turns them into "\r\n" keeps the page
// working (browsers read both alike, and the Content-Security-Policy hashes
// are taken over the text as the browser reads it).
void write_report_page(Output& out, std::string_view report_json);

// The same with the JSON written by `write_json` into the Output it is
// given, piece by piece: a large report never sits in memory whole.
void write_report_page(Output& out, const std::function<void(Output&)>& write_json);

}  // namespace kdk
