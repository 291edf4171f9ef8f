/*
 * Converts between calendar parts, the floating-point TDateTime and the KMDateTime microsecond
 * count; it also does wrapping arithmetic and rounding on that count and prints it. A
 * mutex-guarded process-wide record holds the short and long date formats and the separator.
 * Encoding goes through EncodeDateTime, which adds the parts into seconds from 1970 plus a
 * leap-day count. DecodeDateTime goes the other way, restarting the count at 1601 so that whole
 * 400-, 100- and 4-year blocks can be peeled off. Every text form decodes first, then pads its
 * fields through a shared two-digit helper.
 */
#include "study/KMDateTime.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <mutex>

namespace lwb {

namespace {

// The process-wide formats; every read and write below takes `mutex` first, so a reader never sees
// a format half changed.
struct DateFormatState {
  std::mutex mutex;
  std::string shortFormat = "mm/dd/yyyy";
  std::string longFormat = "mm/dd/yyyy hh:nn";
  char separator = '/';
};

// A function-local static, so the state is built on first use, and C++ guarantees that
// construction happens once even when two threads call in together.
DateFormatState& Formats() {
  static DateFormatState state;
  return state;
}

// Days before each month, indexed as [leap][month - 1]: row 0 is for common years, row 1 for leap
// years.
constexpr uint16_t kDaysBeforeMonth[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

// Gregorian rule: 1900 is not leap, 2000 is.
bool IsLeap(int64_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Integer division rounded toward minus infinity where C++ truncates toward zero: FloorDiv(-1, 4)
// gives -1, not 0, so negative years and months land in the block below.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// 29 Februaries from 0001-01-01 up to 1 January of `year` (proleptic, floor division for year 0).
int64_t LeapDaysBefore(int64_t year) {
  // Counts the multiples of 4, less those of 100, plus those of 400, among years 1 to year - 1;
  // LeapDaysBefore(1970) is 492 - 19 + 4 = 477.
  int64_t y = year - 1;
  return FloorDiv(y, 4) - FloorDiv(y, 100) + FloorDiv(y, 400);
}

// Civil date of a day number counted from 1970-01-01 (may be negative).
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  // Eras of 146097 days, the 400-year cycle whose length DecodeDateTime spells out; floor division
  // puts days before the shifted origin into a negative era with a non-negative day of era.
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  // Year of era from day of era, removing the leap days that fall before it; yoe runs from 0 to
  // 399.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp counts months from March (0) to February (11), as the mapping two lines down shows, so a
  // leap day is always the last day of such a year.
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the year that began the previous March, so they move on to the
  // next civil year.
  if (m <= 2) ++y;
}

}  // namespace

void DateFormats::SetShortDateFormat(const std::string& format) {
  std::lock_guard lock(Formats().mutex);
  Formats().shortFormat = format;
}

std::string DateFormats::ShortDateFormat() {
  std::lock_guard lock(Formats().mutex);
  return Formats().shortFormat;
}

void DateFormats::SetLongDateFormat(const std::string& format) {
  std::lock_guard lock(Formats().mutex);
  Formats().longFormat = format;
}

std::string DateFormats::LongDateFormat() {
  std::lock_guard lock(Formats().mutex);
  return Formats().longFormat;
}

void DateFormats::SetDateSeparator(char separator) {
  std::lock_guard lock(Formats().mutex);
  Formats().separator = separator;
}

char DateFormats::DateSeparator() {
  std::lock_guard lock(Formats().mutex);
  return Formats().separator;
}

void DateFormats::SetDayFirst(bool dayFirst) {
  std::lock_guard lock(Formats().mutex);
  Formats().shortFormat = dayFirst ? "dd/mm/yyyy" : "mm/dd/yyyy";
  Formats().longFormat = dayFirst ? "dd/mm/yyyy hh:nn" : "mm/dd/yyyy hh:nn";
  Formats().separator = '/';
}

KMDateTime& KMDateTime::SetDateTime(TDateTime dateTime) {
  SetDateTimeParts(dateTime);
  return *this;
}

void KMDateTime::SetDateTimeParts(TDateTime dateTime) {
  // The platform rounds to whole milliseconds, takes the day by truncation and the time of day from the
  // magnitude of the rest (so -1.25 is 1899-12-29 06:00).
  constexpr double kMsPerDay = 86400000.0;
  // Example: 25569.5 gives 2209204800000 ms, so days is 25569 - 25569 = 0 (1970-01-01) and msOfDay
  // is 43200000, which is 12:00:00.
  double msTotal = std::round(dateTime * kMsPerDay);
  // Keep the conversion defined for absurd inputs: about +-2.9 million years either way.
  constexpr double kLimit = 9.0e16;
  if (!(msTotal > -kLimit)) msTotal = -kLimit;  // also catches NaN
  if (msTotal > kLimit) msTotal = kLimit;
  const int64_t ms = static_cast<int64_t>(msTotal);
  const int64_t msOfDay = (ms < 0 ? -ms : ms) % 86400000;
  const int64_t days = ms / 86400000 - 25569;  // truncation toward zero, as the platform does
  int64_t y;
  unsigned m, d;
  CivilFromDays(days, y, m, d);
  const int64_t s = msOfDay / 1000;
  // The year is cut to 16 bits, and a date before 1970 gives the wrapped value EncodeDateTime
  // describes.
  EncodeDateTime(static_cast<uint16_t>(y), static_cast<uint8_t>(m), static_cast<uint8_t>(d),
                 static_cast<uint8_t>(s / 3600), static_cast<uint8_t>(s % 3600 / 60),
                 static_cast<uint8_t>(s % 60));
}

KMDateTime KMDateTime::Now() {
  // Reads the wall clock through the C library's local-time conversion, so the value is local
  // civil time like EncodeDateTime's fields; tm_year counts from 1900 and tm_mon from 0, hence the
  // offsets.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  KMDateTime t;
  t.EncodeDateTime(static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint8_t>(local.tm_mon + 1),
                   static_cast<uint8_t>(local.tm_mday), static_cast<uint8_t>(local.tm_hour),
                   static_cast<uint8_t>(local.tm_min), static_cast<uint8_t>(local.tm_sec));
  return t;
}

static_assert(std::numeric_limits<long double>::digits >= 64,
              "AddSeconds needs a 64-bit mantissa to keep every microsecond of the count");

KMDateTime KMDateTime::AddSeconds(double seconds) const {
  // Extended precision keeps every microsecond of a 64-bit count exact.
  const long double sum = static_cast<long double>(value_) + static_cast<long double>(seconds) * 1000000.0L;
  // Cut toward zero: adding 1.9999995 seconds adds 1999999 microseconds, and taking 1.5
  // microseconds' worth from 10 leaves 8.
  const long double truncated = std::trunc(sum);
  constexpr long double kTwo64 = 18446744073709551616.0L;
  constexpr long double kTwo63 = 9223372036854775808.0L;
  uint64_t result;
  // Three cases. If the result fits as unsigned, it is used as is. If it is negative but within
  // int64, it wraps through int64 to the top of the range: from 0, -1.5 s gives 2^64 - 1500000.
  // Otherwise it saturates to 0 or UINT64_MAX.
  if (truncated >= 0 && truncated < kTwo64) {
    result = static_cast<uint64_t>(truncated);
  } else if (truncated < 0 && truncated >= -kTwo63) {
    // Below zero wraps like the unsigned integer arithmetic of the type.
    result = static_cast<uint64_t>(static_cast<int64_t>(truncated));
  } else {
    result = truncated < 0 ? 0 : UINT64_MAX;  // out of range or not a number
    // NaN fails both range tests and the `< 0` test, so it first gets UINT64_MAX and is then
    // replaced by the unchanged value.
    if (std::isnan(truncated)) result = value_;
  }
  return FromValue(result);
}

KMDateTime KMDateTime::RoundDownToMinutes(uint64_t n) const {
  // Rounds down to a multiple of n minutes counted from the 1970 origin; with n = 15, 10:07:30
  // becomes 10:00:00. n must be at least 1, because a step of 0 would make the modulo divide by
  // zero.
  const uint64_t step = n * kMicrosPerMinute;
  return FromValue(value_ - value_ % step);
}

KMDateTime KMDateTime::RoundUpToMinutes(uint64_t n) const {
  const uint64_t step = n * kMicrosPerMinute;
  // A value already on a step is kept: 10:15:00 stays, while 10:07:30 rounds up to 10:15:00.
  if (value_ % step == 0) return *this;
  return FromValue((value_ / step + 1) * step);
}

double KMDateTime::SecondsSince(const KMDateTime& other) const {
  // Subtracts the smaller count from the larger, so the unsigned difference never wraps, then
  // applies the sign: 10 s measured since 12 s gives -2.0.
  if (other.value_ > value_) return -static_cast<double>(other.value_ - value_) / 1000000.0;
  return static_cast<double>(value_ - other.value_) / 1000000.0;
}

double KMDateTime::DaysSince(const KMDateTime& other) const {
  // Same ordering as SecondsSince, in days: 36 hours later gives 1.5.
  if (other.value_ > value_) return -static_cast<double>(other.value_ - value_) / 86400000000.0;
  return static_cast<double>(value_ - other.value_) / 86400000000.0;
}

uint64_t KMDateTime::WholeDaysBetween(const KMDateTime& other) const {
  // Absolute distance floored to whole days in either argument order: 36 hours gives 1, and 23
  // hours 59 minutes gives 0.
  const uint64_t diff = value_ > other.value_ ? value_ - other.value_ : other.value_ - value_;
  return diff / kMicrosPerDay;
}

TDateTime KMDateTime::ToDateTime() const {
  // Example: 12:00 on 1970-01-01 (43200000000 µs) gives 25569.5; a wrapped pre-1970 value gives a
  // far-future day number, not a negative one.
  return static_cast<double>(value_) / 86400000000.0 + kDateTimeDaysTo1970;
}

void KMDateTime::DecodeDateTime(uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* hour, uint8_t* minute,
                                uint8_t* second) const {
  constexpr uint64_t k400Years = 12622780800ULL;  // 146097 days
  constexpr uint64_t k100Years = 3155673600ULL;   // 36524 days
  constexpr uint64_t k4Years = 126230400ULL;      // 1461 days
  constexpr uint64_t kYear = 31536000ULL;         // 365 days
  // Whole seconds since 1601-01-01, the first year of a 400-year block, so each block and
  // sub-block below ends with its leap year; microseconds are dropped.
  uint64_t s = value_ / kMicrosPerSecond + kSecondsFrom1601;
  const uint64_t q400 = s / k400Years;
  s -= q400 * k400Years;
  uint64_t q100 = s / k100Years;
  // The last century of a 400-year block has one day more than k100Years, so its final day would
  // give 4; the clamp keeps that day in century 3.
  if (q100 > 3) q100 = 3;
  s -= q100 * k100Years;
  uint64_t q4 = s / k4Years;
  if (q4 > 24) q4 = 24;
  s -= q4 * k4Years;
  uint64_t k = s / kYear;
  if (k > 4) k = 4;  // cannot happen within a four-year block; keeps the rest below one year
  s -= k * kYear;
  if (k == 4) s += kYear;  // the last day of a leap year
  // k of 4 (day 366 of a leap year) counts as year 3 of the block. Trace for value 0: s =
  // 11644473600, q400 = 0, q100 = 3, q4 = 17, then k = 1 and s = 0, so y = 1601 + 300 + 68 + 1 =
  // 1970, day 0.
  const uint64_t y = 1601 + 400 * q400 + 100 * q100 + 4 * q4 + (k < 3 ? k : 3);
  const unsigned dayOfYear = static_cast<unsigned>(s / 86400);
  const unsigned secOfDay = static_cast<unsigned>(s % 86400);
  const int leap = IsLeap(static_cast<int64_t>(y)) ? 1 : 0;
  unsigned m = 12;
  // Finds the first month whose preceding-day count exceeds the day of year, else December; in a
  // leap year, day 59 (0-based) gives month 2 and day 59 - 31 + 1 = 29.
  for (unsigned i = 1; i < 12; ++i) {
    if (kDaysBeforeMonth[leap][i] > dayOfYear) {
      m = i;
      break;
    }
  }
  if (year) *year = static_cast<uint16_t>(y);
  if (month) *month = static_cast<uint8_t>(m);
  if (day) *day = static_cast<uint8_t>(dayOfYear - kDaysBeforeMonth[leap][m - 1] + 1);
  if (hour) *hour = static_cast<uint8_t>(secOfDay / 3600);
  if (minute) *minute = static_cast<uint8_t>(secOfDay % 3600 / 60);
  if (second) *second = static_cast<uint8_t>(secOfDay % 60);
}

void KMDateTime::DecodeTime(uint8_t* hour, uint8_t* minute, uint8_t* second, uint16_t* millisecond) const {
  // Only the time within the day, truncated to milliseconds: 12:34:56.789999 gives 12, 34, 56 and
  // 789.
  const uint64_t ms = (value_ % kMicrosPerDay) / 1000;
  const uint64_t s = ms / 1000;
  if (hour) *hour = static_cast<uint8_t>(s / 3600);
  if (minute) *minute = static_cast<uint8_t>(s % 3600 / 60);
  if (second) *second = static_cast<uint8_t>(s % 60);
  if (millisecond) *millisecond = static_cast<uint16_t>(ms % 1000);
}

KMDateTime& KMDateTime::EncodeDateTime(uint16_t year, uint8_t month, uint8_t day, uint8_t hour,
                                       uint8_t minute, uint8_t second) {
  // A month outside 1..12 rolls into the neighbouring years rather than reading past the table.
  int64_t y = year;
  // Example: month 13 of 2020 gives y = 2021 and m0 = 0 (January 2021); month 0 gives m0 = -1,
  // which floor division turns into December of the year before.
  int64_t m0 = static_cast<int64_t>(month) - 1;
  y += FloorDiv(m0, 12);
  m0 -= FloorDiv(m0, 12) * 12;
  const int leap = IsLeap(y) ? 1 : 0;
  // Leap days between 1970 and 1 January of y, negative for earlier years; the year's own 29
  // February comes from the leap row of the month table. For 2000 it is 484 - 477 = 7.
  const int64_t leapDays = LeapDaysBefore(y) - LeapDaysBefore(1970);
  // The day is not range-checked either: day 32 of January adds 31 days and so comes out as 1
  // February.
  const int64_t seconds = static_cast<int64_t>(second) + 60 * static_cast<int64_t>(minute) +
                          3600 * static_cast<int64_t>(hour) +
                          86400 * (kDaysBeforeMonth[leap][m0] + static_cast<int64_t>(day) - 1) +
                          31536000 * (y - 1970) + 86400 * leapDays;
  // Stored modulo 2^64: a year before 1970 lands far beyond every real date.
  value_ = static_cast<uint64_t>(seconds) * kMicrosPerSecond;
  return *this;
}

bool KMDateTime::IsYearInRange(unsigned minYear, unsigned maxYear) const {
  uint16_t y = 0;
  // Only the year is decoded; both bounds are inclusive.
  DecodeDate(&y, nullptr, nullptr);
  return minYear <= y && y <= maxYear;
}

namespace {

// At least two digits with a leading zero, more when needed: 7 gives "07" and 2024 gives "2024",
// which is why FormatDateYMD prints the full year.
std::string Two(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

}  // namespace

std::string KMDateTime::FormatTimeHM(const std::string& sep) const {
  uint8_t h, m;
  DecodeTime(&h, &m);
  return Two(h) + sep + Two(m);
}

std::string KMDateTime::FormatTimeHMS(const std::string& sep) const {
  uint8_t h, m, s;
  DecodeTime(&h, &m, &s);
  return Two(h) + sep + Two(m) + sep + Two(s);
}

std::string KMDateTime::FormatTimeHMSms(const std::string& sep) const {
  uint8_t h, m, s;
  uint16_t ms;
  DecodeTime(&h, &m, &s, &ms);
  char buf[16];
  // Milliseconds as a dot and three digits: 5 ms prints ".005".
  std::snprintf(buf, sizeof buf, ".%03d", static_cast<int>(ms));
  return Two(h) + sep + Two(m) + sep + Two(s) + buf;
}

std::string KMDateTime::FormatDateMDY2(const std::string& sep) const {
  uint16_t y;
  uint8_t m, d;
  DecodeDate(&y, &m, &d);
  // y % 100 keeps the last two digits: 2005 prints "05".
  return Two(m) + sep + Two(d) + sep + Two(y % 100);
}

std::string KMDateTime::FormatDateDMY2(const std::string& sep) const {
  uint16_t y;
  uint8_t m, d;
  DecodeDate(&y, &m, &d);
  return Two(d) + sep + Two(m) + sep + Two(y % 100);
}

std::string KMDateTime::FormatDateMD(const std::string& sep) const {
  uint8_t m, d;
  DecodeDate(nullptr, &m, &d);
  return Two(m) + sep + Two(d);
}

std::string KMDateTime::FormatDateDM(const std::string& sep) const {
  uint8_t m, d;
  DecodeDate(nullptr, &m, &d);
  return Two(d) + sep + Two(m);
}

std::string KMDateTime::FormatDateMDY(const std::string& sep) const {
  uint16_t y;
  uint8_t m, d;
  DecodeDate(&y, &m, &d);
  return Two(m) + sep + Two(d) + sep + Two(y);
}

std::string KMDateTime::FormatDateDMY(const std::string& sep) const {
  uint16_t y;
  uint8_t m, d;
  DecodeDate(&y, &m, &d);
  return Two(d) + sep + Two(m) + sep + Two(y);
}

std::string KMDateTime::FormatDateYMD(const std::string& sep) const {
  uint16_t y;
  uint8_t m, d;
  DecodeDate(&y, &m, &d);
  return Two(y) + sep + Two(m) + sep + Two(d);
}

std::string KMDateTime::DayName() const {
  static const char* const kNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};
  // DayOfWeek runs from 1 to 7, so subtracting 1 indexes from Sunday; day 0 (1970-01-01) gives 5,
  // which is Thursday.
  return kNames[DayOfWeek() - 1];
}

std::string KMDateTime::FormatShortDate() const {
  // Copies the shared format under its lock, then formats outside the lock.
  return FormatShortDate(DateFormats::ShortDateFormat());
}

std::string KMDateTime::FormatShortDate(const std::string& format) const {
  uint16_t y;
  uint8_t m, d;
  DecodeDate(&y, &m, &d);
  std::string out;
  int run = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    // run counts how often c has repeated so far; a character is acted on only at the end of its
    // run, so each run yields one field.
    run = (i > 0 && format[i - 1] == c) ? run + 1 : 1;
    if (i + 1 < format.size() && format[i + 1] == c) continue;  // not the end of the run yet
    // Example: "dd/mm/yyyy" on 5 March 2024 gives "05/03/2024", and "d.m.yy" gives "5.3.24". A run
    // of any other character, such as "--", is written once.
    switch (c) {
      case 'y':
      case 'Y':
        // A single y prints the two-digit year unpadded (2005 gives "5"), two pad it, and three or
        // more print the whole year.
        if (run == 1)
          out += std::to_string(y % 100);
        else if (run == 2)
          out += Two(y % 100);
        else
          out += std::to_string(y);
        break;
      case 'm':
      case 'M':
        out += run == 1 ? std::to_string(m) : Two(m);
        break;
      case 'd':
      case 'D':
        out += run == 1 ? std::to_string(d) : Two(d);
        break;
      default:
        out += c;
        break;
    }
  }
  return out;
}

}  // namespace lwb
