// The daily reports form: the three daily report models (volume, classifications, speeds), the
// datasets through which the report layouts and the export writers walk them, the report variables
// that fill the layouts' texts, and the page estimate of a print run.
//
// It is a plain object without a window: the program creates one at start-up and a batch run creates
// its own. The report layouts (DailyReportLayouts.h) and the export writers call the dataset events
// below in the same order; each event moves the cursor members of its model (ReportData).
//
// Typical walk of one report (what a layout or an export writer does):
//   form.PrepareReportData(study, range);
//   for (form.frxUserDataSetClassPageFirst(); !form.ClassPageEOF(); form.frxUserDataSetClassPageNext())
//     for (form.frxUserDataSetClassFirst(); !form.ClassDataEOF(); form.frxUserDataSetClassNext())
//       form.frxUserDataSetClassGetValue("Count", value);   // one cell, row by row, left to right
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "reports/ReportData.h"
#include "reports/ReportValue.h"
#include "study/KMDateTime.h"

namespace lwb {

class DeviceData;
class RangeSelection;

class TAutomaticCounterReportsForm {
 public:
  TAutomaticCounterReportsForm();
  TAutomaticCounterReportsForm(const TAutomaticCounterReportsForm&) = delete;
  TAutomaticCounterReportsForm& operator=(const TAutomaticCounterReportsForm&) = delete;

  ReportData VolumeData;   // type 1 (or 2, axle volume, for the exports)
  ReportData ClassData;    // type 4
  ReportData SpeedData;    // type 8
  uint8_t Continuous = 0;  // rows carry dates, no-data rows are skipped, no statistics rows
  int32_t Interval = 0;    // report interval in minutes, copied from the range selection by the callers
  uint8_t AxleVolume = 0;  // the volume model counts axles (exports only; printing clears it)
  const DeviceData* Study = nullptr;      // not owned
  const RangeSelection* Range = nullptr;  // not owned

  // What the page headers show besides the study; the creator sets them (start-up: the preferences'
  // company name, UTF-8). Clock gives the printing time (local time).
  std::string CompanyName;
  std::string VersionText;  // the program's version text; defaults to this build's
  std::function<KMDateTime()> Clock;

  // Stores study and range, copies Continuous, Interval and AxleVolume into the models and builds them:
  // VolumeData with type 2 when AxleVolume is set and some entry of the range has type 2, else type 1;
  // ClassData with type 4; SpeedData with type 8.
  void PrepareReportData(const DeviceData* study, const RangeSelection* range);

  // Approximate number of printed pages of the range selection in Range at Interval; an entry whose
  // lane mask is 0 counts defaultLanes lanes. 0 without a range, with an Interval below 1, or with the
  // stop before the start.
  int32_t EstimatePageCount(int32_t defaultLanes) const;

  // The variables every daily report knows (page header), and those of a data row. Each returns false,
  // leaving the value untouched, when it does not know the name (GetRowValue also without a current
  // column and row).
  bool GetHeaderValue(const ReportData* model, const std::string& name, ReportValue& value) const;
  bool GetRowValue(const ReportData* model, const std::string& name, ReportValue& value) const;

  // Report variable events: the header variables of the report's own model, then the variables only
  // that report knows; any other name leaves the value untouched.
  void frxReportVolumeGetValue(const std::string& name, ReportValue& value) const;
  void frxReportClassGetValue(const std::string& name, ReportValue& value) const;
  void frxReportSpeedGetValue(const std::string& name, ReportValue& value) const;
  // Called around a walk; they do nothing.
  void frxReportVolumeBeginDoc() {}
  void frxReportVolumeEndDoc() {}
  void frxReportClassBeginDoc() {}
  void frxReportClassEndDoc() {}
  void frxReportSpeedBeginDoc() {}
  void frxReportSpeedEndDoc() {}

  // Data datasets: one record per cell of the current page and sub-column, row by row, each row left
  // to right. Fields: "Lane" / "Classification" / "Speed" (the column heading), "Time", "Count", and
  // the other row variables.
  void frxUserDataSetVolumeFirst();
  void frxUserDataSetVolumeNext();
  void frxUserDataSetVolumeCheckEOF(bool& eof) const { eof = VolumeData.CurrentRow == nullptr; }
  void frxUserDataSetVolumeGetValue(const std::string& field, ReportValue& value) const;
  void frxUserDataSetClassFirst();
  void frxUserDataSetClassNext();
  void frxUserDataSetClassCheckEOF(bool& eof) const { eof = ClassData.CurrentRow == nullptr; }
  void frxUserDataSetClassGetValue(const std::string& field, ReportValue& value) const;
  void frxUserDataSetSpeedFirst();
  void frxUserDataSetSpeedNext();
  void frxUserDataSetSpeedCheckEOF(bool& eof) const { eof = SpeedData.CurrentRow == nullptr; }
  void frxUserDataSetSpeedGetValue(const std::string& field, ReportValue& value) const;

  // Page datasets. Volume: one record per page. Class and speed: one record per ticked sub-column and
  // page, sub-column by sub-column (lane 1 on every page, then lane 2, ..., then the total).
  void frxUserDataSetVolumePageFirst();
  void frxUserDataSetVolumePageNext();
  void frxUserDataSetVolumePageCheckEOF(bool& eof) const { eof = VolumeData.CurrentPage == nullptr; }
  void frxUserDataSetClassPageFirst() { SubColumnPageFirst(ClassData); }
  void frxUserDataSetClassPageNext() { SubColumnPageNext(ClassData); }
  void frxUserDataSetClassPageCheckEOF(bool& eof) const { eof = SubColumnPageEOF(ClassData); }
  void frxUserDataSetSpeedPageFirst() { SubColumnPageFirst(SpeedData); }
  void frxUserDataSetSpeedPageNext() { SubColumnPageNext(SpeedData); }
  void frxUserDataSetSpeedPageCheckEOF(bool& eof) const { eof = SubColumnPageEOF(SpeedData); }

  // The CheckEOF events as plain results, for loops.
  bool VolumeDataEOF() const { return VolumeData.CurrentRow == nullptr; }
  bool ClassDataEOF() const { return ClassData.CurrentRow == nullptr; }
  bool SpeedDataEOF() const { return SpeedData.CurrentRow == nullptr; }
  bool VolumePageEOF() const { return VolumeData.CurrentPage == nullptr; }
  bool ClassPageEOF() const { return SubColumnPageEOF(ClassData); }
  bool SpeedPageEOF() const { return SubColumnPageEOF(SpeedData); }

  // The name of lane 1..4 of the study's road layout (Windows-1252); empty without a study.
  std::string LaneName(int lane) const;

 private:
  void DataFirst(ReportData& model) const;
  void DataNext(ReportData& model) const;
  REPORT_BINNED_LLIST* SkipNoData(REPORT_BINNED_LLIST* row) const;
  static void SubColumnPageFirst(ReportData& model);
  static void SubColumnPageNext(ReportData& model);
  static bool SubColumnPageEOF(const ReportData& model) {
    return model.CurrentPage == nullptr && model.CurrentSubColumn >= kSubColumns;
  }
  std::string FormatDate(const ReportData& model, const KMDateTime& t) const;
};

}  // namespace lwb
