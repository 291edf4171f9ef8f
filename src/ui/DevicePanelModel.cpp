/*
 * Turns a unit's freshly read data and status into plain view structs that the window applies:
 * progress lines, memory figures, live counts, password-option views, the whole device-information
 * view and the post-download setup plan. DecideDeviceInfo drives most of it. It first calls
 * ChoosePanel, because the start-date check and the configuration step test the chosen panel. It
 * then fills the memory, start, identity, clock and configuration fields, and calls DecideFirmware
 * last. PlanDownloadSetup stands apart and only reads the study, the preferences and the scheme
 * list.
 */
#include "ui/DevicePanelModel.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "device/CommEvents.h"
#include "device/FirmwareList.h"
#include "platform/Text.h"
#include "study/ClassificationSchemeList.h"
#include "study/DeviceData.h"
#include "study/KmxHelperFunctions.h"
#include "study/Preferences.h"
#include "views/StudySetupModel.h"

namespace lwb {

namespace {

std::string Num(int64_t n) {
  return std::to_string(n);
}

// trunc(part / whole x 100); 0 for an empty whole.
int64_t Percent(double part, double whole) {
  if (whole == 0) return 0;
  return static_cast<int64_t>(std::trunc(part / whole * 100.0));
}

// A fixed byte field of the unit as trimmed UTF-8 text.
std::string UnitText(const char* field, size_t size) {
  // strnlen stops at the field's size, so a field filled to its end with no terminating zero still
  // ends there. The text is then trimmed and converted from Windows-1252.
  return platform::Cp1252ToUtf8(TrimText(std::string(field, strnlen(field, size))));
}

// The hint texts below stop at "contact"; this completes them as "... contact technical support.".
std::string Hint(const char* what) {
  return std::string(what) + " " + kSupportContact + ".";
}

const char kDateHint[] =
    "This is not a valid date.\r\n\r\nThis is normal if you just upgraded this unit's firmware.  This should "
    "be cleared up before the unit is used, please click on the 'Clear Unit Data' button to re-initialize "
    "the unit.\r\n\r\nIf this unit's firmware has not just been upgraded it may indicate a problem with the "
    "unit, if this reoccurs it is advised you contact";
const char kTimeHint[] =
    "This is not a valid time.\r\n\r\nThis is normal if you just upgraded this unit's firmware.  This should "
    "be cleared up before the unit is used, please click on the 'Clear Unit Data' button to re-initialize "
    "the unit.\r\n\r\nIf this unit's firmware has not just been upgraded it may indicate a problem with the "
    "unit, if this reoccurs it is advised you contact";
const char kMemoryHint[] =
    "The memory usage is out of the valid range!\r\n\r\nThis is normal if you just upgraded this unit's "
    "firmware.    This should be cleared up before the unit is used, please click on the 'Clear Unit Data' "
    "button to re-initialize the unit.\r\n\r\nIf this unit's firmware has not just been upgraded it may "
    "indicate a problem with the unit, if this reoccurs it is advised you contact";
const char kNoFirmware[] = "No firmware is available for this device.";

// The quotient by 100000 is the major number and the remainder the minor, printed with at least
// two digits: 200025 gives "2.25" and 200005 gives "2.05".
std::string VersionText(uint32_t version) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%u.%02u", version / 100000, version % 100000);
  return buf;
}

}  // namespace

