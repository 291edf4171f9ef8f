// What the device panels show, decided without widgets: progress, memory figures, the panel of each
// model, plausibility checks, the firmware offer and checksum, passwords and the setup after a download.
#include <gtest/gtest.h>

#include "device/CommEvents.h"
#include "fixtures/TempHome.h"
#include "fixtures/MemoryGeometry.h"
#include "study/ClassificationSchemeList.h"
#include "study/Preferences.h"
#include "ui/DevicePanelModel.h"
#include "ui/DeviceTestSupport.h"

namespace lwb {
namespace {

using testing::UnitStudy;

using testing::Flash;
using testing::Nand;

// DownloadProgress takes the unit's status and a zero-based block, page and retry count, and shows
// them one-based. The expected percents fit pages done over pages used. In the first NAND row, 3
// full blocks of 64 plus 10 pages make 202 pages, and block 3 page 0 means 192 are done, which is
// 95%. Block 1 page 5 is 69 of 202, 34%, so the figure rounds down. With no memory type only the
// retry suffix is left.
TEST(DevicePanelModel, DownloadAndFirmwareProgress) {
  const struct {
    const char* what;
    DEVICE_STATUS_DATA status;
    int block, page, retry;
    int64_t percent;
    const char* text;
  } cases[] = {
      {"NAND, first page of the last block", Nand(2048, 64, 1024, 10, 3, 0), 3, 0, 0, 95,
       "Block 4 of 4 (Page 1 of 11)"},
      {"NAND, a full block", Nand(2048, 64, 1024, 10, 3, 0), 1, 5, 0, 34, "Block 2 of 4 (Page 6 of 64)"},
      {"flash with a retry", Flash(528, 4096, 20, 0), 0, 9, 2, 45, "Page 10 of 20 Retry #2"},
      {"flash, nothing used", Flash(528, 4096, 0, 0), 0, 0, 0, 0, "Page 1 of 0"},
      {"NAND, nothing used", Nand(2048, 0, 0, 0, 0, 0), 0, 0, 0, 0, "Block 1 of 1 (Page 1 of 1)"},
      {"no memory", DEVICE_STATUS_DATA{}, 3, 4, 0, 0, ""},
      {"no memory, retry", DEVICE_STATUS_DATA{}, 3, 4, 1, 0, " Retry #1"},
  };
  for (const auto& c : cases) {
    const ProgressView v = DownloadProgress(c.status, c.block, c.page, c.retry);
    EXPECT_EQ(v.percent, c.percent) << c.what;
    EXPECT_EQ(v.text, c.text) << c.what;
  }
  // A page beyond the figures the unit gave keeps the bar inside 0..100.
  const ProgressView over = DownloadProgress(Flash(528, 4096, 20, 0), 0, 39, 0);
  // Page 39 of 20 gives 3900 / 20 = 195, so the percent field itself is not clamped, while
  // BarPosition and PercentText show 100.
  EXPECT_EQ(over.percent, 195);
  EXPECT_EQ(over.BarPosition(), 100);
  EXPECT_EQ(over.PercentText(), "100%");

  // A default progress with zero totals must still give 0 percent, so a zero total has to count as
  // nothing done.
  UPLOAD_PROGRESS none;
  EXPECT_EQ(FirmwareProgress(none).percent, 0);
  EXPECT_EQ(FirmwareProgress(none).text, "0 of 0 (0 of 0)");
  // The text pairs the fourth field with the second and the third with the first. 32512 of 65536
  // is 49.6%, and 127 of 256 is the same, shown as 49.
  UPLOAD_PROGRESS half{256, 65536, 127, 32512, 0};
  EXPECT_EQ(FirmwareProgress(half).percent, 49);
  EXPECT_EQ(FirmwareProgress(half).text, "32512 of 65536 (127 of 256)");
}

// Unlike progress, memory use rounds up, so any use shows at least 1%: 1 byte of 1000 is 0.1%,
// shown as 1, and 4097 of 4096 pages shows as 101. 528 x 4096 is 2162688 bytes, or 2.1MB. The NAND
// row of 3 pages of 2048 plus 100 bytes is 6244 bytes, 6.1KB of 128MB. A missing memory type or
// zero pages reads as 100% with no text.
TEST(DevicePanelModel, MemoryUsageIsRoundedUpAndWide) {
  const struct {
    const char* what;
    DEVICE_STATUS_DATA status;
    int64_t percent;
    const char* text;
  } cases[] = {
      {"empty flash", Flash(528, 4096, 0, 0), 0, "0 Bytes of 2.1MB"},
      {"full flash", Flash(528, 4096, 4096, 0), 100, "2.1MB of 2.1MB"},
      {"beyond a full flash", Flash(528, 4096, 4097, 0), 101, "2.1MB of 2.1MB"},
      {"one byte of 1000", Flash(1000, 1, 0, 1), 1, "1 Bytes of 1000 Bytes"},
      {"no memory type", DEVICE_STATUS_DATA{}, 100, ""},
      {"flash of no pages", Flash(528, 0, 0, 0), 100, ""},
      // 2048 x 64 x 32768 is 4 GiB: beyond 32 bits.
      {"full 4 GiB NAND", Nand(2048, 64, 32768, 0, 32768, 0), 100, "4GB of 4GB"},
      {"half a 4 GiB NAND", Nand(2048, 64, 32768, 0, 16384, 0), 50, "2GB of 4GB"},
      {"NAND page and bytes", Nand(2048, 64, 1024, 3, 0, 100), 1, "6.1KB of 128MB"},
  };
  for (const auto& c : cases) {
    const MemoryUsage m = MemoryUsageOf(c.status);
    EXPECT_EQ(m.percent, c.percent) << c.what;
    EXPECT_EQ(m.text, c.text) << c.what;
  }
  // The capacity must hold 2048 x 64 x 32768 = 4294967296, one past the largest 32-bit value, so
  // it is checked directly as well as through the text.
  EXPECT_EQ(MemoryUsageOf(Nand(2048, 64, 32768, 0, 32768, 0)).capacity, 4294967296ull);
}

// DecideDeviceInfo picks a panel per model number, along with its live views, kind of settings and
// four button flags. Models 0 and 301 get UnknownDevice and leave views and settings Unchanged.
// Model 7 is a generic device with no settings, and model 6 one with tables.
TEST(DevicePanelModel, PanelButtonsAndFramesByModel) {
  const struct {
    int model;
    DevicePanel panel;
    LiveViews live;
    UnitSettings settings;
    bool download, reset, configure, showLive;
  } cases[] = {
      {1, DevicePanel::TurningMovementCounter, LiveViews::TurningMovement, UnitSettings::Unchanged, false, true,
       false, false},
      {2, DevicePanel::AutomaticCounter, LiveViews::AutomaticCounter, UnitSettings::Configuration, true, true,
       true, true},
      {5, DevicePanel::AutomaticCounter, LiveViews::AutomaticCounter, UnitSettings::Configuration, true, true,
       true, true},
      {8, DevicePanel::AutomaticCounter, LiveViews::AutomaticCounter, UnitSettings::Configuration, true, true,
       true, true},
      {6, DevicePanel::GenericDevice, LiveViews::None, UnitSettings::Tables, false, false, true, false},
      {7, DevicePanel::GenericDevice, LiveViews::None, UnitSettings::None, false, false, false, false},
      {0, DevicePanel::UnknownDevice, LiveViews::Unchanged, UnitSettings::Unchanged, false, false, false, false},
      {301, DevicePanel::UnknownDevice, LiveViews::Unchanged, UnitSettings::Unchanged, false, false, false,
       false},
  };
  for (const auto& c : cases) {
    const DeviceInfoView v = DecideDeviceInfo(*UnitStudy(c.model), {});
    EXPECT_EQ(v.panel, c.panel) << c.model;
    EXPECT_EQ(v.live, c.live) << c.model;
    EXPECT_EQ(v.settings, c.settings) << c.model;
    // The four flags are compared as one tuple so a failure prints all of them with the model.
    EXPECT_EQ(std::make_tuple(v.download, v.reset, v.configure, v.showLive),
              std::make_tuple(c.download, c.reset, c.configure, c.showLive))
        << c.model;
  }
  // LiveViewChannels takes only a model number, so it cannot follow a unit's own ChannelCount
  // field.
  EXPECT_EQ(LiveViewChannels(3), 2);
  EXPECT_EQ(LiveViewChannels(5), 4);
  EXPECT_EQ(LiveViewChannels(6), 0);
}

// The unit id loses its outer spaces, its single byte 0xE9 comes out as a two-byte UTF-8 sequence,
// and the angle brackets stay as written, so the label must not read them as markup. Firmware
// 200025 shows as V2.25.
TEST(DevicePanelModel, IdentityIsPlainTextFromTheUnit) {
  auto unit = UnitStudy(5);
  std::strcpy(unit->Header.UnitId, "  <b>Caf\xE9</b> ");
  std::strcpy(unit->Header.SerialNumber, "SN1234");
  unit->Status.ClockValid = 1;
  // Clock fields run second, minute, hour, day, month, year, as the plausibility rows below
  // confirm: 7 seconds, 09:05, day 3, month 4.
  unit->Status.Clock = {7, 5, 9, 3, 4, 2026};
  // The third option selects day-first dates. Day 3 month 4 becomes 03/04/2026, and the PC read
  // time of 9 December 2025 becomes 09/12/2025. Times show hours and minutes only.
  DeviceInfoView v = DecideDeviceInfo(*unit, {nullptr, false, true, ""});
  EXPECT_EQ(v.unitId, "<b>Caf\xC3\xA9</b>");
  EXPECT_EQ(v.serial, "SN1234");
  EXPECT_EQ(v.model, "Dunlin 6300");
  EXPECT_EQ(v.version, "V2.25");
  EXPECT_EQ(v.pcDate, "09/12/2025");
  EXPECT_EQ(v.pcTime, "12:00");
  EXPECT_EQ(v.unitDate.text, "03/04/2026");
  EXPECT_EQ(v.unitTime.text, "09:05");
  // With day-first off, both the unit's date and the PC date switch to month first.
  v = DecideDeviceInfo(*unit, {nullptr, false, false, ""});
  EXPECT_EQ(v.unitDate.text, "04/03/2026");
  EXPECT_EQ(v.pcDate, "12/09/2025");
  // Without the valid flag the clock is hidden, whatever its fields hold.
  unit->Status.ClockValid = 0;
  EXPECT_FALSE(DecideDeviceInfo(*unit, {}).clockShown);
}

// The date and time checks test each field's range, not the calendar: 31 February passes, year
// 2200 passes and 1999 fails. Hour 24 and minute 60 fail the time but leave the date plausible.
TEST(DevicePanelModel, PlausibilityOfClockStartAndMemory) {
  const struct {
    const char* what;
    DEVICE_DATE_DATA clock;
    bool dateOk, timeOk;
  } clocks[] = {
      {"a normal clock", {0, 59, 23, 31, 12, 2200}, true, true},
      {"31 February passes", {0, 0, 0, 31, 2, 2025}, true, true},
      {"hour 24", {0, 0, 24, 1, 1, 2025}, true, false},
      {"minute 60", {0, 60, 0, 1, 1, 2025}, true, false},
      {"month 13", {0, 0, 0, 1, 13, 2025}, false, true},
      {"day 0", {0, 0, 0, 0, 1, 2025}, false, true},
      {"year 1999", {0, 0, 0, 1, 1, 1999}, false, true},
  };
  for (const auto& c : clocks) {
    auto unit = UnitStudy(5);
    unit->Status.ClockValid = 1;
    unit->Status.Clock = c.clock;
    const DeviceInfoView v = DecideDeviceInfo(*unit, {});
    EXPECT_EQ(v.unitDate.Plausible(), c.dateOk) << c.what;
    EXPECT_EQ(v.unitTime.Plausible(), c.timeOk) << c.what;
  }
  auto unit = UnitStudy(5);
  unit->Status.ClockValid = 1;
  unit->Status.Clock = {0, 60, 0, 1, 1, 2025};
  const std::string timeHint = DecideDeviceInfo(*unit, {}).unitTime.hint;
  // rfind at position 0 matches only at the start, so this is a prefix test. The hint must open
  // with the reason and close by naming kSupportContact.
  EXPECT_EQ(timeHint.rfind("This is not a valid time.\r\n\r\n", 0), 0u);
  const std::string end = "advised you contact " + std::string(kSupportContact) + ".";
  EXPECT_EQ(timeHint.substr(timeHint.size() - end.size()), end);

  // A start of exactly midnight on 1 January 2011 counts as a start never set, so it is not
  // plausible, but one second later is. The start check also rejects month 0 and year 2201.
  const struct {
    const char* what;
    DEVICE_DATE_DATA start;
    bool ok;
  } starts[] = {
      {"1 January 2011 is the unit's blank date", {0, 0, 0, 1, 1, 2011}, false},
      {"2 January 2011", {0, 0, 0, 2, 1, 2011}, true},
      {"1 January 2011, one second past", {1, 0, 0, 1, 1, 2011}, true},
      {"an invalid month", {0, 0, 0, 1, 0, 2025}, false},
      {"year 2201", {0, 0, 0, 1, 1, 2201}, false},
  };
  for (const auto& c : starts) {
    auto u = UnitStudy(5);
    u->Status.StudyStartValid = 1;
    u->Status.StudyStart = c.start;
    const DeviceInfoView v = DecideDeviceInfo(*u, {});
    // Every row sets StudyStartValid, so the start is shown even when its value is flagged as
    // implausible.
    EXPECT_TRUE(v.startShown);
    EXPECT_EQ(v.startDate.Plausible(), c.ok) << c.what;
  }
  // A model 5 unit without StudyStartValid hides the start, yet a model 1 unit shows it with no
  // flag at all.
  auto noStart = UnitStudy(5);
  EXPECT_FALSE(DecideDeviceInfo(*noStart, {}).startShown);
  EXPECT_TRUE(DecideDeviceInfo(*UnitStudy(1), {}).startShown);

  // 4097 of 4096 pages gives 101%, outside 0..100, so the memory figure carries a hint that it may
  // follow a firmware upgrade.
  auto full = UnitStudy(5);
  full->Status = Flash(528, 4096, 4097, 0);
  DeviceInfoView v = DecideDeviceInfo(*full, {});
  EXPECT_EQ(v.memoryText.text, "101%");
  EXPECT_EQ(v.memoryText.hint.rfind("The memory usage is out of the valid range!\r\n\r\nThis is normal if you "
                                    "just upgraded this unit's firmware.    This",
                                    0),
            0u);
  // With no memory figures the text is 100%, and that counts as plausible.
  full->Status = DEVICE_STATUS_DATA{};
  v = DecideDeviceInfo(*full, {});
  EXPECT_EQ(v.memoryText.text, "100%");
  EXPECT_TRUE(v.memoryText.Plausible());
}

// Dwell and passwords depend on model and firmware. For model 3, passwords start at 200015, and
// the dwell at 200016 but only when nonzero. Model 5 has passwords from 200001 and no dwell. Model
// 8 at 100000 shows both, even a zero dwell, and models 2 and 6 show neither. The saved password
// is offered exactly when passwords are shown.
TEST(DevicePanelModel, DwellAndPasswordsByModelAndFirmware) {
  const struct {
    int model;
    uint32_t firmware;
    uint8_t dwell;
    bool dwellShown, passwords;
  } cases[] = {
      {3, 200014, 30, false, false}, {3, 200015, 30, false, true}, {3, 200016, 0, false, true},
      {3, 200016, 30, true, true},   {5, 200001, 30, false, true}, {8, 100000, 0, true, true},
      {2, 200025, 30, false, false}, {6, 200025, 30, false, false},
  };
  for (const auto& c : cases) {
    // UnitStudy's second argument sets Header.FirmwareVersion.
    auto unit = UnitStudy(c.model, c.firmware);
    unit->Status.UnitDwell = c.dwell;
    const DeviceInfoView v = DecideDeviceInfo(*unit, {nullptr, false, false, "s3cret"});
    EXPECT_EQ(v.dwellShown, c.dwellShown) << c.model << " " << c.firmware;
    EXPECT_EQ(v.passwordsShown, c.passwords) << c.model << " " << c.firmware;
    EXPECT_EQ(v.savedPassword.has_value(), c.passwords) << c.model << " " << c.firmware;
    if (c.dwellShown) {
      EXPECT_EQ(v.dwellText, std::to_string(c.dwell));
    }
  }
  auto unit = UnitStudy(5);
  // The saved password arrives as UTF-8 and comes back with its two-byte sequence as one byte.
  // With passwords off the only choices are to leave them disabled or to enable them.
  DeviceInfoView v = DecideDeviceInfo(*unit, {nullptr, false, false, "M\xC3\xBCller"});
  EXPECT_EQ(v.passwordStatus, "Disabled");
  EXPECT_EQ(v.passwordItems, (std::vector<PasswordOption>{PasswordOption::LeaveDisabled, PasswordOption::Enable}));
  EXPECT_EQ(*v.savedPassword, "M\xFCller");
  // Once PasswordsEnabled is set, the status reads Enabled and the choices become leave unchanged,
  // change either password, or disable.
  unit->PasswordsEnabled = 1;
  v = DecideDeviceInfo(*unit, {});
  EXPECT_EQ(v.passwordStatus, "Enabled");
  EXPECT_EQ(v.passwordItems, (std::vector<PasswordOption>{PasswordOption::LeaveUnchanged, PasswordOption::ChangeWorking,
                                                          PasswordOption::ChangeAdmin, PasswordOption::Disable}));
}

// Each option decides which password lines show. Help appears for all but LeaveUnchanged, and
// entry only where a new password is typed. The working and admin fields appear only for the
// password being set, and Enable shows both.
TEST(DevicePanelModel, PasswordOptionShowsItsLines) {
  const struct {
    PasswordOption option;
    const char* text;
    bool help, entry, working, admin;
  } cases[] = {
      {PasswordOption::LeaveDisabled, "Leave passwords disabled", true, false, false, false},
      {PasswordOption::Enable, "Enable passwords", true, true, true, true},
      {PasswordOption::LeaveUnchanged, "Leave passwords unchanged", false, false, false, false},
      {PasswordOption::ChangeWorking, "Change working password", true, true, true, false},
      {PasswordOption::ChangeAdmin, "Change admin password", true, true, false, true},
      {PasswordOption::Disable, "Disable passwords", true, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(PasswordOptionText(c.option), c.text);
    const PasswordOptionView v = PasswordOptionFor(c.option);
    EXPECT_EQ(std::make_tuple(v.helpShown, v.entryShown, v.workingShown, v.adminShown),
              std::make_tuple(c.help, c.entry, c.working, c.admin))
        << c.text;
    // An option without help must also carry an empty help text, not just a hidden line.
    EXPECT_EQ(v.help.empty(), !c.help) << c.text;
  }
  EXPECT_EQ(PasswordOptionFor(PasswordOption::ChangeAdmin).help,
            "Enter you new admin password below.  You will be prompted for this unit's old admin password after "
            "you click \"Save\".");
}

// The firmware folder and a registry store file both live inside a temporary home, so the list
// loads only what the test writes there.
class FirmwareOffer : public ::testing::Test {
 protected:
  // Only paths are set here; the folder itself is created by WriteFirmwareFile when a test adds a
  // file.
  void SetUp() override {
    folder_ = home_.Root() / "firmware";
    store_ = std::make_shared<platform::RegistryStore>(home_.Root() / "fw.reg");
  }
  // Each call builds a new list from the folder as it stands, so files written before the call are
  // seen.
  FirmwareList Load() {
    FirmwareList list(store_);
    list.Load(folder_, "\\SOFTWARE\\LarkspurWorkbookTest");
    return list;
  }
  testing::TempHome home_;
  std::filesystem::path folder_;
  std::shared_ptr<platform::RegistryStore> store_;
};

// The model has two files: 2.31 with data bytes 1..10, summing 55, and 2.25 with 1..20, summing
// 210. A unit at 200025 is offered the newest, 2.31, in yellow.
TEST_F(FirmwareOffer, NewerFileLimitedReleaseAndChecksum) {
  testing::WriteFirmwareFile(folder_, "Dunlin 6300", "dl_231.hex", 10);  // sum 55
  testing::WriteFirmwareFile(folder_, "Dunlin 6300", "dl_225.hex", 20);  // sum 210
  const FirmwareList list = Load();

  auto unit = UnitStudy(5, 200025);
  DeviceInfoView v = DecideDeviceInfo(*unit, {&list, false, false, ""});
  EXPECT_TRUE(v.firmwarePanel);
  EXPECT_EQ(v.firmwareCaption, "Firmware Update Available");
  EXPECT_EQ(v.firmwareVersionText, "Update to version 2.31?");
  EXPECT_EQ(v.versionHint, "New firmware available:\r\nVersion 2.31");
  EXPECT_EQ(v.versionColour, FirmwareColour::Yellow);

  // Limited release: 2.24 is offered 2.25 although the folder holds 2.31; at 2.25 the folder decides.
  auto old = UnitStudy(5, 200024);
  // The second option turns on the limited release. A unit below 2.25 is offered 2.25 first,
  // though 2.31 is in the folder, while a unit already at 2.25 gets the folder's newest.
  v = DecideDeviceInfo(*old, {&list, true, false, ""});
  EXPECT_EQ(v.firmwareVersionText, "Update to version 2.25?");
  v = DecideDeviceInfo(*unit, {&list, true, false, ""});
  EXPECT_EQ(v.firmwareVersionText, "Update to version 2.31?");

  // Newest installed: the unit's checksum decides. A four-byte reply whose low 16 bits match passes.
  auto current = UnitStudy(5, 200031);
  // At 200031 there is no newer file, so the panel appears only on a checksum failure. 55 is 0x37,
  // and 0x00A70037 and 0xFFFF0037 share the low 16 bits 0x0037, so they pass. 56, and 0x00370000
  // with a low half of 0, fail and turn the panel red.
  current->Extra.ChecksumValid = 1;
  const struct {
    uint32_t checksum;
    bool failure;
  } sums[] = {{55, false}, {0x00A70037u, false}, {0xFFFF0037u, false}, {56, true}, {0x00370000u, true}};
  for (const auto& c : sums) {
    current->Extra.Checksum = c.checksum;
    v = DecideDeviceInfo(*current, {&list, false, false, ""});
    EXPECT_EQ(v.firmwarePanel, c.failure) << c.checksum;
    if (c.failure) {
      EXPECT_EQ(v.versionHint, "Firmware checksum failure!");
      EXPECT_EQ(v.firmwareCaption, "Unit Checksum Failure");
      EXPECT_EQ(v.firmwareVersionText, "Re-program unit now?");
      EXPECT_EQ(v.versionColour, FirmwareColour::Red);
    } else {
      EXPECT_EQ(v.versionHint, "Firmware checksum passed.");
      EXPECT_EQ(v.versionColour, FirmwareColour::Silver);
    }
  }
  // No file of the unit's version, or no checksum from the unit.
  current->Header.FirmwareVersion = 200040;
  // With no file for version 2.40 there is nothing to compare against, so even checksum 1 reports
  // passed. Once ChecksumValid is cleared, the hint is empty.
  current->Extra.Checksum = 1;
  EXPECT_EQ(DecideDeviceInfo(*current, {&list, false, false, ""}).versionHint, "Firmware checksum passed.");
  current->Extra.ChecksumValid = 0;
  EXPECT_EQ(DecideDeviceInfo(*current, {&list, false, false, ""}).versionHint, "");

  // No file for the model, and a unit marked as taking no firmware.
  auto other = UnitStudy(3, 200025);
  // Model 3 has no file in the folder, so it gets the no-firmware hint and no panel.
  EXPECT_EQ(DecideDeviceInfo(*other, {&list, false, false, ""}).versionHint,
            "No firmware is available for this device.");
  EXPECT_FALSE(DecideDeviceInfo(*other, {&list, false, false, ""}).firmwarePanel);
  // On the 2.25 unit that was offered 2.31 above, NoFirmwareUpdates overrides the newer file and
  // gives the same hint as a model without files.
  unit->NoFirmwareUpdates = 1;
  v = DecideDeviceInfo(*unit, {&list, false, false, ""});
  EXPECT_FALSE(v.firmwarePanel);
  EXPECT_EQ(v.versionHint, "No firmware is available for this device.");
}

// The supply reading is in hundredths of a volt. For models 5 and 8 the warning shows below 290:
// 289 shows it and 290 does not. Model 3 shows it at 100, model 2 does not, and a reading not
// flagged valid is ignored.
TEST(DevicePanelModel, UnitProblemOnLowSupply) {
  const struct {
    int model;
    bool valid;
    uint32_t centivolts;
    bool shown;
  } cases[] = {{5, true, 289, true},  {5, true, 290, false}, {3, true, 100, true},
               {8, true, 289, true},  {2, true, 100, false}, {5, false, 100, false}};
  for (const auto& c : cases) {
    auto unit = UnitStudy(c.model);
    unit->Extra.VoltageValid = c.valid;
    unit->Extra.BatteryVoltage = c.centivolts;
    const DeviceInfoView v = DecideDeviceInfo(*unit, {});
    EXPECT_EQ(v.unitProblem, c.shown) << c.model << " " << c.centivolts;
    if (c.shown) {
      EXPECT_EQ(v.unitProblemText,
                "An early indicator that this unit may soon fail has been detected.  It is advised that after you "
                "have downloaded and saved any data from this unit that you contact " +
                    std::string(kSupportContact) + " for a replacement unit.");
    }
  }
}

// PlanDownloadSetup finds the preferred scheme by name, chooses the setup frame to load and builds
// the hose layout from the preferences.
TEST(DevicePanelModel, SetupPlanAfterADownload) {
  testing::TempHome home;
  ClassificationSchemeList schemes;
  // SetFolders takes a user folder in the temporary home and the default scheme folder, and
  // returns 0 on success. At least one scheme must load for the name lookups below.
  ASSERT_EQ(schemes.SetFolders((home.Root() / "schemes").string(), std::string(LWB_TEST_SOURCE_DIR) +
                                                                        "/data/default"),
            0);
  ASSERT_GT(schemes.GetCount(), 0);
  PreferencesData prefs;
  // SchemeID stays 0 in both calls, so only the name decides: an unknown name gives -1, and the
  // first scheme's name gives 0.
  prefs.SchemeID = 0;
  prefs.SchemeName = "no such scheme";
  EXPECT_EQ(PlanDownloadSetup(*UnitStudy(5), prefs, schemes).schemeIndex, -1);
  prefs.SchemeName = schemes.GetItem(0)->GetName();
  EXPECT_EQ(PlanDownloadSetup(*UnitStudy(5), prefs, schemes).schemeIndex, 0);

  const struct {
    int model;
    bool useOld;
    SetupFrameChoice frame;
  } cases[] = {{5, true, SetupFrameChoice::FourChannel}, {3, true, SetupFrameChoice::TwoChannel},
               {3, false, SetupFrameChoice::FourChannel}, {1, false, SetupFrameChoice::TurningMovement},
               {7, false, SetupFrameChoice::None},        {6, true, SetupFrameChoice::None}};
  // Model 5 gets the four-channel frame whatever UseOldSetup says. Model 3 gets the two-channel
  // frame only with UseOldSetup set, and models 6 and 7 get none.
  for (const auto& c : cases) {
    prefs.UseOldSetup = c.useOld;
    EXPECT_EQ(PlanDownloadSetup(*UnitStudy(c.model), prefs, schemes).frame, c.frame) << c.model;
  }

  prefs.HoseSpacingCM = 200;
  prefs.FourChannelLayoutType = 2;
  prefs.FourChannelNumLanes = 2;
  prefs.FourChannelNumHoses = 4;
  prefs.FourChannelHasMedian = true;
  // The loop left UseOldSetup true from its last row; model 5 still plans four hoses over two
  // lanes, and both spacings read back as 200.
  const DownloadSetupPlan plan = PlanDownloadSetup(*UnitStudy(5), prefs, schemes);
  EXPECT_EQ(plan.layout.GetHoseCount(), 4);
  EXPECT_EQ(plan.layout.GetUsedLaneCount(), 2);
  EXPECT_EQ(plan.layout.GetHoseSpacing(true, 1), 200u);
  EXPECT_EQ(plan.layout.GetHoseSpacing(true, 2), 200u);
  prefs.TwoChannelNumLanes = 1;
  // With UseOldSetup still true, model 3 plans from the two-channel preferences, so one lane gives
  // two hoses.
  EXPECT_EQ(PlanDownloadSetup(*UnitStudy(3), prefs, schemes).layout.GetHoseCount(), 2);
}

}  // namespace
}  // namespace lwb
