#include "base/date_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kdk {
namespace {

TEST(WidenYear, EveryShortYearRunBecomesFourDigits) {
  const struct {
    std::string_view picture;
    std::string_view widened;
  } cases[] = {
      {"M/d/yy", "M/d/yyyy"},
      {"dd.MM.yy", "dd.MM.yyyy"},
      {"yy-MM-dd", "yyyy-MM-dd"},
      {"d/M/y", "d/M/yyyy"},  // the year without leading zero
      {"yyy/M/d", "yyyy/M/d"},
      {"M/d/yyyy", "M/d/yyyy"},          // already four digits
      {"yyyyy-MM-dd", "yyyyy-MM-dd"},    // longer runs stay
      {"d 'yy' M yy", "d 'yy' M yyyy"},  // quoted text is not a year
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(widen_year(c.picture), c.widened) << c.picture;
}

TEST(FillDatePicture, NumbersAsReadInThePicturesOrder) {
  const struct {
    std::string_view picture;
    std::int32_t year, month, day;
    std::string_view text;
  } cases[] = {
      {"M/d/yyyy", 2019, 4, 31, "4/31/2019"},  // day 31 of a 30-day month
      {"MM/dd/yyyy", 2019, 2, 3, "02/03/2019"},
      {"dd.MM.yyyy", 2019, 6, -3, "-3.06.2019"},    // a negative day as read
      {"yyyy-MM-dd", 70000, 12, 1, "70000-12-01"},  // a year no system date holds
      {"yyyy-MM-dd", 99, 1, 9, "99-01-09"},         // the year as a plain number
      {"d 'de' M yyyy", 2019, 2, 14, "14 de 2 2019"},
      {"dd''MM yyyy", 2019, 2, 14, "14'02 2019"},          // two quotes stand for one
      {"dddd, MMMM d, yyyy", 2019, 2, 14, ",  14, 2019"},  // names need a real date
      {"gg yyyy/M/d", 2019, 2, 14, " 2019/2/14"},
  };
  for (const auto& c : cases) {
    std::string out = "x,";
    fill_date_picture(c.picture, c.year, c.month, c.day, out);
    EXPECT_EQ(out, "x," + std::string(c.text)) << c.picture;
  }
}

}  // namespace
}  // namespace kdk