// Block and page are zero-based and shown one-based. Flash example: page 4 with FlashPagesUsed 10
// gives 40% and "Page 5 of 10". For NAND, NandBlocksUsed counts the full blocks, and the partly
// filled last block is index NandBlocksUsed. With 64 pages per block, 2 full blocks and 10 pages
// in the last, block 1 page 0 gives 64/138, so 46%, and "Block 2 of 3 (Page 1 of 64)". Any other
// memory type leaves percent 0 and the text empty apart from a retry note.
ProgressView DownloadProgress(const DEVICE_STATUS_DATA& s, int32_t block, int32_t page, int32_t retry) {
  ProgressView v;
  if (s.MemoryType == DEVICE_STATUS_DATA::kMemoryFlash) {
    v.percent = Percent(page, s.FlashPagesUsed);
    v.text = "Page " + Num(int64_t{page} + 1) + " of " + Num(s.FlashPagesUsed);
  } else if (s.MemoryType == DEVICE_STATUS_DATA::kMemoryNand) {
    // The page position is computed in double so the block-times-pages product cannot overflow
    // 32-bit integers.
    const double ppb = s.NandPagesPerBlock;
    v.percent = Percent(double(block) * ppb + page, ppb * s.NandBlocksUsed + s.NandPagesUsedInLastBlock);
    const int64_t pages = block == s.NandBlocksUsed ? int64_t{s.NandPagesUsedInLastBlock} + 1
                                                     : int64_t{s.NandPagesPerBlock};
    v.text = "Block " + Num(int64_t{block} + 1) + " of " + Num(int64_t{s.NandBlocksUsed} + 1) + " (Page " +
             Num(int64_t{page} + 1) + " of " + Num(pages) + ")";
  }
  if (retry != 0) v.text += " Retry #" + Num(retry);
  return v;
}

// Percent follows blocks, not bytes: 3 of 12 blocks gives 25% whatever the byte counts are.
ProgressView FirmwareProgress(const UPLOAD_PROGRESS& p) {
  ProgressView v;
  v.percent = Percent(p.blocksDone, p.blocks);
  v.text = Num(p.bytesDone) + " of " + Num(p.bytes) + " (" + Num(p.blocksDone) + " of " + Num(p.blocks) + ")";
  return v;
}

// The fields are widened to 64 bits before multiplying. An unknown memory type leaves capacity 0,
// and the early return keeps percent at 100 with an empty text. Percent rounds up, so 1 byte used
// of 1000 shows 1%. Used beyond capacity gives over 100, which Plausible rejects.
MemoryUsage MemoryUsageOf(const DEVICE_STATUS_DATA& s) {
  MemoryUsage m;
  if (s.MemoryType == DEVICE_STATUS_DATA::kMemoryFlash) {
    m.capacity = uint64_t{s.FlashPageSize} * s.FlashPageCount;
    m.used = uint64_t{s.FlashPagesUsed} * s.FlashPageSize + s.FlashPartialBytes;
  } else if (s.MemoryType == DEVICE_STATUS_DATA::kMemoryNand) {
    const uint64_t blockBytes = uint64_t{s.NandPagesPerBlock} * s.NandPageSize;
    m.capacity = blockBytes * s.NandBlocks;
    m.used = uint64_t{s.NandBlocksUsed} * blockBytes + uint64_t{s.NandPagesUsedInLastBlock} * s.NandPageSize +
             s.NandPartialBytes;
  }
  if (m.capacity == 0) return m;
  m.percent = static_cast<int64_t>(std::ceil(double(m.used) / double(m.capacity) * 100.0));
  m.text = ByteCountText(m.used) + " of " + ByteCountText(m.capacity);
  return m;
}

// The models with a nonzero count here are the ones ChoosePanel gives the automatic-counter panel,
// so the two switches must change together.
int LiveViewChannels(int32_t model) {
  switch (model) {
    case 2:
    case 3:
    case 4:
    case 8:
      return 2;
    case 5:
      return 4;
    default:
      return 0;
  }
}

// Returns one text per shown channel (0, 2 or 4), read from LiveCounters in channel order.
std::vector<std::string> LiveCountTexts(const DeviceData& unit) {
  std::vector<std::string> texts;
  const int n = LiveViewChannels(unit.Header.ModelNumber);
  for (int i = 0; i < n; ++i) texts.push_back(Num(unit.LiveCounters[i]));
  return texts;
}

