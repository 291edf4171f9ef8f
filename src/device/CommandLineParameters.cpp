/*
 * Reads the switches of an unattended run from the argument vector, and later writes the study
 * switches into a study's records. LookUp matches one argument against the switch table.
 * FindSwitch walks the arguments with LookUp to get a switch's value, and Parse asks FindSwitch
 * for each switch in turn, so only the first occurrence of a switch counts. Parse starts from the
 * export and print ranges of the preferences, overrides single fields of them, and records each
 * study switch as a given flag plus a value. The first refused value is kept in errorText. Apply
 * must run after Parse, and UsageText builds the help text.
 */
#include "device/CommandLineParameters.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <locale>
#include <sstream>

#include "platform/Text.h"
#include "study/DeviceSettings.h"
#include "study/Preferences.h"
#include "study/RoadLayout.h"

namespace fs = std::filesystem;

namespace lwb {

namespace {

// None takes no value. Required takes the next argument whenever there is one. Optional takes the
// next argument only when that argument is not itself a switch.
enum class ValueKind { None, Optional, Required };

struct SwitchDef {
  const char* name;  // lower case
  ValueKind kind;
};

// Names are compared in lower case after the prefix is stripped. An argument whose name is not in
// this table is no switch, so it is either a stray word or the value of the switch before it.
const SwitchDef kSwitches[] = {
    {"help", ValueKind::None},         {"o", ValueKind::Required},        {"c", ValueKind::Optional},
    {"d", ValueKind::None},            {"clear", ValueKind::None},        {"id", ValueKind::Required},
    {"s", ValueKind::Required},        {"e", ValueKind::Required},        {"p", ValueKind::Required},
    {"l", ValueKind::Required},        {"i", ValueKind::Required},        {"et", ValueKind::Required},
    {"ets", ValueKind::Required},      {"ef", ValueKind::Required},       {"measure", ValueKind::Required},
    {"location", ValueKind::Required}, {"comments", ValueKind::Required}, {"layout", ValueKind::Required},
    {"spacing", ValueKind::Required},  {"channels", ValueKind::Required}, {"l1name", ValueKind::Required},
    {"l2name", ValueKind::Required},   {"l3name", ValueKind::Required},   {"l4name", ValueKind::Required},
    {"axles", ValueKind::Required},    {"speed", ValueKind::Required},    {"dwell", ValueKind::Required},
    {"scheme", ValueKind::Required},
};

// "--" is tested before "/" and "-", so "--layout" loses two characters rather than one. Example:
// "/Layout" and "--layout" both find {"layout", Required}, and "layout" with no prefix finds
// nothing.
const SwitchDef* LookUp(const std::string& arg) {
  size_t prefix = 0;
  if (arg.rfind("--", 0) == 0)
    prefix = 2;
  else if (!arg.empty() && (arg[0] == '/' || arg[0] == '-'))
    prefix = 1;
  else
    return nullptr;
  const std::string name = platform::AsciiLower(arg.substr(prefix));
  for (const SwitchDef& s : kSwitches)
    if (name == s.name) return &s;
  return nullptr;
}

// The whole text as a decimal number; 0 when it is not one.
int32_t NumberOrZero(const std::string& text) {
  // Trailing characters, overflow and values outside int32_t all give 0: "12x" and "99999999999"
  // both yield 0, the same as "0".
  if (text.empty()) return 0;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX) return 0;
  return static_cast<int32_t>(v);
}

// The whole text as a decimal number, or false.
bool WholeNumber(const std::string& text, long long& out) {
  // There is no int32_t range check here, so callers check the range themselves; SPEED, for
  // example, allows 0 to 255.
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtoll(text.c_str(), &end, 10);
  return end != text.c_str() && *end == '\0' && errno == 0;
}

// A decimal number with a decimal point whatever the user's locale; false when the text is not one.
bool DecimalNumber(const std::string& text, double& out) {
  // The classic locale makes "2.75" read as 2.75 even where the user's decimal mark is a comma.
  // Requiring eof means "2.75x" is refused.
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  in >> out;
  return !text.empty() && !in.fail() && in.eof();
}

// Copies at most size-1 bytes and a NUL.
void CopyText(char* dest, size_t size, const std::string& text) {
  // Zero-filling first keeps the copy NUL-terminated: a 5-byte field given "Northbound" holds
  // "Nort" and a NUL. size must be at least 1, or size - 1 would wrap.
  std::memset(dest, 0, size);
  std::memcpy(dest, text.data(), std::min(text.size(), size - 1));
}

// L moves the user's value 16 (the total column) onto this bit of the lane mask.
constexpr uint32_t kTotalBit = 0x80000000u;

}  // namespace

