/*
 * Turns the range dialog's plain values into rows, lists and checks, with no widgets involved. The
 * grid of report rows is built per study and mode by PrintRows or ExportRows through
 * AddReportRows; SetRowChecked, OptionPanelsFor and StoreSelectedReports then read and change it.
 * ApplyContinue is the single path that writes a RangeSelection and ExportFields: it parses and
 * checks the whole range and the AADT factor first, and writes only when everything passes. The
 * date, time and number parsers here are shared by SnapTime, NextDayText and ApplyContinue.
 */
#include "dialogs/RangeSelectionModel.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/Text.h"
#include "study/DeviceData.h"
#include "study/RoadLayout.h"

namespace lwb::rangedialog {

namespace {

bool IsBlank(char c) {
  // Every byte up to 32 counts as blank, control characters included; the unsigned cast keeps
  // bytes of 128 and above from turning negative, so they are never blank.
  return static_cast<unsigned char>(c) <= 32;
}

// Returns a view into the caller's text, so that text must outlive the result.
std::string_view Trimmed(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// A whole number that fills the text (after trimming), or nothing.
std::optional<long> WholeNumber(std::string_view s) {
  // The text must hold the number and nothing else: " 12 " gives 12, "12a" gives nothing, and a
  // value too large for long fails in from_chars and also gives nothing.
  s = Trimmed(s);
  if (s.empty()) return std::nullopt;
  if (s.front() == '+') s.remove_prefix(1);
  long v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Blank positions in a partly filled date or time become zeros, so " 7:05" reads as "07:05" before
// parsing.
std::string BlanksToZero(std::string s) {
  std::replace(s.begin(), s.end(), ' ', '0');
  return s;
}

// These types get only a head row with a check box, and no lane rows beneath it.
bool OneRowType(int32_t bit) {
  return bit == kVehicleList || bit == kHoseHitList || bit == kAllInOne || bit == kWeeklyVolume;
}

int DaysInMonth(int year, int month) {
  // Callers must pass a month from 1 to 12; ParseDate checks the month before it calls here.
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[month - 1];
}

// Order of day, month and year in a short date format: the first letter of each run.
std::string FieldOrder(std::string_view format) {
  // Repeated letters count once, so "dd/MM/yyyy" gives "dmy" and "M/d/yy" gives "mdy"; a format
  // that yields anything other than three letters falls back to "mdy".
  std::string order;
  char last = 0;
  for (char c : format) {
    const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((l == 'd' || l == 'm' || l == 'y') && l != last) order += l;
    last = l;
  }
  return order.size() == 3 ? order : std::string("mdy");
}

}  // namespace

std::vector<ListItem> IntervalItems() {
  // Each value is a number of minutes, and each divides 60 evenly.
  return {{"1 Min", 1},   {"2 Min", 2},   {"3 Min", 3},   {"4 Min", 4},   {"5 Min", 5},   {"6 Min", 6},
          {"10 Min", 10}, {"12 Min", 12}, {"15 Min", 15}, {"20 Min", 20}, {"30 Min", 30}, {"60 Min", 60}};
}

std::vector<ListItem> ExportTypeItems(int32_t modelNumber) {
  // The restricted model is offered CSV and PDF only; EffectiveExportCode maps a stored code to
  // match.
  if (modelNumber == kCsvPdfOnlyModel) return {{"CSV, Standard", kExportCsv}, {"PDF", kExportPdf}};
  return {
      {"CSV, Standard", kExportCsv}, {"Geocounts", kExportGeocounts},   {"PDF", kExportPdf},
      {"PRN, Standard", kExportPrn}, {"ConnDOT (PRN)", kExportConnDot}, {"FDOT (PRN)", kExportFdot},
      {"HDOT (PRN)", kExportHdot},   {"INDOT (PRN)", kExportIndot},     {"WSDOT (GK Export)", kExportWsdot}};
}

const std::vector<std::string>& TimestampFormatItems() {
  // Function-local statics, so the returned references stay valid for the whole run.
  static const std::vector<std::string> items = {"Seconds since start date/time", "Days since Dec 30, 1899",
                                                 "Readable date/time"};
  return items;
}

const std::vector<std::string>& WeekStartItems() {
  static const std::vector<std::string> items = {"First day of data", "Sunday",   "Monday", "Tuesday",
                                                 "Wednesday",         "Thursday", "Friday", "Saturday"};
  return items;
}

const std::vector<std::string>& AdtCalculationItems() {
  static const std::vector<std::string> items = {"Don't calculate ADT", "[(Total Volume / # Hours) x 24]",
                                                 "[Day Totals / # Days] No partial days"};
  return items;
}

const std::string& AdtHint() {
  static const std::string hint =
      "Intervals with 0 counts are treated as legit data.  The software only treats a day as \"partial\" if "
      "the day shows dashes for any of it's counts.  So you should limit the range on the report more or "
      "your ADT will calculate wrong (using those 0's before or after your real data).\r\n\r\nFor best ADT "
      "results it is advised you do one of the following:\r\n - Choose \"(Total Volume / # Hours) x 24\" and "
      "specify the exact start and stop dates/times.  This will use all the data (even the partial days) in "
      "the calculation.\r\n - Choose \"Day Totals / # Days\" and start your report on the first day that was "
      "an actual complete day and have it show only the number of days that were complete days or specify "
      "the exact start/stop dates/times.";
  return hint;
}

// An unknown bit gives an empty label, which AddReportRows reads as "add no rows".
std::string ReportLabel(int32_t typeBit) {
  switch (typeBit) {
    case kVolume:
      return "Volume";
    case kAxleVolume:
      return "Axle Volume";
    case kClassifications:
      return "Classifications";
    case kSpeeds:
      return "Speeds";
    case kVehicleList:
      return "Vehicle List";
    case kHoseHitList:
      return "Hose Hit List";
    case kAllInOne:
      return "All-In-One";
    case kGaps:
      return "Gaps";
    case kWeeklyVolume:
      return "Weekly Volume";
    case kSpeedEnforcement:
      return "Speed Enforcement";
    default:
      return {};
  }
}

int LaneCount(const LAYOUT_DATA& layout) {
  // Clamping means a negative or oversized lane count in the layout can never index past Lanes.
  return std::clamp<int>(layout.LaneCount, 0, LAYOUT_DATA::kMaxLanes);
}

std::string LaneName(const LAYOUT_DATA& layout, int index) {
  if (index < 0 || index >= LAYOUT_DATA::kMaxLanes) return {};
  // Lane names are stored as Windows-1252 and converted to UTF-8 for display; an index out of
  // range gives an empty name.
  return platform::Cp1252ToUtf8(layout.Lanes[index].GetName());
}

void AddReportRows(SelectionRows& rows, const LAYOUT_DATA& layout, int32_t typeBit, bool withTotal,
                   int laneLimit) {
  const std::string label = ReportLabel(typeBit);
  if (label.empty()) return;
  const int lanes = LaneCount(layout);
  // A trailing row without a label is reused as the head. On the first call that is the blank row
  // PrintRows and ExportRows start with, so the first head takes row 0.
  if (rows.empty() || !rows.back().Label.empty()) rows.emplace_back();
  SelectionRow& head = rows.back();
  head.Label = label;
  head.TypeBit = typeBit;
  head.LaneBit = 0;
  // A head gets a check box only when there is more than one lane, or when the type is a one-row
  // type. A single-lane Volume head therefore has no box, and only its lane row can be ticked.
  head.HasCheckBox = lanes > 1 || OneRowType(typeBit);
  head.Checked = false;
  if (OneRowType(typeBit)) return;
  for (int i = 0; i < lanes && i < laneLimit; ++i)
    rows.push_back({LaneName(layout, i), typeBit, 1u << i, true, false});
  // Example: a two-lane layout with a total gives a head, two lane rows and a Total row, four rows
  // in all.
  if (lanes > 1 && withTotal) rows.push_back({"Total", typeBit, kTotalLaneBit, true, false});
}

SelectionRows PrintRows(const DeviceData& study) {
  SelectionRows rows(1);
  const LAYOUT_DATA& layout = study.Layout;
  AddReportRows(rows, layout, kVolume, true, kAllLanes);
  AddReportRows(rows, layout, kWeeklyVolume, false, kAllLanes);
  // Classification and speed rows need both a layout that is not volume-only and a study that
  // supports them.
  if (!layout.IsVolumeOnly()) {
    if (study.SupportsClassification()) AddReportRows(rows, layout, kClassifications, true, kAllLanes);
    if (study.SupportsSpeed()) AddReportRows(rows, layout, kSpeeds, true, kAllLanes);
  }
  return rows;
}

int32_t EffectiveExportCode(int32_t code, int32_t modelNumber) {
  // Relies on the numeric order of the export codes: for the restricted model, any code above
  // kExportPdf falls back to CSV.
  if (modelNumber == kCsvPdfOnlyModel && code > kExportPdf) return kExportCsv;
  return code;
}

SelectionRows ExportRows(const DeviceData& study, int32_t code) {
  SelectionRows rows(1);
  const LAYOUT_DATA& layout = study.Layout;
  const bool cls = study.SupportsClassification();
  const bool spd = study.SupportsSpeed();
  auto classAndSpeed = [&](bool total, int limit) {
    if (cls) AddReportRows(rows, layout, kClassifications, total, limit);
    if (spd) AddReportRows(rows, layout, kSpeeds, total, limit);
  };
  // An unknown code adds nothing, leaving only the blank starting row.
  switch (code) {
    case kExportCsv:
      AddReportRows(rows, layout, kVolume, true, kAllLanes);
      AddReportRows(rows, layout, kAxleVolume, true, kAllLanes);
      classAndSpeed(true, kAllLanes);
      if (cls && spd) AddReportRows(rows, layout, kAllInOne, false, kAllLanes);
      if (study.SupportsTimestamps()) {
        if (cls) AddReportRows(rows, layout, kVehicleList, false, kAllLanes);
        AddReportRows(rows, layout, kHoseHitList, false, kAllLanes);
      }
      break;
    case kExportPdf:
      AddReportRows(rows, layout, kVolume, true, kAllLanes);
      classAndSpeed(true, kAllLanes);
      break;
    case kExportPrn:
    case kExportConnDot:
    case kExportFdot:
      AddReportRows(rows, layout, kVolume, true, kAllLanes);
      classAndSpeed(true, kAllLanes);
      if (cls && spd) AddReportRows(rows, layout, kAllInOne, false, kAllLanes);
      break;
    case kExportHdot:
    case kExportIndot:
      // HDOT and INDOT list at most two lanes and no Total rows.
      AddReportRows(rows, layout, kVolume, false, 2);
      classAndSpeed(false, 2);
      if (cls && spd) AddReportRows(rows, layout, kAllInOne, false, 2);
      break;
    case kExportWsdot:
      AddReportRows(rows, layout, kVolume, false, kAllLanes);
      classAndSpeed(false, kAllLanes);
      break;
    case kExportGeocounts:
      AddReportRows(rows, layout, kAxleVolume, false, kAllLanes);
      if (study.SupportsTimestamps() && cls) AddReportRows(rows, layout, kVehicleList, false, kAllLanes);
      break;
    default:
      break;
  }
  return rows;
}

void SetRowChecked(SelectionRows& rows, size_t row, bool checked) {
  // Rows out of range and rows without a check box are ignored.
  if (row >= rows.size() || !rows[row].HasCheckBox) return;
  rows[row].Checked = checked;
  // Only a row with LaneBit 0, which AddReportRows gives to each head, cascades to the rows below
  // it. Ticking a lane row leaves its head as it was.
  if (rows[row].LaneBit != 0) return;
  const int32_t type = rows[row].TypeBit;
  // The cascade runs down the consecutive rows of the same type and stops at the first row of
  // another type.
  for (size_t r = row + 1; r < rows.size() && rows[r].TypeBit == type; ++r)
    if (rows[r].HasCheckBox) rows[r].Checked = checked;
}

OptionPanels OptionPanelsFor(const SelectionRows& rows, int32_t exportCode) {
  OptionPanels p;
  // Starts at row 1, so row 0 is not read here, although StoreSelectedReports does read it.
  for (size_t r = 1; r < rows.size(); ++r) {
    const SelectionRow& row = rows[r];
    if (!row.HasCheckBox || !row.Checked) continue;
    p.ContinueEnabled = true;
    if (row.TypeBit == kWeeklyVolume) p.WeeklyOptions = true;
    // Geocounts exports its vehicle list without the timestamp format choice.
    if ((row.TypeBit == kVehicleList || row.TypeBit == kHoseHitList) && exportCode != kExportGeocounts)
      p.TimestampOptions = true;
  }
  return p;
}

void StoreSelectedReports(const SelectionRows& rows, RangeSelection& selection) {
  int32_t count = 0;
  for (const SelectionRow& row : rows) {
    if (!row.HasCheckBox || !row.Checked) continue;
    // Consecutive ticked rows of the same type merge into one entry by OR-ing their lane bits.
    // With a Volume head and lanes 0 and 1 ticked, the result is one Volume entry with lanes 0|1|2
    // = 3.
    if (count > 0 && selection.EntryType[static_cast<size_t>(count - 1)] == row.TypeBit) {
      selection.EntryLanes[static_cast<size_t>(count - 1)] |= static_cast<int32_t>(row.LaneBit);
      continue;
    }
    // Only new entries stop at kMaxListEntries, since merges are checked first; once the list is
    // full, every later row is dropped. Array slots past NumEntries are left untouched.
    if (count >= kMaxListEntries) break;
    selection.EntryType[static_cast<size_t>(count)] = row.TypeBit;
    selection.EntryLanes[static_cast<size_t>(count)] = static_cast<int32_t>(row.LaneBit);
    ++count;
  }
  selection.NumEntries = count;
}

ExportPanels ExportPanelsFor(const LAYOUT_DATA& layout, int32_t code) {
  ExportPanels p;
  // A range check on the numeric code values, so it covers every code numbered from kExportPrn to
  // kExportIndot.
  p.Prn = code >= kExportPrn && code <= kExportIndot;
  p.Geocounts = code == kExportGeocounts;
  const int lanes = LaneCount(layout);
  if (code == kExportHdot) {
    p.Direction1Visible = true;
    p.Direction1Label = "Primary Direction:";
    // The HDOT direction values are lane indexes, 0 and optionally 1.
    p.Direction1Items.emplace_back(LaneName(layout, 0), 0);
    if (lanes > 1) p.Direction1Items.emplace_back(LaneName(layout, 1), 1);
    p.Direction1Index = 0;
  } else if (code == kExportIndot) {
    auto positive = [](const std::string& name) {
      // POS is chosen when the first four characters of the lane name are "Nort" or "East", or
      // when the whole name is "POS"; any other name defaults to NEG.
      const std::string head = name.substr(0, 4);
      return head == "Nort" || head == "East" || head == "POS";
    };
    const std::vector<std::pair<std::string, int32_t>> posNeg = {{"POS", 0}, {"NEG", 1}};
    p.Direction1Visible = true;
    p.Direction1Label = LaneName(layout, 0);
    p.Direction1Items = posNeg;
    p.Direction1Index = positive(p.Direction1Label) ? 0 : 1;
    // The second list is always filled, even when a single lane leaves it hidden.
    p.Direction2Items = posNeg;
    if (lanes > 1) {
      p.Direction2Visible = true;
      p.Direction2Label = LaneName(layout, 1);
      p.Direction2Index = positive(p.Direction2Label) ? 0 : 1;
    }
  }
  return p;
}

KMDateTime DataSummaryStart(const DeviceData& study) {
  return DeviceDateToDateTime(study.Status.StudyStart);
}

KMDateTime DataSummaryStop(const DeviceData& study) {
  const BINNED_DATA* newest = study.MinuteBins.Newest();
  // With no bins, the summary shows the stop as equal to the start.
  if (!newest) return DataSummaryStart(study);
  KMDateTime stop = newest->Start;
  // Empty intervals after the newest bin extend the stop. A bin at 10:00 followed by 3 empty
  // 15-minute intervals gives 10:45; an interval of zero or less counts as 1 minute.
  const uint64_t interval = study.MinuteBinInterval > 0 ? static_cast<uint64_t>(study.MinuteBinInterval) : 1;
  if (newest->EmptyIntervalsAfter > 0)
    stop.AddMinutes(static_cast<uint64_t>(newest->EmptyIntervalsAfter) * interval);
  return stop;
}

std::vector<KMDateTime> StartDays(const KMDateTime& dataStart, const KMDateTime& dataStop) {
  std::vector<KMDateTime> days;
  KMDateTime day = dataStart.StartOfDay();
  days.push_back(day);
  // Lists each midnight before dataStop and always includes the first day. For a start on Monday
  // at 14:00 and a stop on Wednesday at 00:00, the list is Monday and Tuesday.
  for (day.AddDays(1); day < dataStop; day.AddDays(1)) days.push_back(day);
  return days;
}

SnappedTime SnapTime(std::string_view text, int interval, bool isStart) {
  SnappedTime out;
  out.Text = std::string(text);
  // Hours are read from positions 0-1 and minutes from 3-4, blanks are skipped, and unreadable
  // digits count as 0. An interval of zero or less snaps to whole hours.
  const int n = interval > 0 ? interval : 60;
  auto number = [&](size_t pos) {
    std::string digits;
    for (size_t i = pos; i < pos + 2 && i < text.size(); ++i)
      if (text[i] != ' ') digits += text[i];
    return static_cast<int>(WholeNumber(digits).value_or(0));
  };
  int hours = number(0);
  int minutes = number(3);
  if (minutes < 0 || hours < 0) minutes = hours = 0;
  // A time already on a boundary comes back as its own text, with Changed false.
  if (minutes % n == 0) return out;
  if (isStart) {
    // Start times round up and stop times round down. With 15-minute bins, a start of "07:07"
    // becomes "07:15" and a stop of "07:07" becomes "07:00"; a start of "23:50" becomes "00:15" on
    // the next day.
    minutes = n * (minutes / n + 1);
    if (minutes >= 60) {
      minutes -= 60;
      if (hours == 23 || hours == 24) {
        // Past the last hour of the day (hour 24 already is the next day): the next day's 00:00 or
        // 01:00, never hour 24 or 25.
        out.NextDay = true;
        hours -= 23;
      } else {
        ++hours;
      }
    }
  } else {
    minutes = n * (minutes / n);
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", hours % 100, minutes % 100);
  out.Text = buf;
  out.Changed = true;
  return out;
}

std::optional<KMDateTime> ParseDate(std::string_view text, std::string_view shortFormat) {
  text = Trimmed(text);
  std::vector<std::string_view> parts;
  size_t from = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    // '/', '-' and '.' all separate fields, and exactly three fields are required.
    if (i == text.size() || text[i] == '/' || text[i] == '-' || text[i] == '.') {
      parts.push_back(text.substr(from, i - from));
      from = i + 1;
    }
  }
  if (parts.size() != 3) return std::nullopt;
  const std::string order = FieldOrder(shortFormat);
  long day = 0, month = 0, year = 0;
  for (size_t i = 0; i < 3; ++i) {
    const std::string_view p = parts[i];
    // Each field must be 1 to 4 digits, which also makes the WholeNumber dereference below safe.
    if (p.empty() || p.size() > 4 ||
        !std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    const long v = *WholeNumber(p);
    if (order[i] == 'd') day = v;
    if (order[i] == 'm') month = v;
    // A year of one or two digits is taken to be in the 2000s: "24" gives 2024 and "5" gives 2005.
    if (order[i] == 'y') year = p.size() <= 2 ? 2000 + v : v;
  }
  // Years run from 1970 to 9999, and the day is checked against its month, leap years included.
  // The result is that day at midnight.
  if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(static_cast<int>(year), static_cast<int>(month)))
    return std::nullopt;
  KMDateTime t;
  t.EncodeDateTime(static_cast<uint16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day), 0, 0,
                   0);
  return t;
}

std::optional<uint32_t> ParseTime(std::string_view text) {
  text = Trimmed(text);
  const size_t colon = text.find(':');
  // Takes one or two hour digits, a colon and exactly two minute digits, so "7:30" is accepted and
  // "7:3" is not.
  if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() - colon - 1 != 2)
    return std::nullopt;
  const std::string_view h = text.substr(0, colon);
  const std::string_view m = text.substr(colon + 1);
  auto digits = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(h) || !digits(m)) return std::nullopt;
  const long hours = *WholeNumber(h);
  const long minutes = *WholeNumber(m);
  // Hour 24 is allowed with any minute, so "24:00" gives 1440 minutes; the caller's AddMinutes
  // moves that into the next day.
  if (hours > 24 || minutes > 59) return std::nullopt;
  return static_cast<uint32_t>(hours * 60 + minutes);
}

