// The user's standing choices for exports and printed reports: bin interval, the default list of data
// types (each with a lane mask), the export type and its options, the program to run after an export.
// The preferences own one of each and keep them under "\Exporting" and "\Reporting" of the registry
// root; the range selections of a print or export run are filled from them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "filenameformat/CustomFilenameFormat.h"

namespace lwb {

// Bin intervals in minutes that the program offers for reports and exports.
inline constexpr std::array<int32_t, 12> kOfferedIntervals = {1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30, 60};
bool IsOfferedInterval(int32_t minutes);

// The vendor key that heads every Geocounts file, until the preferences name another.
inline constexpr const char* kDefaultGeocountsVendorKey = "9a4e07d2-c3b8-3f61-8e5a-2b7d40f96c18";
// A Geocounts vendor key as the format takes it: 36 characters, lower-case hexadecimal digits in groups
// of 8-4-4-4-12 joined by '-'.
bool IsGeocountsVendorKey(const std::string& key);

// Number of entries the export and report lists can hold.
inline constexpr int kMaxListEntries = 256;

class ExportSettings {
 public:
  ExportSettings();
  ExportSettings(const ExportSettings& other) = default;  // a full copy
  // Copies everything except RunProgramAfterEachFile, which the target keeps: the export driver reads
  // that flag from the live preferences, and an edit of it reaches them at the next start.
  ExportSettings& operator=(const ExportSettings& other);
  void Assign(const ExportSettings& other);
  // The defaults; the whole list is cleared. The template is left as it is.
  void Reset();

  // Registry storage under `keyPath` (normally the root followed by "\Exporting"); the template lies in
  // its subkey "CustomFilenameFormat". Both return 0; a wrong value type or a failed write raises
  // lwb::platform::RegistryError.
  int LoadFromRegistry(const std::string& keyPath);
  int SaveToRegistry(const std::string& keyPath) const;

  int32_t Interval = 60;
  int32_t NumExports = 0;                                  // 0..256
  std::array<int32_t, kMaxListEntries> ExportSelection{};  // one report-type bit per entry
  std::array<int32_t, kMaxListEntries> LaneSelection{};    // lane mask per entry
  int32_t ExportType = 0;
  int32_t TimestampFormat = 0;  // 0 seconds since start, 1 days since Dec 30 1899, 2 readable
  bool PRNSplitByDay = false;
  int32_t PRNFileFormat = 0;  // 0..15 ready-made patterns, 16 the template below
  std::string CustomText;     // Windows-1252
  int32_t NumAxleSpacings = 9;
  bool RunProgramAfterExport = false;
  bool RunProgramAfterEachFile = false;
  std::string ProgramToRun;       // Windows-1252
  std::string ProgramParameters;  // Windows-1252
  ::lwb::CustomFilenameFormat CustomFilenameFormat;
  std::string GeocountsVendorKey = kDefaultGeocountsVendorKey;  // value "GeocountsVendorKey"
};

class ReportSettings {
 public:
  ReportSettings();
  ReportSettings(const ReportSettings& other) = default;
  ReportSettings& operator=(const ReportSettings& other);
  void Assign(const ReportSettings& other);
  void Reset();

  // Registry storage under `keyPath` (normally the root followed by "\Reporting"). Both return 0.
  int LoadFromRegistry(const std::string& keyPath);
  int SaveToRegistry(const std::string& keyPath) const;

  int32_t Interval = 60;
  int32_t NumReports = 0;  // 0..256
  std::array<int32_t, kMaxListEntries> ReportSelection{};
  std::array<int32_t, kMaxListEntries> LaneSelection{};
  int32_t WeekStart = 0;  // 0 first day of data, 1..7 Sunday..Saturday
};

// Turns the single bit mask in which older versions kept a list into list entries, appended after the
// first `count` entries; `count` grows by the entries added (never beyond the arrays).
void ConvertOldSelectionMask(uint32_t mask, std::array<int32_t, kMaxListEntries>& types,
                             std::array<int32_t, kMaxListEntries>& lanes, int32_t& count);

}  // namespace lwb
