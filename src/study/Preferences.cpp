/*
 * Loads and saves the program's preferences in the registry. LoadFromRegistry reads the root key
 * value by value, each with a fallback when absent. It turns the older hose spacing and dwell
 * values into the current ones, derives the date and length styles from the measure, then lets
 * five option groups load their own subkeys. SaveToRegistry writes the current value names only.
 * LoadPreferencesPassingWrongTypes repeats the load, hiding each value that raises a type error,
 * until a load succeeds.
 */
#include "study/Preferences.h"

#include <cmath>
#include <limits>

#include "platform/Registry.h"
#include "platform/Text.h"
#include "study/KmxHelperFunctions.h"

namespace lwb {

namespace {

using platform::Registry;

// Fallbacks used when a stored value is absent or rejected: dwell 0.055, axle factor 2.0, hose
// spacing 91 cm, dwell calculation spacing 122.
constexpr double kDefaultDwell = 0.055;
constexpr float kDefaultAxleFactor = 2.0f;
constexpr uint32_t kDefaultHoseSpacingCm = 91;
constexpr uint32_t kDefaultDwellCalcSpacing = 122;

// Value names of the per-day axle factors, indexed by day 0 to 6 in both load and save.
const char* const kAxleFactorNames[7] = {"AxleFactor0", "AxleFactor1", "AxleFactor2", "AxleFactor3",
                                         "AxleFactor4", "AxleFactor5", "AxleFactor6"};

// Only a missing value takes the fallback; an existing value always goes through the typed read.
std::string ReadTextOrEmpty(const Registry& reg, const std::string& name) {
  return reg.ValueExists(name) ? reg.ReadString(name) : std::string();
}
int32_t ReadIntOr(const Registry& reg, const std::string& name, int32_t absent) {
  return reg.ValueExists(name) ? reg.ReadInteger(name) : absent;
}
bool ReadBoolOr(const Registry& reg, const std::string& name, bool absent) {
  return reg.ValueExists(name) ? reg.ReadBool(name) : absent;
}

// A folder text loses one trailing separator when it is longer than one character.
std::string WithoutTrailingSeparator(std::string folder) {
  // "/data/" becomes "/data", while a lone "/" is kept; only '/' is removed, not a backslash.
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// Rejects NaN, infinities, zero and negative values.
bool UsablePositive(double v) {
  return std::isfinite(v) && v > 0.0;
}

uint32_t InchesToCentimetres(uint32_t inches) {
  // Rounds half up: 36 inches gives 91.44 + 0.5 = 91.94, truncated to 91 cm; results at or beyond
  // the uint32 range are clamped to its maximum.
  const double cm = std::trunc(static_cast<double>(inches) * 2.54 + 0.5);
  return cm >= static_cast<double>(std::numeric_limits<uint32_t>::max())
             ? std::numeric_limits<uint32_t>::max()
             : static_cast<uint32_t>(cm);
}

}  // namespace

PreferencesData::PreferencesData() {
  SetPlainDefaults();
}

PreferencesData& PreferencesData::operator=(const PreferencesData& other) {
  if (this != &other) Assign(other);
  return *this;
}

void PreferencesData::Assign(const PreferencesData& other) {
  if (this == &other) return;
  SetupDefaults = other.SetupDefaults;
  ExportOptions = other.ExportOptions;
  ReportOptions = other.ReportOptions;
  ProcessingDefaults = other.ProcessingDefaults;
  SpeedBinSet = other.SpeedBinSet;
  GapBinSet = other.GapBinSet;
  QualityMeters = other.QualityMeters;
  AutoUpdate = other.AutoUpdate;
  AutoDownloadUpdate = other.AutoDownloadUpdate;
  LimitedReleaseFirmwareUpdates = other.LimitedReleaseFirmwareUpdates;
  BelkinAdapter = other.BelkinAdapter;
  LiveDataList = other.LiveDataList;
  AssocLWB = other.AssocLWB;
  AllowMultiStudy = other.AllowMultiStudy;
  DayFirstDates = other.DayFirstDates;
  MetricLengths = other.MetricLengths;
  SchemeName = other.SchemeName;
  SchemeID = other.SchemeID;
  AutoUpdateConfirmed = other.AutoUpdateConfirmed;
  DefaultUnitPassword = other.DefaultUnitPassword;
  UseOldSetup = other.UseOldSetup;
  DwellCalcSpacing = other.DwellCalcSpacing;
  TwoChannelLayoutType = other.TwoChannelLayoutType;
  TwoChannelNumLanes = other.TwoChannelNumLanes;
  TwoChannelNumHoses = other.TwoChannelNumHoses;
  TwoChannelHasMedian = other.TwoChannelHasMedian;
  FourChannelLayoutType = other.FourChannelLayoutType;
  FourChannelNumLanes = other.FourChannelNumLanes;
  FourChannelNumHoses = other.FourChannelNumHoses;
  FourChannelHasMedian = other.FourChannelHasMedian;
  WebUpdateLogging = other.WebUpdateLogging;
}

// Values used when the root key cannot be opened. The folders, company name and scheme name are
// left as they are; LoadFromRegistry sets the scheme name right after calling this.
void PreferencesData::SetPlainDefaults() {
  SetupDefaults.Metric = 0;
  AutoUpdate = false;
  AutoDownloadUpdate = false;
  AutoUpdateConfirmed = false;
  WebUpdateLogging = false;
  LimitedReleaseFirmwareUpdates = false;
  TwoChannelLayoutType = 2;
  TwoChannelNumLanes = 1;
  TwoChannelNumHoses = 2;
  TwoChannelHasMedian = false;
  FourChannelLayoutType = 2;
  FourChannelNumLanes = 1;
  FourChannelNumHoses = 2;
  FourChannelHasMedian = false;
  HoseSpacingCM = kDefaultHoseSpacingCm;
  ProcessingDefaults.Reset();
  BelkinAdapter = true;
  LiveDataList = false;
  AssocLWB = true;
  AllowMultiStudy = false;
  SchemeID = 0;
  DefaultUnitPassword.clear();
  UseOldSetup = false;
  DwellCalcSpacing = kDefaultDwellCalcSpacing;
}

// Returns 0 on every path here; a root key that cannot be opened is not an error and gives the
// plain defaults. The inner scope closes the registry object before the subkeys are loaded.
int PreferencesData::LoadFromRegistry(const std::string& rootPath) {
  {
    Registry reg;
    if (!reg.OpenKeyReadOnly(rootPath)) {
      SetPlainDefaults();
      SchemeName = "FHWA";
    } else {
      // Recorded before reading; when "UseOldSetup" is absent it defaults to true exactly when
      // "DataDir" is stored.
      const bool hasDataDir = reg.ValueExists("DataDir");
      DataDir = WithoutTrailingSeparator(ReadTextOrEmpty(reg, "DataDir"));
      ExportDir = WithoutTrailingSeparator(ReadTextOrEmpty(reg, "ExportDir"));
      CompanyName = ReadTextOrEmpty(reg, "CompanyName");
      // Any non-zero "Measure" counts as metric and is kept as 1; this must be read before the
      // hose spacing below, which depends on it.
      SetupDefaults.Metric = ReadIntOr(reg, "Measure", 0) != 0 ? 1 : 0;
      AutoUpdate = ReadBoolOr(reg, "AutoUpdate", false);
      AutoDownloadUpdate = ReadBoolOr(reg, "AutoDownloadUpdate", false);
      AutoUpdateConfirmed = ReadBoolOr(reg, "AutoUpdateConfirmed", false);
      WebUpdateLogging = ReadBoolOr(reg, "WebUpdateLogging", false);
      LimitedReleaseFirmwareUpdates = ReadBoolOr(reg, "LimitedReleaseFirmwareUpdates", false);
      TwoChannelLayoutType = ReadIntOr(reg, "6100LayoutType", 2);
      TwoChannelNumLanes = ReadIntOr(reg, "6100NumLanes", 1);
      TwoChannelNumHoses = ReadIntOr(reg, "6100NumHoses", 2);
      TwoChannelHasMedian = ReadBoolOr(reg, "6100HasMedian", false);
      FourChannelLayoutType = ReadIntOr(reg, "6300LayoutType", 2);
      FourChannelNumLanes = ReadIntOr(reg, "6300NumLanes", 1);
      FourChannelNumHoses = ReadIntOr(reg, "6300NumHoses", 2);
      FourChannelHasMedian = ReadBoolOr(reg, "6300HasMedian", false);

      // Hose spacing: the centimetre value, else the older value in the unit of "Measure".
      if (reg.ValueExists("HoseSpacingCM")) {
        HoseSpacingCM = reg.ReadDword("HoseSpacingCM");
      } else if (reg.ValueExists("HoseSpacing")) {
        const uint32_t old = reg.ReadDword("HoseSpacing");
        // In metric stores the older value is already centimetres, with 0 meaning the default;
        // otherwise it is inches, so 36 gives 91.
        if (SetupDefaults.Metric == 1)
          HoseSpacingCM = old == 0 ? kDefaultHoseSpacingCm : old;
        else
          HoseSpacingCM = InchesToCentimetres(old);
      } else {
        HoseSpacingCM = kDefaultHoseSpacingCm;
      }

      // Dwell: "Dwell", else the older "DwellA"; a value that is not a positive number is the default.
      ProcessingDefaults.Reset();
      double dwell = kDefaultDwell;
      if (reg.ValueExists("Dwell"))
        dwell = reg.ReadFloat("Dwell");
      else if (reg.ValueExists("DwellA"))
        dwell = reg.ReadFloat("DwellA");
      if (!UsablePositive(dwell)) dwell = kDefaultDwell;
      ProcessingDefaults.DwellA = dwell;
      ProcessingDefaults.DwellB = dwell;

      BelkinAdapter = ReadBoolOr(reg, "BelkinAdapter", true);
      LiveDataList = ReadBoolOr(reg, "LiveDataList", false);
      AssocLWB = ReadBoolOr(reg, "AssocLWB", true);
      AllowMultiStudy = ReadBoolOr(reg, "AllowMultiStudy", false);
      // Each day is independent: a missing factor, or one that UsableAxleFactor rejects, becomes
      // 2.0.
      for (int day = 0; day < 7; ++day) {
        double f = kDefaultAxleFactor;
        if (reg.ValueExists(kAxleFactorNames[day])) f = reg.ReadFloat(kAxleFactorNames[day]);
        ProcessingDefaults.AxleFactors[day] =
            ProcessingSettings::UsableAxleFactor(f) ? static_cast<float>(f) : kDefaultAxleFactor;
      }
      // Stored as UTF-8 and kept as CP1252. When no name is stored, a stored "SchemeID" gives an
      // empty name; with neither, the name is "FHWA".
      if (reg.ValueExists("SchemeName"))
        SchemeName = platform::Utf8ToCp1252(reg.ReadString("SchemeName"));
      else
        SchemeName = reg.ValueExists("SchemeID") ? "" : "FHWA";
      SchemeID = ReadIntOr(reg, "SchemeID", 0);
      // Stored scrambled; SaveToRegistry scrambles it again.
      DefaultUnitPassword = UnscramblePassword(ReadTextOrEmpty(reg, "DefaultUnitPassword"));
      UseOldSetup = ReadBoolOr(reg, "UseOldSetup", hasDataDir);
      // An absent value and a stored 0 both become 122.
      DwellCalcSpacing = reg.ValueExists("DwellCalcSpacing") ? reg.ReadDword("DwellCalcSpacing") : 0;
      if (DwellCalcSpacing == 0) DwellCalcSpacing = kDefaultDwellCalcSpacing;
      reg.CloseKey();
    }
  }
  // Derived on every load, a first run without any stored preferences included.
  DayFirstDates = SetupDefaults.Metric ? 1 : 0;
  MetricLengths = DayFirstDates;

  ExportOptions.LoadFromRegistry(rootPath + "\\Exporting");
  ReportOptions.LoadFromRegistry(rootPath + "\\Reporting");
  // The report interval always follows the export interval, whatever was stored under the
  // reporting subkey.
  ReportOptions.Interval = ExportOptions.Interval;
  SpeedBinSet.LoadFromRegistry(rootPath + "\\SpeedBins");
  GapBinSet.LoadFromRegistry(rootPath + "\\GapBins");
  QualityMeters.LoadFromRegistry(rootPath + "\\QualityMeters");
  return 0;
}

// Writes only the current names, so "HoseSpacing" and "DwellA" are never written. DwellB is not
// saved either; loading fills both dwells from "Dwell". Returns 0.
int PreferencesData::SaveToRegistry(const std::string& rootPath) const {
  {
    Registry reg;
    reg.OpenKey(rootPath, true);
    reg.WriteString("DataDir", DataDir);
    reg.WriteString("ExportDir", ExportDir);
    reg.WriteString("CompanyName", CompanyName);
    reg.WriteInteger("Measure", SetupDefaults.Metric ? 1 : 0);
    reg.WriteInteger("6100LayoutType", TwoChannelLayoutType);
    reg.WriteInteger("6100NumLanes", TwoChannelNumLanes);
    reg.WriteInteger("6100NumHoses", TwoChannelNumHoses);
    reg.WriteBool("6100HasMedian", TwoChannelHasMedian);
    reg.WriteInteger("6300LayoutType", FourChannelLayoutType);
    reg.WriteInteger("6300NumLanes", FourChannelNumLanes);
    reg.WriteInteger("6300NumHoses", FourChannelNumHoses);
    reg.WriteBool("6300HasMedian", FourChannelHasMedian);
    reg.WriteDword("HoseSpacingCM", HoseSpacingCM);
    reg.WriteFloat("Dwell", ProcessingDefaults.DwellA);
    reg.WriteBool("AutoUpdate", AutoUpdate);
    reg.WriteBool("AutoDownloadUpdate", AutoDownloadUpdate);
    reg.WriteBool("LimitedReleaseFirmwareUpdates", LimitedReleaseFirmwareUpdates);
    reg.WriteBool("BelkinAdapter", BelkinAdapter);
    reg.WriteBool("LiveDataList", LiveDataList);
    reg.WriteBool("AssocLWB", AssocLWB);
    reg.WriteBool("AllowMultiStudy", AllowMultiStudy);
    reg.WriteBool("AutoUpdateConfirmed", AutoUpdateConfirmed);
    for (int day = 0; day < 7; ++day)
      reg.WriteFloat(kAxleFactorNames[day], ProcessingDefaults.AxleFactors[day]);
    // The mirror of the load: the in-memory CP1252 name is stored as UTF-8.
    reg.WriteString("SchemeName", platform::Cp1252ToUtf8(SchemeName));
    reg.WriteInteger("SchemeID", SchemeID);
    reg.WriteString("DefaultUnitPassword", ScramblePassword(DefaultUnitPassword));
    reg.WriteBool("UseOldSetup", UseOldSetup);
    reg.WriteDword("DwellCalcSpacing", DwellCalcSpacing);
    reg.CloseKey();
  }
  ExportOptions.SaveToRegistry(rootPath + "\\Exporting");
  ReportOptions.SaveToRegistry(rootPath + "\\Reporting");
  SpeedBinSet.SaveToRegistry(rootPath + "\\SpeedBins");
  GapBinSet.SaveToRegistry(rootPath + "\\GapBins");
  QualityMeters.SaveToRegistry(rootPath + "\\QualityMeters");
  return 0;
}

// Each round that fails with a RegistryTypeError reports the value to onWrongType (when set) and
// hides it. The next round therefore passes over that value and uses its fallback. The first
// successful load returns; after 1000 failed rounds the function returns without one.
void LoadPreferencesPassingWrongTypes(
    PreferencesData& prefs, const std::string& rootPath,
    const std::function<void(const std::string& key, const std::string& name)>& onWrongType) {
  const auto store = platform::RegistryStore::Default();
  // The values passed over are shown again whatever way this ends.
  struct ShowAgain {
    platform::RegistryStore& store;
    ~ShowAgain() { store.ShowAllValues(); }
  } showAgain{*store};
  // Each round passes over one more value, so the rounds end once every value of the five keys has
  // been seen; the bound only guards against a store that keeps failing on the same value.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    try {
      prefs.LoadFromRegistry(rootPath);
      return;
    } catch (const platform::RegistryTypeError& e) {
      if (onWrongType) onWrongType(e.key, e.name);
      store->HideValue(e.key, e.name);
    }
  }
}

}  // namespace lwb
