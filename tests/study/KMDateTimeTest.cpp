/*
 * Checks the KMDateTime value type against the C library's UTC calendar. It also covers its
 * rounding and difference helpers, its fixed text forms and its short-date patterns, driven
 * through the Encode and Decode helpers below. GetValue is a count of microseconds since
 * 1970-01-01 00:00:00, and ToDateTime is a day count in which 1970-01-01 is 25569.0. DateFormats
 * holds process-wide state, so each test that switches it sets the day-first choice back to false
 * before it ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <random>
#include <thread>

#include "study/KMDateTime.h"

namespace lwb {
namespace {

// Plain ints let the decoded parts be compared with the std::tm fields without casts.
struct Parts {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// DecodeDateTime fills its parts only through out-pointers, so this gathers them into one
// comparable value.
Parts Decode(const KMDateTime& t) {
  uint16_t y;
  uint8_t mo, d, h, mi, s;
  t.DecodeDateTime(&y, &mo, &d, &h, &mi, &s);
  return {y, mo, d, h, mi, s};
}

// Narrows each int with static_cast; every value these tests pass fits uint16_t or uint8_t.
KMDateTime Encode(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  KMDateTime t;
  t.EncodeDateTime(static_cast<uint16_t>(y), static_cast<uint8_t>(mo), static_cast<uint8_t>(d),
                   static_cast<uint8_t>(h), static_cast<uint8_t>(mi), static_cast<uint8_t>(s));
  return t;
}

// Every day from 1970 to 2400, each at a different time of day, against the C library's calendar.
TEST(KMDateTime, AgreesWithCalendarForEveryDay) {
  const time_t end = 13569465600;  // 2400-01-01 + 1 year
  int i = 0;
  for (time_t day = 0; day < end; day += 86400, ++i) {
    // Moves the time of day from day to day, so every second of the day is not only ever midnight:
    // day 1 gets 7919 s, which is 02:11:59.
    const time_t t = day + (i * 7919) % 86400;
    std::tm g{};
    ASSERT_TRUE(gmtime_r(&t, &g));
    const KMDateTime k = Encode(g.tm_year + 1900, g.tm_mon + 1, g.tm_mday, g.tm_hour, g.tm_min, g.tm_sec);
    // The encoded value must be exactly the epoch second times 1000000, which shows GetValue
    // counts microseconds.
    ASSERT_EQ(k.GetValue(), static_cast<uint64_t>(t) * 1000000) << g.tm_year + 1900 << "-" << g.tm_mon + 1;
    const Parts p = Decode(k);
    ASSERT_EQ(p.year, g.tm_year + 1900);
    ASSERT_EQ(p.month, g.tm_mon + 1);
    ASSERT_EQ(p.day, g.tm_mday);
    ASSERT_EQ(p.hour, g.tm_hour);
    ASSERT_EQ(p.minute, g.tm_min);
    ASSERT_EQ(p.second, g.tm_sec);
    // DayOfWeek runs 1..7 with Sunday as 1, one above tm_wday.
    ASSERT_EQ(k.DayOfWeek(), g.tm_wday + 1);
    ASSERT_EQ(k.HourOfDay(), static_cast<unsigned>(g.tm_hour));
    ASSERT_EQ(k.MinuteOfHour(), static_cast<unsigned>(g.tm_min));
  }
}

TEST(KMDateTime, AgreesWithCalendarForRandomTimes) {
  std::mt19937_64 rng(20170307);
  // Draws microsecond values over the same span as the daily sweep, so sub-second parts are
  // exercised as well.
  std::uniform_int_distribution<uint64_t> dist(0, 13569465600ULL * 1000000 - 1);
  for (int i = 0; i < 200000; ++i) {
    const uint64_t v = dist(rng);
    const KMDateTime k = KMDateTime::FromValue(v);
    const time_t t = static_cast<time_t>(v / 1000000);
    std::tm g{};
    ASSERT_TRUE(gmtime_r(&t, &g));
    const Parts p = Decode(k);
    ASSERT_EQ(p.year, g.tm_year + 1900) << v;
    ASSERT_EQ(p.month, g.tm_mon + 1) << v;
    ASSERT_EQ(p.day, g.tm_mday) << v;
    ASSERT_EQ(p.hour, g.tm_hour) << v;
    ASSERT_EQ(p.minute, g.tm_min) << v;
    ASSERT_EQ(p.second, g.tm_sec) << v;
    ASSERT_EQ(k.DayOfWeek(), g.tm_wday + 1) << v;
    uint16_t ms;
    // Null out-pointers skip the parts that are not wanted; ms is the millisecond within the
    // second, for example v = 5123456 gives 123.
    k.DecodeTime(nullptr, nullptr, nullptr, &ms);
    ASSERT_EQ(ms, (v / 1000) % 1000);
    // Whole seconds survive the trip through the floating-point form.
    KMDateTime back;
    // Only whole seconds are tried, because SetDateTime drops milliseconds.
    back.SetDateTime(KMDateTime::FromValue(v / 1000000 * 1000000).ToDateTime());
    ASSERT_EQ(back.GetValue(), v / 1000000 * 1000000) << v;
  }
}

TEST(KMDateTime, CalendarEdges) {
  // The zero value is 1970-01-01, a Thursday, which is 5 when Sunday is 1.
  const KMDateTime zero;
  EXPECT_EQ(zero.GetValue(), 0u);
  EXPECT_EQ(zero.DayOfWeek(), 5);
  EXPECT_EQ(zero.DayName(), "Thursday");
  EXPECT_EQ(zero.FormatDateYMD("-"), "1970-01-01");
  EXPECT_EQ(Encode(1970, 1, 1).GetValue(), 0u);

  const Parts leap = Decode(Encode(2000, 2, 29, 12, 0, 0));
  EXPECT_EQ(leap.year, 2000);
  EXPECT_EQ(leap.month, 2);
  EXPECT_EQ(leap.day, 29);
  EXPECT_EQ(leap.hour, 12);

  // Each pair must be exactly one day apart. They cover 2100, a century that is not a leap year,
  // and 2000 and 2400, which are, plus year ends.
  struct Follow {
    Parts before, after;
  } follows[] = {
      {{2100, 2, 28}, {2100, 3, 1}}, {{2000, 2, 29}, {2000, 3, 1}},  {{1999, 12, 31}, {2000, 1, 1}},
      {{2096, 2, 29}, {2096, 3, 1}}, {{2399, 12, 31}, {2400, 1, 1}}, {{2400, 2, 29}, {2400, 3, 1}},
  };
  for (const auto& f : follows) {
    KMDateTime a = Encode(f.before.year, f.before.month, f.before.day);
    const KMDateTime b = Encode(f.after.year, f.after.month, f.after.day);
    EXPECT_EQ(a.AddDays(1), b) << f.before.year << "-" << f.before.month << "-" << f.before.day;
  }

  // Year 1 is the study record's invalid date: far beyond every real one, never below it.
  EXPECT_GT(Encode(1, 1, 1), Encode(9999, 12, 31));
  // Year 1 lies outside any real range.
  EXPECT_FALSE(Encode(1, 1, 1).IsYearInRange(1970, 2400));
  // Both bounds are inclusive.
  EXPECT_TRUE(Encode(2000, 6, 1).IsYearInRange(2000, 2000));
  EXPECT_FALSE(Encode(2001, 1, 1).IsYearInRange(1990, 2000));
}

TEST(KMDateTime, RoundingAndDifferences) {
  const KMDateTime ten = Encode(2017, 3, 7, 10, 0, 0);
  // A time already on a 15-minute boundary is left as it is.
  EXPECT_EQ(ten.RoundUpToMinutes(15), ten);
  // A single microsecond past the boundary is enough to round up to the next quarter hour.
  EXPECT_EQ((ten + KMDateTime::FromValue(1)).RoundUpToMinutes(15), Encode(2017, 3, 7, 10, 15, 0));
  EXPECT_EQ(Encode(2017, 3, 7, 10, 14, 59).RoundDownToMinutes(15), ten);
  EXPECT_EQ(Encode(2017, 3, 7, 23, 59, 59).StartOfDay(), Encode(2017, 3, 7));

  const KMDateTime later = Encode(2017, 3, 9, 10, 0, 30);
  // SecondsSince is this value minus the argument, so it is negative when the argument is later.
  EXPECT_DOUBLE_EQ(ten.SecondsSince(later), -(2 * 86400.0 + 30));
  EXPECT_DOUBLE_EQ(later.SecondsSince(ten), 2 * 86400.0 + 30);
  // Below -2 because the extra 30 s add to the two whole days.
  EXPECT_LT(ten.DaysSince(later), -2.0);
  // WholeDaysBetween is unsigned and symmetric: it drops the fraction and the sign.
  EXPECT_EQ(ten.WholeDaysBetween(later), 2u);
  EXPECT_EQ(later.WholeDaysBetween(ten), 2u);
  EXPECT_DOUBLE_EQ(KMDateTime().ToDateTime(), 25569.0);
  EXPECT_DOUBLE_EQ(Encode(1970, 1, 2, 6).ToDateTime(), 25570.25);
}

// The sum is cut toward zero, not the offset alone. So base minus 1.5 µs becomes base minus 2,
// while 0.4 µs adds nothing. Each result comes back as a new value.
TEST(KMDateTime, AddSecondsCutsTowardZeroInExtendedPrecision) {
  const uint64_t base = 1000000000;
  struct Case {
    uint64_t value;
    double seconds;
    uint64_t expected;
  } cases[] = {
      {base, -0.5, base - 500000},
      {base, 1.5e-6, base + 1},
      {base, -1.5e-6, base - 2},  // 999998.5 is cut to 999998
      {base, 0.0000004, base},
      {base, 86400.0, base + 86400000000ULL},
      // An odd count above 2^53 has no exact double: only a 64-bit mantissa keeps its last bit.
      {(1ULL << 53) + 1, 0.5, (1ULL << 53) + 1 + 500000},
      {(1ULL << 60) + 3, 1.0, (1ULL << 60) + 3 + 1000000},
  };
  for (const auto& c : cases) {
    const KMDateTime t = KMDateTime::FromValue(c.value);
    EXPECT_EQ(t.AddSeconds(c.seconds).GetValue(), c.expected) << c.value << " + " << c.seconds;
    EXPECT_EQ(t.GetValue(), c.value);  // unchanged
  }
}

TEST(KMDateTime, SetDateTimeDropsMilliseconds) {
  KMDateTime t;
  // The 0.4 s fraction is dropped, not rounded.
  t.SetDateTime(25569.0 + 0.5 + 0.4 / 86400.0);  // 1970-01-01 12:00:00.400
  EXPECT_EQ(t, Encode(1970, 1, 1, 12, 0, 0));
  t.SetDateTime(42801.75);  // 2017-03-07 18:00
  EXPECT_EQ(t, Encode(2017, 3, 7, 18, 0, 0));
}

TEST(KMDateTime, TextForms) {
  // The added 42000 µs shows up as the .042 of FormatTimeHMSms.
  const KMDateTime t = Encode(2017, 3, 7, 9, 5, 4) + KMDateTime::FromValue(42000);
  struct Case {
    std::string got, expected;
  } cases[] = {
      {t.FormatTimeHM(":"), "09:05"},
      {t.FormatTimeHMS(":"), "09:05:04"},
      {t.FormatTimeHMSms(":"), "09:05:04.042"},
      {t.FormatTimeHMS(""), "090504"},
      {t.FormatDateMDY2("/"), "03/07/17"},
      {t.FormatDateDMY2("/"), "07/03/17"},
      {t.FormatDateMD("/"), "03/07"},
      {t.FormatDateDM("."), "07.03"},
      {t.FormatDateMDY("/"), "03/07/2017"},
      {t.FormatDateDMY("-"), "07-03-2017"},
      {t.FormatDateYMD(""), "20170307"},
      {t.DayName(), "Tuesday"},
      {Encode(2005, 1, 2).FormatDateDMY2(""), "020105"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

// A single M, d or y gives unpadded numbers, and y alone is the year modulo 100 (2005 gives "5").
// A doubled or longer run gives two digits. Lowercase mm still means the month here, a doubled
// separator comes out once, and an empty pattern gives an empty string.
TEST(KMDateTime, ShortDateFollowsFormat) {
  const KMDateTime t = Encode(2017, 3, 7);
  const KMDateTime late = Encode(2005, 11, 23);
  struct Case {
    const char* format;
    const char* expected;
    const char* expectedLate;
  } cases[] = {
      {"M/d/yyyy", "3/7/2017", "11/23/2005"},
      {"dd/MM/yy", "07/03/17", "23/11/05"},
      {"dd--MM", "07-03", "23-11"},
      {"y", "17", "5"},
      {"dd/mm/yyyy", "07/03/2017", "23/11/2005"},
      {"yyyy-mm-dd", "2017-03-07", "2005-11-23"},
      {"", "", ""},
      {"dddd", "07", "23"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t.FormatShortDate(c.format), c.expected) << c.format;
    EXPECT_EQ(late.FormatShortDate(c.format), c.expectedLate) << c.format;
  }
  // SetDayFirst changes the process-wide default pattern used by FormatShortDate without an
  // argument.
  DateFormats::SetDayFirst(true);
  EXPECT_EQ(t.FormatShortDate(), "07/03/2017");
  EXPECT_EQ(DateFormats::LongDateFormat(), "dd/mm/yyyy hh:nn");
  DateFormats::SetDayFirst(false);
  EXPECT_EQ(t.FormatShortDate(), "03/07/2017");
  EXPECT_EQ(DateFormats::DateSeparator(), '/');
}

// The communication thread formats dates while the main thread switches the formats.
TEST(KMDateTime, ShortDateFormatIsSafeAcrossThreads) {
  const KMDateTime t = Encode(2017, 3, 7);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; i < 20000; ++i) DateFormats::SetDayFirst(i % 2 == 0);
    stop = true;
  });
  while (!stop) {
    const std::string s = t.FormatShortDate();
    if (s != "07/03/2017" && s != "03/07/2017") {
      ADD_FAILURE() << s;
      break;
    }
  }
  writer.join();
  // Restores the default so later tests see month-first dates.
  DateFormats::SetDayFirst(false);
}

}  // namespace
}  // namespace lwb