// Each view lists help text, helpShown, entryShown, workingShown and adminShown in that order.
// LeaveUnchanged hides everything. A value outside the enum falls through to the all-hidden
// default after the switch.
PasswordOptionView PasswordOptionFor(PasswordOption option) {
  switch (option) {
    case PasswordOption::LeaveDisabled:
      return PasswordOptionView{
          "Typically passwords are left disabled.  If you choose to enable them only software that has the "
          "password saved (or somebody that knows the password) will be able to download data from the unit.",
          true, false, false, false};
    case PasswordOption::Enable:
      return PasswordOptionView{
          "To enable passwords you will need to set a working password (used to access this unit) and an "
          "admin password (to disable passwords or change the working password if it's lost).",
          true, true, true, true};
    case PasswordOption::LeaveUnchanged:
      return PasswordOptionView{"", false, false, false, false};
    case PasswordOption::ChangeWorking:
      return PasswordOptionView{
          "Enter you new working password below.  You will be prompted for this unit's old working password "
          "or it's admin password after you click \"Save\".",
          true, true, true, false};
    case PasswordOption::ChangeAdmin:
      return PasswordOptionView{
          "Enter you new admin password below.  You will be prompted for this unit's old admin password after "
          "you click \"Save\".",
          true, true, false, true};
    case PasswordOption::Disable:
      return PasswordOptionView{
          "To disable passwords you will be prompted for this unit's admin password after you click \"Save\".",
          true, false, false, false};
  }
  return PasswordOptionView{};
}

namespace {

// Model 1 gets only reset. Models 2–5 and 8 get all four device buttons and the configuration
// frame. Model 6 gets the table editor with configure. Model 7 gets a generic panel with no
// buttons. Unknown models keep live and settings at Unchanged and all buttons off.
void ChoosePanel(int32_t model, DeviceInfoView& v) {
  switch (model) {
    case 1:
      v.panel = DevicePanel::TurningMovementCounter;
      v.live = LiveViews::TurningMovement;
      v.reset = true;
      break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 8:
      v.panel = DevicePanel::AutomaticCounter;
      v.live = LiveViews::AutomaticCounter;
      v.settings = UnitSettings::Configuration;
      v.download = v.reset = v.configure = v.showLive = true;
      break;
    case 6:
      v.panel = DevicePanel::GenericDevice;
      v.live = LiveViews::None;
      v.settings = UnitSettings::Tables;
      v.configure = true;
      break;
    case 7:
      v.panel = DevicePanel::GenericDevice;
      v.live = LiveViews::None;
      v.settings = UnitSettings::None;
      break;
    default:
      v.panel = DevicePanel::UnknownDevice;
      break;
  }
}

// The hint is decided in steps, and a later step replaces an earlier one. A unit marked
// NoFirmwareUpdates never gets an offer. Otherwise the newest listed version is offered only if it
// is newer than the unit's, and no listed version leaves the no-firmware hint.
void DecideFirmware(const DeviceData& unit, const DeviceInfoInputs& in, DeviceInfoView& v) {
  const int32_t model = unit.Header.ModelNumber;
  const uint32_t fw = unit.Header.FirmwareVersion;
  std::string offer;
  std::string& hint = v.versionHint;
  if (unit.NoFirmwareUpdates) {
    hint = kNoFirmware;
  } else if (in.limitedReleaseFirmware && (model == 3 || model == 5) && fw < 200025) {
    offer = "2.25";
  } else {
    const FirmwareData* newest = in.firmware ? in.firmware->FindNewest(unit.ModelName(), fw) : nullptr;
    if (newest == nullptr)
      hint = kNoFirmware;
    else if (newest->version > fw)
      offer = VersionText(newest->version);
  }
  // An offer overwrites any hint, turns the version field yellow and opens the update panel.
  if (!offer.empty()) {
    hint = "New firmware available:\r\nVersion " + offer;
    v.versionColour = FirmwareColour::Yellow;
    v.firmwarePanel = true;
    v.firmwareCaption = "Firmware Update Available";
    v.updateText =
        "There is a firmware update available for this unit.  It is recommended that you always update your "
        "units to the latest version.";
    v.firmwareVersionText = "Update to version " + offer + "?";
  }
  // The checksum is checked only when the unit reports a valid one and no update is already
  // offered, so an offer hides a checksum mismatch.
  if (unit.Extra.ChecksumValid && !v.firmwarePanel) {
    const FirmwareData* same = in.firmware ? in.firmware->FindVersion(unit.ModelName(), fw) : nullptr;
    // The file's sum is 16 bits; units report it in one to four bytes, so only the low 16 bits count.
    if (same != nullptr && same->checksum != static_cast<uint16_t>(unit.Extra.Checksum & 0xFFFFu)) {
      hint = "Firmware checksum failure!";
      v.versionColour = FirmwareColour::Red;
      v.firmwarePanel = true;
      v.firmwareCaption = "Unit Checksum Failure";
      v.updateText =
          "This unit has a bad firmware checksum.  It is HIGHLY recommended you re-program the firmware.  "
          "Click 'Update Unit' to re-program. ";
      v.firmwareVersionText = "Re-program unit now?";
    } else {
      hint = "Firmware checksum passed.";
    }
  }
}

}  // namespace

