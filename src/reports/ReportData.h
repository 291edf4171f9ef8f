// The model behind the three daily reports (vehicle or axle volume, classifications, speeds): a
// processed study's one-minute interval records re-binned into the report interval over the chosen
// range, laid out as pages (24 hours each), columns (lanes, classes or speed bins) and rows (one per
// report interval, then the statistics rows), with column and page totals, AM/PM totals, peak hours,
// truck totals and speed statistics.
//
// Plain C++ without Qt: the report layouts, the print driver and the export writers walk the same model
// through its cursor members (CurrentPage, CurrentColumn, CurrentRow, CurrentSubColumn).
//
// Sub-column i (0..4) is lane i + 1 for i < 4 and the total of the four lanes for i = 4; the volume
// reports use sub-column 0 only, since their columns are the lanes themselves. Titles and texts are
// Windows-1252.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "reports/SaturatingCount.h"
#include "study/KMDateTime.h"

namespace lwb {

class DeviceData;
class RangeSelection;

// Report-type bits of a range selection entry.
enum ReportType : int32_t {
  kReportVolume = 1,
  kReportAxleVolume = 2,
  kReportClass = 4,
  kReportSpeed = 8,
  kReportWeeklyVolume = 256,
};

inline constexpr int kSubColumns = 5;       // lanes 1..4 and their total
inline constexpr int kTotalSubColumn = 4;   // sub-column of the four lanes' total
inline constexpr int kNoTotalColumn = 256;  // TotalColumn when a page has no "Total" column

// Statistics row codes.
enum StatsCode : int32_t {
  kStatsNone = 0,  // a data row
  kStatsTotals = 1,
  kStatsPercentTotal = 2,
  kStatsPercentAM = 3,
  kStatsPercentPM = 4,
  kStatsAMPeakTime = 5,
  kStatsAMPeakVolume = 6,
  kStatsPMPeakTime = 7,
  kStatsPMPeakVolume = 8,
};

// Totals and peak hours of one column (or of a page) in one sub-column.
struct COLUMN_STATS {
  KMDateTime AMPeakStart;  // 0 while there is no AM peak
  int32_t AMPeak = 0;
  KMDateTime PMPeakStart;  // 0 while there is no PM peak
  int32_t PMPeak = 0;
  int32_t AMTotal = 0;  // study intervals that start before 12:00
  int32_t PMTotal = 0;  // study intervals that start at 12:00 or later
  int32_t Total = 0;
};

// Vehicles of truck classes in one sub-column of a class report page.
struct TRUCK_STATS {
  int32_t Total = 0;
  int32_t AM = 0;
  int32_t PM = 0;
};

// Speed statistics of one sub-column of a speed report page, in the model's speed unit.
struct SPEED_STATS {
  float Lowest = 0;
  float Highest = 0;
  float StdDev = 0;
  float Mean = 0;
  float Median = 0;
  float Modal = 0;
  int32_t PaceStart = 0;
  int32_t PaceCount = 0;
  float P85 = 0;
  float P15 = 0;
  float P90 = 0;
  float P95 = 0;
};

// One column of a page.
struct COLUMN_LLIST {
  static constexpr size_t kTitleSize = 256;
  static constexpr int kHourSlots = 60;

  char Title[kTitleSize] = {};  // Windows-1252, always NUL-terminated
  // Volume: lane 1..4, or 5 for "Total"; class report: class number; speed report: bin number;
  // 0 for the "Total" column of the class and speed reports.
  uint32_t Number = 0;
  int32_t Index = 0;     // 1-based position on the page; the cell of a row is Count(sub, Index - 1)
  uint32_t IsTotal = 0;  // 1 for the "Total" column of the class and speed reports
  uint8_t Enabled = 1;
  COLUMN_STATS Stats[kSubColumns];
  int64_t HourSum[kSubColumns] = {};  // rolling sum of the last hour's study intervals (wider than a count)
  int32_t HourRing[kHourSlots][kSubColumns] = {};
  COLUMN_LLIST* Next = nullptr;
  COLUMN_LLIST* Prev = nullptr;

  // Copies at most 255 bytes of the text (up to its first NUL) and terminates it.
  void SetTitle(const std::string& text);
};

// One row of a page: a report interval, or a statistics row. It holds cells only for the columns that
// exist; every other cell reads as 0.
struct REPORT_BINNED_LLIST {
  KMDateTime Start;                  // start of the row's interval; 0 for statistics rows
  int32_t StatsCode = 0;             // kStatsNone for a data row
  uint8_t NoData = 0;                // the row lies outside the study's data
  int32_t Totals[kSubColumns] = {};  // per sub-column, the sum of the row's counted cells
  REPORT_BINNED_LLIST* Next = nullptr;
  REPORT_BINNED_LLIST* Prev = nullptr;