const std::vector<CommandLineLayout>& CommandLineLayouts() {
  // Each row gives Name, Type, Lanes, Hoses and Median. Parse and Apply match the lower-cased
  // LAYOUT value against these names, so every name must stay in lower case.
  static const std::vector<CommandLineLayout> presets = {
      {"short-long", 3, 2, 2, 0},   {"single", 1, 1, 1, 0},       {"median", 1, 2, 2, 1},
      {"dual", 2, 1, 2, 0},         {"dual-multi", 2, 2, 2, 0},   {"median-dual", 2, 2, 4, 1},
      {"median-short-long", 3, 4, 4, 1}, {"short-long-3", 3, 3, 3, 0}, {"short-long-4", 3, 4, 4, 0},
  };
  return presets;
}

CommandLineParameters::CommandLineParameters() {
  // The ranges are reset here and again in Parse, but not in Reset, so a call to Reset alone keeps
  // any range a caller has set.
  exportRange.Reset();
  printRange.Reset();
}

void CommandLineParameters::Reset() {
  // layoutName, dwellText, location, comments, laneName, spacing, metric, axlesPerVehicle and
  // postedSpeed keep their old values. Only their given flags are cleared, and those flags are
  // what Apply checks before using the values.
  spacingGiven = measureGiven = channelsGiven = layoutGiven = dwellGiven = axlesGiven = 0;
  locationGiven = commentsGiven = speedGiven = 0;
  laneNameGiven = {};
  batchMode = openGiven = connectGiven = downloadGiven = clearGiven = idGiven = saveGiven = 0;
  exportGiven = printGiven = helpGiven = 0;
  port = 0;
  channels = {};
  openFile.clear();
  newUnitId.clear();
  saveFile.clear();
  schemeName.clear();
  errorText.clear();
}

bool CommandLineParameters::IsSwitch(const std::string& arg, std::string* name) {
  const SwitchDef* s = LookUp(arg);
  // The table holds lower-case names, and the caller gets them in capitals: "/clear" gives
  // "CLEAR".
  if (s && name) *name = platform::AsciiUpper(s->name);
  return s != nullptr;
}

bool CommandLineParameters::FindSwitch(const std::vector<std::string>& args, const std::string& name,
                                       std::string& value) {
  value.clear();
  const std::string wanted = platform::AsciiLower(name);
  // Index 0 is the program path and is never read as a switch.
  for (size_t i = 1; i < args.size(); ++i) {
    const SwitchDef* s = LookUp(args[i]);
    if (!s) continue;  // a stray word
    std::string v;
    bool takesNext = false;
    if (i + 1 < args.size()) {
      if (s->kind == ValueKind::Required) takesNext = true;
      // Example: in "/C /D" the C switch gets an empty value and D is still seen as a switch; in
      // "/C 3 /D" C gets "3".
      if (s->kind == ValueKind::Optional) takesNext = LookUp(args[i + 1]) == nullptr;
    }
    if (takesNext) v = args[i + 1];
    if (wanted == s->name) {
      value = v;
      return true;
    }
    // Example: in "/S /D" the S switch takes "/D" as its file name, and FindSwitch(args, "D") then
    // finds nothing.
    if (takesNext) ++i;  // a value is never taken for a switch
  }
  return false;
}

