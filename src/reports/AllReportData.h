// The weekly report model: one processed study and one range selection turned into a calendar of
// intervals grouped into days and into weeks that begin on a chosen weekday. Each interval holds counts
// per lane entry for the bin table (volume, hits, every class, every speed bin), each day its totals and
// AM/PM peak hours, each week an average day per time-of-day slot, and the whole range its total, ADT
// and AADT. The weekly volume report reads it through the custom reports form's datasets; the export
// writers walk its interval list directly.
//
// Texts (lane names, titles) are Windows-1252, like every 8-bit text of the program.
//
// Lane entries: e = 0 .. LaneCount - 1 are the study's lanes, e = LaneCount is all lanes together.
// Counts are sized from the study's real lane, class and speed-bin counts; the accessors answer 0 for
// an entry or bin that does not exist.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "study/KMDateTime.h"

namespace lwb {

class DeviceData;
class RangeSelection;

constexpr int kReportEntries = 5;  // at most four lanes plus the total

// One column of the bin table.
struct BinDefinition {
  static constexpr uint32_t kVolume = 1;
  static constexpr uint32_t kHits = 2;
  static constexpr uint32_t kSpeed = 3;
  static constexpr uint32_t kClass = 4;
  static constexpr uint32_t kGap = 5;
  uint32_t Type = 0;
  std::string Title;
};

class IntervalNode {
 public:
  bool NoData = false;  // no minute of the interval is covered by the study's data
  KMDateTime Start;     // first minute of the interval
  IntervalNode* Previous = nullptr;
  IntervalNode* Next = nullptr;

  // counts[entry][bin]; 0 outside the table.
  int32_t Count(int entry, int bin) const {
    if (entry < 0 || entry >= entries_ || bin < 0 || bin >= bins_) return 0;
    return counts_[static_cast<size_t>(entry) * bins_ + bin];
  }
  int32_t& CountRef(int entry, int bin) { return counts_[static_cast<size_t>(entry) * bins_ + bin]; }
  bool HasCell(int entry, int bin) const { return entry >= 0 && entry < entries_ && bin >= 0 && bin < bins_; }
  void SizeCounts(int entries, int bins);
  int Entries() const { return entries_; }
  int Bins() const { return bins_; }

  // Per-lane speed-by-class tables (speed bin and class both from 0), zeroed; the dimensions are this
  // interval's own. Freeing an interval without tables frees nothing.
  void AllocateClassSpeedMatrix(int lanes, int speedBins, int classes);
  void FreeClassSpeedMatrix();
  bool HasMatrices() const { return matrixLanes_ > 0; }
  // 0 outside the tables or without tables.
  int32_t Matrix(int lane, int speedBin, int cls) const;
  int32_t* MatrixCell(int lane, int speedBin, int cls);
  int MatrixLanes() const { return matrixLanes_; }
  int MatrixSpeedBins() const { return matrixSpeedBins_; }
  int MatrixClasses() const { return matrixClasses_; }

 private:
  int entries_ = 0;
  int bins_ = 0;
  std::vector<int32_t> counts_;
  int matrixLanes_ = 0;
  int matrixSpeedBins_ = 0;
  int matrixClasses_ = 0;
  std::vector<int32_t> matrices_;  // [lane][speed bin][class]
};

// One time-of-day slot of a week: the sum, later the average, of the week's intervals at that time.
class WeeklyAverageIntervalNode : public IntervalNode {
 public:
  int32_t DaysAdded = 0;  // days of the week whose interval at this time had data
  WeeklyAverageIntervalNode* NextSlot() const { return static_cast<WeeklyAverageIntervalNode*>(Next); }
};

struct DailyStats {
  std::array<int32_t, kReportEntries> AMPeakCount{};
  std::array<int32_t, kReportEntries> PMPeakCount{};
  std::array<KMDateTime, kReportEntries> AMPeakTime{};
  std::array<KMDateTime, kReportEntries> PMPeakTime{};
  std::array<int32_t, kReportEntries> AMTotal{};
  std::array<int32_t, kReportEntries> PMTotal{};
  std::array<int32_t, kReportEntries> Total{};
};

// The week's average day (peaks are the highest single averaged interval) plus the actual volumes of
// all the week's minutes.
struct WeeklyStats : DailyStats {
  std::array<int32_t, kReportEntries> AMSum{};
  std::array<int32_t, kReportEntries> PMSum{};
  std::array<int32_t, kReportEntries> Sum{};
};

struct DayNode {
  bool Complete = false;  // every interval of the day has data
  KMDateTime Date;        // midnight
  bool Filler = false;    // made by the filler before or after the range
  DailyStats Stats;
  IntervalNode* FirstInterval = nullptr;
  IntervalNode* LastInterval = nullptr;
  DayNode* Previous = nullptr;
  DayNode* Next = nullptr;
};

struct WeekNode {
  KMDateTime Date;  // midnight of the week's first day
  WeeklyStats Stats;
  std::deque<WeeklyAverageIntervalNode> Slots;  // owned; linked through Next/Previous
  WeeklyAverageIntervalNode* FirstSlot = nullptr;
  WeeklyAverageIntervalNode* CurrentSlot = nullptr;
  DayNode* FirstDay = nullptr;
  DayNode* LastDay = nullptr;
  WeekNode* Previous = nullptr;
  WeekNode* Next = nullptr;
};

struct OverallStats {
  int32_t Total = 0;
  std::array<int32_t, 8> WeekdaySums{};      // complete days by weekday, 0 = Sunday (ADT method 2)
  std::array<int32_t, 8> WeekdayAverages{};  // rounded averages of those
  int32_t ADT = 0;
  int32_t AADT = 0;
  OverallStats() { Reset(); }
  void Reset() {
    Total = ADT = AADT = 0;
    WeekdaySums.fill(0);
    WeekdayAverages.fill(0);
  }
};

class AllReportData {
 public:
  // Iteration modes of the datasets.
  static constexpr int kModeUnset = -1;
  static constexpr int kModeAll = 0;
  static constexpr int kModeByDate = 1;
  static constexpr int kModeByWeekday = 2;
  static constexpr int kModeWeek = 5;

