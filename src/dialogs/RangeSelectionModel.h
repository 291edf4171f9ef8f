// What the range dialog shows and what its Continue writes, as plain functions over plain values, so
// that the widget code only copies between controls and these values. No widget header here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export/Exports.h"
#include "filenameformat/CustomFilenameFormat.h"
#include "study/ExportFields.h"
#include "study/KMDateTime.h"
#include "study/RangeSelection.h"

namespace lwb {

class DeviceData;
struct LAYOUT_DATA;

namespace rangedialog {

// Report-type bits of the grid rows.
enum ReportBit : int32_t {
  kVolume = 1,
  kAxleVolume = 2,
  kClassifications = 4,
  kSpeeds = 8,
  kVehicleList = 16,
  kHoseHitList = 32,
  kAllInOne = 64,
  kGaps = 128,
  kWeeklyVolume = 256,
  kSpeedEnforcement = 512,
};
inline constexpr uint32_t kTotalLaneBit = 0x80000000u;
inline constexpr int kAllLanes = 4;

// The model number of the unit whose studies export only as CSV and PDF.
inline constexpr int32_t kCsvPdfOnlyModel = 4;

struct ListItem {
  const char* Text;
  int32_t Value;
};
// The bin interval list and the export type list with their item values; the export list of a study of
// the CSV-and-PDF-only model keeps only those two.
std::vector<ListItem> IntervalItems();
std::vector<ListItem> ExportTypeItems(int32_t modelNumber);
// The lists chosen by position.
const std::vector<std::string>& TimestampFormatItems();
const std::vector<std::string>& WeekStartItems();
const std::vector<std::string>& AdtCalculationItems();
// The hover text of the ADT calculation list and its label.
const std::string& AdtHint();

// Label of a report-type bit; empty for a bit the grid does not know.
std::string ReportLabel(int32_t typeBit);

// One row of the selection grid. Header rows and the rows of one-row types carry lane bit 0.
struct SelectionRow {
  std::string Label;  // UTF-8
  int32_t TypeBit = 0;
  uint32_t LaneBit = 0;
  bool HasCheckBox = false;
  bool Checked = false;
};
using SelectionRows = std::vector<SelectionRow>;

// Lane count of a layout as the grid uses it (0..4).
int LaneCount(const LAYOUT_DATA& layout);
// Name of lane `index` (0-based) as UTF-8.
std::string LaneName(const LAYOUT_DATA& layout, int index);

// Adds the rows of one report type (its header or single row, its lanes up to `laneLimit`, and the Total
// row when asked for and the layout has more than one lane). Nothing for an unknown bit.
void AddReportRows(SelectionRows& rows, const LAYOUT_DATA& layout, int32_t typeBit, bool withTotal,
                   int laneLimit);
// The rows of print mode.
SelectionRows PrintRows(const DeviceData& study);
// The export code that decides the rows: codes above PDF count as CSV for the CSV-and-PDF-only model.
int32_t EffectiveExportCode(int32_t code, int32_t modelNumber);
// The rows of an export type (the code as EffectiveExportCode gives it).
SelectionRows ExportRows(const DeviceData& study, int32_t code);

// Ticking a row. A row with lane bit 0 sets every directly following row of its type to the same state.
void SetRowChecked(SelectionRows& rows, size_t row, bool checked);

// What the ticks decide: Continue enabled with at least one tick (rows from the second on), the weekly
// options with Weekly Volume ticked, the timestamp format with Vehicle List or Hose Hit List ticked
// outside Geocounts.
struct OptionPanels {
  bool ContinueEnabled = false;
  bool WeeklyOptions = false;
  bool TimestampOptions = false;
};
OptionPanels OptionPanelsFor(const SelectionRows& rows, int32_t exportCode);

// The selection's entries from the ticked rows: one entry per run of ticks of one type.
void StoreSelectedReports(const SelectionRows& rows, RangeSelection& selection);

// The export panels of an export type and the contents of the two direction boxes.
struct ExportPanels {
  bool Prn = false;  // station, ID, city, county, location, split, file-name options
  bool Geocounts = false;
  bool Direction1Visible = false;
  bool Direction2Visible = false;
  std::string Direction1Label;  // UTF-8
  std::string Direction2Label;
  std::vector<std::pair<std::string, int32_t>> Direction1Items;
  std::vector<std::pair<std::string, int32_t>> Direction2Items;
  int Direction1Index = -1;
  int Direction2Index = -1;
};
ExportPanels ExportPanelsFor(const LAYOUT_DATA& layout, int32_t code);

// ---- times ----

// The first and last moment of the study's data: the unit's study start, and the start of the newest
// interval record plus its empty intervals (the start again when there is none).
KMDateTime DataSummaryStart(const DeviceData& study);
KMDateTime DataSummaryStop(const DeviceData& study);
// The days offered by "Start on": midnight of the data start, a day apart, while before the stop; at
// least one.
std::vector<KMDateTime> StartDays(const KMDateTime& dataStart, const KMDateTime& dataStop);

// A typed time snapped to the interval: a start rounds up, a stop down. A start rounded up past 23:xx
// carries into the next day (00:00 with `nextDay` set; 01:00 from 24:xx). Unchanged when the minutes
// already fit.
struct SnappedTime {
  std::string Text;
  bool Changed = false;
  bool NextDay = false;
};
SnappedTime SnapTime(std::string_view text, int interval, bool isStart);

// Date text under a short date format ("dd/mm/yyyy" or "mm/dd/yyyy"): midnight of that day, or nothing
// when the text is not a real date. A two-digit year counts from 2000.
std::optional<KMDateTime> ParseDate(std::string_view text, std::string_view shortFormat);
// Time text "hh:mm" as minutes after midnight; hour 24 (any minutes) reads as the next day. Nothing for
// a text that is not a time.
std::optional<uint32_t> ParseTime(std::string_view text);
// A date text moved by one day under the same format (the text unchanged when it is no date).
std::string NextDayText(std::string_view dateText, std::string_view shortFormat);

// The AADT correction factor: empty gives 1.0; otherwise a finite number above 0 and at most
// kMaxAadtFactor, else nothing.
inline constexpr double kMaxAadtFactor = 1000.0;
std::optional<float> ParseAadtFactor(std::string_view text);

// The Geocounts station ID from a location text, and a typed station ID cleaned on leaving its box:
// trimmed, every blank removed and made safe inside a file name. Texts are UTF-8.
std::string StationIdFromLocation(std::string_view location);
std::string CleanStationId(std::string_view text);

// Everything Continue reads from the controls. Texts are UTF-8.
struct ContinueInput {
  bool SelectByDays = true;
  KMDateTime StartDay;  // the "Start on" item
  std::string NumDaysText;
  std::string StartDate, StartTime, StopDate, StopTime;  // the custom boxes
  std::string ShortDateFormat = "mm/dd/yyyy";
  int32_t Interval = 60;
  int32_t WeekStart = 0;
  bool ShowAADT = false;
  std::string AadtFactorText;
  bool ShowComments = false;
  bool HideFilePath = false;
  int32_t AdtMethod = 0;
  SelectionRows Rows;
  int32_t ExportType = 0;
  int32_t TimestampFormat = 0;
  bool SplitByDay = false;
  CustomFilenameFormat Template;
  // Export header texts.
  std::string StationNumber, IdNumber, City, County, Location, Direction1, Direction2;
  bool GeocountsAutoFilename = true;
  std::string GeocountsStationId;
};

// What Continue did: refused (with a caption and a message for the user, nothing written) or written.
// `NumDaysText` is what the day-count box shows afterwards ("1" when the count was below 1).
struct ContinueResult {
  bool Accepted = false;
  std::string Caption;
  std::string Message;
  std::string NumDaysText;
};
// Checks the input and, when it is sound, writes the selection and (export mode) the export fields.
ContinueResult ApplyContinue(const ContinueInput& in, RangeSelection& selection, ExportFields* fields);

}  // namespace rangedialog
}  // namespace lwb