// Every value comes from the unit and the inputs, and none from earlier calls, so the same unit
// and inputs always give the same view.
DeviceInfoView DecideDeviceInfo(const DeviceData& unit, const DeviceInfoInputs& in) {
  DeviceInfoView v;
  const int32_t model = unit.Header.ModelNumber;
  const uint32_t fw = unit.Header.FirmwareVersion;
  const DEVICE_STATUS_DATA& s = unit.Status;
  ChoosePanel(model, v);

  v.memory = MemoryUsageOf(s);
  // Even with unknown capacity the field shows "100%"; the hint is added only when percent falls
  // outside 0 to 100.
  v.memoryText.text = Num(v.memory.percent) + "%";
  if (!v.memory.Plausible()) v.memoryText.hint = Hint(kMemoryHint);

  // The turning-movement panel always shows the start; the automatic-counter panel only when valid.
  v.startShown = model == 1 || s.StudyStartValid != 0;
  const KMDateTime start = DeviceDateToDateTime(s.StudyStart);
  v.startTime = start.FormatTimeHM(":");
  v.startDate.text = start.FormatShortDate();
  KMDateTime firstOf2011;
  firstOf2011.EncodeDateTime(2011, 1, 1, 0, 0, 0);
  // Flags the start date as implausible only on the automatic-counter panel, when its year is
  // outside 2000–2200 or when it equals exactly the date encoded above.
  if (v.panel == DevicePanel::AutomaticCounter && v.startShown &&
      (!start.IsYearInRange(2000, 2200) || start == firstOf2011))
    v.startDate.hint = Hint(kDateHint);

  v.model = platform::Cp1252ToUtf8(unit.ModelName());
  v.version = platform::Cp1252ToUtf8(unit.FirmwareText());
  v.serial = UnitText(unit.Header.SerialNumber, sizeof unit.Header.SerialNumber);
  v.unitId = UnitText(unit.Header.UnitId, sizeof unit.Header.UnitId);
  KMDateTime readTime;
  readTime.SetDateTime(s.ReadTime);
  // dayFirst picks the day/month order; the same choice orders the unit's clock below.
  v.pcDate = in.dayFirst ? readTime.FormatDateDMY("/") : readTime.FormatDateMDY("/");
  v.pcTime = readTime.FormatTimeHM(":");

  v.clockShown = s.ClockValid != 0;
  if (v.clockShown) {
    const DEVICE_DATE_DATA& c = s.Clock;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d:%02d", c.Hour, c.Minute);
    v.unitTime.text = buf;
    // Out-of-range fields are still printed as read, and the hints below flag them. The day check
    // is 1 to 31 for every month.
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", in.dayFirst ? c.Day : c.Month, in.dayFirst ? c.Month : c.Day,
                  c.Year);
    v.unitDate.text = buf;
    if (c.Month < 1 || c.Month > 12 || c.Day < 1 || c.Day > 31 || c.Year < 2000 || c.Year > 2200)
      v.unitDate.hint = Hint(kDateHint);
    if (c.Hour > 23 || c.Minute > 59) v.unitTime.hint = Hint(kTimeHint);
  }

  if (v.panel == DevicePanel::AutomaticCounter) {
    // Model 8 always shows the dwell. Model 3 shows it only from firmware 200016 and only with a
    // nonzero dwell.
    v.dwellShown = model == 8 || (model == 3 && fw >= 200016 && s.UnitDwell != 0);
    if (v.dwellShown) v.dwellText = Num(s.UnitDwell);
    v.passwordsShown = (model == 3 && fw >= 200015) || model == 5 || model == 8;
    if (v.passwordsShown) {
      // savedPassword is set only when passwords are shown; left empty, it tells the request block
      // to leave the password as it was.
      v.savedPassword = platform::Utf8ToCp1252(in.defaultUnitPassword);
      if (unit.PasswordsEnabled) {
        v.passwordStatus = "Enabled";
        // The first item is the one selected, so the default choice never changes the unit's
        // passwords.
        v.passwordItems = {PasswordOption::LeaveUnchanged, PasswordOption::ChangeWorking,
                           PasswordOption::ChangeAdmin, PasswordOption::Disable};
      } else {
        v.passwordStatus = "Disabled";
        v.passwordItems = {PasswordOption::LeaveDisabled, PasswordOption::Enable};
      }
    }
  }

  DecideFirmware(unit, in, v);

  // Applies only to models 3, 5 and 8 and only when the unit reports a valid voltage reading.
  v.unitProblem = unit.Extra.VoltageValid && (model == 3 || model == 5 || model == 8) &&
                  unit.Extra.BatteryVoltage < 290;
  if (v.unitProblem)
    v.unitProblemText = std::string(
                            "An early indicator that this unit may soon fail has been detected.  It is advised "
                            "that after you have downloaded and saved any data from this unit that you "
                            "contact ") +
                        kSupportContact + " for a replacement unit.";
  return v;
}

