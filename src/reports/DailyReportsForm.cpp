/*
 * Supplies the values of the three daily reports (volume, classifications, speeds).
 * PrepareReportData copies the form's settings into the ReportData models and builds them. The
 * page and data dataset events then move each model's CurrentPage, CurrentSubColumn, CurrentColumn
 * and CurrentRow cursors, and the GetValue events read those cursors to produce texts and numbers.
 * GetHeaderValue answers the page-header names shared by all three reports, and GetRowValue
 * answers the cell names of a data or statistics row; the per-report events try these first and
 * then handle their own names. A page walk must be placed with its PageFirst or PageNext before
 * the data walk of that page, because DataFirst starts from CurrentPage.
 */
#include "reports/DailyReportsForm.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/Text.h"
#include "platform/Version.h"
#include "study/DeviceData.h"
#include "study/RangeSelection.h"

namespace lwb {

namespace {

std::string IntText(int64_t v) {
  return std::to_string(v);
}

// part / whole x 100 with "##0.0"; "0.0" when the whole is below 1.
std::string Percent(int32_t part, int32_t whole) {
  // Example: Percent(3, 8) is 3 / 8 x 100 = 37.5 before formatting.
  if (whole < 1) return "0.0";
  return FormatFloatOneDecimal(static_cast<double>(part) / whole * 100.0);
}

// A fixed-size char field may fill its whole size without a terminator; strnlen stops at size, so
// the copy stays inside the field.
std::string FieldText(const char* field, size_t size) {
  return std::string(field, strnlen(field, size));
}

// Zero or negative offsets return t unchanged, so an Interval of 1 (offset 0) gives a row its own
// start as its end time, and the unsigned AddMinutes never sees a negative count.
KMDateTime PlusMinutes(KMDateTime t, int64_t minutes) {
  if (minutes > 0) t.AddMinutes(static_cast<uint64_t>(minutes));
  return t;
}

// The last data row of a page (statistics rows follow the data rows).
const REPORT_BINNED_LLIST* LastDataRow(const PAGE_LLIST& page) {
  // Overwritten on each row without a statistics code, so the result is the last such row in list
  // order, or null when the page has no rows or only statistics rows.
  const REPORT_BINNED_LLIST* last = nullptr;
  for (const REPORT_BINNED_LLIST* r = page.Rows; r; r = r->Next)
    if (r->StatsCode == kStatsNone) last = r;
  return last;
}

// A sub-column that indexes the per-sub-column arrays, or -1.
int ValidSub(const ReportData& model) {
  // Guards every array indexed by sub-column; callers treat -1 as no data: Count reports the name
  // as unknown, and the report events fall back to default-constructed stats.
  return model.CurrentSubColumn >= 0 && model.CurrentSubColumn < kSubColumns ? model.CurrentSubColumn : -1;
}

// The legend of n classes in three pairs of columns: numbers ("#k") and names, one class per line.
void Legend(const ClassificationScheme* scheme, int pair, bool names, std::string& out) {
  // With 10 classes r is 4: pair 0 lists 1..4, pair 1 lists 5..8 and pair 2 lists 9..10, since
  // pair 2 always runs to n and takes the remainder. Without a scheme n is 0 and the loop, the
  // only place scheme is used, does not run.
  const int n = scheme ? scheme->ClassCount : 0;
  const int r = (n + 2) / 3;
  const int from = pair * r + 1;
  const int to = pair == 2 ? n : std::min((pair + 1) * r, n);
  for (int k = from; k <= to; ++k) {
    if (names) {
      const CLASS_DATA* c = scheme->GetClass(k);
      out += c ? c->GetDescription() : std::string();
    } else {
      out += "#" + IntText(k);
    }
    out += "\r\n";
  }
}

}  // namespace

TAutomaticCounterReportsForm::TAutomaticCounterReportsForm()
    : VersionText(version::kText), Clock([] { return KMDateTime::Now(); }) {}

void TAutomaticCounterReportsForm::PrepareReportData(const DeviceData* study, const RangeSelection* range) {
  Study = study;
  Range = range;
  // The models take copies of the form's Continuous, Interval and AxleVolume here, so these must
  // be set on the form before the call.
  for (ReportData* m : {&VolumeData, &ClassData, &SpeedData}) {
    m->Continuous = Continuous;
    m->Interval = Interval;
    m->AxleVolume = AxleVolume;
  }
  bool axleEntry = false;
  if (range) {
    // NumEntries is clamped to the size of EntryType, so the loop stays inside the array whatever
    // count the range holds.
    const int n = std::clamp<int32_t>(range->NumEntries, 0, static_cast<int32_t>(range->EntryType.size()));
    for (int e = 0; e < n; ++e) axleEntry = axleEntry || range->EntryType[e] == kReportAxleVolume;
  }
  // Axle volume needs both the form's flag and at least one axle-volume entry in the range;
  // otherwise the volume model is built as vehicle volume.
  VolumeData.Build(AxleVolume && axleEntry ? kReportAxleVolume : kReportVolume, study, range);
  ClassData.Build(kReportClass, study, range);
  SpeedData.Build(kReportSpeed, study, range);
}

int32_t TAutomaticCounterReportsForm::EstimatePageCount(int32_t defaultLanes) const {
  // An interval below 1 would divide by zero; there is nothing to print then.
  if (!Range || Interval < 1) return 0;
  const double days = Range->Stop.DaysSince(Range->Start);
  if (days < 0) return 0;
  // Rows per day use integer division (Interval 7 gives 205), and adding 0.99 before trunc rounds
  // a fractional row count up. Interval 15 over exactly 1.0 day gives 96 rows.
  const double rows = std::trunc(static_cast<double>(1440 / Interval) * days + 0.99);
  double result = 0;
  const int n = std::clamp<int32_t>(Range->NumEntries, 0, static_cast<int32_t>(Range->EntryType.size()));
  for (int e = 0; e < n; ++e) {
    const uint32_t mask = static_cast<uint32_t>(Range->EntryLanes[e]);
    // The lane count is the set bits among the four low bits plus bit 31: mask 0x80000003 counts 3
    // lanes. A mask of 0 falls back to defaultLanes.
    const int lanes =
        mask == 0 ? defaultLanes : std::popcount(mask & 0xFu) + static_cast<int>((mask >> 31) & 1u);
    // Volume adds pages once for all lanes; class and speed multiply by the lanes. Example at 96
    // rows and 2 lanes: volume trunc(106/52 + 0.99) = 3, class trunc((113/52 + 0.99) x 2) = 6,
    // speed trunc((107/54 + 0.99) x 2) = 5. Other entry types add nothing.
    switch (Range->EntryType[e]) {
      case kReportVolume:
      case kReportAxleVolume:
        result = std::trunc(result + ((rows + 10) / 52 + 0.99));
        break;
      case kReportClass:
        result = std::trunc(result + ((rows + 17) / 52 + 0.99) * lanes);
        break;
      case kReportSpeed:
        result = std::trunc(result + ((rows + 11) / 54 + 0.99) * lanes);
        break;
      default:
        break;
    }
  }
  // The sum is kept in a double and capped at INT32_MAX before the cast, so a huge range cannot
  // overflow the result.
  return result > 2147483647.0 ? INT32_MAX : static_cast<int32_t>(result);
}

std::string TAutomaticCounterReportsForm::FormatDate(const ReportData& model, const KMDateTime& t) const {
  // FormatDateDMY for metric models, FormatDateMDY otherwise, always with a slash regardless of
  // the system separator.
  return model.Metric ? t.FormatDateDMY("/") : t.FormatDateMDY("/");
}

std::string TAutomaticCounterReportsForm::LaneName(int lane) const {
  // Lanes are 1-based here and 0-based in Layout.Lanes; a lane outside 1..kMaxLanes gives empty
  // text rather than indexing out of the array.
  if (!Study || lane < 1 || lane > LAYOUT_DATA::kMaxLanes) return {};
  return FieldText(Study->Layout.Lanes[lane - 1].Name, LANE_DATA::kNameSize);
}

bool TAutomaticCounterReportsForm::GetHeaderValue(const ReportData* model, const std::string& name,
                                                  ReportValue& value) const {
  if (!model) return false;
  if (name == "NumDataRows") {
    // One data row per Interval minutes of a day: Interval 15 gives 96. A non-positive Interval
    // gives 0 instead of dividing by zero.
    value = model->Interval > 0 ? 1440 / model->Interval : 0;
  } else if (name == "TotalColumn") {
    value = model->CurrentPage ? model->TotalColumn : kNoTotalColumn;
  } else if (name == "Interval") {
    value = model->Interval;
  } else if (name == "HeaderTitle") {
    value = std::string();
  } else if (name == "StudyDate") {
    const PAGE_LLIST* page = model->CurrentPage;
    const REPORT_BINNED_LLIST* last = page ? LastDataRow(*page) : nullptr;
    if (!page || !page->Rows || !last) {
      value = std::string("???");
    } else {
      const KMDateTime first = page->Rows->Start;
      std::string text = first.DayName() + ", " + FormatDate(*model, first);
      const KMDateTime end = PlusMinutes(last->Start, model->Interval - 1);
      const std::string endText = end.DayName() + ", " + FormatDate(*model, end);
      if (endText != text) text += " / " + endText;
      value = text;
    }
  } else if (name == "CommentsLabel") {
    value = std::string(Range && Range->ShowComments ? "Comments:" : "");
  } else if (name == "Comments") {
    value = Range && Range->ShowComments && Study
                ? FieldText(Study->Settings.Comments, sizeof Study->Settings.Comments)
                : std::string();
  } else if (name == "Location") {
    value = Study ? FieldText(Study->Settings.Location, sizeof Study->Settings.Location) : std::string();
  } else if (name == "CompanyName") {
    // Only CompanyName, the model and firmware text and the file path go through the UTF-8 to
    // Windows-1252 conversion; the study's fixed char fields are passed on as they are.
    value = platform::Utf8ToCp1252(CompanyName);
  } else if (name == "UnitID") {
    value = Study ? FieldText(Study->Header.UnitId, sizeof Study->Header.UnitId) : std::string();
  } else if (name == "UnitSerialNumber") {
    value = Study ? FieldText(Study->Header.SerialNumber, sizeof Study->Header.SerialNumber) : std::string();
  } else if (name == "UnitTypeVersion") {
    value = Study ? platform::Utf8ToCp1252(Study->ModelName() + " " + Study->FirmwareText()) : std::string();
  } else if (name == "FileName") {
    std::string path = Study ? Study->Path : std::string();
    // HideFilePath keeps only the part after the last '/'; a path without a slash stays whole.
    if (Range && Range->HideFilePath) {
      const size_t slash = path.find_last_of('/');
      if (slash != std::string::npos) path = path.substr(slash + 1);
    }
    value = platform::Utf8ToCp1252(path);
  } else if (name == "ProgramName") {
    value = "Larkspur Workbook v" + VersionText;
  } else if (name == "PrintedDateTime") {
    // An empty Clock falls back to the current time. Metric models print the day first and others
    // the month first, both using the separator from DateFormats.
    const KMDateTime now = Clock ? Clock() : KMDateTime::Now();
    uint16_t y;
    uint8_t mo, d, h, mi;
    now.DecodeDateTime(&y, &mo, &d, &h, &mi);
    const char sep = DateFormats::DateSeparator();
    char buf[64];
    if (model->Metric)
      std::snprintf(buf, sizeof buf, "%02u%c%02u%c%04u at %02u:%02u", d, sep, mo, sep, y, h, mi);
    else
      std::snprintf(buf, sizeof buf, "%02u%c%02u%c%04u at %02u:%02u", mo, sep, d, sep, y, h, mi);
    value = std::string(buf);
  } else if (name == "SchemeName") {
    value = Study ? Study->SchemeName() : std::string();
  } else if (name == "SchemeID") {
    // 0 when no scheme is loaded.
    value = Study && Study->LoadedScheme ? static_cast<int32_t>(Study->LoadedScheme->SchemeId) : 0;
  } else {
    return false;
  }
  return true;
}

bool TAutomaticCounterReportsForm::GetRowValue(const ReportData* model, const std::string& name,
                                               ReportValue& value) const {
  // Both cursors must be set: after a finished data walk (CurrentRow null) no row name is
  // answered, and the value keeps its previous content.
  if (!model || !model->CurrentColumn || !model->CurrentRow) return false;
  const COLUMN_LLIST& column = *model->CurrentColumn;
  const REPORT_BINNED_LLIST& row = *model->CurrentRow;
  const PAGE_LLIST* page = model->CurrentPage;
  // The form's Continuous flag, not the model's copy, decides whether the start time is prefixed
  // with the date.
  auto fromTime = [&] {
    std::string text = row.Start.FormatTimeHM(":");
    if (Continuous) text = FormatDate(*model, row.Start) + " " + text;
    return text;
  };
  // The end is the row's last minute: a row starting 08:00 at Interval 15 ends 08:14.
  auto toTime = [&] { return PlusMinutes(row.Start, model->Interval - 1).FormatTimeHM(":"); };
  if (name == "StatsRow") {
    value = row.StatsCode != kStatsNone;
  } else if (name == "StatsColumn") {
    value = column.IsTotal != 0;
  } else if (name == "Time") {
    switch (row.StatsCode) {
      case kStatsNone: {
        std::string text = fromTime();
        // At Interval 1 a row is a single minute, so only its start is shown.
        if (model->Interval != 1) text += " - " + toTime();
        value = text;
        break;
      }
      case kStatsTotals:
        value = std::string("Totals");
        break;
      case kStatsPercentTotal:
        value = std::string("Percent of Total");
        break;
      case kStatsPercentAM:
        value = std::string("Percent of AM");
        break;
      case kStatsPercentPM:
        value = std::string("Percent of PM");
        break;
      case kStatsAMPeakTime:
        value = std::string("AM Peak Time");
        break;
      case kStatsAMPeakVolume:
        value = std::string("AM Peak Volume");
        break;
      case kStatsPMPeakTime:
        value = std::string("PM Peak Time");
        break;
      case kStatsPMPeakVolume:
        value = std::string("PM Peak Volume");
        break;
      default:
        value = std::string();
        break;
    }
  } else if (name == "FromTime") {
    value = fromTime();
  } else if (name == "ToTime") {
    value = toTime();
  } else if (name == "Count") {
    // Count reads the per-sub-column arrays; without a valid sub-column the name is reported as
    // unknown.
    const int sub = ValidSub(*model);
    if (sub < 0) return false;
    const bool total = column.IsTotal == 1;
    const COLUMN_STATS& cs = column.Stats[sub];
    // A peak spans an hour: a peak starting 07:15 prints "07:15 - 08:14". A peak volume below 1
    // prints "N/A" instead of a time.
    auto peakTime = [](const KMDateTime& start, int32_t peak) {
      if (peak < 1) return std::string("N/A");
      return start.FormatTimeHM(":") + " - " + PlusMinutes(start, 59).FormatTimeHM(":");
    };
    switch (row.StatsCode) {
      case kStatsNone:
        // Rows without data show "-" instead of a count. The total column reads the row's Totals;
        // other columns use their Index minus one into the row's counts.
        if (row.NoData)
          value = std::string("-");
        else
          value = IntText(total ? row.Totals[sub] : row.Count(sub, column.Index - 1));
        break;
      case kStatsTotals:
        // In the Totals row the total column shows the page's total for the sub-column, and the
        // other columns show their own column total.
        value = IntText(total ? (page ? page->Stats[sub].Total : 0) : cs.Total);
        break;
      case kStatsPercentTotal:
      case kStatsPercentAM:
      case kStatsPercentPM: {
        // The total column is its own whole, so every percent row shows 100 there.
        if (total) {
          value = std::string("100");
          break;
        }
        const COLUMN_STATS empty;
        // Each percent divides the column's figure by the page's matching figure (total, AM or
        // PM); without a page a default-constructed COLUMN_STATS is the whole.
        const COLUMN_STATS& ps = page ? page->Stats[sub] : empty;
        if (row.StatsCode == kStatsPercentTotal)
          value = Percent(cs.Total, ps.Total);
        else if (row.StatsCode == kStatsPercentAM)
          value = Percent(cs.AMTotal, ps.AMTotal);
        else
          value = Percent(cs.PMTotal, ps.PMTotal);
        break;
      }
      case kStatsAMPeakTime:
        value = peakTime(cs.AMPeakStart, cs.AMPeak);
        break;
      case kStatsAMPeakVolume:
        value = cs.AMPeak;
        break;
      case kStatsPMPeakTime:
        value = peakTime(cs.PMPeakStart, cs.PMPeak);
        break;
      case kStatsPMPeakVolume:
        value = cs.PMPeak;
        break;
      default:
        value = std::string();
        break;
    }
  } else {
    return false;
  }
  return true;
}

// ---- report variables -------------------------------------------------------------------------

void TAutomaticCounterReportsForm::frxReportVolumeGetValue(const std::string& name,
                                                           ReportValue& value) const {
  // Header names are tried first, so a name GetHeaderValue knows never reaches the branches below.
  if (GetHeaderValue(&VolumeData, name, value)) return;
  if (name == "ColWidth") {
    value = 40.0;
  } else if (name == "ReportTitle") {
    // Continuous reports drop "Daily" and "Report" from the title.
    const bool axles = VolumeData.AxleVolume != 0;
    if (VolumeData.Continuous)
      value = std::string(axles ? "Axle Volume" : "Vehicle Volume");
    else
      value = std::string(axles ? "Daily Axle Volume Report" : "Daily Vehicle Volume Report");
  }
}

void TAutomaticCounterReportsForm::frxReportClassGetValue(const std::string& name, ReportValue& value) const {
  if (GetHeaderValue(&ClassData, name, value)) return;
  const int sub = ValidSub(ClassData);
  const PAGE_LLIST* page = ClassData.CurrentPage;
  // The page's truck and column stats are copied, or default-constructed when there is no page or
  // no valid sub-column, so every branch below has something to read.
  const TRUCK_STATS trucks = page && sub >= 0 ? page->Trucks[sub] : TRUCK_STATS{};
  const COLUMN_STATS stats = page && sub >= 0 ? page->Stats[sub] : COLUMN_STATS{};
  if (name == "ColWidth") {
    value = 40.0;
  } else if (name == "ReportTitle") {
    // Sub-columns below kTotalSubColumn are lanes (sub-column 0 is lane 1); the total sub-column
    // and an invalid one are titled "Total".
    const std::string lane = sub >= 0 && sub < kTotalSubColumn ? LaneName(sub + 1) : std::string("Total");
    value = ClassData.Continuous ? lane + " Classes" : "Daily " + lane + " Classes Report";
  } else if (name == "TrucksTotal") {
    value = trucks.Total;
  } else if (name == "TrucksPercent") {
    // Each truck share is taken against the matching page figure: all trucks over the total, AM
    // trucks over the AM total, PM trucks over the PM total.
    value = Percent(trucks.Total, stats.Total);
  } else if (name == "TrucksPercentAM") {
    value = Percent(trucks.AM, stats.AMTotal);
  } else if (name == "TrucksPercentPM") {
    value = Percent(trucks.PM, stats.PMTotal);
  } else if (name.size() == 10 && name.compare(0, 9, "LegendCol") == 0 && name[9] >= '1' && name[9] <= '6') {
    const int k = name[9] - '1';
    std::string text;
    Legend(Study ? Study->LoadedScheme.get() : nullptr, k / 2, k % 2 == 1, text);
    value = text;
  }
}

void TAutomaticCounterReportsForm::frxReportSpeedGetValue(const std::string& name, ReportValue& value) const {
  if (GetHeaderValue(&SpeedData, name, value)) return;
  const int sub = ValidSub(SpeedData);
  const PAGE_LLIST* page = SpeedData.CurrentPage;
  const SPEED_STATS st = page && sub >= 0 ? page->Speed[sub] : SPEED_STATS{};
  const int32_t total = page && sub >= 0 ? page->Stats[sub].Total : 0;
  const std::string unit = " " + SpeedData.SpeedUnit;
  const bool metric = SpeedData.Metric != 0;
  if (name == "ColWidth") {
    value = 40.0;
  } else if (name == "PostedSpeed") {
    // Non-metric reports convert with the miles-per-kilometre factor and round half up: 100 gives
    // 62.14 + 0.5, truncated to 62.
    const int kph = Study ? Study->Processing.PostedSpeed : 0;
    value = static_cast<int32_t>(metric ? kph : std::trunc(kph * 0.621371192 + 0.5));
  } else if (name == "ReportTitle") {
    const std::string lane = sub >= 0 && sub < kTotalSubColumn ? LaneName(sub + 1) : std::string("Total");
    value =
        SpeedData.Continuous ? lane + " Speeds" : "Daily " + lane + " Speeds (" + SpeedData.SpeedUnit + ")";
  } else if (name == "LowestSpeed") {
    value = FormatFloatGeneral(st.Lowest) + unit;
  } else if (name == "HighestSpeed") {
    value = FormatFloatGeneral(st.Highest) + unit;
  } else if (name == "StandardDeviation") {
    value = FormatFloatOneDecimal(st.StdDev) + unit;
  } else if (name == "MeanSpeed") {
    value = FormatFloatOneDecimal(st.Mean) + unit;
  } else if (name == "MedianSpeed") {
    value = FormatFloatOneDecimal(st.Median) + unit;
  } else if (name == "ModalSpeed") {
    value = FormatFloatOneDecimal(st.Modal) + unit;
  } else if (name == "85Percentile") {
    value = FormatFloatOneDecimal(st.P85) + unit;
  } else if (name == "15Percentile") {
    value = FormatFloatOneDecimal(st.P15) + unit;
  } else if (name == "90Percentile") {
    value = FormatFloatOneDecimal(st.P90) + unit;
  } else if (name == "95Percentile") {
    value = FormatFloatOneDecimal(st.P95) + unit;
  } else if (name == "TenMilePaceLabel") {
    value = std::string(metric ? "Twenty km Pace" : "Ten Mile Pace");
  } else if (name == "TenMilePace") {
    // The pace spans 20 units in metric reports and 10 otherwise, counting both ends: PaceStart 55
    // gives "55 to 64" plus the unit.
    value = IntText(st.PaceStart) + " to " + IntText(st.PaceStart + (metric ? 19 : 9)) + unit;
  } else if (name == "TenMilePacePercent") {
    // The pace count is taken over the page's total for the sub-column; "N/A" when that total is
    // 0, which avoids a division by zero.
    value = total == 0 ? std::string("N/A")
                       : FormatFloatOneDecimal(static_cast<double>(st.PaceCount) / total * 100.0) + "%";
  }
}

// ---- datasets ---------------------------------------------------------------------------------

REPORT_BINNED_LLIST* TAutomaticCounterReportsForm::SkipNoData(REPORT_BINNED_LLIST* row) const {
  // Only continuous walks skip rows without data; daily walks keep them, and Count shows "-" for
  // them.
  if (Continuous)
    while (row && row->NoData) row = row->Next;
  return row;
}

void TAutomaticCounterReportsForm::DataFirst(ReportData& model) const {
  // Starts at the current page's first column and first row (after skipping no-data rows when
  // continuous). Without a current page both are null, which ends the data walk at once.
  model.CurrentColumn = model.CurrentPage ? model.CurrentPage->Columns : nullptr;
  model.CurrentRow = model.CurrentPage ? SkipNoData(model.CurrentPage->Rows) : nullptr;
}

void TAutomaticCounterReportsForm::DataNext(ReportData& model) const {
  // Cells go left to right. The column advances, and past the last column it wraps to the page's
  // first column on the next row. Once CurrentRow is null the walk is over and further calls
  // change nothing.
  if (!model.CurrentRow) return;
  if (model.CurrentColumn) model.CurrentColumn = model.CurrentColumn->Next;
  if (!model.CurrentColumn) {
    model.CurrentColumn = model.CurrentPage ? model.CurrentPage->Columns : nullptr;
    model.CurrentRow = SkipNoData(model.CurrentRow->Next);
  }
}

void TAutomaticCounterReportsForm::frxUserDataSetVolumeFirst() {
  DataFirst(VolumeData);
  // The volume walk always uses sub-column 0, so its Count and statistics read index 0 of the
  // per-sub-column arrays.
  VolumeData.CurrentSubColumn = 0;
}
void TAutomaticCounterReportsForm::frxUserDataSetVolumeNext() {
  DataNext(VolumeData);
}
void TAutomaticCounterReportsForm::frxUserDataSetClassFirst() {
  DataFirst(ClassData);
}
void TAutomaticCounterReportsForm::frxUserDataSetClassNext() {
  DataNext(ClassData);
}
void TAutomaticCounterReportsForm::frxUserDataSetSpeedFirst() {
  DataFirst(SpeedData);
}
void TAutomaticCounterReportsForm::frxUserDataSetSpeedNext() {
  DataNext(SpeedData);
}

void TAutomaticCounterReportsForm::frxUserDataSetVolumeGetValue(const std::string& field,
                                                                ReportValue& value) const {
  // Without a study nothing is answered and the value keeps its content; the row names take
  // precedence over the heading field.
  if (!Study || GetRowValue(&VolumeData, field, value)) return;
  // The heading is the column's title with "Volume" on a second line.
  if (field == "Lane" && VolumeData.CurrentColumn)
    value = FieldText(VolumeData.CurrentColumn->Title, COLUMN_LLIST::kTitleSize) + "\r\nVolume";
}

void TAutomaticCounterReportsForm::frxUserDataSetClassGetValue(const std::string& field,
                                                               ReportValue& value) const {
  if (!Study || GetRowValue(&ClassData, field, value)) return;
  const COLUMN_LLIST* c = ClassData.CurrentColumn;
  if (field == "Classification" && c) value = c->IsTotal ? std::string("Total") : "#" + IntText(c->Number);
}

void TAutomaticCounterReportsForm::frxUserDataSetSpeedGetValue(const std::string& field,
                                                               ReportValue& value) const {
  if (!Study || GetRowValue(&SpeedData, field, value)) return;
  const COLUMN_LLIST* c = SpeedData.CurrentColumn;
  if (field != "Speed" || !c) return;
  if (c->IsTotal) {
    value = std::string("Total");
    return;
  }
  // The bin's range on two lines: after the first dash (kept on the first line), else after the first
  // blank (likewise), else as it is.
  std::string title = FieldText(c->Title, COLUMN_LLIST::kTitleSize);
  size_t cut = title.find('-');
  if (cut == std::string::npos) cut = title.find(' ');
  // Example: "20-25" becomes "20-" and "25"; "Over 80" becomes "Over " and "80".
  if (cut != std::string::npos) title = title.substr(0, cut + 1) + "\r\n" + title.substr(cut + 1);
  value = title;
}

void TAutomaticCounterReportsForm::frxUserDataSetVolumePageFirst() {
  ReportData& m = VolumeData;
  // Each page record resets the column and row cursors to the page's first column and row; the
  // data walk's First then reapplies the no-data skip.
  if (m.FirstPage) {
    m.CurrentPage = m.FirstPage;
    m.CurrentColumn = m.FirstPage->Columns;
    m.CurrentRow = m.FirstPage->Rows;
  } else {
    m.CurrentColumn = nullptr;
    m.CurrentRow = nullptr;
  }
}

void TAutomaticCounterReportsForm::frxUserDataSetVolumePageNext() {
  ReportData& m = VolumeData;
  // Past the last page CurrentPage is null, which is what VolumePageEOF tests, and further calls
  // change nothing.
  if (!m.CurrentPage) return;
  m.CurrentPage = m.CurrentPage->Next;
  if (m.CurrentPage) {
    m.CurrentColumn = m.CurrentPage->Columns;
    m.CurrentRow = m.CurrentPage->Rows;
  }
}

void TAutomaticCounterReportsForm::SubColumnPageFirst(ReportData& m) {
  // Finds the first ticked sub-column; kSubColumns means none is ticked.
  int first = kSubColumns;
  for (int i = 0; i < kSubColumns; ++i)
    if (m.SubColumnUsed[i]) {
      first = i;
      break;
    }
  if (m.FirstPage && first < kSubColumns) {
    m.CurrentPage = m.FirstPage;
    m.CurrentColumn = m.FirstPage->Columns;
    m.CurrentRow = m.FirstPage->Rows;
    m.CurrentSubColumn = first;
  } else {
    // With no page or no ticked sub-column every cursor is parked: a null CurrentPage together
    // with CurrentSubColumn at kSubColumns is exactly the end condition of SubColumnPageEOF.
    m.CurrentColumn = nullptr;
    m.CurrentRow = nullptr;
    m.CurrentPage = nullptr;
    m.CurrentSubColumn = kSubColumns;
  }
}

void TAutomaticCounterReportsForm::SubColumnPageNext(ReportData& m) {
  if (!m.CurrentPage) return;
  m.CurrentPage = m.CurrentPage->Next;
  // Past a sub-column's last page the walk moves to the next ticked sub-column and starts again at
  // the first page. With sub-columns 0 and 2 ticked and two pages, the records are (0, page 1),
  // (0, page 2), (2, page 1), (2, page 2), then the end. std::max keeps a negative index from
  // starting the search below 0.
  if (!m.CurrentPage) {
    int next = std::max(m.CurrentSubColumn + 1, 0);
    while (next < kSubColumns && !m.SubColumnUsed[next]) ++next;
    m.CurrentSubColumn = next;
    // When no ticked sub-column remains, CurrentPage stays null and CurrentSubColumn equals
    // kSubColumns, which ends the page walk.
    if (next < kSubColumns) m.CurrentPage = m.FirstPage;
  }
  if (m.CurrentPage) {
    m.CurrentColumn = m.CurrentPage->Columns;
    m.CurrentRow = m.CurrentPage->Rows;
  }
}

}  // namespace lwb
