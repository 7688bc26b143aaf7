/*
 * Tests a time scale that counts days and seconds from 0001-01-01, with the Gregorian leap-year
 * rule carried back to that date. Stamp text goes through stamp_seconds to a count of seconds,
 * which can be divided down to hours, and the iso functions turn counts back into text. Known
 * dates fix single points, and walks over the range show errors between them. Text that is not a
 * real date must give no value rather than a near guess.
 */
#include "figures/stamp_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace kdk {
namespace {

// Day numbers checked against an independent calendar (proleptic ordinal - 1).
TEST(DayNumber, KnownDates) {
  // Day 0 is 0001-01-01. For 0004-02-29, three years of 365 days make 1095, January adds 31, and
  // the 28 earlier days of February bring the count to 1154. Each row is checked in both
  // directions.
  const struct {
    CivilDate date;
    std::int64_t day_number;
  } cases[] = {
      {{1, 1, 1}, 0},
      {{1, 12, 31}, 364},
      {{2, 1, 1}, 365},
      {{4, 2, 29}, 1154},  // the first leap day
      {{100, 3, 1}, 36218},
      {{1582, 10, 15}, 577735},  // no Julian gap: the calendar is proleptic
      {{1900, 2, 28}, 693653},
      {{1900, 3, 1}, 693654},  // 1900 has no leap day
      {{1970, 1, 1}, 719162},
      {{2000, 2, 29}, 730178},  // 2000 has one
      {{2000, 3, 1}, 730179},
      {{2019, 2, 14}, 737103},
      {{2019, 12, 31}, 737423},
      {{2024, 2, 29}, 738944},
      {{2400, 2, 29}, 876275},
      {{2400, 12, 31}, 876581},
      {{9999, 12, 31}, 3652058},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(day_number_of(c.date), c.day_number) << c.day_number;
    EXPECT_EQ(civil_date_of(c.day_number), c.date) << c.day_number;
  }
}

TEST(DayNumber, EveryStampDayRoundTripsAndFollowsTheDayBefore) {
  // Starting one day before the range gives day 0 a predecessor to be compared with. That day lies
  // in year 0, which this scale counts as a year.
  CivilDate previous = civil_date_of(-1);
  EXPECT_EQ(previous, (CivilDate{0, 12, 31}));
  for (std::int64_t day_number = 0; day_number <= 3652058; ++day_number) {
    const CivilDate date = civil_date_of(day_number);
    ASSERT_EQ(day_number_of(date), day_number);
    ASSERT_GE(date.month, 1);
    ASSERT_LE(date.month, 12);
    ASSERT_GE(date.day, 1);
    ASSERT_LE(date.day, days_in_month(date.year, date.month));
    // A date must be one day on in the same month, or day 1 after the last day of a month. The
    // round trip alone would not show that neighbouring numbers are neighbouring dates.
    const bool next_day_same_month =
        date.year == previous.year && date.month == previous.month && date.day == previous.day + 1;
    const bool first_of_month =
        date.day == 1 && previous.day == days_in_month(previous.year, previous.month);
    ASSERT_TRUE(next_day_same_month || first_of_month) << day_number;
    previous = date;
  }
  EXPECT_EQ(previous, (CivilDate{9999, 12, 31}));
}

TEST(DayNumber, FarFromTheStampRangeStillRoundTrips) {
  // 146097 is the number of days in 400 Gregorian years, so that case lies one whole leap-year
  // cycle before day 0. The two powers of two lie far beyond any day that a 64-bit count of
  // seconds can reach, which is about 1.07e14.
  for (std::int64_t day_number : {std::int64_t{-1}, std::int64_t{-146097}, std::int64_t{-1} << 59,
                                  std::int64_t{1} << 59, std::int64_t{3652059}}) {
    EXPECT_EQ(day_number_of(civil_date_of(day_number)), day_number) << day_number;
  }
}

TEST(StampSeconds, ReadsValidStamps) {
  // Seconds are days times 86400 plus the time of day: 2019-02-14 is day 737103, which gives
  // 63685699200, and 09:30:00 adds 34200 to make 63685733400.
  const struct {
    std::string_view month, day, time, year;
    std::int64_t seconds;
  } cases[] = {
      {"Jan", "1", "00:00:00", "1", 0},
      {"Jan", "01", "0:0:1", "0001", 1},  // leading zeros in day and year
      {"Feb", "14", "09:30:00", "2019", 63685733400},
      {"Mar", "4", "9:5:7", "2019", 63687287107},  // one-digit parts
      {"Feb", "29", "23:59:59", "2000", 63087465599},
      {"Dec", "31", "23:59:59", "9999", kLastStampSecond},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stamp_seconds(c.month, c.day, c.time, c.year), c.seconds)
        << c.month << ' ' << c.day << ' ' << c.time << ' ' << c.year;
  }
}

