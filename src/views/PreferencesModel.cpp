/*
 * Converts between the preferences screen's texts and the stored preferences without touching any
 * widget. CheckSaveInput runs first and returns the first refusal as a message. ApplySaveInput
 * then copies the screen into PreferencesData. Both read numbers through WholeNumber and LengthCm,
 * so a text that passes the check is converted the same way when saved. The fixed lists supply the
 * texts the combos show, and kExportTypes also supplies the code that is stored for each one.
 */
#include "views/PreferencesModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/Text.h"
#include "study/ClassificationSchemeList.h"
#include "study/DeviceSettings.h"
#include "study/KMDateTime.h"
#include "study/KmxHelperFunctions.h"
#include "study/Preferences.h"

namespace lwb::prefscreen {

// Entries are in display order, and the code is the stored value rather than the position: "PDF"
// is third in the list but stores 1, and "Geocounts" stores 9.
const std::array<ExportTypeItem, 9> kExportTypes = {{
    {"CSV, Standard", 0},
    {"Geocounts", 9},
    {"PDF", 1},
    {"PRN, Standard", 2},
    {"ConnDOT (PRN)", 3},
    {"FDOT (PRN)", 4},
    {"HDOT (PRN)", 5},
    {"INDOT (PRN)", 6},
    {"WSDOT (GK Export)", 8},
}};

const std::array<const char*, 3> kTimestampTypes = {"Seconds since start date/time",
                                                    "Days since Dec 30, 1899", "Readable date/time"};

const std::array<const char*, 8> kWeekStarts = {"First day of data", "Sunday",   "Monday", "Tuesday",
                                                "Wednesday",         "Thursday", "Friday", "Saturday"};

const char* const kParametersHint =
    "If your program expects any parameters to be passed to it, enter those here.  You may also use any of "
    "the special tags below, which will be automatically replaced with actual values when data is "
    "exported.\r\n\r\n%C - Comments field\r\n%F - Full path and filename of the exported file (only "
    "available if program called for each file)\r\n%I - Unit ID\r\n%L - Location\r\n%P - Full path where "
    "file(s) were exported\r\n%S - Unit serial number\r\n";

// For example, 15 gives "15 Min".
std::string IntervalText(int32_t minutes) {
  return std::to_string(minutes) + " Min";
}

// from_chars rejects a leading '+', so one is skipped by hand. The whole trimmed text must be
// consumed: " +7 " gives 7, "12a" gives nothing, and "+" alone or a value beyond 64 bits gives
// nothing.
std::optional<int64_t> WholeNumber(const std::string& text) {
  const std::string t = TrimText(text);
  if (t.empty()) return std::nullopt;
  const char* begin = t.data();
  if (*begin == '+') ++begin;
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(begin, t.data() + t.size(), value);
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return value;
}

// Commas become points before parsing, so "1,5" reads as 1.5. The isfinite check refuses "inf" and
// "nan", which from_chars would otherwise accept.
std::optional<double> DecimalNumber(const std::string& text) {
  std::string t = TrimText(text);
  for (char& ch : t)
    if (ch == ',') ch = '.';
  if (t.empty()) return std::nullopt;
  const char* begin = t.data();
  if (*begin == '+') ++begin;
  double value = 0;
  const auto [end, ec] = std::from_chars(begin, t.data() + t.size(), value);
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The factor is 1/2.54 and rounds half up. For example, 254 cm gives 100.0 + 0.5, which shows
// "100", and 100 cm gives 39.87, which shows "39".
std::string LengthText(uint32_t cm, bool metric, const char* zeroCmText, const char* zeroInchText) {
  if (cm == 0) return metric ? zeroCmText : zeroInchText;
  if (metric) return std::to_string(cm);
  return std::to_string(static_cast<int64_t>(std::trunc(cm * 0.3937007874015748 + 0.5)));
}

// To metric, the value goes through whole millimetres: "10" inches gives 254 mm, then 25.4 + 0.5,
// which gives "25". Back again, "25" cm gives 9.84 + 0.5, which gives "10".
std::string ConvertLengthText(const std::string& text, bool toMetric) {
  const double value = static_cast<double>(WholeNumber(text).value_or(0));
  if (toMetric) {
    const double mm = std::trunc(value * 0.0254 * 1000 + 0.5);
    return std::to_string(static_cast<int64_t>(std::trunc(mm * 0.001 * 100 + 0.5)));
  }
  return std::to_string(static_cast<int64_t>(std::trunc(value * 0.01 * 39.37007874015748 + 0.5)));
}

// For example, 39 inches gives 99.06 + 0.5, which gives 99 cm. The 9e18 bound keeps the cast back
// to int64 in range.
std::optional<int64_t> LengthCm(const std::string& text, bool metric) {
  const std::optional<int64_t> n = WholeNumber(text);
  if (!n) return std::nullopt;
  if (metric) return n;
  const double cm = std::trunc(static_cast<double>(*n) * 2.54 + 0.5);
  if (std::fabs(cm) > 9e18) return std::nullopt;
  return static_cast<int64_t>(cm);
}

// Seconds become rounded milliseconds: 0.055 gives "55", the same text a stored 0 shows.
std::string DwellText(double seconds) {
  if (seconds == 0) return "55";
  return std::to_string(static_cast<int64_t>(std::trunc(seconds * 1000 + 0.5)));
}

std::string AxleFactorText(float factor) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(factor));
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

float AxleFactorFromText(const std::string& text) {
  const std::optional<double> f = DecimalNumber(text);
  // Anything processing cannot count with (0, negative, out of range) gives the default.
  if (!f || !ProcessingSettings::UsableAxleFactor(*f)) return ProcessingSettings::kDefaultAxleFactor;
  return static_cast<float>(*f);
}

// Only pattern 16 shows the custom-format button. The listed patterns enable the custom text, and
// every other value disables it.
PatternState FilenamePatternState(int pattern) {
  switch (pattern) {
    case 16:
      return PatternState::CustomButton;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 11:
    case 13:
    case 15:
      return PatternState::TextEnabled;
    default:
      return PatternState::TextDisabled;
  }
}

// The range 2 to 6 covers exactly the kExportTypes codes of the five PRN entries.
bool UsesPrnOptions(int32_t code) {
  return code >= 2 && code <= 6;
}

// Short/long is tested first, so a layout that reports both short/long and volume only is stored
// as short/long.
int32_t StoredLayoutType(const LAYOUT_DATA& layout) {
  if (layout.IsShortLong()) return kLayoutShortLong;
  if (layout.IsVolumeOnly()) return kLayoutVolume;
  return kLayoutClassification;
}

// Only one separator is removed: "/data/" gives "/data" and "/data//" gives "/data/". A lone "/"
// stays as it is.
std::string WithoutTrailingSeparator(std::string folder) {
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

bool FitsCp1252(const std::string& utf8) {
  // The round trip equals the input only if every character has an 8-bit form; any character the
  // conversion cannot keep makes the texts differ.
  return platform::Cp1252ToUtf8(platform::Utf8ToCp1252(utf8)) == utf8;
}

namespace {

// A length edit: no number keeps the stored value; a number must give 1..kMaxSpacingCm centimetres.
std::string CheckLength(const std::string& text, bool metric, const char* field) {
  // A text that is no number passes, and ApplySaveInput then leaves the stored length unchanged.
  if (!WholeNumber(text)) return {};
  const std::optional<int64_t> cm = LengthCm(text, metric);
  if (cm && *cm >= 1 && *cm <= kMaxSpacingCm) return {};
  // The inch limit is 1000*100/254 = 393 by integer division. 393 inches gives 998 cm and is
  // accepted; 394 gives 1001 cm and is refused.
  const std::string range = metric ? "1 to " + std::to_string(kMaxSpacingCm) + " centimeters"
                                   : "1 to " + std::to_string(kMaxSpacingCm * 100 / 254) + " inches";
  return std::string("\"") + field + "\" must be from " + range + ".";
}

}  // namespace

// The MPH set is checked first, then KPH, and the first fault found is returned. Only the first
// ClampBinCount(NumBins) bins of each set are looked at.
std::string CheckSpeedBinOrder(const SpeedBins& bins) {
  const int count = ClampBinCount(bins.NumBins);
  for (const bool kph : {false, true}) {
    const auto& set = kph ? bins.KPHBins : bins.MPHBins;
    const std::string name = kph ? "KPH" : "MPH";
    for (int i = 0; i < count; ++i) {
      // Bins are compared as FindBin compares them: limits truncated to whole numbers.
      const auto min = static_cast<int64_t>(std::trunc(set[i].Min));
      const auto max = static_cast<int64_t>(std::trunc(set[i].Max));
      if (min > max)
        return "Speed bins (" + name + "), bin " + std::to_string(i + 1) + ": \"Min\" is above \"Max\".";
      // Each Min must be above the previous bin's truncated Max. A previous Max of 30.9 counts as
      // 30, so a Min of 30.5 (also 30) is refused and 31 is accepted.
      if (i > 0 && min <= static_cast<int64_t>(std::trunc(set[i - 1].Max)))
        return "Speed bins (" + name + "), bin " + std::to_string(i + 1) +
               ": \"Min\" must be above the \"Max\" of bin " + std::to_string(i) + ".";
    }
  }
  return {};
}

// Checks run in the order the fields are listed, and only the first failure is reported. An empty
// dwell or length text passes, and the stored value is kept.
std::string CheckSaveInput(const SaveInput& in) {
  const bool metric = in.measureIndex != 0;
  if (std::string m = CheckLength(in.hoseSpacing, metric, "Default Hose Spacing"); !m.empty()) return m;
  if (std::string m = CheckLength(in.dwellSpacing, metric, "Minimum Spacing"); !m.empty()) return m;
  if (const std::optional<int64_t> ms = WholeNumber(in.dwell); ms && (*ms < 1 || *ms > kMaxDwellMs))
    return "\"Default Dwell Time\" must be from 1 to " + std::to_string(kMaxDwellMs) + " ms.";
  if (std::string m = CheckSpeedBinOrder(in.speedBins); !m.empty()) return m;
  // A last threshold of 0 reads as "no meters stored": the next start would reset all three meters.
  if (in.meters.Meters[2].Percent[QualityMeter::kLevels - 1] <= 0)
    return "Quality meter \"Channel Quality\": the last \"%\" threshold must be above 0.";
  // These three are the texts that ApplySaveInput stores through Utf8ToCp1252, so each must
  // survive that conversion.
  const std::pair<const std::string*, const char*> eightBit[] = {
      {&in.customText, "Custom Text:"},
      {&in.programToRun, "Program to run:"},
      {&in.programParameters, "Program parameters:"}};
  for (const auto& [text, field] : eightBit)
    if (!FitsCp1252(*text))
      return std::string("\"") + field + "\" holds characters that cannot be stored.  Please remove them.";
  return {};
}

// A spacing or dwell text that is no number leaves its stored value as it was. Directories, texts
// and flags are overwritten unconditionally.
void ApplySaveInput(const SaveInput& in, PreferencesData& prefs, const ClassificationSchemeList* schemes) {
  prefs.DataDir = WithoutTrailingSeparator(in.dataDir);
  prefs.ExportDir = WithoutTrailingSeparator(in.exportDir);
  prefs.CompanyName = in.companyName;

  // Any nonzero index is stored as 1, and the date order and length units follow that value.
  if (in.measureIndex != prefs.SetupDefaults.Metric)
    prefs.SetupDefaults.Metric = in.measureIndex != 0 ? 1 : 0;
  prefs.DayFirstDates = prefs.SetupDefaults.Metric;
  prefs.MetricLengths = prefs.SetupDefaults.Metric;

  prefs.UseOldSetup = in.useOldSetup;
  const bool metric = in.measureIndex != 0;
  // CheckSaveInput has already limited the value to 1..kMaxSpacingCm, so the cast to uint32_t
  // cannot wrap.
  if (const auto cm = LengthCm(in.hoseSpacing, metric)) prefs.HoseSpacingCM = static_cast<uint32_t>(*cm);
  if (const auto cm = LengthCm(in.dwellSpacing, metric)) prefs.DwellCalcSpacing = static_cast<uint32_t>(*cm);

  if (const auto ms = WholeNumber(in.dwell))
    prefs.ProcessingDefaults.DwellA = 0.001 * static_cast<double>(*ms);
  // DwellB is copied from DwellA even when the dwell text was empty, so both end up equal to the
  // old DwellA.
  prefs.ProcessingDefaults.DwellB = prefs.ProcessingDefaults.DwellA;

  prefs.AutoUpdate = in.autoUpdate;
  // Downloading updates is only kept on while updates themselves are on.
  prefs.AutoDownloadUpdate = in.autoUpdate && in.autoDownloadUpdate;
  prefs.LimitedReleaseFirmwareUpdates = in.limitedRelease;

  for (int day = 0; day < 7; ++day)
    prefs.ProcessingDefaults.AxleFactors[day] = AxleFactorFromText(in.axleFactors[day]);

  // With no scheme list, or an index outside it, the stored scheme is left as it was.
  if (schemes && in.schemeListIndex >= 0 && in.schemeListIndex < schemes->GetCount()) {
    const auto id = static_cast<int32_t>(schemes->GetItem(in.schemeListIndex)->Scheme.SchemeId);
    // The name is only replaced when the id changes, so choosing the same scheme keeps its stored
    // name.
    if (id != prefs.SchemeID) {
      prefs.SchemeID = id;
      prefs.SchemeName = platform::Utf8ToCp1252(in.schemeText);
    }
  }

  // Copies are used so the input is not changed. The saved hose spacing is applied before the type
  // and the counts are read from each layout.
  LAYOUT_DATA two = in.layout6100, four = in.layout6300;
  two.SetHoseSpacing(true, prefs.HoseSpacingCM);
  four.SetHoseSpacing(true, prefs.HoseSpacingCM);
  prefs.TwoChannelLayoutType = StoredLayoutType(two);
  prefs.TwoChannelNumLanes = two.GetUsedLaneCount();
  prefs.TwoChannelNumHoses = two.GetUsedHoseCount();
  prefs.TwoChannelHasMedian = two.Median != 0;
  prefs.FourChannelLayoutType = StoredLayoutType(four);
  prefs.FourChannelNumLanes = four.GetUsedLaneCount();
  prefs.FourChannelNumHoses = four.GetUsedHoseCount();
  prefs.FourChannelHasMedian = four.Median != 0;

  prefs.AllowMultiStudy = in.allowMultiStudy;
  prefs.AssocLWB = in.assocLWB;

  ExportSettings& ex = prefs.ExportOptions;
  ex.PRNFileFormat = in.filenamePattern;
  ex.CustomText = platform::Utf8ToCp1252(in.customText);
  ex.PRNSplitByDay = in.splitByDay;
  ex.TimestampFormat = in.timestampFormat;
  ex.ExportType = in.exportTypeCode;
  ex.Interval = in.intervalMinutes;
  // Export and reports share the same interval.
  prefs.ReportOptions.Interval = in.intervalMinutes;
  prefs.ReportOptions.WeekStart = in.weekStart;
  // A text that is no number gives 0, and the clamp keeps a 64-bit number within int32_t.
  ex.NumAxleSpacings = static_cast<int32_t>(
      std::clamp<int64_t>(WholeNumber(in.numAxleSpacings).value_or(0), INT32_MIN, INT32_MAX));
  ex.RunProgramAfterExport = in.runProgram;
  ex.RunProgramAfterEachFile = in.runProgramEachFile;
  // The program and its parameters are trimmed before conversion; the custom text is stored
  // untrimmed.
  ex.ProgramToRun = platform::Utf8ToCp1252(TrimText(in.programToRun));
  ex.ProgramParameters = platform::Utf8ToCp1252(TrimText(in.programParameters));

  prefs.SpeedBinSet = in.speedBins;
  prefs.GapBinSet = in.gapBins;
  prefs.QualityMeters = in.meters;
  ex.CustomFilenameFormat = in.filenameFormat;

  prefs.DefaultUnitPassword = in.password;
}

}  // namespace lwb::prefscreen
