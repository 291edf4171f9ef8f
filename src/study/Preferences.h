// Every user preference in one record: the setup and processing values a new study starts from, the
// export and report settings, the speed and gap bins, the quality meters, the folders, the update and
// firmware options, the default road layouts, the default scheme and the default unit password.
// Kept in the settings store under the registry root and its five subkeys.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "study/Bins.h"
#include "study/DeviceSettings.h"
#include "study/ExportReportSettings.h"
#include "study/QualityMeter.h"

namespace lwb {

class PreferencesData {
 public:
  PreferencesData();
  PreferencesData(const PreferencesData& other) = default;  // a full copy
  // Copies every member except DataDir, ExportDir, CompanyName and HoseSpacingCM (and, inside the
  // export settings, RunProgramAfterEachFile), which keep the target's values: the preferences screen
  // stores those in the settings store, and they reach the live record at the next start.
  PreferencesData& operator=(const PreferencesData& other);
  void Assign(const PreferencesData& other);

  // Loads from `rootPath` (relative to the user's root, e.g. "\SOFTWARE\LarkspurWorkbook") and its
  // subkeys "\Exporting", "\Reporting", "\SpeedBins", "\GapBins", "\QualityMeters". Missing values take
  // their defaults; a missing root key gives every default and leaves the three folder/company texts.
  // Returns 0; a value of the wrong type raises lwb::platform::RegistryError (members read before it
  // keep their new values).
  int LoadFromRegistry(const std::string& rootPath);
  // Writes every stored value and the five subkeys. Returns 0; a failed write raises RegistryError.
  int SaveToRegistry(const std::string& rootPath) const;

  // Only the metric flag of SetupDefaults is stored ("Measure").
  GenericDeviceSettings SetupDefaults;
  ExportSettings ExportOptions;
  ReportSettings ReportOptions;
  // Only dwell A ("Dwell"; dwell B always equals it) and the seven axle factors are stored; the other
  // fields keep their reset values.
  ProcessingSettings ProcessingDefaults;
  SpeedBins SpeedBinSet;
  GapBins GapBinSet;
  MeterSettings QualityMeters;
  std::string DataDir;      // UTF-8 path text
  std::string ExportDir;    // UTF-8 path text
  std::string CompanyName;  // UTF-8
  bool AutoUpdate = false;
  bool AutoDownloadUpdate = false;
  bool LimitedReleaseFirmwareUpdates = false;
  bool BelkinAdapter = true;
  bool LiveDataList = false;
  bool AssocLWB = true;
  bool AllowMultiStudy = false;
  int32_t DayFirstDates = 0;  // copy of the metric flag
  int32_t MetricLengths = 0;  // copy of the metric flag
  std::string SchemeName;     // Windows-1252; "FHWA" when nothing is stored
  int32_t SchemeID = 0;
  bool AutoUpdateConfirmed = false;
  std::string DefaultUnitPassword;  // UTF-8, kept scrambled in the store
  bool UseOldSetup = false;
  uint32_t HoseSpacingCM = 91;
  uint32_t DwellCalcSpacing = 122;
  int32_t TwoChannelLayoutType = 2;
  int32_t TwoChannelNumLanes = 1;
  int32_t TwoChannelNumHoses = 2;
  bool TwoChannelHasMedian = false;
  int32_t FourChannelLayoutType = 2;
  int32_t FourChannelNumLanes = 1;
  int32_t FourChannelNumHoses = 2;
  bool FourChannelHasMedian = false;
  bool WebUpdateLogging = false;  // read, never written

 private:
  // The defaults of every plain value except the three folder/company texts.
  void SetPlainDefaults();
};

// Loads the preferences as LoadFromRegistry does, except that a value of the wrong type takes its
// default: loading starts again with that value passed over (every other value is still read), and
// `onWrongType` is told the key and the value name. Any other failure of the store raises
// lwb::platform::RegistryError; the preferences may then be partly loaded.
void LoadPreferencesPassingWrongTypes(
    PreferencesData& prefs, const std::string& rootPath,
    const std::function<void(const std::string& key, const std::string& name)>& onWrongType);

}  // namespace lwb