TEST(StampSeconds, RefusesWhatIsNotARealDateAndTime) {
  // Unlike month_number, which reads an unknown month as December, stamp_seconds refuses it.
  // Signs, spaces and letters in a number are refused too. The long year is 2019 plus a multiple
  // of 2 to the 64th, so a reader that wrapped at 64 bits would take it for 2019.
  const struct {
    std::string_view month, day, time, year;
  } cases[] = {
      {"feb", "14", "09:30:00", "2019"},   // month name case
      {"Febr", "14", "09:30:00", "2019"},  // not a short name
      {"", "14", "09:30:00", "2019"},
      {"Feb", "0", "09:30:00", "2019"},
      {"Feb", "29", "09:30:00", "2019"},  // not a leap year
      {"Feb", "29", "09:30:00", "1900"},  // nor is 1900
      {"Apr", "31", "09:30:00", "2019"},
      {"Jan", "32", "09:30:00", "2019"},
      {"Jan", " 4", "09:30:00", "2019"},  // the column's space belongs to the line
      {"Jan", "+4", "09:30:00", "2019"},
      {"Jan", "4a", "09:30:00", "2019"},
      {"Jan", "", "09:30:00", "2019"},
      {"Jan", "99999999999999999999999999", "09:30:00", "2019"},  // no overflow
      {"Jan", "4", "24:00:00", "2019"},
      {"Jan", "4", "23:60:00", "2019"},
      {"Jan", "4", "23:59:60", "2019"},
      {"Jan", "4", "009:30:00", "2019"},  // three digits
      {"Jan", "4", "09:30", "2019"},
      {"Jan", "4", "09:30:00:00", "2019"},
      {"Jan", "4", "09::00", "2019"},
      {"Jan", "4", "09:30:0 ", "2019"},
      {"Jan", "4", "-1:30:00", "2019"},
      {"Jan", "4", "", "2019"},
      {"Jan", "4", "09:30:00", "0"},
      {"Jan", "4", "09:30:00", "10000"},
      {"Jan", "4", "09:30:00", "-2019"},
      {"Jan", "4", "09:30:00", "2019 "},
      {"Jan", "4", "09:30:00", ""},
      {"Jan", "4", "09:30:00", "184467440737095516160002019"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stamp_seconds(c.month, c.day, c.time, c.year), std::nullopt)
        << c.month << '|' << c.day << '|' << c.time << '|' << c.year;
  }
}

TEST(IsoText, WritesSecondsDaysAndHours) {
  EXPECT_EQ(iso_second(0), "0001-01-01T00:00:00");
  EXPECT_EQ(iso_second(63685733400), "2019-02-14T09:30:00");
  EXPECT_EQ(iso_second(63087465599), "2000-02-29T23:59:59");
  EXPECT_EQ(iso_second(kLastStampSecond), "9999-12-31T23:59:59");
  EXPECT_EQ(iso_date(0), "0001-01-01");
  EXPECT_EQ(iso_date(730178), "2000-02-29");
  EXPECT_EQ(iso_date(3652058), "9999-12-31");
  EXPECT_EQ(iso_hour(0), "0001-01-01T00");
  // The division drops the 30 minutes and leaves 17690481, which is 737103 days of 24 hours plus
  // 9.
  EXPECT_EQ(iso_hour(63685733400 / kSecondsPerHour), "2019-02-14T09");
  EXPECT_EQ(iso_hour(kLastStampSecond / kSecondsPerHour), "9999-12-31T23");
}