void CommandLineParameters::Parse(const std::vector<std::string>& args, const PreferencesData& preferences) {
  Reset();
  // With only the program path, nothing beyond Reset happens, so the ranges and export files keep
  // their earlier contents.
  if (args.size() <= 1) return;

  exportRange.Reset();
  // The preferences give the defaults. E, P, L, I, ET and ETS below override single fields of
  // these two ranges.
  exportRange.SetFromExportSettings(preferences.ExportOptions);
  printRange.Reset();
  printRange.SetFromReportSettings(preferences.ReportOptions);
  exportFiles.Clear();

  // Only the first refusal is kept, so the message names the earliest refused switch in the order
  // of the checks below, not in argument order.
  auto refuse = [this](const std::string& message) {
    if (errorText.empty()) errorText = message;
  };
  std::string v;
  // A switch with an empty value counts as absent, except help, C, D and CLEAR.
  auto given = [&](const char* name) { return FindSwitch(args, name, v) && !v.empty(); };

  // help, C, D and CLEAR call FindSwitch directly, so each counts even with an empty value. A bare
  // "/C" sets connectGiven with port 0.
  if (FindSwitch(args, "help", v)) helpGiven = batchMode = 1;
  if (given("O")) {
    openGiven = batchMode = 1;
    openFile = v;
  }
  if (FindSwitch(args, "C", v)) {
    connectGiven = batchMode = 1;
    port = NumberOrZero(v);
  }
  if (FindSwitch(args, "D", v)) downloadGiven = batchMode = 1;
  if (FindSwitch(args, "CLEAR", v)) clearGiven = batchMode = 1;
  if (given("ID")) {
    idGiven = batchMode = 1;
    newUnitId = platform::Utf8ToCp1252(v);
  }
  if (given("S")) {
    saveGiven = 1;
    saveFile = v;
  }
  if (given("E")) {
    exportGiven = 1;
    static const char* const kWords[] = {"volume", "volume-axles", "speed", "class", "all-in-one", "vehicle-list",
                                         "hit-list"};
    // kTypes[k] belongs to kWords[k], so "Hit-List" gives 32. An unknown word still sets
    // exportGiven but leaves the preference's entries as they were.
    static const int32_t kTypes[] = {1, 2, 8, 4, 64, 16, 32};
    const std::string word = platform::AsciiLower(v);
    for (size_t k = 0; k < 7; ++k)
      if (word == kWords[k]) {
        exportRange.NumEntries = 1;
        exportRange.EntryType[0] = kTypes[k];
      }
  }
  if (given("P")) {
    printGiven = 1;
    const std::string word = platform::AsciiLower(v);
    // volume gives 1, class 4 and speed 8. Any other word leaves the preference's print entries in
    // place.
    const int32_t type = word == "volume" ? 1 : word == "class" ? 4 : word == "speed" ? 8 : 0;
    if (type != 0) {
      printRange.NumEntries = 1;
      printRange.EntryType[0] = type;
    }
  }
  if (given("L")) {
    const int32_t n = NumberOrZero(v);
    // Example: 17 has bit 16, so it becomes lane bit 1 plus kTotalBit. 5 stays mask 5 (lanes 1 and
    // 3). A text that is not a number gives mask 0.
    const uint32_t mask = (n & 16) ? (static_cast<uint32_t>(n - 16) | kTotalBit) : static_cast<uint32_t>(n);
    exportRange.EntryLanes[0] = printRange.EntryLanes[0] = static_cast<int32_t>(mask);
  }
  if (given("I")) {
    // Only the offered intervals: any other value would leave the report models without a step.
    long long n = 0;
    static const int kOffered[] = {1, 2, 3, 4, 5, 10, 15, 30, 60};
    bool ok = WholeNumber(v, n);
    if (ok) {
      ok = false;
      // Example: "15" is taken, while "7" and "abc" are both refused and the interval keeps the
      // preference's value.
      for (int m : kOffered) ok = ok || n == m;
    }
    if (ok)
      exportRange.Interval = printRange.Interval = static_cast<int32_t>(n);
    else
      refuse("The interval \"" + v + "\" is not one of 1, 2, 3, 4, 5, 10, 15, 30 or 60 minutes.");
  }
  if (given("ET")) {
    const std::string word = platform::AsciiLower(v);
    // An unknown word keeps the preference's export type. At most one of these three comparisons
    // can match.
    if (word == "csv") exportRange.ExportType = 0;
    if (word == "pdf") exportRange.ExportType = 1;
    if (word == "prn") exportRange.ExportType = 2;
  }
  if (given("ETS")) {
    const std::string word = platform::AsciiLower(v);
    if (word == "seconds") exportRange.TimestampFormat = 0;
    if (word == "days") exportRange.TimestampFormat = 1;
    if (word == "readable") exportRange.TimestampFormat = 2;
  }
  if (given("EF")) {
    // The entries name a file inside the folder; a relative name is taken from the working folder.
    std::error_code ec;
    // If an absolute path cannot be formed, the text is used as given. Example: "out/vol.csv" with
    // working folder /home/x gives folder /home/x/out and file vol.csv.
    fs::path path = fs::absolute(fs::path(v), ec);
    if (ec) path = fs::path(v);
    exportFiles.SetFolder(path.parent_path().string());
    // This reads EntryType[0] and EntryLanes[0], so EF must stay after E and L in this function to
    // pick up their values.
    exportFiles.AddFile(path.filename().string(), exportRange.EntryType[0], exportRange.EntryLanes[0]);
  }
  if (given("MEASURE")) {
    const std::string word = platform::AsciiLower(v);
    // Any other word leaves measureGiven at 0, so Apply keeps the study's units.
    if (word == "english" || word == "metric") {
      measureGiven = 1;
      metric = word == "metric" ? 1 : 0;
    }
  }
  if (given("LOCATION")) {
    locationGiven = 1;
    location = platform::Utf8ToCp1252(v);
  }
  if (given("COMMENTS")) {
    commentsGiven = 1;
    comments = platform::Utf8ToCp1252(v);
  }
  if (given("LAYOUT")) {
    const std::string word = platform::AsciiLower(v);
    for (const CommandLineLayout& p : CommandLineLayouts())
      if (word == p.Name) {
        layoutGiven = 1;
        layoutName = word;
      }
  }
  if (given("SPACING")) {
    spacingGiven = 1;
    // A text that is not a number still marks spacing as given, with spacing 0.
    spacing = NumberOrZero(v);
  }
  if (given("CHANNELS")) {
    channelsGiven = 1;
    for (size_t k = 0; k < 4; ++k) {
      // OR-ing 0x20 lower-cases an ASCII capital, so "BA" and "ba" both give channels {2, 1, 0,
      // 0}. Any character other than a to d, and each position past the text, gives 0.
      const char c = k < v.size() ? static_cast<char>(v[k] | 0x20) : '\0';
      channels[k] = (c >= 'a' && c <= 'd') ? c - 'a' + 1 : 0;
    }
  }
  for (int lane = 0; lane < 4; ++lane) {
    // Builds the names L1NAME to L4NAME; array index 0 belongs to L1NAME.
    if (given(("L" + std::to_string(lane + 1) + "NAME").c_str())) {
      laneNameGiven[static_cast<size_t>(lane)] = 1;
      laneName[static_cast<size_t>(lane)] = platform::Utf8ToCp1252(v);
    }
  }
  if (given("AXLES")) {
    double f = 0;
    // A text that does not parse, or an infinite or NaN reading, leaves axlesGiven at 0.
    if (DecimalNumber(v, f) && std::isfinite(f)) {
      axlesGiven = 1;
      axlesPerVehicle = static_cast<float>(f);
    }
  }
  if (given("SPEED")) {
    long long n = 0;
    // Three cases. A value of 0 to 255 is taken ("65"). A text that is no number counts as given
    // with speed 0 ("fast"). A number outside the range ("300", "-5") is refused and SPEED stays
    // absent.
    if (WholeNumber(v, n) && n >= 0 && n <= 255) {
      speedGiven = 1;
      postedSpeed = static_cast<int32_t>(n);
    } else if (!WholeNumber(v, n)) {
      speedGiven = 1;  // not a number: posted speed 0
      postedSpeed = 0;
    } else {
      refuse("The posted speed " + v + " is outside 0 to 255.");
    }
  }
  if (given("DWELL")) {
    dwellGiven = 1;
    // Kept as text because Apply chooses between "auto" and milliseconds only once the posted
    // speed and layout are known.
    dwellText = platform::AsciiLower(v);
  }
  // SCHEME has no given flag, so an empty schemeName stands for an absent switch.
  if (given("SCHEME")) schemeName = platform::Utf8ToCp1252(v);
}

