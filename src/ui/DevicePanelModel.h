// What the device panels show, as plain functions the window applies and the tests call: the download
// and firmware progress, the memory figures, the live counters, the unit-configuration choices and the
// whole device-information display of a unit that was just read. No widget header here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "study/RoadLayout.h"
#include "views/FrameOkSteps.h"

namespace lwb {

class ClassificationSchemeList;
class DeviceData;
class FirmwareList;
class PreferencesData;
struct DEVICE_STATUS_DATA;
struct UPLOAD_PROGRESS;

// Whom a unit with a problem is told to contact.
inline constexpr char kSupportContact[] = "technical support";

// ---- progress panel ----

struct ProgressView {
  int64_t percent = 0;  // as computed; the bar takes BarPosition()
  std::string text;     // the status line
  int BarPosition() const { return percent < 0 ? 0 : percent > 100 ? 100 : static_cast<int>(percent); }
  std::string PercentText() const { return std::to_string(BarPosition()) + "%"; }
};

// After each page of a download, by the unit's memory type.
ProgressView DownloadProgress(const DEVICE_STATUS_DATA& status, int32_t block, int32_t page, int32_t retry);
// After each block of a firmware upload.
ProgressView FirmwareProgress(const UPLOAD_PROGRESS& progress);

// ---- memory figures ----

struct MemoryUsage {
  uint64_t used = 0;
  uint64_t capacity = 0;
  int64_t percent = 100;  // next whole number up; 100 when the capacity is unknown
  std::string text;       // "<used> of <capacity>", empty when the capacity is unknown
  bool Plausible() const { return percent >= 0 && percent <= 100; }
};
MemoryUsage MemoryUsageOf(const DEVICE_STATUS_DATA& status);

// ---- live view ----

// Channels the automatic-counter live view shows for a model: 2, 4, or 0 for models it does not serve.
int LiveViewChannels(int32_t model);
// The hit counts of channels A to D as the live view writes them (empty for channels not shown).
std::vector<std::string> LiveCountTexts(const DeviceData& unit);

// ---- unit-configuration frame ----

struct PasswordOptionView {
  std::string help;  // LabelPasswordHelp
  bool helpShown = false;
  bool entryShown = false;  // AdvPanelPasswordEntry
  bool workingShown = false;
  bool adminShown = false;
};
// What selecting an entry of the password choice shows.
PasswordOptionView PasswordOptionFor(PasswordOption option);

// ---- device-information display ----

enum class DevicePanel { TurningMovementCounter, AutomaticCounter, GenericDevice, UnknownDevice };
enum class UnitSettings { Unchanged, Configuration, Tables, None };
enum class LiveViews { Unchanged, TurningMovement, AutomaticCounter, None };
enum class FirmwareColour { Silver, Yellow, Red };

// A figure that may be implausible: silver when plausible, red with the hint as its tooltip when not.
struct CheckedText {
  std::string text;
  std::string hint;  // empty when plausible
  bool Plausible() const { return hint.empty(); }
};

struct DeviceInfoInputs {
  const FirmwareList* firmware = nullptr;
  bool limitedReleaseFirmware = false;
  bool dayFirst = false;
  std::string defaultUnitPassword;  // UTF-8
};

struct DeviceInfoView {
  DevicePanel panel = DevicePanel::UnknownDevice;
  LiveViews live = LiveViews::Unchanged;
  UnitSettings settings = UnitSettings::Unchanged;
  // Device buttons and their menu items.
  bool download = false, reset = false, configure = false, showLive = false;

  // Panel figures (turning-movement and automatic-counter panels).
  bool startShown = false;
  std::string startTime;
  CheckedText startDate;
  MemoryUsage memory;
  CheckedText memoryText;  // the percentage, "NN%"

  // Identity block (UTF-8).
  std::string model, version, serial, unitId;
  std::string pcDate, pcTime;
  bool clockShown = false;
  CheckedText unitDate, unitTime;

  // Configuration frame.
  bool dwellShown = false;
  std::string dwellText;
  bool passwordsShown = false;
  std::string passwordStatus;               // "Enabled" / "Disabled"
  std::vector<PasswordOption> passwordItems;  // first one selected
  std::optional<std::string> savedPassword;  // Windows-1252, for the request block; none: left as it was

  // Firmware offer or checksum failure, and the version field.
  bool firmwarePanel = false;
  std::string firmwareCaption, updateText, firmwareVersionText;
  FirmwareColour versionColour = FirmwareColour::Silver;
  std::string versionHint;

  bool unitProblem = false;
  std::string unitProblemText;
};

// Everything the window shows for a unit whose device information was just read.
DeviceInfoView DecideDeviceInfo(const DeviceData& unit, const DeviceInfoInputs& inputs);

// ---- after a download ----

enum class SetupFrameChoice { None, TurningMovement, TwoChannel, FourChannel };

struct DownloadSetupPlan {
  SetupFrameChoice frame = SetupFrameChoice::None;
  int schemeIndex = -1;
  LAYOUT_DATA layout;
};
// Which setup frame a downloaded study opens, with its default scheme and road layout. `schemes` is the
// freshly reloaded scheme list.
DownloadSetupPlan PlanDownloadSetup(const DeviceData& study, const PreferencesData& prefs,
                                    const ClassificationSchemeList& schemes);

}  // namespace lwb
