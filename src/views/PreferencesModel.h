// What the preferences screen shows and what its Save writes, decided without any widget: the fixed
// lists, the length, dwell and axle-factor texts, the checks at Save and the copy of the screen's
// values into the preferences.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "filenameformat/CustomFilenameFormat.h"
#include "study/Bins.h"
#include "study/QualityMeter.h"
#include "study/RoadLayout.h"

namespace lwb {
class ClassificationSchemeList;
class PreferencesData;
}  // namespace lwb

namespace lwb::prefscreen {

// ---- fixed lists ----
struct ExportTypeItem {
  const char* text;
  int32_t code;
};
extern const std::array<ExportTypeItem, 9> kExportTypes;
extern const std::array<const char*, 3> kTimestampTypes;
extern const std::array<const char*, 8> kWeekStarts;
// "1 Min" .. "60 Min" for the offered intervals.
std::string IntervalText(int32_t minutes);
extern const char* const kParametersHint;

// Hose spacings the screen accepts, in centimetres, and default dwells in milliseconds.
inline constexpr int64_t kMaxSpacingCm = 1000;
inline constexpr int64_t kMaxDwellMs = 1000;

// ---- numbers in edits ----
// A whole number (blanks around it allowed); nothing for any other text or one beyond 64 bits.
std::optional<int64_t> WholeNumber(const std::string& text);
// A decimal number with a point or a comma; nothing for any other text.
std::optional<double> DecimalNumber(const std::string& text);

// A stored length in an edit: centimetres as they are, else whole inches; a stored 0 shows the default
// text of the unit.
std::string LengthText(uint32_t cm, bool metric, const char* zeroCmText, const char* zeroInchText);
// The length edit converted in place when the measure changes (a text that is no number counts as 0).
std::string ConvertLengthText(const std::string& text, bool toMetric);
// The edit's length in centimetres (inches are converted), or nothing when the text is no number.
std::optional<int64_t> LengthCm(const std::string& text, bool metric);
// The default dwell in milliseconds: "55" for a stored 0.
std::string DwellText(double seconds);
// An axle factor with up to three decimals ("2", "1.5", "2.333").
std::string AxleFactorText(float factor);
// The factor the edit holds; 2.0 for a text that is no number and for any factor processing refuses.
float AxleFactorFromText(const std::string& text);

// How the custom text and the "Edit Custom Format" button look for a file-name pattern.
enum class PatternState { CustomButton, TextEnabled, TextDisabled };
PatternState FilenamePatternState(int pattern);
// The PRN export types (codes 2 to 6) use the file-name pattern and custom text.
bool UsesPrnOptions(int32_t exportTypeCode);
// The layout type stored for a default layout: 3 short/long, 1 volume only, else 2.
int32_t StoredLayoutType(const LAYOUT_DATA& layout);
// A folder loses one trailing "/" when it is longer than one character.
std::string WithoutTrailingSeparator(std::string folder);
// Whether a UTF-8 text can be kept as 8-bit (Windows-1252) text without losing a character.
bool FitsCp1252(const std::string& utf8);

// ---- Save ----
// Everything the controls hold when Save is pressed (texts UTF-8).
struct SaveInput {
  std::string dataDir, exportDir, companyName;
  int measureIndex = 0;  // 0 English, 1 Metric: the unit of the two length edits
  bool useOldSetup = false;
  std::string hoseSpacing, dwellSpacing, dwell;
  bool autoUpdate = false, autoDownloadUpdate = false, limitedRelease = false;
  std::array<std::string, 7> axleFactors;
  int schemeListIndex = -1;  // list index of the chosen scheme, -1 when none is chosen
  std::string schemeText;
  LAYOUT_DATA layout6100, layout6300;
  bool allowMultiStudy = false, assocLWB = false;
  int filenamePattern = 0;
  std::string customText;
  bool splitByDay = false;
  int timestampFormat = 0;
  int32_t exportTypeCode = 0;
  int32_t intervalMinutes = 60;
  int weekStart = 0;
  std::string numAxleSpacings;
  bool runProgram = false, runProgramEachFile = false;
  std::string programToRun, programParameters;
  SpeedBins speedBins;
  GapBins gapBins;
  MeterSettings meters;
  CustomFilenameFormat filenameFormat;
  std::string password;
};

// Why Save refuses: the field named and what to change; empty when the screen can be saved.
std::string CheckSaveInput(const SaveInput& in);
// The speed bins out of order (per set, MPH first): the message naming the set and the bin, or empty.
std::string CheckSpeedBinOrder(const SpeedBins& bins);
// Copies the screen into the preferences (every step of Save but creating the data folder and writing
// the store). The input must have passed CheckSaveInput.
void ApplySaveInput(const SaveInput& in, PreferencesData& prefs, const ClassificationSchemeList* schemes);

}  // namespace lwb::prefscreen