bool CommandLineParameters::Apply(GenericDeviceSettings& settings, ProcessingSettings& processing,
                                  LAYOUT_DATA& layout, uint32_t dwellSpacingCm, std::string* error) const {
  // Units are applied first because the speed conversion and SPACING below read settings.Metric.
  if (measureGiven) settings.Metric = metric != 0 ? 1 : 0;
  if (locationGiven) CopyText(settings.Location, sizeof settings.Location, location);
  if (commentsGiven) CopyText(settings.Comments, sizeof settings.Comments, comments);
  if (axlesGiven)
    for (float& f : processing.AxleFactors) f = axlesPerVehicle;
  if (speedGiven) {
    // A non-metric study reads the value as mph and truncates the km/h. Example: 65 mph is 104.6
    // km/h, stored as 104; 160 mph is 257 km/h and is refused.
    const int64_t kmh = settings.Metric == 1 ? postedSpeed : static_cast<int64_t>(postedSpeed * 1.609344);
    if (kmh < 0 || kmh > 255) {
      // The study keeps km/h in one byte: a faster mph value would wrap to a slow one.
      if (error)
        *error = "The posted speed " + std::to_string(postedSpeed) + " mph (" + std::to_string(kmh) +
                 " km/h) is above the 255 km/h the study can hold.";
      // Units, location, comments and axle factors written above keep their new values when this
      // returns false, and nothing below is applied.
      return false;
    }
    processing.PostedSpeed = static_cast<uint8_t>(kmh);
  }
  if (dwellGiven) {
    double dwell = 0;
    if (dwellText == "auto") {
      // processing.PostedSpeed may already hold the SPEED value set just above. Without a speed
      // the dwell is 0.08 for a volume-only layout, otherwise 0.055. The layout is judged as it is
      // before LAYOUT is applied below.
      if (processing.PostedSpeed != 0)
        dwell = ProcessingSettings::DwellForSpeed(processing.PostedSpeed, dwellSpacingCm);
      else
        dwell = layout.IsVolumeOnly() ? 0.08 : 0.055;
    } else {
      double ms = 0;
      // A text that is not a finite decimal gives dwell 0, and "250" gives 0.25.
      if (!DecimalNumber(dwellText, ms) || !std::isfinite(ms)) ms = 0;
      dwell = ms * 0.001;
    }
    processing.DwellA = dwell;
    processing.DwellB = dwell;
  }
  if (layoutGiven)
    for (const CommandLineLayout& p : CommandLineLayouts())
      if (layoutName == p.Name) layout.BuildPreset(p.Type, p.Lanes, p.Hoses, p.Median);
  if (spacingGiven) layout.SetHoseSpacing(settings.Metric != 0, static_cast<uint32_t>(spacing));
  if (channelsGiven)
    layout.SetChannelMap(static_cast<uint8_t>(channels[0]), static_cast<uint8_t>(channels[1]),
                         static_cast<uint8_t>(channels[2]), static_cast<uint8_t>(channels[3]));
  for (size_t lane = 0; lane < 4; ++lane)
    if (laneNameGiven[lane]) layout.Lanes[lane].SetName(laneName[lane]);
  return true;
}

