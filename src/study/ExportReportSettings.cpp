/*
 * Loads and saves the export and report preferences in the registry, and holds the rules both
 * share. Only offered intervals are accepted, and lists are kept as a count plus numbered type and
 * lane-mask values. A single bit mask from older versions is converted into list entries. Each
 * load zeroes the lists, turns an old mask value into entries if one exists, then lets a stored
 * numbered list set the count and overwrite entries from 1. Each save removes the old mask value
 * and writes the numbered list, so later loads take only that list.
 */
#include "study/ExportReportSettings.h"

#include <algorithm>

#include "platform/Registry.h"
#include "platform/Text.h"

namespace lwb {

namespace {

using platform::Registry;

// Report-type values stored in a list entry, each a single bit.
constexpr int32_t kVolume = 1;
constexpr int32_t kAxleVolume = 2;
constexpr int32_t kClassifications = 4;
constexpr int32_t kSpeeds = 8;
// The lane-mask bit for the total; kLanes12AndTotal is lane 1 (bit 0), lane 2 (bit 1) and that bit
// together.
constexpr int32_t kTotal = static_cast<int32_t>(0x80000000u);
constexpr int32_t kLanes12AndTotal = static_cast<int32_t>(0x80000003u);

int32_t ClampCount(int32_t count) {
  // Maps any stored count into 0..256 so list indexes stay inside the arrays: -3 gives 0, 300
  // gives 256.
  return std::clamp<int32_t>(count, 0, kMaxListEntries);
}

int32_t ReadIntervalOr60(const Registry& reg) {
  if (!reg.ValueExists("Interval")) return 60;
  // For example, a stored 7 is not an offered interval and gives 60.
  const int32_t v = reg.ReadInteger("Interval");
  // A stored interval the program does not offer would give bins no report or dialog can show.
  return IsOfferedInterval(v) ? v : 60;
}

int32_t ReadIntOr(const Registry& reg, const std::string& name, int32_t absent) {
  return reg.ValueExists(name) ? reg.ReadInteger(name) : absent;
}
bool ReadBoolOr(const Registry& reg, const std::string& name, bool absent) {
  return reg.ValueExists(name) ? reg.ReadBool(name) : absent;
}
std::string ReadAnsiOr(const Registry& reg, const std::string& name) {
  // The registry holds UTF-8 and the in-memory text is Windows-1252; SaveToRegistry converts back.
  return reg.ValueExists(name) ? platform::Utf8ToCp1252(reg.ReadString(name)) : std::string();
}

// Reads a numbered list: a count value, then type + i and "LaneSelection" + i for i = 1..count. A missing
// type ends the list with that entry's type 0; the count stays as stored (limited to the arrays).
// Without a count value the list is left as it is (the converted older mask, or empty).
void ReadList(const Registry& reg, const std::string& countName, const std::string& typeName,
              std::array<int32_t, kMaxListEntries>& types, std::array<int32_t, kMaxListEntries>& lanes,
              int32_t& count) {
  if (!reg.ValueExists(countName)) return;
  // Example: with a count of 5 and only types 1 and 2 stored, entries 1 and 2 are read, entry 3
  // gets type 0, and the count stays 5.
  count = ClampCount(reg.ReadInteger(countName));
  for (int32_t i = 1; i <= count; ++i) {
    const auto idx = static_cast<size_t>(i - 1);
    const std::string n = std::to_string(i);
    if (!reg.ValueExists(typeName + n)) {
      types[idx] = 0;
      break;
    }
    types[idx] = reg.ReadInteger(typeName + n);
    lanes[idx] = ReadIntOr(reg, "LaneSelection" + n, 0);
  }
}

void WriteList(Registry& reg, const std::string& typeName, const std::array<int32_t, kMaxListEntries>& types,
               const std::array<int32_t, kMaxListEntries>& lanes, int32_t count) {
  // Clamped so the values written match the count SaveToRegistry stores. Higher-numbered values
  // from an earlier, longer save stay in the key but are never read back, because ReadList stops
  // at the count.
  count = ClampCount(count);
  for (int32_t i = 1; i <= count; ++i) {
    const auto idx = static_cast<size_t>(i - 1);
    const std::string n = std::to_string(i);
    reg.WriteInteger(typeName + n, types[idx]);
    reg.WriteInteger("LaneSelection" + n, lanes[idx]);
  }
}

}  // namespace

bool IsGeocountsVendorKey(const std::string& key) {
  // Dashes at 8, 13, 18 and 23 give the 8-4-4-4-12 groups. Upper-case hex digits are refused, so a
  // key written in capitals fails.
  if (key.size() != 36) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

bool IsOfferedInterval(int32_t minutes) {
  return std::find(kOfferedIntervals.begin(), kOfferedIntervals.end(), minutes) != kOfferedIntervals.end();
}

void ConvertOldSelectionMask(uint32_t mask, std::array<int32_t, kMaxListEntries>& types,
                             std::array<int32_t, kMaxListEntries>& lanes, int32_t& count) {
  // Clamping first keeps the append index inside the arrays even when the caller passes an
  // out-of-range count.
  count = ClampCount(count);
  auto append = [&](int32_t type, int32_t lane) {
    if (count >= kMaxListEntries) return;
    types[static_cast<size_t>(count)] = type;
    lanes[static_cast<size_t>(count)] = lane;
    ++count;
  };
  // last() is dereferenced only after lastIs has found an entry, so its null result is never
  // followed.
  auto last = [&]() -> int32_t* { return count > 0 ? &lanes[static_cast<size_t>(count - 1)] : nullptr; };
  auto lastIs = [&](int32_t type) { return count > 0 && types[static_cast<size_t>(count - 1)] == type; };
  // Lane 2 joins a lane-1 entry of the same type just before it; otherwise it is an entry of its own.
  auto addLane2 = [&](int32_t type) {
    if (lastIs(type))
      *last() |= 2;
    else
      append(type, 2);
  };
  // The total joins likewise; lanes 1, 2 and the total together mean "all", stored as mask 0.
  auto addTotal = [&](int32_t type) {
    if (lastIs(type)) {
      *last() |= kTotal;
      // Mask bits 2, 3 and 4 (0x1C) give one classification entry: lane mask 1, then 1|2 = 3, then
      // 3 plus the total bit equals kLanes12AndTotal and becomes 0.
      if (*last() == kLanes12AndTotal) *last() = 0;
    } else {
      append(type, kTotal);
    }
  };
  // Only bits 0 to 10 are examined; higher bits are ignored. Entries follow bit order, which lets
  // the lane-2 and total bits find the lane-1 entry just before them.
  for (int bit = 0; bit <= 10; ++bit) {
    if (!(mask & (1u << bit))) continue;
    switch (bit) {
      case 0:
        append(kVolume, 0);
        break;
      case 1:
        append(kAxleVolume, 0);
        break;
      case 2:
        append(kClassifications, 1);
        break;
      case 3:
        // Bit 3 without bit 2 gives a separate classification entry with mask 2.
        addLane2(kClassifications);
        break;
      case 4:
        addTotal(kClassifications);
        break;
      case 5:
        append(kSpeeds, 1);
        break;
      case 6:
        addLane2(kSpeeds);
        break;
      case 7:
        addTotal(kSpeeds);
        break;
      default:
        append(kVolume, 0);
        break;  // bits 8, 9 and 10
    }
  }
}

// ---------------------------------------------------------------------------------------------------
// ExportSettings

ExportSettings::ExportSettings() {
  Reset();
}

ExportSettings& ExportSettings::operator=(const ExportSettings& other) {
  if (this != &other) Assign(other);
  return *this;
}

void ExportSettings::Assign(const ExportSettings& other) {
  if (this == &other) return;
  Interval = other.Interval;
  ExportSelection = other.ExportSelection;
  LaneSelection = other.LaneSelection;
  ExportType = other.ExportType;
  TimestampFormat = other.TimestampFormat;
  PRNSplitByDay = other.PRNSplitByDay;
  PRNFileFormat = other.PRNFileFormat;
  CustomText = other.CustomText;
  NumAxleSpacings = other.NumAxleSpacings;
  CustomFilenameFormat = other.CustomFilenameFormat;
  NumExports = other.NumExports;
  RunProgramAfterExport = other.RunProgramAfterExport;
  ProgramToRun = other.ProgramToRun;
  ProgramParameters = other.ProgramParameters;
  GeocountsVendorKey = other.GeocountsVendorKey;
}

void ExportSettings::Reset() {
  Interval = 60;
  NumExports = 0;
  ExportSelection.fill(0);
  LaneSelection.fill(0);
  ExportType = 0;
  TimestampFormat = 0;
  PRNSplitByDay = false;
  PRNFileFormat = 0;
  CustomText.clear();
  NumAxleSpacings = 9;
  RunProgramAfterExport = false;
  // Unlike Assign, Reset does set RunProgramAfterEachFile.
  RunProgramAfterEachFile = false;
  ProgramToRun.clear();
  ProgramParameters.clear();
  GeocountsVendorKey = kDefaultGeocountsVendorKey;
}

int ExportSettings::LoadFromRegistry(const std::string& keyPath) {
  Registry reg;
  // The count starts at 0 so that converted old-mask entries fill the emptied list from the front.
  NumExports = 0;
  if (!reg.OpenKeyReadOnly(keyPath)) {
    Reset();
  } else {
    // Zeroed so that no entry from before the load survives beyond the new count.
    ExportSelection.fill(0);
    LaneSelection.fill(0);
    Interval = ReadIntervalOr60(reg);
    ExportType = ReadIntOr(reg, "ExportType", 0);
    TimestampFormat = ReadIntOr(reg, "TimestampFormat", 0);
    PRNSplitByDay = ReadBoolOr(reg, "PRNSplitByDay", false);
    PRNFileFormat = ReadIntOr(reg, "PRNFileFormat", 0);
    CustomText = ReadAnsiOr(reg, "CustomText");
    NumAxleSpacings = ReadIntOr(reg, "NumAxleSpacings", 9);
    RunProgramAfterExport = ReadBoolOr(reg, "RunProgramAfterExport", false);
    RunProgramAfterEachFile = ReadBoolOr(reg, "RunProgramAfterEachFile", false);
    ProgramToRun = ReadAnsiOr(reg, "ProgramToRun");
    ProgramParameters = ReadAnsiOr(reg, "ProgramParameters");
    // The vendor key is kept as stored, with no code-page conversion and no IsGeocountsVendorKey
    // check here.
    GeocountsVendorKey =
        reg.ValueExists("GeocountsVendorKey") ? reg.ReadString("GeocountsVendorKey") : kDefaultGeocountsVendorKey;
    if (reg.ValueExists("ExportSelection"))
      ConvertOldSelectionMask(reg.ReadDword("ExportSelection"), ExportSelection, LaneSelection, NumExports);
    // Converted entries stand only when no NumExports value exists; if one does, ReadList replaces
    // the count and rewrites entries from 1.
    ReadList(reg, "NumExports", "ExportSelection", ExportSelection, LaneSelection, NumExports);
    reg.CloseKey();
  }
  // The template is read even when the main key is missing; a missing subkey leaves it as it is.
  CustomFilenameFormat.LoadFromRegistry(keyPath + "\\CustomFilenameFormat");
  return 0;
}

int ExportSettings::SaveToRegistry(const std::string& keyPath) const {
  Registry reg;
  reg.OpenKey(keyPath, true);
  // Removing the old mask keeps the next load from converting it again ahead of the numbered list.
  if (reg.ValueExists("ExportSelection")) reg.DeleteValue("ExportSelection");
  // One clamped count serves both the stored NumExports and the entries written, so the two always
  // agree.
  const int32_t count = ClampCount(NumExports);
  reg.WriteInteger("Interval", Interval);
  reg.WriteInteger("ExportType", ExportType);
  reg.WriteInteger("TimestampFormat", TimestampFormat);
  reg.WriteBool("PRNSplitByDay", PRNSplitByDay);
  reg.WriteInteger("PRNFileFormat", PRNFileFormat);
  reg.WriteString("CustomText", platform::Cp1252ToUtf8(CustomText));
  reg.WriteInteger("NumAxleSpacings", NumAxleSpacings);
  reg.WriteInteger("NumExports", count);
  reg.WriteBool("RunProgramAfterExport", RunProgramAfterExport);
  reg.WriteBool("RunProgramAfterEachFile", RunProgramAfterEachFile);
  reg.WriteString("ProgramToRun", platform::Cp1252ToUtf8(ProgramToRun));
  reg.WriteString("ProgramParameters", platform::Cp1252ToUtf8(ProgramParameters));
  reg.WriteString("GeocountsVendorKey", GeocountsVendorKey);
  WriteList(reg, "ExportSelection", ExportSelection, LaneSelection, count);
  reg.CloseKey();
  CustomFilenameFormat.SaveToRegistry(keyPath + "\\CustomFilenameFormat");
  return 0;
}

// ---------------------------------------------------------------------------------------------------
// ReportSettings

ReportSettings::ReportSettings() {
  Reset();
}

ReportSettings& ReportSettings::operator=(const ReportSettings& other) {
  if (this != &other) Assign(other);
  return *this;
}

void ReportSettings::Assign(const ReportSettings& other) {
  if (this == &other) return;
  Interval = other.Interval;
  ReportSelection = other.ReportSelection;
  LaneSelection = other.LaneSelection;
  NumReports = other.NumReports;
  WeekStart = other.WeekStart;
}

void ReportSettings::Reset() {
  Interval = 60;
  NumReports = 0;
  ReportSelection.fill(0);
  LaneSelection.fill(0);
  WeekStart = 0;
}

int ReportSettings::LoadFromRegistry(const std::string& keyPath) {
  Registry reg;
  NumReports = 0;
  if (!reg.OpenKeyReadOnly(keyPath)) {
    Reset();
    return 0;
  }
  // Same order as the export load: count reset, lists zeroed, old mask converted, then the
  // numbered list.
  ReportSelection.fill(0);
  LaneSelection.fill(0);
  Interval = ReadIntervalOr60(reg);
  WeekStart = ReadIntOr(reg, "WeekStart", 0);
  if (reg.ValueExists("ReportSelection"))
    ConvertOldSelectionMask(reg.ReadDword("ReportSelection"), ReportSelection, LaneSelection, NumReports);
  ReadList(reg, "NumReports", "ReportSelection", ReportSelection, LaneSelection, NumReports);
  reg.CloseKey();
  return 0;
}

int ReportSettings::SaveToRegistry(const std::string& keyPath) const {
  Registry reg;
  reg.OpenKey(keyPath, true);
  // As for exports, the old mask value is removed so it is not converted again on the next load.
  if (reg.ValueExists("ReportSelection")) reg.DeleteValue("ReportSelection");
  const int32_t count = ClampCount(NumReports);
  reg.WriteInteger("Interval", Interval);
  reg.WriteInteger("WeekStart", WeekStart);
  reg.WriteInteger("NumReports", count);
  WriteList(reg, "ReportSelection", ReportSelection, LaneSelection, count);
  reg.CloseKey();
  return 0;
}

}  // namespace lwb