// Model 1 returns the turning-movement choice with no scheme or layout. Models outside 2–5 and 8
// return None. For the rest, the scheme is looked up by ID and then by name.
DownloadSetupPlan PlanDownloadSetup(const DeviceData& study, const PreferencesData& prefs,
                                    const ClassificationSchemeList& schemes) {
  DownloadSetupPlan plan;
  const int32_t model = study.Header.ModelNumber;
  if (model == 1) {
    plan.frame = SetupFrameChoice::TurningMovement;
    return plan;
  }
  if (model != 2 && model != 3 && model != 4 && model != 5 && model != 8) return plan;
  plan.schemeIndex = schemes.FindById(static_cast<uint32_t>(prefs.SchemeID));
  if (plan.schemeIndex < 0) plan.schemeIndex = schemes.FindByName(prefs.SchemeName);
  // Normalises any other negative not-found value to -1, the plan's "no scheme".
  if (plan.schemeIndex < 0) plan.schemeIndex = -1;
  LAYOUT_DATA& layout = plan.layout;
  layout.Reset();
  layout.SetHoseCount(study.Status.ChannelCount);
  // Exactly two channels use the two-channel preferences; every other count uses the four-channel
  // ones.
  if (study.Status.ChannelCount == 2)
    layout.BuildPreset(prefs.TwoChannelLayoutType, static_cast<uint8_t>(prefs.TwoChannelNumLanes),
                       static_cast<uint8_t>(prefs.TwoChannelNumHoses), prefs.TwoChannelHasMedian ? 1 : 0);
  else
    layout.BuildPreset(prefs.FourChannelLayoutType, static_cast<uint8_t>(prefs.FourChannelNumLanes),
                       static_cast<uint8_t>(prefs.FourChannelNumHoses), prefs.FourChannelHasMedian ? 1 : 0);
  layout.SetHoseSpacing(true, prefs.HoseSpacingCM);
  // The frame comes from UseTwoChannelSetup rather than from the channel count alone, so it need
  // not match the preset chosen above.
  plan.frame = setupmodel::UseTwoChannelSetup(prefs, study) ? SetupFrameChoice::TwoChannel : SetupFrameChoice::FourChannel;
  return plan;
}

}  // namespace lwb
