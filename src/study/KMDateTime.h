// The program's one date-time value: microseconds since 1970-01-01 00:00:00 local civil time, with no
// time zone. Counter clocks, the computer's clock and every printed time are all local time; nothing is
// ever converted to or from UTC.
#pragma once

#include <cstdint>
#include <string>

namespace lwb {

// Floating-point date-time as the rest of the program exchanges it: days since 1899-12-30, the fraction
// being the time of day.
using TDateTime = double;

// The process-wide date formats. Start-up sets them from the preferences and every processing run from
// the study's metric flag; the communication thread reads them while the main thread may be changing
// them, so every access is guarded.
class DateFormats {
 public:
  static void SetShortDateFormat(const std::string& format);
  static std::string ShortDateFormat();
  static void SetLongDateFormat(const std::string& format);
  static std::string LongDateFormat();
  static void SetDateSeparator(char separator);
  static char DateSeparator();
  // Day first: short "dd/mm/yyyy", long "dd/mm/yyyy hh:nn"; else month first: "mm/dd/yyyy",
  // "mm/dd/yyyy hh:nn". The separator becomes '/'. All three change together.
  static void SetDayFirst(bool dayFirst);
};

class KMDateTime {
 public:
  static constexpr uint64_t kMicrosPerSecond = 1000000ULL;
  static constexpr uint64_t kMicrosPerMinute = 60000000ULL;
  static constexpr uint64_t kMicrosPerHour = 3600000000ULL;
  static constexpr uint64_t kMicrosPerDay = 86400000000ULL;
  // Seconds from 1601-01-01 to 1970-01-01.
  static constexpr uint64_t kSecondsFrom1601 = 11644473600ULL;
  // Days from 1899-12-30 (day 0 of TDateTime) to 1970-01-01.
  static constexpr double kDateTimeDaysTo1970 = 25569.0;

  KMDateTime() = default;
  KMDateTime(const KMDateTime&) = default;
  ~KMDateTime() = default;
  // Wraps a raw microsecond count (also used for durations).
  static KMDateTime FromValue(uint64_t value) {
    KMDateTime t;
    t.value_ = value;
    return t;
  }

  KMDateTime& operator=(const KMDateTime& other) {
    if (this != &other) Assign(other);
    return *this;
  }
  void Assign(const KMDateTime& other) { value_ = other.value_; }
  KMDateTime& SetValue(const KMDateTime& other) {
    value_ = other.value_;
    return *this;
  }
  uint64_t GetValue() const { return value_; }

  // From a TDateTime; milliseconds are dropped.
  KMDateTime& SetDateTime(TDateTime dateTime);
  // Splits a TDateTime into calendar parts (rounded to the millisecond, as the platform does) and
  // encodes them, whole seconds only.
  void SetDateTimeParts(TDateTime dateTime);
  // Current local time, whole seconds.
  static KMDateTime Now();

  // Arithmetic: plain unsigned 64-bit, wrapping.
  KMDateTime& operator+=(const KMDateTime& other) {
    value_ += other.value_;
    return *this;
  }
  KMDateTime& operator-=(const KMDateTime& other) {
    value_ -= other.value_;
    return *this;
  }
  KMDateTime operator+(const KMDateTime& other) const { return FromValue(value_ + other.value_); }
  KMDateTime operator-(const KMDateTime& other) const { return FromValue(value_ - other.value_); }
  KMDateTime& AddMinutes(uint64_t n) {
    value_ += n * kMicrosPerMinute;
    return *this;
  }
  KMDateTime& SubtractMinutes(uint64_t n) {
    value_ -= n * kMicrosPerMinute;
    return *this;
  }
  KMDateTime& AddDays(uint64_t n) {
    value_ += n * 1440 * kMicrosPerMinute;
    return *this;
  }
  KMDateTime& SubtractDays(uint64_t n) {
    value_ -= n * 1440 * kMicrosPerMinute;
    return *this;
  }
  // value + s seconds, summed in extended precision and cut toward zero to whole microseconds.
  KMDateTime AddSeconds(double seconds) const;
  // n >= 1.
  KMDateTime RoundDownToMinutes(uint64_t n) const;
  KMDateTime RoundUpToMinutes(uint64_t n) const;
  KMDateTime StartOfDay() const { return FromValue(value_ - value_ % kMicrosPerDay); }
  double SecondsSince(const KMDateTime& other) const;
  double DaysSince(const KMDateTime& other) const;
  uint64_t WholeDaysBetween(const KMDateTime& other) const;
  TDateTime ToDateTime() const;

  bool operator<(const KMDateTime& other) const { return value_ < other.value_; }
  bool operator>(const KMDateTime& other) const { return value_ > other.value_; }
  bool operator==(const KMDateTime& other) const { return value_ == other.value_; }
  bool operator!=(const KMDateTime& other) const { return !(*this == other); }
  bool operator<=(const KMDateTime& other) const { return !(*this > other); }
  bool operator>=(const KMDateTime& other) const { return !(*this < other); }

  // Calendar parts; null pointers are skipped.
  void DecodeDateTime(uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* hour = nullptr,
                      uint8_t* minute = nullptr, uint8_t* second = nullptr) const;
  void DecodeDate(uint16_t* year, uint8_t* month, uint8_t* day) const {
    DecodeDateTime(year, month, day, nullptr, nullptr, nullptr);
  }
  void DecodeTime(uint8_t* hour, uint8_t* minute = nullptr, uint8_t* second = nullptr,
                  uint16_t* millisecond = nullptr) const;
  unsigned HourOfDay() const { return static_cast<unsigned>((value_ % kMicrosPerDay) / kMicrosPerHour); }
  unsigned MinuteOfHour() const {
    return static_cast<unsigned>((value_ % kMicrosPerHour) / kMicrosPerMinute);
  }
  // 1 = Sunday .. 7 = Saturday.
  int DayOfWeek() const { return static_cast<int>(((value_ / kMicrosPerDay) % 7 + 4) % 7 + 1); }
  // Proleptic Gregorian; parts are not range-checked (a month outside 1..12 rolls over into the
  // neighbouring years). Years before 1970 give values beyond every real date.
  KMDateTime& EncodeDateTime(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                             uint8_t second);
  bool IsYearInRange(unsigned minYear, unsigned maxYear) const;

  // Fixed text forms; the separator may be empty.
  std::string FormatTimeHM(const std::string& sep) const;
  std::string FormatTimeHMS(const std::string& sep) const;
  std::string FormatTimeHMSms(const std::string& sep) const;
  std::string FormatDateMDY2(const std::string& sep) const;
  std::string FormatDateDMY2(const std::string& sep) const;
  std::string FormatDateMD(const std::string& sep) const;
  std::string FormatDateDM(const std::string& sep) const;
  std::string FormatDateMDY(const std::string& sep) const;
  std::string FormatDateDMY(const std::string& sep) const;
  std::string FormatDateYMD(const std::string& sep) const;
  // English weekday name, never localised.
  std::string DayName() const;
  // The date in the order and widths of the process-wide short date format.
  std::string FormatShortDate() const;
  // The same walk over a given format (y, m, d runs; other characters copied once).
  std::string FormatShortDate(const std::string& format) const;

 private:
  uint64_t value_ = 0;
};

}  // namespace lwb