std::string NextDayText(std::string_view dateText, std::string_view shortFormat) {
  // Text that cannot be parsed comes back unchanged; any other date comes back one day later, in
  // the same short format.
  std::optional<KMDateTime> day = ParseDate(BlanksToZero(std::string(dateText)), shortFormat);
  if (!day) return std::string(dateText);
  day->AddDays(1);
  return day->FormatShortDate(std::string(shortFormat));
}

std::optional<float> ParseAadtFactor(std::string_view text) {
  text = Trimmed(text);
  // An empty field means a factor of 1.0, which is no correction. A leading '+', which from_chars
  // rejects, makes the text invalid.
  if (text.empty()) return 1.0f;
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (!std::isfinite(v) || v <= 0.0 || v > kMaxAadtFactor) return std::nullopt;
  return static_cast<float>(v);
}

std::string CleanStationId(std::string_view text) {
  std::string noBlanks;
  for (char c : Trimmed(text))
    if (c != ' ') noBlanks += c;
  // Blanks are removed from inside the ID as well as at its ends, before CleanValue runs.
  return CustomFilenameFormat::CleanValue(noBlanks);
}

std::string StationIdFromLocation(std::string_view location) {
  return CleanStationId(location);
}

ContinueResult ApplyContinue(const ContinueInput& in, RangeSelection& selection, ExportFields* fields) {
  ContinueResult result;
  result.NumDaysText = in.NumDaysText;
  const char* kRangeCaption = "Invalid Start/Stop Time";

  // Everything is checked before anything is written, so a refusal leaves the selection as it was.
  KMDateTime start, stop;
  int32_t numDays = 0;
  if (in.SelectByDays) {
    // A day count that cannot be parsed or lies outside 1 to 99999 becomes 1, and NumDaysText is
    // reset so the form can show the value it used.
    long n = WholeNumber(in.NumDaysText).value_or(0);
    if (n < 1 || n > 99999) {
      n = 1;
      result.NumDaysText = "1";
    }
    numDays = static_cast<int32_t>(n);
    start = in.StartDay.StartOfDay();
    stop = start;
    // The range ends one minute before midnight after n days, so one day from a Monday runs from
    // 00:00 to 23:59.
    stop.AddDays(static_cast<uint64_t>(n)).SubtractMinutes(1);
  } else {
    struct Boundary {
      const std::string& date;
      const std::string& time;
      const char* name;
      KMDateTime* out;
    } bounds[] = {{in.StartDate, in.StartTime, "start", &start}, {in.StopDate, in.StopTime, "stop", &stop}};
    // The start is checked before the stop, and the first bad field returns its own message, so at
    // most one error is reported.
    for (const Boundary& b : bounds) {
      const std::optional<KMDateTime> day = ParseDate(BlanksToZero(b.date), in.ShortDateFormat);
      if (!day) {
        result.Caption = kRangeCaption;
        result.Message = std::string("The ") + b.name + " date \"" + b.date + "\" is not a valid date (" +
                         in.ShortDateFormat + ").";
        return result;
      }
      const std::optional<uint32_t> minutes = ParseTime(BlanksToZero(b.time));
      if (!minutes) {
        result.Caption = kRangeCaption;
        result.Message =
            std::string("The ") + b.name + " time \"" + b.time + "\" is not a valid time (hh:mm).";
        return result;
      }
      *b.out = *day;
      b.out->AddMinutes(*minutes);  // hour 24 reads as the next day
    }
    // A start equal to the stop is refused as well.
    if (!(start < stop)) {
      result.Caption = kRangeCaption;
      result.Message = "The start time must be before the stop time.";
      return result;
    }
  }

  float aadt = 1.0f;
  {
    const std::optional<float> factor = ParseAadtFactor(in.AadtFactorText);
    // A bad factor is refused only when it would be used, that is, when AADT is shown and a Weekly
    // Volume row is ticked. Otherwise the factor silently stays 1.0.
    const bool used = in.ShowAADT && OptionPanelsFor(in.Rows, in.ExportType).WeeklyOptions;
    if (factor) {
      aadt = *factor;
    } else if (used) {
      result.Caption = "Invalid AADT Factor";
      result.Message = "The AADT correction factor must be a number above 0 and at most 1000.";
      return result;
    }
  }

  selection.SelectByDays = in.SelectByDays ? 1 : 0;
  // NumDays is written only in by-day mode; custom mode keeps the previous value.
  if (in.SelectByDays) selection.NumDays = numDays;
  selection.Start = start;
  selection.Stop = stop;
  selection.Interval = in.Interval;
  selection.Valid = 1;
  selection.WeekStart = in.WeekStart;
  selection.ShowAADT = in.ShowAADT ? 1 : 0;
  selection.AADTFactor = aadt;
  selection.ShowComments = in.ShowComments ? 1 : 0;
  selection.HideFilePath = in.HideFilePath ? 1 : 0;
  selection.ADTMethod = in.AdtMethod;
  StoreSelectedReports(in.Rows, selection);
  selection.ExportType = in.ExportType;
  selection.TimestampFormat = in.TimestampFormat;
  selection.SplitByDay = in.SplitByDay ? 1 : 0;
  selection.FilenameFormat = in.Template;

  // Header texts are written only when the caller passed fields, which it does in export mode.
  if (fields) {
    fields->StationNumber = in.StationNumber;
    fields->IdNumber = in.IdNumber;
    fields->City = in.City;
    fields->County = in.County;
    fields->Location = in.Location;
    fields->DirectionText[0] = in.Direction1;
    fields->DirectionText[1] = in.Direction2;
    // For Geocounts the station number comes from the cleaned Geocounts station ID when auto file
    // naming is on, and is emptied when it is off.
    if (in.ExportType == kExportGeocounts)
      fields->StationNumber =
          in.GeocountsAutoFilename ? CleanStationId(in.GeocountsStationId) : std::string();
  }
  result.Accepted = true;
  return result;
}

}  // namespace lwb::rangedialog