  // The cell of sub-column sub (0..4) and column position index (0-based); 0 outside the stored cells.
  int32_t Count(int sub, int index) const {
    if (sub < 0 || sub >= subColumns_ || index < 0 || index >= columns_) return 0;
    return cells_[static_cast<size_t>(sub) * columns_ + static_cast<size_t>(index)];
  }
  // Adds to a cell, stopping at the 32-bit limits; ignored outside the stored cells.
  void AddCount(int sub, int index, int32_t n) {
    if (sub < 0 || sub >= subColumns_ || index < 0 || index >= columns_) return;
    AddSaturated(cells_[static_cast<size_t>(sub) * columns_ + static_cast<size_t>(index)], n);
  }
  // Gives the row zeroed cells for subColumns x columns (no cells when either is 0).
  void AllocateCells(int subColumns, int columns);
  int StoredSubColumns() const { return subColumns_; }
  int StoredColumns() const { return columns_; }

 private:
  std::unique_ptr<int32_t[]> cells_;
  int subColumns_ = 0;
  int columns_ = 0;
};

// One page: 24 hours from its start. It owns its columns and rows.
struct PAGE_LLIST {
  int32_t NumColumns = 0;
  KMDateTime Start;                     // start of the page's first row
  COLUMN_STATS Stats[kSubColumns];      // page totals (Total, AMTotal, PMTotal; the peaks stay zero)
  TRUCK_STATS Trucks[kSubColumns];      // class report only
  SPEED_STATS Speed[kSubColumns];       // speed report only
  COLUMN_LLIST* Columns = nullptr;      // first column
  REPORT_BINNED_LLIST* Rows = nullptr;  // first row
  PAGE_LLIST* Next = nullptr;
  PAGE_LLIST* Prev = nullptr;

  COLUMN_LLIST* AppendColumn();
  REPORT_BINNED_LLIST* AppendRow();
  REPORT_BINNED_LLIST* LastRow() const { return lastRow_; }
  size_t RowCount() const { return rows_.size(); }

 private:
  std::deque<COLUMN_LLIST> columns_;  // element addresses stay put while the page lives
  std::deque<REPORT_BINNED_LLIST> rows_;
  COLUMN_LLIST* lastColumn_ = nullptr;
  REPORT_BINNED_LLIST* lastRow_ = nullptr;
};

class ReportData {
 public:
  ReportData();
  ~ReportData();
  ReportData(const ReportData&) = delete;
  ReportData& operator=(const ReportData&) = delete;

  // Frees the old content and builds the model of the report type (kReportVolume .. kReportSpeed) for
  // the study over the range. The caller sets Continuous, Interval and AxleVolume first. A null study
  // or range, or an Interval below 1, leaves the model empty. The study is only read.
  void Build(int32_t reportType, const DeviceData* study, const RangeSelection* range);
  // Frees every page; the cursors become null.
  void Clear();
  // Appends the statistics rows to the page (codes 1, 5..8 for the volume types, 1..4 otherwise),
  // unless the page is null or has no rows, Continuous is set, or it has them already.
  void AppendStatsRows(int32_t reportType, PAGE_LLIST* page);

  size_t PageCount() const { return pages_.size(); }

  PAGE_LLIST* FirstPage = nullptr;
  PAGE_LLIST* CurrentPage = nullptr;  // during Build the page being filled, afterwards the last page
  COLUMN_LLIST* CurrentColumn = nullptr;
  REPORT_BINNED_LLIST* CurrentRow = nullptr;
  int32_t CurrentSubColumn = 0;  // 0..4; 5 or more: none left
  uint8_t SubColumnUsed[kSubColumns] = {};
  int32_t Metric = 0;       // the study's metric flag: km/h and day-first dates
  std::string SpeedUnit;    // "KPH" or "MPH"
  int32_t TotalColumn = 0;  // 1-based position of "Total" on every page; kNoTotalColumn when none
  uint8_t Continuous = 0;
  int32_t Interval = 0;  // minutes
  uint8_t AxleVolume = 0;

 private:
  struct BuildState;
  PAGE_LLIST* NewPage(const KMDateTime& start);
  void AddColumns(PAGE_LLIST& page, int32_t reportType, const DeviceData& study);
  void ComputeSpeedStatistics(const DeviceData& study);

  std::deque<PAGE_LLIST> pages_;
};

// A number with the pattern "##0.0": one decimal, at least one digit before the point, halves of the
// decimal value rounded away from zero (12.25 gives "12.3").
std::string FormatFloatOneDecimal(double value);
// The shortest general form of a number, at most 15 significant digits ("17.5", "20", "0").
std::string FormatFloatGeneral(double value);

}  // namespace lwb