TEST(IsoText, OutsideTheStampRangeTheYearShowsItIsNotAStamp) {
  // Negative counts must round down: second -1 belongs to day -1, where plain C++ division would
  // give day 0. Year 0 is a leap year, so 366 days back from day 0 is 0000-01-01, and 365 more
  // reach -0001-01-01.
  EXPECT_EQ(iso_second(-1), "0000-12-31T23:59:59");
  EXPECT_EQ(iso_date(3652059), "10000-01-01");
  EXPECT_EQ(iso_date(-366 - 365), "-0001-01-01");
  EXPECT_EQ(iso_hour(-1), "0000-12-31T23");
  // Must not overflow on the way (checked under UBSan).
  EXPECT_FALSE(iso_second(std::numeric_limits<std::int64_t>::min()).empty());
  EXPECT_FALSE(iso_second(std::numeric_limits<std::int64_t>::max()).empty());
  EXPECT_FALSE(iso_hour(std::numeric_limits<std::int64_t>::min()).empty());
  EXPECT_FALSE(iso_hour(std::numeric_limits<std::int64_t>::max()).empty());
}

TEST(MonthNumber, EveryDayLiesInItsMonthAndMonthsFollowEachOther) {
  EXPECT_EQ(month_number_of_day(0), 0);
  EXPECT_EQ(iso_month(0), "0001-01");
  EXPECT_EQ(iso_month(month_number_of_day(730178)), "2000-02");
  EXPECT_EQ(iso_month(month_number_of_day(3652058)), "9999-12");
  // Months count from 0 for 0001-01, so 2000-02 is 1999 * 12 + 1 = 23989. Steps of 7 share no
  // factor with 12, so the loop meets every calendar month, and it ends exactly on the last one,
  // 119987.
  for (std::int64_t month = 0; month < 12 * 9999; month += 7) {
    const std::int64_t first = first_day_of_month(month);
    ASSERT_EQ(civil_date_of(first).day, 1) << month;
    ASSERT_EQ(month_number_of_day(first), month);
    // For month 0 this asks about day -1, which must fall in month -1, so the month count has to
    // round down as well.
    ASSERT_EQ(month_number_of_day(first - 1), month - 1);
    ASSERT_EQ(first_day_of_month(month + 1) - first,
              days_in_month(civil_date_of(first).year, civil_date_of(first).month));
  }
}

TEST(ParseIsoDate, ReadsWhatIsoDateWrites) {
  // Steps of 13 stop at day 3652051, so the last day is checked by itself below.
  for (std::int64_t day_number = 0; day_number <= 3652058; day_number += 13) {
    ASSERT_EQ(parse_iso_date(iso_date(day_number)), day_number) << day_number;
  }
  EXPECT_EQ(parse_iso_date("9999-12-31"), 3652058);
  EXPECT_EQ(parse_iso_date("2400-02-29"), 876275);
}

TEST(ParseIsoDate, RefusesAnythingElse) {
  // The form is exact: four, two and two digits with hyphens between them, and a date that exists.
  // The last text is what iso_date writes for day 3652059, so the round trip holds only for years
  // 1 to 9999.
  for (std::string_view text : {
           "2019-2-01",
           "2019-02-1",
           "2019/02/01",
           "20190201",
           "2019-02-01x",
           " 2019-02-01",
           "2019-02-01 ",
           "+019-02-01",
           "0000-01-01",  // there is no year 0
           "2019-02-29",
           "1900-02-29",
           "2019-04-31",
           "2019-13-01",
           "2019-00-10",
           "2019-01-00",
           "2019-0a-01",
           "",
           "10000-01-01",
       }) {
    EXPECT_EQ(parse_iso_date(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace kdk
