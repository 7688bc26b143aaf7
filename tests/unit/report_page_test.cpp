/*
 * Checks that the page writer escapes, in the JSON it embeds, the characters that could end the
 * script block or a line of script, and that data handed over in several writes gives the same
 * page as data handed over whole.
 */
#include "report/report_page.h"

#include <gtest/gtest.h>

#include <string>

namespace kdk {
namespace {

std::string page_of(std::string_view json) {
  StringOutput out;
  write_report_page(out, json);
  return out.text();
}

TEST(ReportPage, DataThatCouldEndTheScriptIsEscaped) {
  const std::string page = page_of("{\"a\":\"</script><b>&\xE2\x80\xA8\xE2\x80\xA9\xE2\x82\xAC\"}");
  // The euro sign shares its first byte, E2, with U+2028 and U+2029 but must come out unchanged,
  // so the escaper has to look at all three bytes.
  EXPECT_NE(page.find("\\u003c/script\\u003e\\u003cb\\u003e\\u0026\\u2028\\u2029\xE2\x82\xAC"),
            std::string::npos);
  EXPECT_EQ(page.find("</script><b>"), std::string::npos);
}

TEST(ReportPage, JsonWrittenInPiecesGivesTheSamePage) {
  // Cut at every place, inside the three bytes of U+2028 too.
  const std::string json = "{\"user\":\"x<\xE2\x80\xA8y\xE2\x80\xA9>&\xE2\x82\xAC\"}";
  const std::string whole = page_of(json);
  for (std::size_t cut = 0; cut <= json.size(); ++cut) {
    for (std::size_t second_cut = cut; second_cut <= json.size(); ++second_cut) {
      StringOutput out;
      write_report_page(out, [&](Output& data) {
        data.write(std::string_view(json).substr(0, cut));
        data.write(std::string_view(json).substr(cut, second_cut - cut));
        data.write(std::string_view(json).substr(second_cut));
      });
      ASSERT_EQ(out.text(), whole) << cut << ", " << second_cut;
    }
  }
}

}  // namespace
}  // namespace kdk