  AllReportData() = default;
  ~AllReportData() { Clear(); }
  AllReportData(const AllReportData&) = delete;
  AllReportData& operator=(const AllReportData&) = delete;

  // Clears the model and builds it from the study's interval records over the selection's range. With
  // no study or no selection, or an interval below one minute, the model stays empty.
  void Build(const DeviceData* study, const RangeSelection* range, bool matrices);
  void Clear();
  // Averages and statistics of the week under the week cursor.
  void ComputeWeeklyAverages();
  // 0 none, 1 total volume over the range's days, 2 complete-day totals over their number.
  void ComputeADT(int method);

  // Interval cursors, moved by the iteration mode and the lane flag.
  void First(IntervalNode*& cursor);
  void Next(IntervalNode*& cursor);
  void Prior(IntervalNode*& cursor);
  // The first (last) interval; with the continuous flag the first (last) one with data.
  IntervalNode* FirstDataInterval() const;
  IntervalNode* LastDataInterval() const;

  int BinIndex(uint32_t type, int n) const;
  int CurrentBinIndex(uint32_t type) const;

  // ---- read-only view of the built model ----
  IntervalNode* FirstInterval() const { return intervalHead_; }
  IntervalNode* LastInterval() const { return intervalTail_; }
  DayNode* FirstDay() const { return dayHead_; }
  WeekNode* FirstWeek() const { return weekHead_; }
  size_t IntervalCount() const { return intervals_.size(); }
  size_t DayCount() const { return days_.size(); }
  size_t WeekCount() const { return weeks_.size(); }
  const std::vector<BinDefinition>& BinTable() const { return binTable_; }
  int BinCount() const { return static_cast<int>(binTable_.size()); }
  // The name of an entry (lane or "Total"), empty outside 0..LaneCount.
  const std::string& LaneName(int entry) const;
  const std::string& LaneAbbreviation(int entry) const;

  // ---- fields ----
  int32_t VolumeBin = 0;
  int32_t HitsBin = 0;
  int32_t FirstClassBin = 0;
  int32_t FirstSpeedBin = 0;
  int32_t FirstGapBin = 0;
  bool MatricesFlag = false;
  int32_t Metric = 0;  // nonzero: km/h, speed-bin titles in km/h and day-first dates
  int32_t IntervalMinutes = 0;
  std::string SpeedUnit;
  bool Continuous = false;  // set by the custom reports form before each build
  KMDateTime RangeStart;
  KMDateTime RangeStop;
  int32_t LaneCount = 0;
  int32_t ClassCount = 0;
  int32_t SpeedBinCount = 0;
  int32_t GapBinCount = 0;
  std::array<std::string, kReportEntries> LaneNames;
  std::array<std::string, kReportEntries> LaneAbbreviations;

  IntervalNode* WalkingCursor = nullptr;  // the export writers walk the list with it
  IntervalNode* VolumeCursor = nullptr;
  IntervalNode* ClassCursor = nullptr;
  IntervalNode* SpeedCursor = nullptr;
  DayNode* DayCursor = nullptr;
  WeekNode* WeekCursor = nullptr;
  int32_t CurrentClassColumn = 0;
  int32_t CurrentSpeedColumn = 0;
  int32_t CurrentGapColumn = 0;
  int32_t IterationMode = kModeUnset;
  int32_t CurrentLane = 0;
  KMDateTime SelectedDate;
  int32_t SelectedWeekday = 0;  // 1 = Sunday .. 7 = Saturday
  int32_t WeekStartDay = 0;     // 1 = Sunday .. 7 = Saturday
  bool ColumnFlag = false;
  bool LaneFlag = false;
  OverallStats Overall;
  float AADTFactor = 1.0f;

  // Lane names to their short forms: NORTHBOUND and the like to NB.., else initials; equal neighbours
  // are numbered.
  static void MakeAbbreviations(const std::vector<std::string>& names, std::vector<std::string>& abbreviations);

 private:
  struct PeakWindow;
  IntervalNode* AppendInterval(const KMDateTime& t, bool noData);
  void DayBookkeeping(IntervalNode* interval, bool filler, PeakWindow* window);
  void WeekBookkeeping(const KMDateTime& date, bool range);
  void SlotBookkeeping(IntervalNode* interval);
  DayNode* NewDay(const KMDateTime& date);
  WeekNode* NewWeek(const KMDateTime& date);

  std::deque<IntervalNode> intervals_;
  std::deque<DayNode> days_;
  std::deque<WeekNode> weeks_;
  std::vector<BinDefinition> binTable_;
  IntervalNode* intervalHead_ = nullptr;
  IntervalNode* intervalTail_ = nullptr;
  DayNode* dayHead_ = nullptr;
  WeekNode* weekHead_ = nullptr;
  DayNode* currentDay_ = nullptr;   // build's current day
  WeekNode* currentWeek_ = nullptr;  // build's current week
};

}  // namespace lwb