std::string CommandLineParameters::UsageText() {
  std::string layouts;
  for (const CommandLineLayout& p : CommandLineLayouts()) {
    // "median" stays accepted by LAYOUT but is left out of the help text.
    if (std::string(p.Name) == "median") continue;
    if (!layouts.empty()) layouts += ", ";
    layouts += p.Name;
  }
  std::string t;
  t += "Command-line parameter usage:\n\n";
  t += "Any text, file names included, may be enclosed in double quotes when it contains blanks.\n";
  t += "/O <file name> - open this data file\n";
  t += "/C [port number] - connect to the unit on this port (/dev/ttyUSBn is 1 + n, /dev/ttyACMn 101 + n, "
       "/dev/ttyAMAn 201 + n, /dev/ttySn 301 + n, the paths in LWB_SERIAL_PORTS 1001, 1002, ...); without a "
       "number every port is scanned\n";
  t += "/D - download the unit's data\n";
  t += "/S <file name> - save the study as a data file (.lwb)\n";
  t += "/CLEAR - clear the unit's data\n";
  t += "/ID <new unit ID> - write this ID to the unit\n";
  t += "/E <type> - export: volume, volume-axles, speed, class, all-in-one, vehicle-list or hit-list\n";
  t += "/P <type> - print: volume, class or speed\n";
  t += "/L <lane mask> - lanes: 1, 2, 4, 8 for lanes 1 to 4 and 16 for the total column, added together for several\n";
  t += "/I <interval> - interval in minutes: 1, 2, 3, 4, 5, 10, 15, 30 or 60\n";
  t += "/ET <export type> - csv, pdf or prn\n";
  t += "/ETS <timestamp format> - seconds, days or readable\n";
  t += "/EF <file name> - output file name of the export\n";
  t += "/MEASURE <units> - english or metric\n";
  t += "/LOCATION <text> - location of the study\n";
  t += "/COMMENTS <text> - comments of the study\n";
  t += "/LAYOUT <layout> - " + layouts + "\n";
  for (int lane = 1; lane <= 4; ++lane)
    t += "/L" + std::to_string(lane) + "NAME <lane name> - lane name or direction, such as Northbound\n";
  t += "/SPACING <spacing> - hose spacing, whole number (inches, or centimetres for a metric study)\n";
  t += "/CHANNELS <channels> - channel letters in hose order, such as BA or ABDC\n";
  t += "/AXLES <axles> - axles per vehicle, decimal allowed (2, 2.75)\n";
  t += "/SPEED <speed> - posted speed, whole number (mph, or km/h for a metric study)\n";
  t += "/DWELL <milliseconds> - dwell in milliseconds, or auto to compute the dwell from the posted speed\n";
  t += "/SCHEME <scheme name> - classification scheme, such as FHWA\n";
  return t;
}

}  // namespace lwb
