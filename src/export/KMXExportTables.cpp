// The interval tables of the CSV export, read out of the report models: class, speed and volume from
// the daily reports form, All-In-One from the weekly model. The daily tables walk their model through
// the form's page and data datasets exactly as a printed report does, so every cell is the one the
// report prints for the same range and interval.
#include <algorithm>

#include "export/CsvText.h"
#include "export/ExportFile.h"
#include "export/KMXExport.h"
#include "reports/CustomReportsForm.h"
#include "reports/DailyReportsForm.h"
#include "study/DeviceData.h"
#include "study/RangeSelection.h"

namespace lwb {
namespace {

using Form = TAutomaticCounterReportsForm;

// One daily report as the writers walk it: its model and its dataset and variable events.
struct DailyReport {
  // Each entry binds one daily report of the form. `model` selects which ReportData member holds
  // the report's pages and rows, and the rest are the form's event handlers. The writers call
  // these handlers in the order a report run would fire them.
  ReportData Form::*model;
  void (Form::*pageFirst)();
  void (Form::*pageNext)();
  bool (Form::*pageEof)() const;
  void (Form::*dataFirst)();
  void (Form::*dataNext)();
  bool (Form::*dataEof)() const;
  void (Form::*getValue)(const std::string&, ReportValue&) const;
  void (Form::*reportValue)(const std::string&, ReportValue&) const;
  void (Form::*beginDoc)();
  void (Form::*endDoc)();
};

// Volume pages hold one page per day, and their columns are the lanes. WriteVolumeTable names this
// binding directly and reads VolumeData through `form.VolumeData`.
const DailyReport kVolume = {&Form::VolumeData,
                             &Form::frxUserDataSetVolumePageFirst,
                             &Form::frxUserDataSetVolumePageNext,
                             &Form::VolumePageEOF,
                             &Form::frxUserDataSetVolumeFirst,
                             &Form::frxUserDataSetVolumeNext,
                             &Form::VolumeDataEOF,
                             &Form::frxUserDataSetVolumeGetValue,
                             &Form::frxReportVolumeGetValue,
                             &Form::frxReportVolumeBeginDoc,
                             &Form::frxReportVolumeEndDoc};
// Class pages are grouped by sub-column (lane 1..4 or the total). WriteSubColumnTable picks this
// binding when `speed` is false.
const DailyReport kClass = {&Form::ClassData,
                            &Form::frxUserDataSetClassPageFirst,
                            &Form::frxUserDataSetClassPageNext,
                            &Form::ClassPageEOF,
                            &Form::frxUserDataSetClassFirst,
                            &Form::frxUserDataSetClassNext,
                            &Form::ClassDataEOF,
                            &Form::frxUserDataSetClassGetValue,
                            &Form::frxReportClassGetValue,
                            &Form::frxReportClassBeginDoc,
                            &Form::frxReportClassEndDoc};
// Speed pages have the same sub-column grouping as class pages, so both go through the same walk
// in WriteSubColumnTable.
const DailyReport kSpeed = {&Form::SpeedData,
                            &Form::frxUserDataSetSpeedPageFirst,
                            &Form::frxUserDataSetSpeedPageNext,
                            &Form::SpeedPageEOF,
                            &Form::frxUserDataSetSpeedFirst,
                            &Form::frxUserDataSetSpeedNext,
                            &Form::SpeedDataEOF,
                            &Form::frxUserDataSetSpeedGetValue,
                            &Form::frxReportSpeedGetValue,
                            &Form::frxReportSpeedBeginDoc,
                            &Form::frxReportSpeedEndDoc};

// Reads a field of the dataset's current record, such as "Time" or "Count", through the dataset's
// GetValue event. The value is the one the record's current position gives, so it must be called
// between dataFirst and dataEof.
std::string Field(const Form& form, const DailyReport& report, const char* name) {
  ReportValue value;
  (form.*report.getValue)(name, value);
  return ReportValueText(value);
}

// Reads a report-level variable such as "ReportTitle" or "Interval" through the report's GetValue
// event rather than the dataset's. Its result depends on the model's CurrentSubColumn, which is
// why WriteSubColumnTable moves that field before calling it.
std::string Variable(const Form& form, const DailyReport& report, const char* name) {
  ReportValue value;
  (form.*report.reportValue)(name, value);
  return ReportValueText(value);
}

// The rows of the current page: the "Time" label and every column's "Count", one line per row.
std::string PageRows(Form& form, const DailyReport& report) {
  // A report row arrives as several dataset records, one per column, all sharing one `CurrentRow`.
  // The outer loop takes "Time" from the first record of a row, and the inner loop appends each
  // record's "Count" until the row pointer changes. For example, a row spread over three records
  // gives "Time,c1,c2,c3" plus CR LF.
  const ReportData& model = form.*report.model;
  std::string text;
  for ((form.*report.dataFirst)(); !(form.*report.dataEof)();) {
    const REPORT_BINNED_LLIST* row = model.CurrentRow;
    std::string line = Field(form, report, "Time");
    while (!(form.*report.dataEof)() && model.CurrentRow == row) {
      line += ',';
      line += Field(form, report, "Count");
      (form.*report.dataNext)();
    }
    line += csv::kLineEnd;
    text += line;
  }
  return text;
}

// With no scheme loaded the class table has no class columns, only "Date/Time" and "Total".
int ClassCountOf(const DeviceData& study) {
  return study.LoadedScheme ? study.LoadedScheme->ClassCount : 0;
}

// Bounds the bin count read from the settings. A negative count gives no bin columns, and a count
// above 256 gives 256.
int SpeedBinCountOf(const DeviceData& study) {
  return std::clamp<int32_t>(study.SpeedBinSettings.NumBins, 0, 256);
}

// The study's metric setting chooses which unit the bin title is written in.
std::string SpeedBinTitle(const DeviceData& study, int bin) {
  return study.SpeedBinSettings.GetBinText(study.Settings.Metric != 0, bin, true);
}

}  // namespace

// Class and speed tables: the pages of one sub-column (lane 1..4, or 5 for the total). A lane the
// model does not hold gives the header lines and the column titles without rows.
int KMXExport::WriteSubColumnTable(bool speed, int32_t fileLane) {
  // The file check comes first, so a missing file is reported as kNoFile even when the report
  // models are missing too.
  if (!File) return kNoFile;
  if (!DailyReports || !Study) return kNoReportData;
  Form& form = *DailyReports;
  const DailyReport& report = speed ? kSpeed : kClass;
  // `CurrentSubColumn` is 0-based while `fileLane` is 1-based. The walk below stops at the first
  // page whose sub-column plus one equals the lane, for example sub-column 4 for fileLane 5, the
  // total.
  ReportData& model = form.*report.model;
  (form.*report.beginDoc)();
  (form.*report.pageFirst)();
  while (!(form.*report.pageEof)() && model.CurrentSubColumn + 1 != fileLane) (form.*report.pageNext)();
  // `found` is false when the pages ran out before the lane. That happens for a lane the model has
  // no page of, and for fileLane 0.
  const bool found = !(form.*report.pageEof)() && model.CurrentSubColumn + 1 == fileLane;

  // The title names the file's lane, also when the model has no page of it.
  const int32_t sub = model.CurrentSubColumn;
  // The sub-column is set only for the moment the header variables are read, so "Title:" names the
  // file's lane. It is left alone for lanes outside 1..5.
  if (!found && fileLane >= 1 && fileLane <= 5) model.CurrentSubColumn = fileLane - 1;
  std::string text;
  if (speed) {
    text += csv::KeyValueLine("Export Version:", "Speed V2.02");
    text += csv::KeyValueLine("Posted Speed:", Variable(form, report, "PostedSpeed"));
  } else {
    text += csv::KeyValueLine("Export Version:", "Class V1.03");
    text += csv::KeyValueLine("Scheme:", Variable(form, report, "SchemeName"));
    text += csv::KeyValueLine("Scheme ID:", Variable(form, report, "SchemeID"));
  }
  text += csv::KeyValueLine("Interval:", Variable(form, report, "Interval") + " Min");
  text += csv::KeyValueLine("Title:", Variable(form, report, "ReportTitle"));
  // Restoring the saved sub-column puts the model back on the page the walk stopped at, so the row
  // loop below starts from that page.
  model.CurrentSubColumn = sub;

  // The column titles come from the study's scheme or bin settings, not from the model. They are
  // written even when the model has no page for the lane.
  text += csv::Quoted("Date/Time");
  if (speed) {
    for (int b = 0; b < SpeedBinCountOf(*Study); ++b) text += ',' + csv::Quoted(SpeedBinTitle(*Study, b));
  } else {
    for (int c = 1; c <= ClassCountOf(*Study); ++c) text += ',' + csv::Quoted("Class #" + csv::Int(c));
  }
  text += ',' + csv::Quoted("Total");
  text += csv::kLineEnd;
  Write(text);

  // A lane's pages are consecutive. The loop writes them until the pages end or the sub-column
  // changes, so the pages of other lanes that follow are never written.
  if (found) {
    while (!(form.*report.pageEof)() && model.CurrentSubColumn + 1 == fileLane) {
      Write(PageRows(form, report));
      (form.*report.pageNext)();
    }
  }
  (form.*report.endDoc)();
  return kWritten;
}

int KMXExport::WriteClassTable(int32_t fileLane) {
  return WriteSubColumnTable(false, fileLane);
}
int KMXExport::WriteSpeedTable(int32_t fileLane) {
  return WriteSubColumnTable(true, fileLane);
}

// Volume and axle volume: every page (one per day), the columns being the lanes ticked for the entry.
int KMXExport::WriteVolumeTable(int32_t, bool) {
  // Both arguments are ignored. The version line follows `form.AxleVolume`, and every page of the
  // model is written, one per day.
  if (!File) return kNoFile;
  if (!DailyReports || !Study) return kNoReportData;
  Form& form = *DailyReports;
  const DailyReport& report = kVolume;
  ReportData& model = form.VolumeData;
  (form.*report.beginDoc)();
  (form.*report.pageFirst)();
  std::string text;
  text += csv::KeyValueLine("Export Version:", form.AxleVolume ? "VolumeAxle V1.03" : "Volume V1.03");
  text += csv::KeyValueLine("Interval:", Variable(form, report, "Interval") + " Min");
  text += csv::KeyValueLine("Title:", Variable(form, report, "ReportTitle"));
  text += csv::Quoted("Date/Time");
  // The column titles are read from the first page's column list, each bounded to the size of its
  // title array. When there is no first page only "Date/Time" is written.
  const PAGE_LLIST* first = model.FirstPage;
  if (first)
    for (const COLUMN_LLIST* c = first->Columns; c; c = c->Next)
      text += ',' + csv::Quoted(csv::FieldText(c->Title, sizeof c->Title));
  text += csv::kLineEnd;
  Write(text);

  // Rows are written only when the first page has columns, so the rows never outnumber the
  // header's titles.
  if (first && first->Columns) {
    for (; !(form.*report.pageEof)(); (form.*report.pageNext)()) Write(PageRows(form, report));
  }
  (form.*report.endDoc)();
  return kWritten;
}

// All-In-One: volume, classes and speed bins of one or two directions per interval, from the weekly
// model's interval list.
int KMXExport::WriteAllInOneTable(int32_t directionFlags) {
  if (!File) return kNoFile;
  if (!CustomReports || !Study) return kNoReportData;
  const DeviceData& s = *Study;
  std::vector<int> lanes;  // lane numbers 1..2
  // Bits 0 and 1 pick lanes 1 and 2. When neither is set, lane 1 is taken, plus lane 2 if the
  // layout has more than one lane. Other bits of the flags are ignored.
  if ((directionFlags & 3) == 0) {
    lanes.push_back(1);
    if (s.Layout.LaneCount > 1) lanes.push_back(2);
  } else {
    if (directionFlags & 1) lanes.push_back(1);
    if (directionFlags & 2) lanes.push_back(2);
  }
  if (lanes.empty()) return kNoDirection;

  // The lane name is bounded to the layout's name size before it is converted for the file.
  auto laneName = [&](int lane) {
    return csv::FieldText(s.Layout.Lanes[lane - 1].Name, LANE_DATA::kNameSize);
  };
  // With two lanes every title gets " - " and the lane name, for example "Volume - North" and
  // "Volume - South". With one lane no suffix is added.
  auto suffix = [&](int lane) { return lanes.size() == 1 ? std::string() : " - " + laneName(lane); };
  const int classes = ClassCountOf(s);
  const int bins = SpeedBinCountOf(s);
  // The interval is taken from the daily reports form when one is bound, else from the range, else
  // 0.
  const int32_t interval = DailyReports ? DailyReports->Interval : (Range ? Range->Interval : 0);
  const uint32_t schemeId = s.LoadedScheme ? s.LoadedScheme->SchemeId : 0;

  // For two lanes named North and South the title becomes "All-In-One (North / South)".
  std::string title = "All-In-One (";
  for (size_t i = 0; i < lanes.size(); ++i) title += (i ? " / " : "") + laneName(lanes[i]);
  title += ")";
  std::string text;
  text += csv::KeyValueLine("Export Version:", "All V2.03");
  text += csv::KeyValueLine("Scheme:", s.SchemeName());
  text += csv::KeyValueLine("Scheme ID:", csv::Int(schemeId));
  text += csv::KeyValueLine("Interval:", csv::Int(interval) + " Min");
  text += csv::KeyValueLine("Title:", title);
  text += csv::Quoted("Date/Time");
  for (int lane : lanes) text += ',' + csv::Quoted("Volume" + suffix(lane));
  for (int lane : lanes)
    for (int c = 1; c <= classes; ++c) text += ',' + csv::Quoted("Class #" + csv::Int(c) + suffix(lane));
  for (int lane : lanes)
    for (int b = 0; b < bins; ++b) text += ',' + csv::Quoted(SpeedBinTitle(s, b) + " " + suffix(lane));
  text += csv::kLineEnd;
  Write(text);

  AllReportData& model = CustomReports->Model;
  IntervalNode* last = model.LastDataInterval();
  const bool metric = s.Settings.Metric != 0;
  // The walk moves the model's own cursor, not a local copy. After the loop the cursor is left on
  // the interval after the last one written.
  IntervalNode*& cursor = model.WalkingCursor;
  cursor = model.FirstDataInterval();
  // Without a last data interval no row is written. Intervals marked as having no data that lie
  // between the first and last are still written.
  while (cursor && last) {
    const IntervalNode& n = *cursor;
    // Metric studies get day/month/year dates, and the others month/day/year. Each date is
    // followed by the start time as hours:minutes.
    std::string line =
        (metric ? n.Start.FormatDateDMY("/") : n.Start.FormatDateMDY("/")) + " " + n.Start.FormatTimeHM(":");
    // The values follow the header's order: all volumes, then all classes lane by lane, then all
    // speed bins lane by lane. Lane n reads index n-1 of the interval's counts.
    for (int lane : lanes)
      line += ',' + csv::Int(n.Count(lane - 1, model.BinIndex(BinDefinition::kVolume, 0)));
    for (int lane : lanes)
      for (int c = 0; c < classes; ++c)
        line += ',' + csv::Int(n.Count(lane - 1, model.BinIndex(BinDefinition::kClass, c)));
    for (int lane : lanes)
      for (int b = 0; b < bins; ++b)
        line += ',' + csv::Int(n.Count(lane - 1, model.BinIndex(BinDefinition::kSpeed, b)));
    line += csv::kLineEnd;
    Write(line);
    // Whether this was the last interval is tested before stepping, so the last data interval is
    // written and the intervals after it are not.
    const bool wasLast = cursor == last;
    cursor = cursor->Next;
    if (wasLast) break;
  }
  return kWritten;
}

}  // namespace lwb
